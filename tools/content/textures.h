// The pictures of the texture archive and the loading picture, painted for the
// roles the scenes give them.
#pragma once

#include <string>

#include "paint.h"

// The picture stored under name, side × side pixels.
Canvas make_texture(const std::string& name, int side);
// The 512 × 512 picture shown while the show loads.
Canvas make_loading_picture();
