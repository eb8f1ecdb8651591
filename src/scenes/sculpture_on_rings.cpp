// A rippling backdrop of "TONNEL2.BMP" tinted by the caustics; in front of it the
// sculpture (mesh 18) lit by caustics turns above a stack of additive cloud and
// ring discs, the group tilted one way in mode 1 and the other way otherwise; a
// two-band caption scrolls along the bottom.
#include <GL/gl.h>

#include "assets/texture_registry.h"
#include "render/camera.h"
#include "render/mesh_drawing.h"
#include "render/screen_strips.h"
#include "render/texture_units.h"
#include "scenes/scene_kit.h"
#include "scenes/scenes.h"

namespace {

constexpr float sheet_phase_rate = 0.001f;  // radians a millisecond
constexpr float sheet_slide = 0.0002f;      // texture units a millisecond along s
constexpr float sheet_amplitude = 0.4f;     // units the rows and columns sway
constexpr float sculpture_turn = 0.02f;     // degrees a millisecond
constexpr float caption_speed = 0.000125f;  // units a millisecond: 0.05 pixels
constexpr int sculpture_mesh = 18;

// A horizontal square: half side a at height y.
struct Disc {
    float y, a;
};
constexpr Disc cloud_discs[] = {{-0.7f, 1.5f}, {-0.45f, 1}, {-0.2f, 0.5f}};
constexpr Disc ring_discs[] = {{-0.75f, 2.5f}, {-0.5f, 2}, {-0.25f, 1.5f}};

void draw_discs(const char* texture, const Disc (&discs)[3])
{
    bind_texture(texture_named(texture));
    glBegin(GL_QUADS);
    for (const Disc& d : discs) {
        glTexCoord2f(0, 0);
        glVertex3f(-d.a, d.y, -d.a);
        glTexCoord2f(0, 1);
        glVertex3f(-d.a, d.y, d.a);
        glTexCoord2f(1, 1);
        glVertex3f(d.a, d.y, d.a);
        glTexCoord2f(1, 0);
        glVertex3f(d.a, d.y, -d.a);
    }
    glEnd();
}

void draw_backdrop(int t, float tf)
{
    glEnable(GL_TEXTURE_2D);
    set_perspective(0);
    camera_look_at(0, 0, 3.5f, 0, 0, 1, 0, 1, 0);
    main_camera.pitch(3);
    glColor3ub(255, 255, 255);
    set_two_texture_units(texture_named("TONNEL2.BMP"), GL_MODULATE, caustic_texture(t, 40), GL_MODULATE);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    WavingSheet sheet;
    const float p = float(double(tf) * double(sheet_phase_rate));
    const float q = float(double(tf) * double(sheet_slide));
    make_waving_sheet(sheet, p, sheet_amplitude, 0.03125f, q, 0.03125f);
    draw_waving_sheet(sheet);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glColor3ub(255, 255, 255);
}

void draw_sculpture_group(int t, float tf, int mode)
{
    glPopMatrix();
    glPushMatrix();
    set_perspective(0);
    camera_look_at(0, 2, 3.5f, 0, 0, 1, 0, 1, 0);
    main_camera.pitch(3);
    glRotatef(mode == 1 ? 30.0f : -30.0f, 0, 0, 1);
    glRotatef(float(double(tf) * double(sculpture_turn)), 0, 1, 0);
    draw_mesh_detail_scaled(sculpture_mesh, 0, 0, 0, 0, 0, 0, 1, caustic_texture(t, 50), 0.25f);
    // The discs are hidden behind the sculpture but never hide each other.
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    draw_discs("CLOUDS.BMP", cloud_discs);
    draw_discs("CIRCL_00.BMP", ring_discs);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}

} // namespace

void scene_sculpture_on_rings(int t, int mode)
{
    const float tf = float(t);
    draw_backdrop(t, tf);
    draw_sculpture_group(t, tf, mode);
    const float shift = float(1 - double(tf) * double(caption_speed));
    constexpr CaptionBand bands[] = {{450, 324, 77}, {450, 401, 77}}; // y, first row, rows
    draw_wide_caption(shift, texture_named("SCENE10.BMP"), 192, bands);
}
