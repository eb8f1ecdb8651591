// The one pseudo-random generator and the two fixed fields built from it at
// start-up: the point field the scenes scatter things on, and the glitch lines.
#pragma once

#include <cstdint>

// seed := seed × 214013 + 2531011 (mod 2^32), result (seed >> 16) & 0x7FFF.
// Starts from 1 and is never reseeded.
extern uint32_t random_seed;
int random_next();

constexpr int point_field_size = 10'000;
constexpr int glitch_line_count = 600;
// Fixed positions: x, y in -1 … 1, z in 0 … 4.
extern float point_field[point_field_size][3];
// Line records: y, x, length (0.1 … 0.3), direction (+1 or -1).
extern float glitch_lines[glitch_line_count][4];

// The direction of a glitch line from its draw r: +1 when r / 32768 > 0.5, else -1.
float glitch_direction(int r);
// Builds point_field, then glitch_lines, from random_next: 30 000 draws, then 2 400.
void build_random_fields();
