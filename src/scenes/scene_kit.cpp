/*
 * Shared helpers for the scenes: some turn scene time into animation values and others emit
 * immediate-mode GL geometry. The arithmetic helpers (loop_frame, caption_alpha,
 * cloud_sheet_brightness, place_rising_sprite) depend only on their arguments and, for the
 * sprites, point_field. The drawing helpers issue glBegin/glEnd batches and read global state such
 * as main_camera, the billboard axes and first_primitive_only. make_waving_sheet must fill a
 * WavingSheet before either sheet drawer reads it. Several drawers change depth, blend or colour
 * state and reset it before returning, while draw_sheet_fan leaves the matrix turned for the
 * caller.
 */
#include "scenes/scene_kit.h"

#include <GL/gl.h>

#include <cmath>

#include "assets/texture_registry.h"
#include "render/billboards.h"
#include "render/camera.h"
#include "render/mesh_drawing.h"
#include "render/screen_strips.h"
#include "state/gl_entry_points.h"
#include "state/random_fields.h"

namespace {
constexpr float caption_fade_rate = 0.255f; // alpha a millisecond: 254 after 1000 ms
constexpr float sheet_wave = 0.098125f;     // radians a column, not pi / 32
}

int loop_frame(int t, int step_ms, int frames)
{
    // t / step_ms is an integer division that truncates before fmod, e.g. t = 1250, step_ms = 40
    // gives 31, and 31 mod 32 = 31, while t = 1280 gives 32 mod 32 = 0. fmod keeps the sign of a
    // negative quotient, and step_ms must be nonzero.
    return int(std::fmod(double(t / step_ms), double(frames)));
}

int caustic_frame(int t, int step_ms)
{
    return loop_frame(t, step_ms, 32);
}

int caustic_texture(int t, int step_ms)
{
    // Relies on the 32 caustic frames sitting at consecutive registry indices from CAUST00.BMP's,
    // so adding the frame number selects frame n.
    return texture_named("CAUST00.BMP") + caustic_frame(t, step_ms);
}

void sway_camera(float tf, const CameraSway& s)
{
    // The trigonometry runs in double, and each result is narrowed to float only when it is handed
    // to the camera.
    const double t = tf;
    // The turns go onto main_camera as pitch, then yaw, then roll. At t = 0 the pitch is the full
    // pitch_deg, while yaw and roll are zero.
    main_camera.pitch(float(std::cos(t * double(s.pitch_rate)) * double(s.pitch_deg)));
    main_camera.yaw(float(std::sin(t * double(s.yaw_rate)) * double(s.yaw_deg)));
    main_camera.roll(float(std::sin(t * double(s.roll_rate_1)) * std::cos(t * double(s.roll_rate_2)) * double(s.roll_deg)));
}

int caption_alpha(const CaptionStep& step, int t)
{
    // Time is counted from one before step.first, so at t = first faded is trunc(0.255) = 0 and at
    // first + 1000 it is trunc(1001 × 0.255) = 255. The result is not clamped, so a t outside the
    // window can give values below 0 or above 255.
    const int faded = int(double(t - (step.first - 1)) * double(caption_fade_rate));
    switch (step.fade) {
    case Fade::in:
        return faded;
    case Fade::hold:
        return 255;
    case Fade::out:
        return 255 - faded;
    }
    // Reached only for a Fade value outside the three enumerators, which is treated like hold.
    return 255;
}

void make_waving_sheet(WavingSheet& sheet, float p, float amplitude, float s_step, float s_offset, float t_step,
                       int origin)
{
    // Fills 65 edges, 0 … 64, so each of the 64 cells that draw_sheet_quads walks has both of its
    // edges.
    for (int m = 0; m <= 64; ++m) {
        // origin picks the index whose phase is exactly p. x and y share this wave for the same m.
        const double wave = double(m - origin) * double(sheet_wave) + double(p);
        // At m = 0 the column is at −2.4 and the row at −2; at m = 64 they reach 2.4 and 2, so the
        // flat sheet spans 4.8 × 4 before the sway.
        const float column = float(double(m) * double(0.075f) - double(2.4f));
        const float row = float(double(m) * double(0.0625f) - 2.0);
        sheet.x[m] = float(double(column) + double(amplitude) * std::sin(wave));
        sheet.y[m] = float(double(row) + double(amplitude) * std::cos(wave));
        // Only s takes an offset, which lets the caller slide the texture along s over time.
        sheet.s[m] = float(double(m) * double(s_step) + double(s_offset));
        sheet.t[m] = float(double(m) * double(t_step));
    }
}

