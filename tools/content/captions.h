// The caption pictures ("SCENE*.BMP", "TEXT.BMP", "T_00.BMP", "T_01.BMP",
// "8BUKV-*.BMP"): lettering laid exactly into the texture rows the scenes show.
#pragma once

#include <string>

#include "paint.h"

// The caption picture of this name, or false when the name is not a caption.
bool make_caption_picture(const std::string& name, int side, Canvas& canvas);
