#include "assets/resources.h"

#include "platform/platform.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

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

// count BGR triples in, RGB or RGBA out.
template <AlphaForm form>
void decode_pixels(const uint8_t* in, uint8_t* out, int32_t count, uint8_t alpha)
{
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

// The ten captions are keyed 512 x 512 pictures: one byte at a time they took
// 0.28 ms each, the largest part of start-up beyond uploading. SSSE3's byte
// shuffle turns four pixels at once around into RGB0, in about a sixth of that.
// Returns how many leading pixels it decoded; the caller decodes the rest.
#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("ssse3"))) int32_t decode_keyed_four_at_a_time(const uint8_t* in, uint8_t* out,
                                                                      int32_t count)
{
    const __m128i bgr_to_rgb0 = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
    const __m128i opaque = _mm_set1_epi32(int32_t(0xFF000000u));
    int32_t p = 0;
    // Each step loads 16 bytes for its 12, so it stops while two pixels remain.
    for (; p + 6 <= count; p += 4, in += 12, out += 16) {
        const __m128i rgb0 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), bgr_to_rgb0);
        const __m128i black = _mm_cmpeq_epi32(rgb0, _mm_setzero_si128());
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(rgb0, _mm_andnot_si128(black, opaque)));
    }
    return p;
}

bool has_byte_shuffle()
{
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}
#else
int32_t decode_keyed_four_at_a_time(const uint8_t*, uint8_t*, int32_t)
{
    return 0;
}

bool has_byte_shuffle()
{
    return false;
}
#endif

// BGR triples in, RGB or RGBA out, one pass over the resource bytes.
template <AlphaForm form>
void decode_bmp(uint8_t alpha)
{
    const uint8_t* in = take_bmp_pixels();
    const int32_t count = staging_width * staging_height;
    int32_t done = 0;
    if (form == AlphaForm::keyed && has_byte_shuffle())
        done = decode_keyed_four_at_a_time(in, staging_pixels, count);
    constexpr int32_t out_bytes = form == AlphaForm::none ? 3 : 4;
    decode_pixels<form>(in + 3 * done, staging_pixels + out_bytes * done, count - done, alpha);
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
