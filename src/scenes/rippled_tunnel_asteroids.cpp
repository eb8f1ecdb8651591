// A fur tube with a thinner caustic tube blended inside it, copied from the middle
// of the frame and laid again on a swaying 64 × 64 grid, so the whole tunnel
// ripples; in front, 200 glowing asteroids (mesh 15) drift towards the viewer and
// a three-band caption is added along the bottom.
#include <GL/gl.h>

#include <cmath>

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

void draw_asteroids(int t, float m)
{
    const double sway = double(0.3f) * std::sin(double(m) + double(3.14f));
    const int glow = texture_named("00_0001.BMP") + int(std::fmod(double(show_ms / 150), 8.0));
    const int caustic = caustic_texture(int(show_ms), 50);
    for (int j = 0; j < 200; ++j) {
        const float* p = point_field[j];
        const double b = double(t + 20 * j) * double(0.001f);
        const float z = float(std::fmod(double(p[2]) - double(m) - 4, 4.0) + 4);
        const float x = float((double(0.1f) * std::cos(b) + p[0]) + sway);
        const float y = float((double(0.1f) * std::sin(b) + p[1]) + sway);
        draw_glowing_asteroid(x, y, z, glow, caustic, {0.1f, false, false});
    }
}

} // namespace

void scene_rippled_tunnel_asteroids(int t)
{
    const float tf = float(t);
    const float m = float(double(tf) * double(0.001f));
    glEnable(GL_TEXTURE_2D);
    set_perspective(45);
    glTranslatef(0, 0, -4); // no camera: the eye at the origin looking down −z

    glColor3ub(192, 192, 192);
    bind_texture(texture_named("FURTEX.BMP"));
    glDisable(GL_DEPTH_TEST);
    draw_tube({TubeAxis::z, TubeUnits::one, 0.3f, 32, 0.125f, 0, 0.125f, float(-double(tf) * double(0.0003f))});
    bind_texture(caustic_texture(t, 40));
    glColor3ub(255, 255, 255);
    glEnable(GL_BLEND); // with the resting blend function
    draw_tube({TubeAxis::z, TubeUnits::one, 0.25500003f, 32, 0.0625f, float(double(tf) * double(0.0001f)), 0.0625f, 0});

    // The middle 512 × 512 pixels become a texture laid on a swaying grid.
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glBindTexture(GL_TEXTURE_2D, crossfade_texture);
    copy_frame_square(144, 44, 512);
    glClear(GL_COLOR_BUFFER_BIT);
    set_perspective(0);
    glScalef(1.2f, 1.2f, 1.2f);
    WavingSheet grid;
    make_waving_sheet(grid, m, 0.3f, 0.015625f, 0, 0.015625f);
    draw_waving_sheet_one_unit(grid);

    camera_look_at(0, 0, -2, 0, 0, 1, 0, 1, 0);
    main_camera.pitch(3);
    set_perspective(0);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    billboard_size = 0.12f;
    billboard_axes();
    draw_asteroids(t, m);

    const float shift = float(0.5 - double(tf) * double(0.00008f));
    constexpr CaptionBand bands[] = {{440, 0, 119}, {440, 119, 119}, {440, 238, 119}}; // y, first row, rows
    draw_wide_caption(shift, texture_named("SCENE17.BMP"), 255, bands, CaptionBlend::add);
}
