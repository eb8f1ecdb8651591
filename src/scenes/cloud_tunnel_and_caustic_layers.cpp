// Four scenes from 52.5 s to 105 s: a cloud tunnel seen through a rippling copy of
// itself; five stacked pairs of caustic floors and ceilings under a swaying camera,
// the innermost pair in fog; eighteen cloud sheets fanned around a diagonal axis;
// and mesh 7 turning under caustics in front of the "D_SCREEN.BMP" picture.
#include <GL/gl.h>

#include <cmath>

#include "assets/texture_registry.h"
#include "render/camera.h"
#include "render/mesh_drawing.h"
#include "render/screen_strips.h"
#include "scenes/scene_kit.h"
#include "scenes/scenes.h"
#include "state/frame_state.h"

namespace {

// The cloud tunnel of the ripple scene: sheets 0.5 apart, each turned on top of
// the turns of the sheets behind it.
void draw_accumulating_tunnel(float hf)
{
    const float z0 = float(double(hf) * double(0.003f));
    for (int n = 1000; n >= 0; --n) {
        const float e = float(double(z0) - n * 0.5);
        if (!(-8 < e && e < 8))
            continue;
        const int b = cloud_sheet_brightness(e);
        glRotatef(float((double(e) + 8) * 4), 0, 0, 1);
        glColor3ub(GLubyte(b), GLubyte(b), GLubyte(b));
        draw_cloud_sheet(e);
    }
}

// One caustic layer: a 10 × 10 square at height y, texture corners U and T.
void layer_square(float y, float u, float t)
{
    glTexCoord2f(u, u);
    glVertex3f(-5, y, -5);
    glTexCoord2f(u, t);
    glVertex3f(-5, y, 5);
    glTexCoord2f(t, t);
    glVertex3f(5, y, 5);
    glTexCoord2f(t, u);
    glVertex3f(5, y, -5);
}

} // namespace

void scene_cloud_tunnel_ripple(int t)
{
    const int h = t / 2; // everything here moves every 2 ms
    const float hf = float(h);

    // First pass: the tunnel, into the lower-left 512 × 512 pixels.
    resize_viewport(512, 512);
    set_perspective(0);
    glTranslatef(0, 0, -4);
    glRotatef(float(double(hf) * double(0.1f)), 0, 0, 1);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    bind_texture(texture_named("CLOUDS.BMP"));
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    draw_accumulating_tunnel(hf);
    glColor3ub(255, 255, 255);
    glDisable(GL_BLEND);
    glPopMatrix();
    glPushMatrix();
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);

    // Second pass: the picture copied into the crossfade texture and laid on a
    // rippling grid over the whole frame.
    resize_viewport(show_width, show_height);
    glBindTexture(GL_TEXTURE_2D, crossfade_texture);
    copy_frame_square(0, 0, 512);
    glClear(GL_COLOR_BUFFER_BIT);
    set_perspective(0);
    glTranslatef(0, 0, -4);
    glScalef(1.2f, 1.2f, 1.2f);
    WavingSheet grid;
    make_waving_sheet(grid, float(double(hf) * double(0.0033f)), 0.1f, 0.015625f, 0, 0.015625f, 32);
    draw_waving_sheet_one_unit(grid);

    draw_screen_strip_add(370, 400, 0, 167, texture_named("SCENE05.BMP"), 255);
}

void scene_caustic_layers(int t)
{
    const float tf = float(t);
    glEnable(GL_TEXTURE_2D);
    set_perspective(0);
    camera_look_at(0, 0, 3.5f, 0, 0, 1, 0, 1, 0);
    main_camera.pitch(3);
    sway_camera(tf, {0.0016666667f, 30, 0.00125f, 30, 0.001f, 0.00125f, 30});

    const float fog_color[4] = {0, 0, 0, 0.3f};
    glFogfv(GL_FOG_COLOR, fog_color);
    glFogi(GL_FOG_MODE, GL_EXP);
    glFogf(GL_FOG_DENSITY, 0.1f);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND); // with the resting blend function
    for (int k = 5; k >= 1; --k) {
        bind_texture(caustic_texture(t, 40));
        const float tt = float(k * double(0.2f) + double(tf) * double(0.0005f));
        const float u = float(double(tt) + 5);
        if (k == 1) // only the innermost pair is fogged
            glEnable(GL_FOG);
        const float y = float(k * double(0.25f));
        glBegin(GL_QUADS);
        layer_square(y, u, tt);
        layer_square(-y, u, tt);
        glEnd();
    }
    glDisable(GL_BLEND);
    glDisable(GL_FOG);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);

    draw_screen_strip_add(0, 370, 167, 197, texture_named("SCENE05.BMP"), 255);
}

void scene_cloud_spin(int t)
{
    const float tf = float(t);
    glEnable(GL_TEXTURE_2D);
    set_perspective(0);
    camera_look_at(0, 0, -2, 0, 0, 1, 0, 1, 0);
    main_camera.pitch(3);
    glDisable(GL_DEPTH_TEST);
    glColor3ub(192, 192, 192);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    bind_texture(texture_named("CLOUDS.BMP"));
    const float r0 = float(double(tf) * double(0.002f));
    draw_sheet_fan(40, r0); // the turns add up from sheet to sheet
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
}

void scene_screen_object(int t)
{
    const float tf = float(t);
    draw_picture_backdrop(texture_named("D_SCREEN.BMP"), false);

    set_perspective(0);
    camera_look_at(0, 0, 3.5f, 0, 0, 1, 0, 1, 0);
    main_camera.pitch(3);
    glTranslatef(0.8f, -0.05f, 0);
    glScalef(shake_factor, shake_factor, shake_factor); // the object alone throbs
    glRotatef(40, 1, 0, 0);
    glRotatef(float(double(tf) * double(0.05f)), 0, 1, 0);
    draw_mesh_detail(7, 0, 0, 0, 0, 0, 0, 1, caustic_texture(t, 40));
    glEnable(GL_TEXTURE_2D);
}
