// The start-up sequence: the loading picture, the textures and meshes, the random
// fields, the extension entry points, the saved texture state and the music.
#pragma once

#include <cstdint>

// The one pseudo-random generator: seed := seed × 214013 + 2531011 (mod 2^32),
// result (seed >> 16) & 0x7FFF. Starts from 1 and is never reseeded.
extern uint32_t random_seed;
int random_next();

constexpr int point_field_size = 10'000;
constexpr int glitch_line_count = 600;
// Fixed positions: x, y in -1 … 1, z in 0 … 4.
extern float point_field[point_field_size][3];
// Line records: y, x, length (0.1 … 0.3), direction (+1 or -1).
extern float glitch_lines[glitch_line_count][4];

// The two-unit entry points, fetched by name at start-up.
using ActiveTextureProc = void (*)(unsigned int texture);
using MultiTexCoord2fProc = void (*)(unsigned int target, float s, float t);
extern ActiveTextureProc active_texture_arb;        // glActiveTextureARB
extern MultiTexCoord2fProc multi_tex_coord_2f_arb; // glMultiTexCoord2fARB

// Fetches the two-unit entry points and asks for swaps paced to the display.
void fetch_extension_entry_points();

// The direction of a glitch line from its draw r: +1 when r / 32768 > 0.5, else -1.
float glitch_direction(int r);
// Builds point_field, then glitch_lines, from random_next: 30 000 draws, then 2 400.
void build_random_fields();

// Runs once, on the first loop pass after the context exists.
void start_show();
