#include "assets/resources.h"

#include "platform/platform.h"

const uint8_t* resource_data = nullptr;
uint32_t read_cursor = 0;
uint8_t staging_pixels[staging_capacity];
int32_t staging_width = 0;
int32_t staging_height = 0;

void open_resource(int id)
{
    size_t size = 0;
    resource_data = platform_resource(id, &size);
    read_cursor = 0;
}

uint8_t read_u8()
{
    return resource_data[read_cursor++];
}

uint16_t read_u16()
{
    const uint16_t low = read_u8();
    const uint16_t high = read_u8();
    return uint16_t(low + high * 256);
}

uint32_t read_u32()
{
    const uint32_t b0 = read_u8(), b1 = read_u8(), b2 = read_u8(), b3 = read_u8();
    return b0 | b1 << 8 | b2 << 16 | b3 << 24;
}

int read_archive_directory(ArchiveEntry* directory)
{
    const int count = read_u16();
    for (int i = 0; i < count; ++i) {
        ArchiveEntry& entry = directory[i];
        int n = 0;
        do
            entry.name[n] = char(read_u8());
        while (entry.name[n++] != 0);
        read_u16(); // flag, 1 in every entry
        entry.size = read_u32();
    }
    return count;
}

namespace {

enum class AlphaForm { none, constant, keyed };

// The 54-byte header, field by field; only width and height are kept.
void read_bmp_header()
{
    read_u8(); // 'B'
    read_u8(); // 'M'
    read_u32(); // file size
    read_u16(); // reserved
    read_u16();
    read_u32(); // offset of the pixels: always 54
    read_u32(); // information header size
    staging_width = int32_t(read_u32());
    staging_height = int32_t(read_u32());
    read_u16(); // planes
    read_u16(); // bits per pixel: always 24
    read_u32(); // compression: none
    read_u32(); // image size
    read_u32(); // resolutions
    read_u32();
    read_u32(); // colours used, important colours
    read_u32();
}

// BGR triples in, RGB or RGBA out, one pass over the resource bytes.
template <AlphaForm form>
void decode_bmp(uint8_t alpha)
{
    const uint8_t* in = take_bmp_pixels();
    const int32_t count = staging_width * staging_height;
    uint8_t* out = staging_pixels;
    for (int32_t p = 0; p < count; ++p, in += 3) {
        const uint8_t b = in[0], g = in[1], r = in[2];
        out[0] = r;
        out[1] = g;
        out[2] = b;
        if constexpr (form == AlphaForm::none) {
            out += 3;
        } else {
            out[3] = form == AlphaForm::constant ? alpha : (r == 0 && g == 0 && b == 0) ? 0 : 255;
            out += 4;
        }
    }
}

} // namespace

const uint8_t* take_bmp_pixels()
{
    read_bmp_header();
    const uint8_t* pixels = resource_data + read_cursor;
    read_cursor += uint32_t(staging_width * staging_height * 3);
    return pixels;
}

void decode_bmp_rgb()
{
    decode_bmp<AlphaForm::none>(0);
}

void decode_bmp_rgba_alpha(int32_t alpha)
{
    decode_bmp<AlphaForm::constant>(uint8_t(alpha & 0xFF));
}

void decode_bmp_rgba_keyed()
{
    decode_bmp<AlphaForm::keyed>(0);
}
