// Arithmetic and drawing that several scenes share: caustic frame numbers, caption
// fades, the 64 × 64 waving sheets and the point-field sprite columns.
#pragma once

#include <cstdint>

// Frame of a loop of frames stepping every step_ms of t: (t / step_ms) mod frames,
// the quotient an integer division and the remainder a double-precision fmod.
int loop_frame(int t, int step_ms, int frames);
// The same for the 32 caustic frames.
int caustic_frame(int t, int step_ms);
// Registry index of caustic frame (t / step_ms) mod 32.
int caustic_texture(int t, int step_ms);

// A caption fading in, holding or fading out over a window of scene time.
enum class Fade { in, hold, out };
struct CaptionStep {
    int first, last; // scene time, both included
    int row;         // first texture row of the band
    Fade fade;
};
// Alpha of a step at t: fades move by trunc((t − (first − 1)) × 0.255) from 0 or 255.
int caption_alpha(const CaptionStep& step, int t);

// The edges of a 64 × 64 sheet whose columns and rows sway with phase p:
// x(m) = (m × 0.075 − 2.4) + amplitude × sin((m − origin) × 0.098125 + p),
// y(m) = (m × 0.0625 − 2) + amplitude × cos((m − origin) × 0.098125 + p),
// texture s(m) = m × s_step + s_offset, t(m) = m × t_step.
struct WavingSheet {
    float x[65], y[65], s[65], t[65];
};
void make_waving_sheet(WavingSheet& sheet, float p, float amplitude, float s_step, float s_offset, float t_step,
                       int origin = 0);
// The same sheet on the active unit alone (glTexCoord2f).
void draw_waving_sheet_one_unit(const WavingSheet& sheet);
// One GL_QUADS batch in the plane z = 0, columns outer, rows inner; every vertex
// gives its coordinates to unit 0, then times unit1_scale to unit 1, then its position.
void draw_waving_sheet(const WavingSheet& sheet, float unit1_scale = 1.0f);

// Brightness of a cloud sheet at depth e (−8 < e < 8): 0 at the far end rising to
// 128 at e = 0, falling again towards the near end.
int cloud_sheet_brightness(float e);
// The 2 × 2 sheet at depth e, texture corners (0, 0) … (1, 1), in its own batch.
void draw_cloud_sheet(float e);

// A quad facing the viewer on the current billboard axes, the texture a quarter
// turn from draw_billboard's: (0, 1) at P + right, (1, 1) at P + up, (1, 0) at
// P − right, (0, 0) at P − up. Inside a GL_QUADS batch.
void emit_turned_sprite(float x, float y, float z);

// Sprites 1 … 399 of the point field rising through −2.5 … 2.5 in small circles:
// sprite i circles its point (spread × x, spread × y) on a 0.1 radius at a radian
// a second, 20 ms of phase ahead of sprite i − 1, and rises by rise (units) from
// the height its z gives. Sprites 1 … 199 show first_texture, 200 … 399 second_texture.
void draw_rising_sprites(int t, float rise, float spread, int first_texture, int second_texture);
