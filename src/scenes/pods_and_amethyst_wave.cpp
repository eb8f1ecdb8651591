// The pods (meshes 16 and 17) turning under caustics over a glowing disc, animated
// sprites and small glowing asteroids rising round them, a ring of text turning,
// a fading label; then a sheet of amethyst with the caustics added, rippling on a
// 64 × 64 grid, the crown (mesh 20) turning in front of it, and a half-transparent
// column of text scrolling up the left of the screen.
#include <GL/gl.h>

#include <cmath>

#include "assets/texture_registry.h"
#include "render/billboards.h"
#include "render/camera.h"
#include "render/mesh_drawing.h"
#include "render/screen_strips.h"
#include "render/texture_units.h"
#include "scenes/scene_kit.h"
#include "scenes/scenes.h"
#include "state/frame_state.h"
#include "state/random_fields.h"

namespace {

void draw_disc()
{
    glDepthMask(GL_FALSE);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    bind_texture(texture_named("CIRCL_01.BMP"));
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3f(-1.5f, -0.5f, -1.5f);
    glTexCoord2f(0, 1);
    glVertex3f(-1.5f, -0.5f, 1.5f);
    glTexCoord2f(1, 1);
    glVertex3f(1.5f, -0.5f, 1.5f);
    glTexCoord2f(1, 0);
    glVertex3f(1.5f, -0.5f, -1.5f);
    glEnd();
}

void draw_pod_asteroids(int t, float tf)
{
    billboard_size = 0.23f;
    billboard_axes();
    const float d2 = float(double(tf) * double(0.001f));
    const int glows = texture_named("00_0001.BMP");
    const int caustic = caustic_texture(int(show_ms), 50);
    for (int k = 0; k < 200; ++k) {
        const float* p = point_field[k];
        const double a = double(t + 20 * k) * double(0.001f);
        const float y = float(-std::fmod(1.25 * p[2] - double(d2) - 4, 5.0) - 2.5);
        draw_glowing_asteroid(float(double(0.1f) * std::cos(a) + 3.0 * p[0]), y, float(double(0.1f) * std::sin(a) + 3.0 * p[1]),
                              glows + int(std::fmod(double(show_ms / 150 + uint32_t(k)), 8.0)), caustic, {0.15f, true, false});
    }
}

// The label fades in over a second from 3 s, holds four, fades out over one.
void draw_pod_label(int t)
{
    const int caption = texture_named("SCENE23.BMP");
    if (3'000 < t && t < 4'000)
        draw_screen_strip(150, 470, 0, 102, caption, (192 * t - 576'000) / 1'000);
    else if (4'000 < t && t < 8'000)
        draw_screen_strip(150, 470, 0, 102, caption, 192);
    else if (8'000 < t && t < 9'000)
        draw_screen_strip(150, 470, 0, 102, caption, (8'000 - t) * 192 / 1'000 + 192);
}

// The scroller: the halves of two 512 × 512 pictures stacked into one column 256
// pixels wide and 2 048 tall, texel for pixel, sliding up from top L + 1.
struct ScrollQuad {
    float s0, s1;      // texture columns of the half
    float top, bottom; // offsets from L
};
constexpr float scroll_left = -0.88f, scroll_right = -0.24f;
constexpr ScrollQuad scroll_quads[2][2] = {
    {{0, 0.5f, 1, -0.7066667f}, {0.5f, 1, -0.7066667f, -2.4133334f}},        // "T_00.BMP"
    {{0, 0.5f, -2.4133334f, -4.12f}, {0.5f, 1, -4.12f, -5.826667f}},         // "T_01.BMP"
};

void draw_scroller(float tf)
{
    glPopMatrix();
    glPushMatrix();
    set_ortho_2d();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const float l = float(double(tf) * double(0.00011f) + 0.5);
    glColor4ub(255, 255, 255, 128);
    const char* pictures[2] = {"T_00.BMP", "T_01.BMP"};
    for (int n = 0; n < 2; ++n) {
        bind_texture(texture_named(pictures[n]));
        glBegin(GL_QUADS);
        for (const ScrollQuad& q : scroll_quads[n]) {
            const float top = float(double(l) + double(q.top)), bottom = float(double(l) + double(q.bottom));
            // Texture coordinates before each corner, so every half shows upright,
            // texel for pixel.
            glTexCoord2f(q.s0, 1);
            glVertex2f(scroll_left, top);
            glTexCoord2f(q.s1, 1);
            glVertex2f(scroll_right, top);
            glTexCoord2f(q.s1, 0);
            glVertex2f(scroll_right, bottom);
            glTexCoord2f(q.s0, 0);
            glVertex2f(scroll_left, bottom);
        }
        glEnd();
    }
    glColor3ub(255, 255, 255);
    glDisable(GL_BLEND);
}

} // namespace

void scene_pods_text_ring(int t)
{
    const float tf = float(t);
    draw_picture_backdrop(texture_named("HR.BMP"), true);

    set_perspective(0);
    camera_look_at(0, 2, 3.5f, 0, 0, 1, 0, 1, 0);
    main_camera.pitch(3);
    glRotatef(float(double(tf) * double(0.01f)), 0, 1, 0);
    draw_mesh_detail_scaled(16, 0, -0.75f, 0, 0, 0, 0, 1, caustic_texture(t, 50), 0.25f);
    glEnable(GL_BLEND); // with the resting blend function
    draw_mesh(17, 0, 0.65f, 0, 0, 0, 0, 1);
    glDisable(GL_BLEND);

    draw_disc();
    const int glow = texture_named("00_0001.BMP") + loop_frame(t, 150, 8);
    const int sparkle = texture_named("01_0001.BMP") + loop_frame(t, 100, 16);
    bind_texture(glow);
    billboard_size = 0.1f;
    billboard_axes();
    draw_rising_sprites(t, float(double(tf) * double(0.0005f)), 2, sparkle);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);

    draw_pod_asteroids(t, tf);

    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glRotatef(float(double(tf) * double(0.04f)), 0, 1, 0);
    bind_texture(texture_named("TEXT.BMP"));
    draw_text_ring();
    glDisable(GL_BLEND);

    draw_pod_label(t);
}

void scene_amethyst_wave_scroller(int t)
{
    const float tf = float(t);
    glEnable(GL_TEXTURE_2D);
    set_perspective(0);
    camera_look_at(0, 0, 3.5f, 0, 0, 1, 0, 1, 0);
    main_camera.pitch(3);
    set_two_texture_units(texture_named("AMETH.BMP"), GL_REPLACE, caustic_texture(t, 40), GL_ADD);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    WavingSheet sheet;
    make_waving_sheet(sheet, float(double(tf) * double(0.001f)), 0.3f, 0.015625f, 0, 0.015625f);
    draw_waving_sheet(sheet);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);

    camera_look_at(0, 2, 3.5f, 0, 0, 1, 0, 1, 0);
    main_camera.pitch(3);
    glTranslatef(0.45f, -0.25f, 0);
    glRotatef(30, 0, 0, 1);
    glRotatef(float(double(tf) * double(0.025f)), 0, 1, 0);
    draw_mesh_detail(20, 0, 0, 0, 0, 0, 0, 0.5f, caustic_texture(t, 50));

    draw_scroller(tf);
}
