// The ring (mesh 9) under moving caustics on an additive mineral floor, with 399
// stars of five kinds rising round it, a ring of eight pulsing glows and a two-band
// caption; then, through a wide lens over a dimmed backdrop, 200 glowing asteroids
// (mesh 15) and 400 animated sparks flying at the viewer, with a three-band caption.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "assets/texture_registry.h"
#include "render/billboards.h"
#include "render/camera.h"
#include "render/mesh_drawing.h"
#include "render/screen_strips.h"
#include "scenes/scene_kit.h"
#include "scenes/scenes.h"
#include "state/frame_state.h"
#include "state/random_fields.h"

namespace {

constexpr int circle_glow_angles[] = {0, 45, 90, 135, 180, 225, 270, 315}; // degrees

// Stars 1 … 399 of five kinds rising round the ring, "ZVE07.BMP" first (bound by
// the caller).
void draw_rising_stars(int t, float d)
{
    const TextureSwitch kinds[] = {{100, find_texture("ZVE06.BMP")}, {200, find_texture("ZVE05.BMP")},
                                   {270, find_texture("ZVE04.BMP")}, {340, find_texture("ZVE02.BMP")}};
    draw_sprite_batch(1, 400, kinds, [&](int i) {
        const SpritePlace s = place_rising_sprite(t, i, d, 0.5f, -2.5f);
        return Centre{s.across_1, s.climb, s.across_2};
    });
}

// Where point k flies in the asteroid field: circling its spot, falling towards the
// camera at a unit a second.
struct FieldPlace {
    float x, y, z;
};

FieldPlace field_place(int phase_ms, int k, float d)
{
    const float* p = point_field[k];
    const double b = double(phase_ms) * double(0.001f);
    return {float(double(0.1f) * std::cos(b) + 4.0 * p[0]), float(double(0.1f) * std::sin(b) + 4.0 * p[1]),
            float(std::fmod(1.25 * p[2] - double(d) - 4, 5.0) + 4)};
}

void draw_asteroids(int t, float d)
{
    billboard_size = 0.46f;
    billboard_axes();
    const int glows = find_texture("00_0001.BMP");
    const int caustic = caustic_texture(int(show_ms), 50);
    for (int k = 0; k < 200; ++k) {
        const FieldPlace at = field_place(t + 20 * k, k, d);
        draw_glowing_asteroid(at.x, at.y, at.z, glows + int(std::fmod(double(show_ms / 150 + uint32_t(k)), 8.0)), caustic,
                              {0.3f, true, false});
    }
}

// Sparks from points 300 … 699, each a frame ahead of the one before.
void draw_sparks(int t, float d)
{
    billboard_size = 0.25f;
    billboard_axes();
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glDepthMask(GL_FALSE);
    const int sparkles = find_texture("01_0001.BMP");
    for (int k = 300; k < 700; ++k) {
        const FieldPlace at = field_place(t + 6'000 + 20 * (k - 300), k, d);
        bind_texture(sparkles + int(std::fmod(double(show_ms / 50 + uint32_t(k)), 16.0)));
        draw_billboard(at.x, at.y, at.z);
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}

} // namespace

void scene_circle_stars(int t)
{
    const float tf = float(t);
    glEnable(GL_TEXTURE_2D);
    set_perspective(0);
    camera_look_at(0, 2, 3.5f, 0, 0, 1, 0, 1, 0);
    main_camera.pitch(3);
    glScalef(shake_factor, shake_factor, shake_factor);
    glRotatef(float(double(tf) * double(0.01f)), 0, 1, 0);
    draw_mesh_detail(9, 0, 0, 0, 0, 0, 0, 1.25f, caustic_texture(t, 50));

    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    bind_texture(find_texture("BLUEMIN.BMP"));
    glDepthMask(GL_FALSE);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3f(-3.5f, -0.1f, -3.5f);
    glTexCoord2f(0, 1);
    glVertex3f(-3.5f, -0.1f, 3.5f);
    glTexCoord2f(1, 1);
    glVertex3f(3.5f, -0.1f, 3.5f);
    glTexCoord2f(1, 0);
    glVertex3f(3.5f, -0.1f, -3.5f);
    glEnd();

    glColor3ub(255, 255, 255);
    glEnable(GL_DEPTH_TEST);
    bind_texture(find_texture("ZVE07.BMP"));
    billboard_size = 0.15f;
    billboard_axes();
    draw_rising_stars(t, float(double(tf) * double(0.001f)));

    billboard_size = float((std::sin(double(tf) * double(0.002f)) + 1) * double(0.1f) + double(0.7f));
    billboard_axes();
    glEnable(GL_BLEND);
    bind_texture(find_texture("ZVE03.BMP"));
    glEnable(GL_TEXTURE_2D);
    draw_glow_ring(circle_glow_angles, 1, 0);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);

    const float shift = float(0.5 - double(tf) * double(0.00008333333f));
    constexpr CaptionBand bands[] = {{420, 294, 93}, {420, 387, 93}}; // y, first row, rows
    draw_wide_caption(shift, find_texture("SCENE13.BMP"), 255, bands);
}

void scene_asteroid_field(int t)
{
    const float tf = float(t);
    draw_picture_backdrop(find_texture("HR.BMP"), true);

    camera_look_at(0, 0, -2, 0, 0, 1, 0, 1, 0);
    main_camera.pitch(3);
    set_perspective(60);
    glScalef(shake_factor, shake_factor, shake_factor);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    const float d = float(double(tf) * double(0.001f));
    draw_asteroids(t, d);
    draw_sparks(t, d);

    const float shift = float(0.5 - double(tf) * double(0.0001f));
    constexpr CaptionBand bands[] = {{420, 0, 98}, {422, 98, 98}, {422, 196, 98}}; // y, first row, rows
    draw_wide_caption(shift, find_texture("SCENE13.BMP"), 192, bands);
}