namespace {

template <class Vertex>
void draw_sheet_quads(Vertex vertex)
{
    // With first_primitive_only the batch shrinks to the single cell (0, 0), still sent as four
    // vertices.
    const int cells = first_primitive_only ? 1 : 64; // a side
    // All 4096 cells go into one GL_QUADS batch.
    glBegin(GL_QUADS);
    for (int i = 0; i < cells; ++i)
        for (int j = 0; j < cells; ++j) {
            // Reversing this corner order would reverse the winding of every sheet quad.
            vertex(i, j);
            vertex(i, j + 1);
            vertex(i + 1, j + 1);
            vertex(i + 1, j);
        }
    glEnd();
}

} // namespace

void draw_waving_sheet(const WavingSheet& g, float unit1_scale)
{
    // Unit 1 gets the unit 0 coordinates times unit1_scale, so with the default 1 both units map
    // the same way.
    draw_sheet_quads([&](int i, int j) {
        // Both coordinate pairs must be current before glVertex3f, which emits the vertex with
        // whatever coordinates are current at that moment.
        multi_tex_coord_2f_arb(GL_TEXTURE0_ARB, g.s[i], g.t[j]);
        multi_tex_coord_2f_arb(GL_TEXTURE1_ARB, float(double(g.s[i]) * double(unit1_scale)),
                               float(double(g.t[j]) * double(unit1_scale)));
        glVertex3f(g.x[i], g.y[j], g.z);
    });
}

void draw_waving_sheet_one_unit(const WavingSheet& g)
{
    draw_sheet_quads([&](int i, int j) {
        // Sends a single coordinate pair for scenes that draw the sheet with one texture.
        glTexCoord2f(g.s[i], g.t[j]);
        glVertex3f(g.x[i], g.y[j], g.z);
    });
}

void draw_wide_caption(float shift, int texture, int alpha, std::span<const CaptionBand> bands, CaptionBlend blend)
{
    for (size_t i = 0; i < bands.size(); ++i) {
        const CaptionBand& b = bands[i];
        // Only the edges where two bands meet snap. A single band snaps neither side, and an empty
        // span draws nothing.
        const uint8_t snap_left = i > 0 ? 1 : 0, snap_right = i + 1 < bands.size() ? 1 : 0;
        const int x = 512 * int(i);
        // blend only chooses which strip drawer runs; both receive the same arguments.
        if (blend == CaptionBlend::add)
            draw_screen_strip_shifted_add(shift, x, b.y, b.row, b.height, texture, alpha, snap_left, snap_right);
        else
            draw_screen_strip_shifted(shift, x, b.y, b.row, b.height, texture, alpha, snap_left, snap_right);
    }
}

void draw_full_screen_two_units(float unit0_scale, float unit1_scale)
{
    constexpr float corners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    glBegin(GL_QUADS);
    for (const auto& c : corners) {
        multi_tex_coord_2f_arb(GL_TEXTURE0_ARB, c[0] * unit0_scale, c[1] * unit0_scale);
        multi_tex_coord_2f_arb(GL_TEXTURE1_ARB, c[0] * unit1_scale, c[1] * unit1_scale);
        // Corners map from 0 … 1 to −1 … 1 by c × 2 − 1, so corner (1, 0) lands at (1, −1).
        glVertex2f(c[0] * 2 - 1, c[1] * 2 - 1);
    }
    glEnd();
}

int cloud_sheet_brightness(float e)
{
    // Below zero the value rises by 16 a unit from 0 at e = −8, so e = −2 gives int(6 × 16) = 96.
    // From zero up it falls from 128, so e = 2 gives 128 − 32 = 96. Outside −8 … 8 it goes
    // negative.
    return e < 0 ? int((double(e) + 8) * 16) : 128 - int(double(e) * 16);
}

void draw_cloud_sheet(float e)
{
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3f(-1, -1, e);
    glTexCoord2f(1, 0);
    glVertex3f(1, -1, e);
    glTexCoord2f(1, 1);
    glVertex3f(1, 1, e);
    glTexCoord2f(0, 1);
    glVertex3f(-1, 1, e);
    glEnd();
}

