// What the web page passes on to the show, on any bytes: the check of downloaded
// data, and, where it accepts them, the show's loading as load_show runs it (the
// loading picture, the texture archive after the show's own registrations, the
// mesh archive, its textures resolved and its meshes centred). Each resource is a
// buffer of its own, so that under the address sanitizer a read past one is caught
// rather than landing in the next.
//
// The input: the loading picture's size and the texture archive's (u32 little-
// endian each, cut to what follows), then the loading picture, the texture archive
// and the mesh archive, back to back.
#include <algorithm>
#include <string>
#include <vector>

#include "assets/data_check.h"
#include "assets/meshes.h"
#include "assets/resources.h"
#include "assets/texture_registry.h"
#include "fuzz_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Resources {
    Bytes loading_picture, texture_archive, mesh_archive;
};

// Takes a u32 size and that many bytes (or what is left) from the front of input.
Bytes take_sized(const uint8_t*& data, size_t& size)
{
    uint32_t n = 0;
    for (int k = 0; k < 4 && size > 0; ++k, ++data, --size)
        n |= uint32_t(*data) << (8 * k);
    const size_t taken = std::min(size_t(n), size);
    Bytes out(data, data + taken);
    data += taken;
    size -= taken;
    return out;
}

Resources split(const uint8_t* data, size_t size)
{
    Resources r;
    r.loading_picture = take_sized(data, size);
    r.texture_archive = take_sized(data, size);
    r.mesh_archive.assign(data, data + size);
    return r;
}

ByteSpan bytes_of(const Bytes& b)
{
    return {b.data(), b.size()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Resources r = split(data, size);
    register_show_textures();
    next_luminance_slot = 0; // the show loads its archive once per process
    if (!check_show_data({bytes_of(r.loading_picture), bytes_of(r.texture_archive), bytes_of(r.mesh_archive)},
                         texture_registry, next_luminance_slot)
             .empty())
        return -1; // the web page shows it as damaged; the show reads none of it
    serve_as_resource(loading_picture_id, r.loading_picture.data(), r.loading_picture.size());
    open_resource(loading_picture_id);
    upload_bmp_as_stored(loading_texture);
    load_texture_archive(bytes_of(r.texture_archive));
    load_mesh_archive(bytes_of(r.mesh_archive));
    resolve_material_textures();
    for (int m = 0; m < mesh_count; ++m)
        center_mesh(m, 1, 1, 1);
    require(next_luminance_slot <= luminance_slots, "caustic frames stay within the luminance tables");
    require(texture_registry.last_texture_index < registry_capacity, "the registry stays within its capacity");
    return 0;
}
