/*
 * Maps picture names to fixed slots in one global table, each slot getting GL texture name 2000
 * plus its index and an alpha and mode that decide how it is loaded. register_show_textures has to
 * run before load_texture_archive, or every picture loads as plain opaque RGB. For each archive
 * picture the loader either uploads the file bytes straight as BGR, or decodes them into the
 * shared staging image and uploads from there. Caustic frames also leave a luminance table in the
 * next slot, and the edge mask is rebuilt in place as RGBA before upload. next_luminance_slot
 * keeps counting across registry resets.
 */
#include "assets/texture_registry.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "assets/resources.h"

TextureRegistry texture_registry;
// Each slot is 4096 bytes, one 64 × 64 table.
uint8_t caustic_luminance[luminance_slots * 4096];
int32_t next_luminance_slot = 0;

namespace {

// Local names for the registry's own mode values, which differ from the values register_texture
// takes.
constexpr int32_t caustic_waiting = registry_mode_caustic_waiting;
constexpr int32_t edge_mask = registry_mode_edge_mask;

struct Registration {
    const char* name;
    int32_t alpha;
    int32_t mode;
};

// Registered after the 32 caustic frames, so EDGES.BMP gets index 32 and the captions indices 33 …
// 42.
constexpr Registration caption_registrations[] = {
    {"EDGES.BMP", alpha_opaque, mode_edge_mask},
    {"SCENE01.BMP", alpha_keyed, 0}, {"SCENE05.BMP", alpha_keyed, 0}, {"SCENE10.BMP", alpha_keyed, 0},
    {"SCENE11.BMP", alpha_keyed, 0}, {"SCENE13.BMP", alpha_keyed, 0}, {"SCENE14.BMP", alpha_keyed, 0},
    {"SCENE16.BMP", alpha_keyed, 0}, {"SCENE17.BMP", alpha_keyed, 0}, {"SCENE22.BMP", alpha_keyed, 0},
    {"SCENE23.BMP", alpha_keyed, 0},
};

// pixels: staging_width × staging_height pixels in source_format, bytes.
void upload(uint32_t gl_name, GLint internal_format, GLenum source_format, const uint8_t* pixels)
{
    // Binding first makes the filters and the image apply to gl_name, which stays bound
    // afterwards.
    glBindTexture(GL_TEXTURE_2D, gl_name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, internal_format, staging_width, staging_height, 0, source_format, GL_UNSIGNED_BYTE,
                 pixels);
}

// Caustic frames and the edge mask are worked on in the staging image; every other
// opaque picture goes to the driver as the file stores it.
bool needs_staging(int32_t mode)
{
    return mode == caustic_waiting || mode == edge_mask;
}

} // namespace

void keep_caustic_luminance(int32_t index)
{
    const int32_t slot = next_luminance_slot;
    for (int32_t y = 0; y < staging_height; ++y)
        for (int32_t x = 0; x < staging_width; ++x) {
            const uint8_t* p = &staging_pixels[3 * (y * staging_width + x)];
            // Reads the RGB staging layout of 3 bytes a pixel, so it must follow decode_bmp_rgb.
            caustic_luminance[slot * 4096 + y * staging_height + x] = uint8_t((p[0] + p[1] + p[2]) / 3);
        }
    // The mode becomes the slot (0 or more), so load_texture_archive's later checks for
    // caustic_waiting and edge_mask no longer match this entry.
    texture_registry.modes[index] = slot;
    next_luminance_slot += 1;
}

// From the last pixel back, so no RGB byte is overwritten before it is read.
void make_edge_mask()
{
    const int32_t n = staging_height * staging_height;
    for (int32_t p = n - 1; p >= 0; --p) {
        const uint8_t* rgb = &staging_pixels[3 * p];
        // Luminance is read before any write. For pixels 1 and 2 the RGBA bytes overlap their own
        // RGB bytes: pixel 1 has RGB at 3 … 5 and RGBA at 4 … 7.
        const int lum = (rgb[0] + rgb[1] + rgb[2]) / 3;
        uint8_t* rgba = &staging_pixels[4 * p];
        rgba[3] = uint8_t(255 - lum);
        rgba[0] = rgba[1] = rgba[2] = 0;
    }
}

void reset_texture_registry()
{
    texture_registry.last_texture_index = -1;
}

