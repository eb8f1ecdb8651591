// Inside a wide tube of fur with the caustics playing over it, a tower of eight
// monitors (mesh 8) whose screens spell out their letters in turn; the camera
// circles, rising and closing in, stars fall around the tower, six glows ring it
// at the camera's height, and a three-band caption scrolls along the bottom.
#include <GL/gl.h>

#include <cmath>

#include "assets/meshes.h"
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

constexpr int monitor_mesh = 8;
constexpr int screen_group = 4; // the monitor's screen: "8BUKV-01.BMP" in the archive
constexpr float tower_heights[] = {-1.1f, -0.55f, 0, 0.55f, 1.1f, 1.65f, 2.2f, 2.75f};

void draw_falling_stars(int t, float d)
{
    draw_sprite_batch(1, 400, {}, [&](int k) {
        const float* p = point_field[k];
        const double b = double(t + 20 * k) * double(0.001f);
        return Centre{float(double(0.1f) * std::cos(b) + p[0]), float(std::fmod(double(p[2]) - double(d) - 4, 4.0) + 3),
                      float(double(0.1f) * std::sin(b) + p[1])};
    });
}

} // namespace

void scene_monitor_tower(int t)
{
    const float tf = float(t);
    glEnable(GL_TEXTURE_2D);
    set_perspective(0);
    const double a = double(tf) * double(0.001f);
    const float radius = float(double(1.95f) - double(tf) * double(0.00002f));
    const float height = float(double(tf) * double(0.00009f) - double(1.2f));
    camera_look_at(float(radius * std::cos(a)), height, float(radius * std::sin(a)), 0, float(double(height) + double(0.7f)),
                   0, 0, 1, 0);
    main_camera.pitch(3);

    set_two_texture_units(find_texture("FURTEX.BMP"), GL_REPLACE, caustic_texture(t, 40), GL_ADD);
    glEnable(GL_DEPTH_TEST);
    draw_tube({TubeAxis::y, TubeUnits::two, 2, 36, 0.25f, 0, 0.25f, float(double(tf) * double(0.0003f))});

    // The screens show the letters in turn, a new one every 100 ms.
    meshes[monitor_mesh].groups[screen_group].texture_index = find_texture("8BUKV-01.BMP") + loop_frame(t, 100, 16);
    const int caustic = caustic_texture(int(show_ms), 100);
    glFrontFace(GL_CW);
    glEnable(GL_CULL_FACE);
    for (float y : tower_heights)
        draw_mesh_detail(monitor_mesh, 0, y, 0, 0, 0, 0, 0.5f, caustic);
    glDisable(GL_CULL_FACE);

    glEnable(GL_TEXTURE_2D);
    glDepthMask(GL_FALSE);
    glColor3ub(192, 192, 192);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glDisable(GL_DEPTH_TEST);
    bind_texture(find_texture("ZVE07.BMP"));
    billboard_size = 0.22f;
    billboard_axes();
    draw_falling_stars(t, float(double(tf) * double(0.001f)));
    glEnable(GL_DEPTH_TEST);
    glColor3ub(255, 255, 255);

    billboard_size = float((std::sin(double(tf) * double(0.002f)) + 1) * double(0.05f) + double(0.4f));
    billboard_axes();
    glEnable(GL_BLEND);
    bind_texture(find_texture("ZVE03.BMP"));
    glEnable(GL_TEXTURE_2D);
    draw_glow_ring(glow_ring_angles, 0.7f, height);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);

    const float shift = float(0.5 - double(tf) * double(0.0001f));
    constexpr CaptionBand bands[] = {{450, 0, 82}, {450, 82, 82}, {450, 164, 42}}; // y, first row, rows
    draw_wide_caption(shift, find_texture("SCENE14.BMP"), 192, bands);
}