void emit_turned_sprite(float x, float y, float z)
{
    // Uses whatever billboard_right and billboard_up hold at the call, so the sprite faces the
    // view they were last set for.
    const float* r = billboard_right;
    const float* u = billboard_up;
    // The corners are P ± right and P ± up, a diamond whose half-diagonals are the axes
    // themselves, so the axes' length sets the sprite's size.
    glTexCoord2f(0, 1);
    glVertex3f(x + r[0], y + r[1], z + r[2]);
    glTexCoord2f(1, 1);
    glVertex3f(x + u[0], y + u[1], z + u[2]);
    glTexCoord2f(1, 0);
    glVertex3f(x - r[0], y - r[1], z - r[2]);
    glTexCoord2f(0, 0);
    glVertex3f(x - u[0], y - u[1], z - u[2]);
}

void draw_tube(const Tube& tube)
{
    constexpr float side_angle = 0.3926991f; // a sixteenth of a turn
    auto vertex = [&](int i, int m) {
        // Side i sits at angle i × π/8, so side 16 closes the ring at a full turn.
        const double a = double(i) * double(side_angle);
        const float s = float(double(i) * double(tube.s_step) + double(tube.s_offset));
        const float t = float(double(m) * double(tube.t_step) + double(tube.t_offset));
        if (tube.units == TubeUnits::two) {
            multi_tex_coord_2f_arb(GL_TEXTURE0_ARB, s, t);
            multi_tex_coord_2f_arb(GL_TEXTURE1_ARB, s, t);
        } else {
            glTexCoord2f(s, t);
        }
        const float across = float(double(tube.radius) * std::cos(a)), other = float(double(tube.radius) * std::sin(a));
        // Ring edge m lies at (m − 24) × 0.5 along the axis: m = 0 is at −12, and with 48 rings
        // the last edge, m = 48, is at +12.
        const float along = float(m - 24) * 0.5f;
        // With axis y the circle lies in x–z; with axis z it lies in x–y.
        if (tube.axis == TubeAxis::y)
            glVertex3f(across, along, other);
        else
            glVertex3f(across, other, along);
    };
    // With first_primitive_only only side 0 and ring 0 are drawn.
    const int sides = first_primitive_only ? 1 : 16, rings = first_primitive_only ? 1 : tube.rings;
    glBegin(GL_QUADS);
    for (int i = 0; i < sides; ++i)
        for (int m = 0; m < rings; ++m) {
            vertex(i, m);
            vertex(i + 1, m);
            vertex(i + 1, m + 1);
            vertex(i, m + 1);
        }
    glEnd();
}

void draw_sheet_fan(float step, float r0)
{
    // With step 20 and r0 0, sheet 2 stands at 0 + 20 + 40 = 60 degrees, and the caller's matrix
    // ends turned by 153 × step + 18 × r0 degrees in all.
    for (int i = 0; i < 18; ++i) {
        glRotatef(float(i * double(step) + double(r0)), 1, 1, 1);
        // Each sheet needs its own batch because glRotatef may not be called between glBegin and
        // glEnd.
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex3f(-1.2f, -1, 0);
        glTexCoord2f(0, 1);
        glVertex3f(-1.2f, 1, 0);
        glTexCoord2f(1, 1);
        glVertex3f(1.2f, 1, 0);
        glTexCoord2f(1, 0);
        glVertex3f(1.2f, -1, 0);
        glEnd();
    }
}

void draw_glow_ring(std::span<const int> angles, float radius, float y)
{
    for (int angle : angles) {
        // Each angle gets its own draw_billboard call; an empty span draws nothing.
        const double r = angle * double(0.017479334f);
        draw_billboard(float(double(radius) * std::cos(r)), y, float(double(radius) * std::sin(r)));
    }
}

void draw_text_ring()
{
    constexpr float panel_angle = 0.26219f; // radians, a little over a 24th of a turn
    constexpr float panel_s = 0.041666668f; // 1 / 24
    glBegin(GL_QUADS);
    for (int i = 0; i < 24; ++i) {
        const double a0 = i * double(panel_angle), a1 = (i + 1) * double(panel_angle);
        // s runs from 1 at panel 0 down to 0 after panel 23, laying the texture once round the
        // ring.
        const float s0 = float(1 - i * double(panel_s)), s1 = float(1 - (i + 1) * double(panel_s));
        const float x0 = float(double(0.8f) * std::cos(a0)), z0 = float(double(0.8f) * std::sin(a0));
        const float x1 = float(double(0.8f) * std::cos(a1)), z1 = float(double(0.8f) * std::sin(a1));
        glTexCoord2f(s0, 0);
        glVertex3f(x0, -0.5f, z0);
        glTexCoord2f(s0, 1);
        glVertex3f(x0, 0.5f, z0);
        glTexCoord2f(s1, 1);
        glVertex3f(x1, 0.5f, z1);
        glTexCoord2f(s1, 0);
        glVertex3f(x1, -0.5f, z1);
    }
    glEnd();
}

