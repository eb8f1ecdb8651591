// A check of the show's three resources against what its readers take for granted:
// the byte reader, the BMP decoders, the texture archive walk and the mesh archive
// builder read without bounds, since the show embeds content checked when it was
// built. Bytes from elsewhere (a web page's download) go through this first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "assets/texture_registry.h"

struct ResourceBytes {
    const uint8_t* data;
    size_t size;
};

struct ShowData {
    ResourceBytes loading_picture;
    ResourceBytes texture_archive;
    ResourceBytes mesh_archive;
};

// Walks the three resources as the show loads them: the loading picture, then the
// texture archive into registered (the registry as load_texture_archive finds it,
// its caustic frames kept from luminance slot next_slot on), then the mesh archive.
// Returns "" when every read stays inside its resource and every table stays within
// its capacity, else one line naming the resource, the entry and what does not fit.
std::string check_show_data(const ShowData& data, const TextureRegistry& registered, int32_t next_slot);
