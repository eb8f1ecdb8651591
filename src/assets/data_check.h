// The show's loading as a dry run, for bytes from elsewhere (a web page's download):
// the one reader's walk of the three resources, and what the loads ask beyond the
// formats, before any of it reaches the show or OpenGL.
#pragma once

#include <cstdint>
#include <string>

#include "assets/resource_formats.h"
#include "assets/texture_registry.h"

struct ShowData {
    ByteSpan loading_picture;
    ByteSpan texture_archive;
    ByteSpan mesh_archive;
};

// Walks the three resources as the show loads them: the loading picture, then the
// texture archive into registered (the registry as load_texture_archive finds it,
// its caustic frames kept from luminance slot next_slot on), then the mesh archive.
// Returns "" when the reader accepts every resource and every table stays within
// its capacity, else one line naming the resource, the entry and what does not fit.
std::string check_show_data(const ShowData& data, const TextureRegistry& registered, int32_t next_slot);