SpritePlace place_rising_sprite(int t, int k, float rise, float spread, float base)
{
    constexpr float circle_rate = 0.001f; // radians a millisecond
    // point_field[k] gives three values: the first two, scaled by spread, fix the circle's centre,
    // and the third sets the starting height.
    const float* p = point_field[k];
    const double a = double(t + 20 * k) * double(circle_rate);
    // fmod keeps the sign of its first argument, so u stays within (−5, 5). For example p[2] = 2
    // and rise = 0 give fmod(−2.5, 5) = −2.5 and so z = 2.5 + base; as rise grows, −u grows and
    // the sprite climbs.
    const double u = std::fmod(1.25 * p[2] - double(rise) - 5, 5.0);
    return {float(double(0.1f) * std::cos(a) + double(spread) * p[0]),
            float(double(0.1f) * std::sin(a) + double(spread) * p[1]), float(-u + double(base))};
}

void draw_picture_backdrop(int texture, bool dimmed)
{
    // Texturing stays enabled after the call.
    glEnable(GL_TEXTURE_2D);
    // The push lets the pop undo whatever set_ortho_2d changes in the matrix.
    glPushMatrix();
    set_ortho_2d();
    bind_texture(texture);
    if (dimmed)
        glColor3ub(128, 128, 128);
    // With the depth test and depth writes off, the picture covers the frame and leaves no depth
    // that could hide what is drawn later.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    draw_full_screen_quad();
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    // The colour returns to white, not to whatever it was before the call.
    if (dimmed)
        glColor3ub(255, 255, 255);
    glPopMatrix();
}

void draw_glowing_asteroid(float x, float y, float z, int glow, int caustic, const GlowingAsteroid& style)
{
    glPushMatrix();
    glTranslatef(x, y, z);
    if (style.dimmed)
        glColor3ub(128, 128, 128);
    bind_texture(glow);
    if (style.glow_over_all)
        glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    // Additive blending with depth writes off lets the glow brighten what lies behind it without
    // blocking the mesh drawn next.
    glBlendFunc(GL_ONE, GL_ONE);
    glDepthMask(GL_FALSE);
    draw_billboard(0, 0, 0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    if (style.glow_over_all)
        glEnable(GL_DEPTH_TEST);
    // Drawn after the glow, the mesh covers it wherever the mesh lies in front.
    draw_mesh_detail(15, 0, 0, 0, 0, 0, 0, style.scale, caustic);
    glEnable(GL_TEXTURE_2D);
    if (style.dimmed)
        glColor3ub(255, 255, 255);
    glPopMatrix();
}

void draw_sprite_batch(int first, int end, std::span<const TextureSwitch> switches,
                       const std::function<Centre(int)>& centre)
{
    // next walks switches in order, so they must be sorted by at and lie within first … end − 1. A
    // switch whose at has already been passed never matches, and it blocks every switch after it.
    size_t next = 0;
    int batch_first = first; // the sprite the open batch started with
    glBegin(GL_QUADS);
    for (int i = first; i < end; ++i) {
        // Textures cannot change inside a GL_QUADS batch, so the batch is closed, the texture is
        // bound and a new batch is opened.
        if (next < switches.size() && i == switches[next].at) {
            glEnd();
            bind_texture(switches[next++].texture);
            glBegin(GL_QUADS);
            batch_first = i;
        }
        // With first_primitive_only each batch keeps only its opening sprite: sprite first, plus
        // the sprite at each switch.
        if (first_primitive_only && i != batch_first)
            continue;
        const Centre c = centre(i);
        emit_turned_sprite(c.x, c.y, c.z);
    }
    glEnd();
}

void draw_rising_sprites(int t, float rise, float spread, int second_texture)
{
    // Sprite 200 is where the second texture takes over, splitting 1 … 399 into 199 and 200
    // sprites.
    const TextureSwitch second[] = {{200, second_texture}};
    draw_sprite_batch(1, 400, second, [&](int i) {
        const SpritePlace s = place_rising_sprite(t, i, rise, spread, -2.5f);
        // climb goes to y here, so these sprites rise vertically, whereas draw_drifting_sprites
        // puts climb on z.
        return Centre{s.across_1, s.climb, s.across_2};
    });
}
