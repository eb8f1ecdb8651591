// The show's BMP decoders and texture registry on any texture archive the reader
// accepts: every decoder reproduces the tools' pixels and reads only its picture,
// and the archive walk registers every entry in its load mode without a fault.
// Uploads go to OpenGL without a current context, where they do nothing.
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "archive/archive_format.h"
#include "assets/resources.h"
#include "assets/texture_registry.h"
#include "fuzz_support.h"

namespace {

// How an entry is registered before the walk, chosen by its directory flag (which
// the show ignores) modulo the row count, so that every load mode is tried. Flag 1,
// the one every entry of the show's own archive holds, leaves the walk to add it.
struct Registration {
    bool registered;
    int32_t alpha;
    int32_t mode;
};
constexpr Registration registrations[] = {
    {true, alpha_keyed, 0},
    {false, 0, 0},
    {true, alpha_opaque, mode_edge_mask},
    {true, alpha_opaque, mode_caustic},
    {true, 128, 0}, // a constant alpha
    {true, alpha_opaque, 0},
};
// The caustic luminance tables hold 64 × 64 pictures.
constexpr int caustic_side = 64;

struct Picture {
    const archive_format::Entry* entry;
    size_t offset; // of the blob in the archive
    archive_format::Image image;
    Registration registration;
};

const Registration& registration_of(const archive_format::Entry& e)
{
    return registrations[e.flag % std::size(registrations)];
}

// The archives the show can be given: accepted by the tools' reader, pictures
// square, every picture under a caustic frame's name 64 × 64 and no more such names
// than there are luminance tables.
bool read_pictures(const std::vector<archive_format::Entry>& entries, std::vector<Picture>& pictures)
{
    size_t offset = archive_format::directory_size(entries);
    std::set<std::string> caustic_names;
    for (const archive_format::Entry& e : entries) {
        Picture p{&e, offset, {}, registration_of(e)};
        offset += e.blob.size();
        if (archive_format::read_bmp(e.blob.data(), e.blob.size(), p.offset, p.image) ||
            p.image.width != p.image.height)
            return false;
        if (p.registration.mode == mode_caustic)
            caustic_names.insert(e.name);
        pictures.push_back(std::move(p));
    }
    for (const Picture& p : pictures)
        if (caustic_names.count(p.entry->name) != 0 && p.image.width != caustic_side)
            return false;
    return caustic_names.size() <= size_t(luminance_slots);
}

// Staging rows are in file order (bottom row first), 3 or 4 bytes a pixel.
void require_staging_holds(const archive_format::Image& image, int bytes_per_pixel, int keyed_or_alpha)
{
    require(staging_width == image.width && staging_height == image.height, "the decoder keeps the picture's size");
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* want = &image.rgb[size_t(3 * ((image.height - 1 - y) * image.width + x))];
            const uint8_t* got = &staging_pixels[size_t(bytes_per_pixel * (y * image.width + x))];
            require(std::memcmp(want, got, 3) == 0, "the decoder gives the tools' pixels");
            if (bytes_per_pixel == 4) {
                const bool black = want[0] == 0 && want[1] == 0 && want[2] == 0;
                const int alpha = keyed_or_alpha < 0 ? (black ? 0 : 255) : keyed_or_alpha;
                require(got[3] == alpha, "the decoder gives the asked alpha");
            }
        }
}

// Each decoder on each picture, read from a buffer of its own, so that under the
// address sanitizer a read past it is caught.
void decode_each(const std::vector<Picture>& pictures)
{
    for (const Picture& p : pictures) {
        const std::vector<uint8_t>& blob = p.entry->blob;
        BmpView bmp;
        require(!read_bmp(Blob{p.entry->name, 1, {blob.data(), blob.size()}, p.offset}, bmp),
                "the reader accepts the picture again");
        decode_bmp_rgb(bmp);
        require_staging_holds(p.image, 3, 0);
        decode_bmp_rgba_keyed(bmp);
        require_staging_holds(p.image, 4, -1);
        decode_bmp_rgba_alpha(bmp, 0x1A5);
        require_staging_holds(p.image, 4, 0xA5);
    }
}

void load_archive(const std::vector<Picture>& pictures)
{
    reset_texture_registry();
    next_luminance_slot = 0; // the show loads its archive once per process
    for (const Picture& p : pictures)
        if (p.registration.registered)
            register_texture(p.entry->name.c_str(), p.registration.alpha, p.registration.mode);
    load_texture_archive();
    for (const Picture& p : pictures) {
        const int32_t i = find_texture(p.entry->name.c_str());
        require(i >= 0 && texture_registry.gl_names[i] == registry_gl_base + uint32_t(i),
                "every entry is in the registry under its own texture name");
    }
    require(next_luminance_slot <= luminance_slots, "caustic frames stay within the luminance tables");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<archive_format::Entry> entries;
    std::vector<Picture> pictures;
    if (archive_format::read_archive(std::vector<uint8_t>(data, data + size), entries) ||
        !read_pictures(entries, pictures))
        return -1; // outside what the show is given
    serve_as_resource(data, size);
    decode_each(pictures);
    load_archive(pictures);
    return 0;
}
