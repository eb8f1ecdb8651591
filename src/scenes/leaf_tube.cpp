// The camera circles inside a tube of leaves with the caustics playing over it;
// in the middle the vertical object (mesh 2) turns, with an upside-down mirror
// copy below it and an additive leaf square between the two; stars fall through
// the tube, twelve pulsing glows ring the object, and a caption scrolls past.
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
#include "state/random_fields.h"

namespace {

void draw_leaf_square()
{
    glEnable(GL_TEXTURE_2D);
    glDepthMask(GL_FALSE);
    glColor3ub(255, 255, 255);
    bind_texture(texture_named("LEAFTEX.BMP"));
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3f(-0.5f, 0, -0.5f);
    glTexCoord2f(0, 1);
    glVertex3f(-0.5f, 0, 0.5f);
    glTexCoord2f(1, 1);
    glVertex3f(0.5f, 0, 0.5f);
    glTexCoord2f(1, 0);
    glVertex3f(0.5f, 0, -0.5f);
    glEnd();
}

// Stars 0 … 99 circling near the axis and falling through −1 … 1.
void draw_falling_stars(int t, float tf)
{
    glDisable(GL_DEPTH_TEST);
    bind_texture(texture_named("ZVE06.BMP"));
    billboard_size = 0.12f;
    billboard_axes();
    const TextureSwitch second[] = {{50, texture_named("ZVE07.BMP")}};
    draw_sprite_batch(0, 100, second, [&](int j) {
        const float* p = point_field[j];
        const double b = double(t + 20 * j) * double(0.001f);
        return Centre{float(double(0.1f) * std::cos(b) + double(0.35f) * p[0]),
                      float(std::fmod(double(p[2]) - double(tf) * double(0.001f) - 4, 2.0) + 1),
                      float(double(0.1f) * std::sin(b) + double(0.35f) * p[1])};
    });
}

void draw_glow_rings(float tf)
{
    glEnable(GL_DEPTH_TEST);
    billboard_size = float((std::sin(double(tf) * double(0.002f)) + 1) * double(0.05f) + double(0.1f));
    billboard_axes();
    glEnable(GL_BLEND);
    bind_texture(texture_named("ZVE03.BMP"));
    glEnable(GL_TEXTURE_2D);
    for (int angle : glow_ring_angles) {
        const double r = angle * double(0.017479334f);
        const float x = float(double(0.12f) * std::cos(r)), z = float(double(0.12f) * std::sin(r));
        draw_billboard(x, -0.075f, z);
        draw_billboard(x, 0.075f, z);
    }
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
}

} // namespace

void scene_leaf_tube(int t)
{
    const float tf = float(t);
    const int caustic = caustic_texture(t, 40);
    glEnable(GL_TEXTURE_2D);
    set_perspective(0);
    const double a = double(tf) * double(0.00066666666f); // a turn in about 9.4 s
    camera_look_at(float(double(0.35f) * std::cos(a)), 0.2f, float(double(0.35f) * std::sin(a)), 0, 0, 0, 0, 1, 0);
    main_camera.pitch(3);

    set_two_texture_units(texture_named("LEAFTEX.BMP"), GL_REPLACE, caustic, GL_ADD);
    glEnable(GL_DEPTH_TEST);
    draw_tube({TubeAxis::y, TubeUnits::two, 0.5f, 32, 0.5f, 0, 0.5f, float(-double(tf) * double(0.0003f))});

    glEnable(GL_DEPTH_TEST);
    glRotatef(float(double(tf) * double(0.01f)), 0, 1, 0); // stays for every later layer
    draw_mesh_detail(2, 0, 0.07f, 0, 0, 0, 0, 0.015f, caustic);
    glScalef(1, -1, 1); // the mirror copy below
    draw_mesh_detail(2, 0, 0.07f, 0, 0, 0, 0, 0.015f, caustic);
    glScalef(1, -1, 1);

    draw_leaf_square();
    draw_falling_stars(t, tf);
    draw_glow_rings(tf);

    const float shift = float(0.5 - double(tf) * double(0.0001f));
    constexpr CaptionBand bands[] = {{400, 0, 153}, {400, 153, 153}, {400, 306, 153}}; // y, first row, rows
    draw_wide_caption(shift, texture_named("SCENE16.BMP"), 192, bands);
}
