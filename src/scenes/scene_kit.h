// Arithmetic and drawing that several scenes share: loop and caustic frame numbers,
// caption fades and wide captions, the 64 × 64 waving sheets, tubes, fans of sheets,
// backdrops, glow rings, glowing asteroids and the point-field sprites.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

// Frame of a loop of frames stepping every step_ms of t: (t / step_ms) mod frames,
// the quotient an integer division and the remainder a double-precision fmod.
int loop_frame(int t, int step_ms, int frames);
// The same for the 32 caustic frames.
int caustic_frame(int t, int step_ms);
// Registry index of caustic frame (t / step_ms) mod 32.
int caustic_texture(int t, int step_ms);

// Where the six glows of the usual glow ring stand round it, in degrees.
constexpr int glow_ring_angles[] = {0, 53, 120, 180, 233, 300};

// The swaying camera of the tunnels, on main_camera after its look-at and 3° pitch:
// pitch by pitch_deg × cos(t × pitch_rate), yaw by yaw_deg × sin(t × yaw_rate), roll
// by roll_deg × sin(t × roll_rate_1) × cos(t × roll_rate_2); rates in radians a ms.
struct CameraSway {
    float pitch_rate, pitch_deg, yaw_rate, yaw_deg, roll_rate_1, roll_rate_2, roll_deg;
};
void sway_camera(float tf, const CameraSway& sway);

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
    float z = 0; // the plane it lies in
};
void make_waving_sheet(WavingSheet& sheet, float p, float amplitude, float s_step, float s_offset, float t_step,
                       int origin = 0);
// The same sheet on the active unit alone (glTexCoord2f).
void draw_waving_sheet_one_unit(const WavingSheet& sheet);
// One GL_QUADS batch in the sheet's plane, columns outer, rows inner; every vertex
// gives its coordinates to unit 0, then times unit1_scale to unit 1, then its position.
void draw_waving_sheet(const WavingSheet& sheet, float unit1_scale = 1.0f);

// A caption wider than its texture: bands of rows laid side by side at x = 0, 512,
// 1024 … with the same shift, the edges where two bands meet snapped to whole
// pixels and the outer edges left to follow the shift.
struct CaptionBand {
    int y, row, height; // pixels from the top; first texture row; rows
};
enum class CaptionBlend { alpha, add };
void draw_wide_caption(float shift, int texture, int alpha, std::span<const CaptionBand> bands,
                       CaptionBlend blend = CaptionBlend::alpha);

// A full-screen quad in the square of set_ortho_2d with two texture units: unit 0
// runs 0 … unit0_scale and unit 1 0 … unit1_scale across and up.
void draw_full_screen_two_units(float unit0_scale, float unit1_scale);

// Brightness of a cloud sheet at depth e (−8 < e < 8): 0 at the far end rising to
// 128 at e = 0, falling again towards the near end.
int cloud_sheet_brightness(float e);
// The 2 × 2 sheet at depth e, texture corners (0, 0) … (1, 1), in its own batch.
void draw_cloud_sheet(float e);

// A tube of 16 sides (a sixteenth of a turn each) and the given rings of 0.5 units
// from −12 along its axis, texture (i × s_step + s_offset, m × t_step + t_offset)
// at side i, ring edge m, on unit 0 alone or the same on both units. One GL_QUADS
// batch, sides outer, rings inner.
enum class TubeAxis { y, z };
enum class TubeUnits { one, two };
struct Tube {
    TubeAxis axis;
    TubeUnits units;
    float radius;
    int rings;
    float s_step, s_offset, t_step, t_offset;
};
void draw_tube(const Tube& tube);

// Eighteen 2.4 × 2 sheets in the plane z = 0, sheet i turned by i × step + r0
// degrees about (1, 1, 1) on top of the turns of the sheets before it (the matrix
// is not restored between sheets).
void draw_sheet_fan(float step, float r0);

// Glows on the current billboard axes around the vertical axis: at each angle
// (degrees, turned to radians with the factor 0.017479334, slightly above pi / 180)
// one draw_billboard at (radius × cos, y, radius × sin).
void draw_glow_ring(std::span<const int> angles, float radius, float y);

// A ring of 24 panels of radius 0.8 and height 1 carrying "TEXT.BMP" once around
// (s falling with the angle); the panels step by 0.26219 radians, so the last
// overlaps the first a little. One GL_QUADS batch on the bound texture.
void draw_text_ring();

// A quad facing the viewer on the current billboard axes, the texture a quarter
// turn from draw_billboard's: (0, 1) at P + right, (1, 1) at P + up, (1, 0) at
// P − right, (0, 0) at P − up. Inside a GL_QUADS batch.
void emit_turned_sprite(float x, float y, float z);

// Sprites first … end − 1 as quarter-turned quads (emit_turned_sprite) in one
// GL_QUADS batch, on the texture the caller bound; at each switch the batch ends,
// the switch's texture is bound and a new batch begins. centre(i) places sprite i.
struct TextureSwitch {
    int at;
    int texture;
};
struct Centre {
    float x, y, z;
};
void draw_sprite_batch(int first, int end, std::span<const TextureSwitch> switches,
                       const std::function<Centre(int)>& centre);

// A picture over the whole frame behind everything: 2D, no depth test or writes,
// blending as it is; dimmed draws it at half brightness and puts white back.
// Inside its own push and pop of the modelview matrix.
void draw_picture_backdrop(int texture, bool dimmed);

// A small asteroid (mesh 15) at (x, y, z) under the caustic frame, after its
// additive glow sprite: the glow drawn without depth writes, and, when
// glow_over_all is set, without the depth test too.
struct GlowingAsteroid {
    float scale;
    bool glow_over_all;
    bool dimmed; // the glow at half brightness, white put back afterwards
};
void draw_glowing_asteroid(float x, float y, float z, int glow, int caustic, const GlowingAsteroid& style);

// Where point-field sprite k stands at t: it circles its spot (spread × x, spread
// × y) on a 0.1 radius at a radian a second, 20 ms of phase ahead of sprite k − 1,
// and climbs by rise (units) through a band of 5 units above base, starting where
// its z puts it. across_1 and across_2 are the circle's two coordinates.
struct SpritePlace {
    float across_1, across_2, climb;
};
SpritePlace place_rising_sprite(int t, int k, float rise, float spread, float base);

// Sprites 1 … 399 of the point field rising through −2.5 … 2.5 in small circles
// (place_rising_sprite with base −2.5): sprites 1 … 199 on the texture the caller
// bound, 200 … 399 on second_texture.
void draw_rising_sprites(int t, float rise, float spread, int second_texture);
