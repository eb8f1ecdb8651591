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

void decode_bmp(AlphaForm form, uint8_t alpha)
{
    read_bmp_header();
    uint32_t o = 0;
    for (int32_t y = 0; y < staging_height; ++y)
        for (int32_t x = 0; x < staging_width; ++x) {
            const uint8_t b = read_u8(), g = read_u8(), r = read_u8();
            staging_pixels[o] = r;
            staging_pixels[o + 1] = g;
            staging_pixels[o + 2] = b;
            switch (form) {
            case AlphaForm::none:
                o += 3;
                break;
            case AlphaForm::constant:
                staging_pixels[o + 3] = alpha;
                o += 4;
                break;
            case AlphaForm::keyed:
                staging_pixels[o + 3] = (r == 0 && g == 0 && b == 0) ? 0 : 255;
                o += 4;
                break;
            }
        }
}

} // namespace

void decode_bmp_rgb()
{
    decode_bmp(AlphaForm::none, 0);
}

void decode_bmp_rgba_alpha(int32_t alpha)
{
    decode_bmp(AlphaForm::constant, uint8_t(alpha & 0xFF));
}

void decode_bmp_rgba_keyed()
{
    decode_bmp(AlphaForm::keyed, 0);
}