void register_show_textures()
{
    reset_texture_registry();
    for (int k = 0; k < luminance_slots; ++k) {
        char name[24]; // room for any int: the sanitizers' build cannot tell k's range
        std::snprintf(name, sizeof name, "CAUST%02d.BMP", k);
        register_texture(name, alpha_opaque, mode_caustic);
    }
    for (const Registration& r : caption_registrations)
        register_texture(r.name, r.alpha, r.mode);
}

void register_texture(const char* name, int32_t alpha, int32_t mode)
{
    // A repeated name keeps its first alpha and mode.
    if (find_texture(name) != -1)
        return;
    const int32_t i = ++texture_registry.last_texture_index;
    std::strcpy(texture_registry.names[i], name);
    texture_registry.gl_names[i] = registry_gl_base + uint32_t(i);
    texture_registry.alphas[i] = alpha;
    // Translates taken modes into held ones: 1 becomes -1, 266 becomes -266, and anything else
    // becomes plain 0.
    texture_registry.modes[i] = mode == mode_caustic ? caustic_waiting : mode == mode_edge_mask ? edge_mask : 0;
}

int32_t find_texture(const char* name)
{
    int32_t found = -1;
    // Scans all entries and keeps the last match. Since register_texture adds no duplicates, that
    // is the only match.
    for (int32_t i = 0; i <= texture_registry.last_texture_index; ++i)
        if (std::strcmp(texture_registry.names[i], name) == 0)
            found = i;
    return found;
}

int32_t texture_named(const char* name)
{
    const int32_t index = find_texture(name);
    if (index < 0) {
        std::fprintf(stderr, "halvekin: no picture named \"%s\" was loaded\n", name);
        std::abort();
    }
    return index;
}

void bind_texture(int32_t index)
{
    const bool registered = index >= 0 && index <= texture_registry.last_texture_index;
    // Out-of-range indices bind texture 0 rather than reading outside the arrays.
    glBindTexture(GL_TEXTURE_2D, registered ? texture_registry.gl_names[index] : 0);
}

void upload_texture_rgb(uint32_t gl_name)
{
    upload(gl_name, GL_RGB, GL_RGB, staging_pixels);
}

void upload_texture_rgba(uint32_t gl_name)
{
    upload(gl_name, GL_RGBA, GL_RGBA, staging_pixels);
}

void upload_bmp_as_stored(uint32_t gl_name, const BmpView& bmp)
{
    staging_width = bmp.width;
    staging_height = bmp.height;
    // The file's BGR bytes go to the driver unchanged, so the staging pixels stay untouched but
    // its size fields are set for upload.
    upload(gl_name, GL_RGB, GL_BGR, bmp.pixels);
}

void upload_bmp_as_stored(uint32_t gl_name)
{
    upload_bmp_as_stored(gl_name, whole_picture(opened_resource()));
}

void load_texture_archive(ByteSpan archive)
{
    std::vector<Blob> rows;
    stop_on_fault(texture_archive_id, read_directory(archive, max_archive_rows, rows));
    for (const Blob& row : rows) {
        BmpView bmp;
        stop_on_fault(texture_archive_id, read_bmp(row, bmp));
        // A picture that was not registered beforehand is added as plain opaque.
        int32_t i = find_texture(row.name.c_str());
        if (i == -1) {
            register_texture(row.name.c_str(), alpha_opaque, 0);
            i = find_texture(row.name.c_str());
        }
        const uint32_t gl_name = texture_registry.gl_names[i];
        const int32_t alpha = texture_registry.alphas[i];
        // Opaque plain pictures go straight up. Caustic frames decode to RGB, upload, then keep
        // their luminance. The edge mask decodes to RGB without upload, becomes a mask and uploads
        // as RGBA. Keyed and constant-alpha pictures skip every opaque step and decode to RGBA
        // below.
        if (alpha == alpha_opaque && !needs_staging(texture_registry.modes[i])) {
            upload_bmp_as_stored(gl_name, bmp);
        } else if (alpha == alpha_opaque) {
            decode_bmp_rgb(bmp);
            if (texture_registry.modes[i] != edge_mask)
                upload_texture_rgb(gl_name);
        }
        if (texture_registry.modes[i] == caustic_waiting)
            keep_caustic_luminance(i);
        if (texture_registry.modes[i] == edge_mask) {
            make_edge_mask();
            upload_texture_rgba(gl_name);
        }
        if (alpha == alpha_keyed) {
            decode_bmp_rgba_keyed(bmp);
            upload_texture_rgba(gl_name);
        } else if (alpha != alpha_opaque) {
            decode_bmp_rgba_alpha(bmp, alpha);
            upload_texture_rgba(gl_name);
        }
    }
}
