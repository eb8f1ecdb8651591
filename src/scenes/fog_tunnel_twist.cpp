// Inside a fogged tube of "GEOMTEX1.BMP" multiplied by the caustics, the camera
// sways in pitch, yaw and roll while the tube's colour dips through five tints; in
// the middle the matches (mesh 1) tumble, their vertices twisted by an angle that
// grows with their distance from the middle; stars fly at the viewer; a label.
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
#include "state/gl_entry_points.h"
#include "state/random_fields.h"

namespace {

// The tube's tint: windows of t in which channels dip along half a sine.
constexpr int red = 1, green = 2, blue = 4;
struct ColorDip {
    int first, last; // t, both included
    int channels;
    int depth; // how far the channels dip at the middle of the window
};
constexpr ColorDip color_dips[] = {
    {1, 4'000, blue, 255},          {4'001, 8'000, green, 255},        {8'001, 12'000, red, 255},
    {12'001, 16'000, blue | green, 128}, {16'001, 20'000, blue | red, 128},
};
constexpr float dip_rate = 0.00078500004f; // radians a millisecond: half a turn in 4 000 ms

void set_tube_color(int t)
{
    int channel[3] = {255, 255, 255};
    for (const ColorDip& dip : color_dips)
        if (dip.first <= t && t <= dip.last) {
            const double s = std::sin(double(float(t - (dip.first - 1))) * double(dip_rate));
            const int value = 255 - int(dip.depth * s);
            for (int c = 0; c < 3; ++c)
                if (dip.channels & (1 << c))
                    channel[c] = value;
        }
    glColor3ub(GLubyte(channel[0]), GLubyte(channel[1]), GLubyte(channel[2]));
}

// Mesh 1 drawn as draw_mesh_detail draws it, but under the scene's own matrix and
// with every vertex twisted by an angle growing with its squared distance.
void draw_twisted_matches(int caustic, float strength)
{
    const Mesh& m = meshes[1];
    draw_mesh_groups_two_units(1, caustic, [&](int v) {
        const float* p = m.positions[v];
        multi_tex_coord_2f_arb(GL_TEXTURE0_ARB, m.tex_coords[v][0], m.tex_coords[v][1]);
        multi_tex_coord_2f_arb(GL_TEXTURE1_ARB, m.tex_coords[v][0], m.tex_coords[v][1]);
        const double r2 = double(p[0]) * p[0] + double(p[1]) * p[1] + double(p[2]) * p[2];
        const Point3 q = rotate_point_yzx(p[0], p[1], p[2], float(r2 * double(strength) * double(0.000877193f)));
        glVertex3f(q.x, q.y, q.z); // no normal: the show never lights its meshes
    });
    restore_saved_texture_state();
}

void draw_stars(int t, float m)
{
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glColor3ub(255, 255, 255);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    bind_texture(texture_named("ZVE06.BMP"));
    billboard_size = 0.15f;
    billboard_axes();
    const TextureSwitch second[] = {{50, texture_named("ZVE07.BMP")}};
    draw_sprite_batch(0, 100, second, [&](int j) {
        const float* p = point_field[j];
        const double b = double(t + 20 * j) * double(0.001f);
        return Centre{float(double(0.1f) * std::cos(b) + p[0]), float(double(0.1f) * std::sin(b) + p[1]),
                      float(std::fmod(double(p[2]) * 1.25 - double(m) - 4, 5.0) + 4)};
    });
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
}

} // namespace

Point3 rotate_point_yzx(float x, float y, float z, float angle)
{
    const double ca = std::cos(double(angle)), sa = std::sin(double(angle));
    const double x1 = ca * x - sa * z, z1 = sa * x + ca * z;
    const double x2 = ca * x1 - sa * y, y1 = sa * x1 + ca * y;
    return {float(x2), float(ca * y1 - sa * z1), float(sa * y1 + ca * z1)};
}

void scene_fog_tunnel_twist(int t)
{
    const float tf = float(t);
    const float m = float(double(tf) * double(0.001f));
    const int caustic = caustic_texture(t, 40);
    glEnable(GL_TEXTURE_2D);
    set_perspective(0);
    camera_look_at(0, 0, -2, 0, 0, 1, 0, 1, 0);
    main_camera.pitch(3);
    sway_camera(tf, {0.0016666667f, 15, 0.00125f, 15, 0.001f, 0.00125f, 15});

    const float fog_color[4] = {0, 0, 0, 0.3f};
    glFogfv(GL_FOG_COLOR, fog_color);
    glFogi(GL_FOG_MODE, GL_EXP);
    glFogf(GL_FOG_DENSITY, 0.1f);
    glEnable(GL_FOG);
    set_tube_color(t);
    set_two_texture_units(texture_named("GEOMTEX1.BMP"), GL_MODULATE, caustic, GL_MODULATE);
    glDisable(GL_DEPTH_TEST);
    draw_tube({TubeAxis::z, TubeUnits::two, 0.3f, 40, 0.125f, 0, 0.125f, float(-double(tf) * double(0.0003f))});
    glDisable(GL_FOG);
    glEnable(GL_DEPTH_TEST);

    glPushMatrix();
    glTranslatef(float(double(0.1f) * std::cos(double(tf) * double(0.0033333334f))),
                 float(double(0.1f) * std::sin(double(tf) * double(0.0025f))),
                 float(double(0.2f) * (std::cos(double(tf) * double(0.004f)) + std::sin(double(tf) * double(0.0028571428f)))));
    glRotatef(float(double(show_ms) * double(0.1f)), 1, 1, 1);
    glScalef(0.05f, 0.05f, 0.05f);
    const int w = int(std::fmod(double(t), 4000.0));
    const int folded = w <= 2'000 ? w : 4'000 - w; // 0 … 2 000 … 0 every 4 s
    draw_twisted_matches(caustic, float(folded * double(0.0025f) + 2));
    glPopMatrix();

    draw_stars(t, m);
    draw_screen_strip_add(315, 450, 390, 122, texture_named("SCENE17.BMP"), 255);
}
