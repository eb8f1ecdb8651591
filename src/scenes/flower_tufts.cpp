// A waving pink wall with caustic light; in front the flower (mesh 3) spins on a
// tilted axis over an additive glow square, 200 six-bladed tufts rise round it
// while circling, six large pulsing glows ring it; a label over the lower left.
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

// Leaves blending on with the additive function and depth writes off, so the tufts drawn next are
// added the same way.
void draw_glow_square()
{
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    bind_texture(texture_named("ZVE03.BMP"));
    glDepthMask(GL_FALSE);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3f(-1.9f, -0.2f, -1.9f);
    glTexCoord2f(1, 0);
    glVertex3f(1.9f, -0.2f, -1.9f);
    glTexCoord2f(1, 1);
    glVertex3f(1.9f, -0.2f, 1.9f);
    glTexCoord2f(0, 1);
    glVertex3f(-1.9f, -0.2f, 1.9f);
    glEnd();
}

// Six blades turned 60 degrees apart about the (1, 1, 1) diagonal.
void draw_tuft()
{
    // Each turn builds on the one before, so the first blade is already turned 60 degrees and the
    // sixth 360; draw_tufts pops the matrix afterwards.
    for (int blade = 0; blade < 6; ++blade) {
        glRotatef(60, 1, 1, 1);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex3f(-0.1f, 0, -0.1f);
        glTexCoord2f(0, 1);
        glVertex3f(-0.1f, 0, 0.1f);
        glTexCoord2f(1, 1);
        glVertex3f(0.1f, 0, 0.1f);
        glTexCoord2f(1, 0);
        glVertex3f(0.1f, 0, -0.1f);
        glEnd();
    }
}

void draw_tufts(int t, float tf, float m)
{
    bind_texture(texture_named("ODUV_TEX.BMP"));
    // The grey halves the tuft texture under the modulate environment that draw_mesh_detail
    // restored.
    glColor3ub(128, 128, 128);
    const float q = float(double(tf) * double(0.1f));
    for (int j = 0; j < 200; ++j) {
        const float* p = point_field[j];
        const double b = double(t + 20 * j) * double(0.001f);
        glPushMatrix();
        // Height −fmod(p[2] − m − 4, 4) − 2 rises through [−2, 2) at one unit per 1000 of t and
        // wraps to the bottom.
        glTranslatef(float(double(0.1f) * std::cos(b) + 2.0 * p[0]),
                     float(-std::fmod(double(p[2]) - double(m) - 4, 4.0) - 2),
                     float(double(0.1f) * std::sin(b) + 2.0 * p[1]));
        glRotatef(q, 1, 1, 1);
        draw_tuft();
        glPopMatrix();
    }
}

} // namespace

void scene_flower_tufts(int t)
{
    const float tf = float(t);
    const float m = float(double(tf) * double(0.001f));
    const int caustic = caustic_texture(t, 40);
    // Matched by the pop before the label, so the tilt and spin set below end with the 3D layers.
    glPushMatrix();
    glEnable(GL_TEXTURE_2D);
    set_perspective(0);
    camera_look_at(0, 0, 3.5f, 0, 0, 1, 0, 1, 0);
    main_camera.pitch(3);
    set_two_texture_units(texture_named("ROZOVOE.BMP"), GL_REPLACE, caustic, GL_ADD);
    // The wall is drawn with the depth test off, so it writes no depth and cannot hide the flower.
    glDisable(GL_DEPTH_TEST);
    WavingSheet wall;
    make_waving_sheet(wall, m, 0.3f, 0.015625f, 0, 0.015625f);
    draw_waving_sheet(wall);

    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glRotatef(float(double(tf) * double(0.0003f) + 30), 1, 0, 0); // stays for the layers below
    glRotatef(float(double(tf) * double(0.02f)), 0, 1, 0);
    draw_mesh_detail(3, 0, 0, 0, 0, 0, 0, 0.4f, caustic);

    draw_glow_square();
    draw_tufts(t, tf, m);

    glColor3ub(255, 255, 255);
    // Pulses between 0.55 and 0.65, one cycle about every 3142 ms of show_ms.
    billboard_size = float((std::sin(double(show_ms) * double(0.002f)) + 1) * double(0.05f) + double(0.55f));
    billboard_axes();
    bind_texture(texture_named("ZVE03.BMP"));
    // Blending is still on from draw_glow_square, so the glows are added to the frame; depth
    // writes come back on below.
    draw_glow_ring(glow_ring_angles, 1.3f, 0.4f);
    glDepthMask(GL_TRUE);
    glPopMatrix();

    // Rows 102 … 181 of SCENE23.BMP.
    draw_screen_strip(170, 485, 102, 80, texture_named("SCENE23.BMP"), 192);
}
