// The texture registry: texture names to OpenGL texture objects 2000 + index, with
// the load modes plain, keyed, edge mask and caustic (with luminance tables).
#pragma once

#include <cstdint>

#include "assets/resources.h"

constexpr int registry_capacity = 500;
constexpr uint32_t registry_gl_base = 2000; // GL texture name of index 0
constexpr uint32_t crossfade_texture = 5000;
constexpr uint32_t loading_texture = 7770;

// Load modes as register_texture takes them.
constexpr int32_t mode_caustic = 1;
constexpr int32_t mode_edge_mask = 266;
// Alpha as register_texture takes it: 0 opaque RGB, 255 keyed on pure black.
constexpr int32_t alpha_opaque = 0;
constexpr int32_t alpha_keyed = 255;
// Modes as the registry holds them (see TextureRegistry::modes).
constexpr int32_t registry_mode_caustic_waiting = -1;
constexpr int32_t registry_mode_edge_mask = -266;

struct TextureRegistry {
    int32_t last_texture_index = -1; // -1 when empty
    char names[registry_capacity][100];
    uint32_t gl_names[registry_capacity];
    int32_t alphas[registry_capacity];
    // 0 plain; -1 caustic waiting for its table; -266 edge mask; a loaded caustic
    // frame holds its luminance slot 0 … 31.
    int32_t modes[registry_capacity];
};

extern TextureRegistry texture_registry;

// 32 tables of 64 × 64 byte luminances, row 0 the bottom row of the picture.
constexpr int luminance_slots = 32;
extern uint8_t caustic_luminance[luminance_slots * 4096];
extern int32_t next_luminance_slot; // not reset with the registry

void reset_texture_registry();
// Empties the registry and registers the pictures the show loads in a mode of
// their own: the 32 caustic frames CAUST00.BMP … CAUST31.BMP, the edge mask and the
// ten keyed captions, in that order, which fixes registry indices 0 … 42.
void register_show_textures();
// Adds name unless it is there already (then nothing changes).
void register_texture(const char* name, int32_t alpha, int32_t mode);
// Index of name (byte for byte), or -1.
int32_t find_texture(const char* name);
// The index of a picture the show draws by name. The show's own pictures are all
// registered at start-up, so a name that is not is a mistake in the drawing code or
// the content: it stops the program with a line naming the picture.
int32_t texture_named(const char* name);
// Binds texture index on the active unit. An index outside the registry, such as
// find_texture's -1 for a name that was never loaded, binds the default texture 0.
void bind_texture(int32_t index);
// Decodes and uploads every picture of the texture archive in its load mode; stops
// the program with the reader's line at the first damaged entry.
void load_texture_archive(ByteSpan archive = resource_span(texture_archive_id));

// Keeps (R + G + B) / 3 of every pixel of the RGB staging image in the next
// luminance slot, and gives entry index that slot as its mode.
void keep_caustic_luminance(int32_t index);
// Turns the RGB staging image (square) into a black RGBA mask whose alpha is 255
// minus the brightness, in place.
void make_edge_mask();

// Uploads the staging image as texture object gl_name with linear filters; the
// texture stays bound.
void upload_texture_rgb(uint32_t gl_name);
void upload_texture_rgba(uint32_t gl_name);
// Uploads bmp as an RGB texture straight from its bytes (the driver takes BGR as
// stored), with the texels decode_bmp_rgb and upload_texture_rgb would give; the
// staging image is not touched.
void upload_bmp_as_stored(uint32_t gl_name, const BmpView& bmp);
// The same for the whole resource chosen by open_resource.
void upload_bmp_as_stored(uint32_t gl_name);
