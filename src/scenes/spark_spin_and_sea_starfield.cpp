// Eighteen additive sheets of sparks fanned around a diagonal axis and turning,
// with a three-band caption; then a sea backdrop tinted by the caustics under a
// field of stars falling towards the viewer, and mesh 0 turning inside a ring of
// six pulsing glows.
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
#include "state/gl_entry_points.h"
#include "state/random_fields.h"

namespace {

void draw_sea_backdrop(int t)
{
    glEnable(GL_TEXTURE_2D);
    set_ortho_2d();
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    set_two_texture_units(texture_named("SEA.BMP"), GL_MODULATE, caustic_texture(t, 40), GL_MODULATE);
    draw_full_screen_two_units(2, 0.5f); // the sea twice across, a quarter of the caustic frame
    active_texture_arb(GL_TEXTURE1_ARB);
    glDisable(GL_TEXTURE_2D);
    active_texture_arb(GL_TEXTURE0_ARB);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glPopMatrix();
    glPushMatrix();
}

// Stars 0 … 199 circling their spots and falling towards the camera, z in (−2, 2].
void draw_falling_stars(int t, float tf)
{
    const float d = float(double(tf) * double(0.001f));
    bind_texture(texture_named("ZVE06.BMP"));
    billboard_size = 0.1f;
    billboard_axes();
    const TextureSwitch second[] = {{100, texture_named("ZVE07.BMP")}};
    draw_sprite_batch(0, 200, second, [&](int i) {
        const float* p = point_field[i];
        const double b = double(t + 20 * i) * double(0.001f);
        return Centre{float(double(0.1f) * std::cos(b) + p[0]), float(double(0.1f) * std::sin(b) + p[1]),
                      float(std::fmod(double(p[2]) - double(d) - 4, 4.0) + 2)};
    });
}

void look_along_z()
{
    set_perspective(0);
    camera_look_at(0, 0, -2, 0, 0, 1, 0, 1, 0);
    main_camera.pitch(3);
}

} // namespace

void scene_spark_spin(int t)
{
    const float tf = float(t);
    glEnable(GL_TEXTURE_2D);
    look_along_z();
    glScalef(1.2f, 1.2f, 1.2f);
    glDisable(GL_DEPTH_TEST);
    glColor3ub(128, 128, 128);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    bind_texture(texture_named("SPARKS.BMP"));
    draw_sheet_fan(20, float(double(tf) * double(0.004f)));
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);

    const float shift = float(1 - double(tf) * double(0.00025f)); // 100 pixels a second
    constexpr CaptionBand bands[] = {{470, 0, 108}, {470, 108, 108}, {470, 216, 108}}; // y, first row, rows
    draw_wide_caption(shift, texture_named("SCENE10.BMP"), 255, bands);
}

void scene_sea_starfield(int t)
{
    const float tf = float(t);
    draw_sea_backdrop(t);
    look_along_z();
    glDisable(GL_DEPTH_TEST);
    glColor3ub(255, 255, 255);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    draw_falling_stars(t, tf);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);

    // The object turns with the show clock, not the scene time: 7 degrees a second.
    look_along_z();
    glColor3ub(255, 255, 255);
    glRotatef(30, 0, 0, 1);
    glRotatef(float(double(show_ms) * double(0.007f)), 0, 1, 0);
    draw_mesh_detail(0, 0, 0, 0, 0, 0, 0, 0.2f, caustic_texture(t, 40));

    billboard_size = float((std::sin(double(tf) * double(0.002f)) + 1) * double(0.05f) + double(0.75f));
    billboard_axes();
    glEnable(GL_BLEND);
    bind_texture(texture_named("ZVE03.BMP"));
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    draw_glow_ring(glow_ring_angles, 0.85f, -0.075f);
    glEnable(GL_DEPTH_TEST);
}
