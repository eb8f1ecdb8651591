#include "assets/resources.h"

#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

uint8_t staging_pixels[staging_capacity];
int32_t staging_width = 0;
int32_t staging_height = 0;

namespace {

int opened = loading_picture_id;

enum class AlphaForm { none, constant, keyed };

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
void decode_bmp(const BmpView& bmp, uint8_t alpha)
{
    staging_width = bmp.width;
    staging_height = bmp.height;
    const int32_t count = bmp.width * bmp.height;
    int32_t done = 0;
    if (form == AlphaForm::keyed && has_byte_shuffle())
        done = decode_keyed_four_at_a_time(bmp.pixels, staging_pixels, count);
    constexpr int32_t out_bytes = form == AlphaForm::none ? 3 : 4;
    decode_pixels<form>(bmp.pixels + 3 * done, staging_pixels + out_bytes * done, count - done, alpha);
}

struct Resource {
    int id;
    const char* name;
};
constexpr Resource resources[] = {
    {mesh_archive_id, "the mesh archive"},
    {texture_archive_id, "the texture archive"},
    {loading_picture_id, "the loading picture"},
};

} // namespace

ByteSpan resource_span(int id)
{
    ByteSpan span;
    span.data = platform_resource(id, &span.size);
    return span;
}

const char* resource_name(int id)
{
    for (const Resource& r : resources)
        if (r.id == id)
            return r.name;
    return "a resource";
}

void stop_on_fault(int id, const ReadFault& fault)
{
    if (!fault)
        return;
    std::fprintf(stderr, "halvekin: %s\n", fault_line(resource_name(id), *fault).c_str());
    std::abort();
}

BmpView whole_picture(int id)
{
    BmpView bmp;
    stop_on_fault(id, read_bmp(whole(resource_span(id)), bmp));
    return bmp;
}

void open_resource(int id)
{
    opened = id;
}

int opened_resource()
{
    return opened;
}

void decode_bmp_rgb(const BmpView& bmp)
{
    decode_bmp<AlphaForm::none>(bmp, 0);
}

void decode_bmp_rgba_alpha(const BmpView& bmp, int32_t alpha)
{
    decode_bmp<AlphaForm::constant>(bmp, uint8_t(alpha & 0xFF));
}

void decode_bmp_rgba_keyed(const BmpView& bmp)
{
    decode_bmp<AlphaForm::keyed>(bmp, 0);
}
