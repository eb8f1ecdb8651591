// Through a very wide lens the viewer floats inside a six-lobed tunnel whose wall
// carries the caustics with the sea added on a second unit, the two scrolling in
// opposite directions; a narrower six-lobed veil of leaves hangs inside it, glowing
// sprites drift towards the viewer, and a three-band caption scrolls along the bottom.
#include <GL/gl.h>

#include <cmath>

#include "assets/texture_registry.h"
#include "render/billboards.h"
#include "render/camera.h"
#include "render/screen_strips.h"
#include "render/texture_units.h"
#include "scenes/scene_kit.h"
#include "scenes/scenes.h"
#include "state/frame_state.h"
#include "state/gl_entry_points.h"

namespace {

constexpr int tube_steps = 66; // around: one turn
constexpr int tube_rings = 40; // along: z from −8 to 12 in rings of 0.5
constexpr float step_angle = 0.09519978f; // radians: a turn in 66 steps
constexpr float lobe_step = 0.5711987f;   // the profile repeats every 11 steps: six lobes
constexpr float scroll_rate = 0.0005f;    // texture units a millisecond
constexpr float caption_speed = 0.000125f;

struct TubeStep {
    float cos_a, sin_a, lobe;
};

TubeStep tube_step(int i)
{
    const double a = double(i) * double(step_angle);
    return {float(std::cos(a)), float(std::sin(a)), float(std::sin(double(i) * double(lobe_step)))};
}

float ring_z(int j) { return float(j) * 0.5f; } // z0(j) = ring_z(j − 17), z1(j) = ring_z(j − 16)

void draw_outer_wall(float w)
{
    auto vertex = [w](const TubeStep& st, float s, float m, float z) {
        const double r = 0.8 + double(0.15f) * st.lobe;
        multi_tex_coord_2f_arb(GL_TEXTURE0_ARB, s, float(double(m) - w));
        multi_tex_coord_2f_arb(GL_TEXTURE1_ARB, s, float(double(m) + w));
        glVertex3f(float(r * st.cos_a), float(r * st.sin_a), z);
    };
    glBegin(GL_QUADS);
    for (int i = 0; i < tube_steps; ++i) {
        const TubeStep a = tube_step(i), b = tube_step(i + 1);
        const float s0 = float(i * double(0.060606062f)), s1 = float((i + 1) * double(0.060606062f));
        for (int j = 1; j <= tube_rings; ++j) {
            const float m0 = float(j - 1) * 0.25f, m1 = float(j) * 0.25f;
            const float z0 = ring_z(j - 17), z1 = ring_z(j - 16);
            vertex(a, s0, m0, z0);
            vertex(b, s1, m0, z0);
            vertex(b, s1, m1, z1);
            vertex(a, s0, m1, z1);
        }
    }
    glEnd();
}

void draw_leaf_veil(float w)
{
    auto vertex = [](const TubeStep& st, float s, float t, float z) {
        const double r = double(0.45f) + double(0.08f) * st.lobe;
        glTexCoord2f(s, t);
        glVertex3f(float(r * st.cos_a), float(r * st.sin_a), z);
    };
    glBegin(GL_QUADS);
    for (int i = 0; i < tube_steps; ++i) {
        const TubeStep a = tube_step(i), b = tube_step(i + 1);
        const float u0 = float(i) * 0.0625f, u1 = float(i + 1) * 0.0625f;
        for (int j = 1; j <= tube_rings; ++j) {
            const float w0 = float((j - 1) * 0.25 + double(w)), w1 = float(j * 0.25 + double(w));
            const float z0 = ring_z(j - 17), z1 = ring_z(j - 16);
            vertex(a, u0, w0, z0);
            vertex(b, u1, w0, z0);
            vertex(b, u1, w1, z1);
            vertex(a, u0, w1, z1);
        }
    }
    glEnd();
}

// Sprites 1 … 99 drifting along the tunnel towards the viewer, z in −1.5 … 3.5.
void draw_drifting_sprites(int t, float w)
{
    draw_sprite_batch(1, 100, {}, [&](int k) {
        const SpritePlace s = place_rising_sprite(t, k, w, 0.7f, -1.5f);
        return Centre{s.across_1, s.across_2, s.climb};
    });
}

} // namespace

void scene_sea_tunnel(int t)
{
    const float tf = float(t);
    const float w = float(double(tf) * double(scroll_rate));
    glEnable(GL_TEXTURE_2D);
    set_perspective(90);
    camera_look_at(0, 0, 3.5f, 0, 0, 1, 0, 1, 0);
    main_camera.pitch(3);
    sway_camera(tf, {0.0016666667f, 5, 0.00125f, 5, 0.00066666666f, 0.00083333335f, 20});
    glScalef(shake_factor, shake_factor, shake_factor); // the whole world throbs in the shake window

    glColor3ub(192, 192, 192);
    set_two_texture_units(caustic_texture(t, 40), GL_MODULATE, texture_named("SEA.BMP"), GL_ADD);
    glEnable(GL_DEPTH_TEST);
    draw_outer_wall(w);

    active_texture_arb(GL_TEXTURE1_ARB);
    glDisable(GL_TEXTURE_2D);
    active_texture_arb(GL_TEXTURE0_ARB);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_COLOR, GL_DST_COLOR);
    glColor3ub(128, 128, 128);
    bind_texture(texture_named("LEAFTEX.BMP"));
    draw_leaf_veil(w);

    glDisable(GL_BLEND);
    glColor3ub(255, 255, 255);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    bind_texture(texture_named("00_0001.BMP") + loop_frame(t, 150, 8));
    billboard_size = 0.1f;
    billboard_axes();
    draw_drifting_sprites(t, w);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);

    const float shift = float(1 - double(tf) * double(caption_speed));
    constexpr CaptionBand bands[] = {{450, 246, 81}, {450, 327, 81}, {450, 408, 81}}; // y, first row, rows
    draw_wide_caption(shift, texture_named("SCENE11.BMP"), 192, bands);
}
