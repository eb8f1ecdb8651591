// A softly waving backdrop of clouds at half brightness with caustic light added;
// in front, the liquid sculpture (mesh 12) lit by caustics turns slowly, seen from
// above, with 399 glowing sprites rising round it in small circles; a three-band
// caption scrolls along the bottom.
#include <GL/gl.h>

#include "assets/texture_registry.h"
#include "render/billboards.h"
#include "render/camera.h"
#include "render/mesh_drawing.h"
#include "render/screen_strips.h"
#include "render/texture_units.h"
#include "scenes/scene_kit.h"
#include "scenes/scenes.h"

namespace {

constexpr float sheet_phase_rate = 0.001f; // radians a millisecond
constexpr float sheet_amplitude = 0.2f;
constexpr float sculpture_turn = 0.02f;    // degrees a millisecond
constexpr float sprite_rise = 0.0005f;     // units a millisecond
constexpr float caption_speed = 0.00014285714f; // units a millisecond: 500 pixels in 8 750 ms
constexpr int liquid_mesh = 12;

void draw_backdrop(int t, float tf)
{
    glEnable(GL_TEXTURE_2D);
    set_perspective(0);
    camera_look_at(0, 0, 3.5f, 0, 0, 1, 0, 1, 0);
    main_camera.pitch(3);
    glColor3ub(128, 128, 128);
    set_two_texture_units(texture_named("CLOUDS.BMP"), GL_MODULATE, caustic_texture(t, 40), GL_ADD);
    glDisable(GL_DEPTH_TEST);
    WavingSheet sheet;
    make_waving_sheet(sheet, float(double(tf) * double(sheet_phase_rate)), sheet_amplitude, 0.015625f, 0, 0.015625f);
    draw_waving_sheet(sheet, 0.5f);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glColor3ub(255, 255, 255);
    glEnable(GL_TEXTURE_2D);
}

} // namespace

void scene_liquid_sprites(int t)
{
    const float tf = float(t);
    draw_backdrop(t, tf);

    camera_look_at(0, 2, 2, 0, 0, 0, 0, 1, 0);
    main_camera.pitch(3);
    glRotatef(float(double(tf) * double(sculpture_turn)), 0, 1, 0);
    draw_mesh_detail(liquid_mesh, 0, 0.3f, 0, 0, 0, 0, 0.3f, caustic_texture(t, 50));

    // Sprites behind the sculpture are hidden; among themselves they add up.
    glDepthMask(GL_FALSE);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    billboard_size = 0.1f;
    const int glow = texture_named("00_0001.BMP") + loop_frame(t, 150, 8);
    const int sparkle = texture_named("01_0001.BMP") + loop_frame(t, 100, 16);
    bind_texture(glow);
    billboard_axes();
    draw_rising_sprites(t, float(double(tf) * double(sprite_rise)), 1.5f, sparkle);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);

    const float o = float(0.5 - double(tf) * double(caption_speed));
    constexpr CaptionBand bands[] = {{450, 222, 72}, {450, 294, 72}, {450, 366, 72}}; // y, first row, rows
    draw_wide_caption(o, texture_named("SCENE14.BMP"), 192, bands);
}
