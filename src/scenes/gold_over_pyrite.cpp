// A gently waving wall of pyrite with caustic light fills the background; in front
// the gold nugget (mesh 13) turns under caustics, and a stream of glows, sparkles
// and stars flows sideways past it; a label over the lower left.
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

// Sprites 1 … 399 flowing sideways: glows, then sparkles from 100, stars from 200
// and other stars from 300.
void draw_sprite_stream(float tf, std::span<const TextureSwitch> switches, int t)
{
    draw_sprite_batch(1, 400, switches, [&](int i) {
        const float* p = point_field[i];
        const double b = double(t + 20 * i) * double(0.001f);
        return Centre{float(-std::fmod(double(p[2]) * 1.25 - double(tf) * double(0.0005f) - 5, 5.0) - 2.5),
                      float(double(0.1f) * std::sin(b) + 1.5 * p[1]), float(double(0.1f) * std::cos(b) + 1.5 * p[0])};
    });
}

} // namespace

void scene_gold_over_pyrite(int t)
{
    const float tf = float(t);
    glEnable(GL_TEXTURE_2D);
    set_perspective(0);
    camera_look_at(0, 0, 3.5f, 0, 0, 1, 0, 1, 0);
    main_camera.pitch(3);
    set_two_texture_units(texture_named("PYRITE.BMP"), GL_REPLACE, caustic_texture(t, 40), GL_ADD);
    glDisable(GL_DEPTH_TEST);
    WavingSheet wall;
    make_waving_sheet(wall, float(double(tf) * double(0.001f)), 0.1f, 0.015625f, 0, 0.015625f);
    draw_waving_sheet(wall, 0.5f);

    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    camera_look_at(0.5f, 2, 2.5f, 0, 0, 0, 0, 1, 0);
    main_camera.pitch(3);
    glRotatef(float(double(tf) * double(0.025f)), 0, 1, 0);
    draw_mesh_detail(13, 0, 0.3f, 0, 0, 0, 0, 1, caustic_texture(t, 50));

    glEnable(GL_TEXTURE_2D);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    bind_texture(texture_named("00_0001.BMP") + loop_frame(t, 150, 8));
    billboard_size = 0.1f;
    billboard_axes();
    const TextureSwitch stream[] = {{100, texture_named("01_0001.BMP") + loop_frame(t, 100, 16)},
                                    {200, texture_named("ZVE06.BMP")},
                                    {300, texture_named("ZVE07.BMP")}};
    draw_sprite_stream(tf, stream, t);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);

    draw_screen_strip(170, 485, 182, 79, texture_named("SCENE23.BMP"), 192);
}
