/*
 * Defines the generator state and both fields, and fills them in a fixed order from the one
 * sequence, so every run gets the same points and lines.
 */
#include "state/random_fields.h"

uint32_t random_seed = 1;
float point_field[point_field_size][3];
float glitch_lines[glitch_line_count][4];

namespace {

// Constants of the glitch-line lengths: the single-precision floats nearest to
// 0.2 / 32768 and 0.1.
constexpr float length_step = 6.10351571594947e-06f;
constexpr float length_min = 0.1f;

} // namespace

int random_next()
{
    // This is a linear congruential step that wraps mod 2^32. From seed 1 the state becomes
    // 2745024, and 2745024 >> 16 gives 41.
    random_seed = random_seed * 214013u + 2531011u;
    return int((random_seed >> 16) & 0x7FFF);
}

float glitch_direction(int r)
{
    // r 16384 gives exactly 0.5 and so -1; only r of 16385 and above gives +1.
    return double(r) / 32768 > 0.5 ? 1.0f : -1.0f;
}

void build_random_fields()
{
    for (auto& p : point_field) {
        p[0] = float(random_next()) / 16384 - 1;
        p[1] = float(random_next()) / 16384 - 1;
        p[2] = float(random_next()) / 8192;
    }
    for (auto& line : glitch_lines) {
        line[0] = float(random_next()) / 16384 - 1;
        line[1] = float(random_next()) / 16384 - 1;
        // The length is r × 0.2/32768 + 0.1, worked out in double and then rounded to float: r 0
        // gives 0.1, and r 32767 gives just under 0.3.
        line[2] = float(double(random_next()) * double(length_step) + double(length_min));
        line[3] = glitch_direction(random_next());
    }
}
