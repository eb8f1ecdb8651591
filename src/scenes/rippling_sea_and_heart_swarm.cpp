// A sea picture with the caustics added, rippling on a 64 × 64 grid, with a second
// rippling sheet of pyrite added behind it; then a pyrite backdrop under the
// caustics, 2 000 spinning hearts (mesh 6) drifting towards the viewer, a caption
// band and below it one line of text after another.
#include <GL/gl.h>

#include <cmath>

#include "assets/texture_registry.h"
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

// Each heart reads point_field[k], so the field must hold at least this many points.
constexpr int heart_count = 2'000;
constexpr int text_line_ms = 1'175; // each line of the text stays this long

// Turns texturing off on the second unit and leaves unit 0 selected with texturing on, so the
// single-texture drawing that follows no longer picks up the caustic layer from
// set_two_texture_units.
void single_unit_again()
{
    active_texture_arb(GL_TEXTURE1_ARB);
    glDisable(GL_TEXTURE_2D);
    active_texture_arb(GL_TEXTURE0_ARB);
    glEnable(GL_TEXTURE_2D);
}

} // namespace

void scene_rippling_sea(int t)
{
    const float tf = float(t);
    glEnable(GL_TEXTURE_2D);
    set_perspective(0);
    camera_look_at(0, 0, 3.5f, 0, 0, 1, 0, 1, 0);
    main_camera.pitch(3);

    // With GL_MODULATE the sea picture is multiplied by this grey, dimming it to 216/255 before
    // the caustics are added.
    glColor3ub(216, 216, 216);
    set_two_texture_units(texture_named("SEA.BMP"), GL_MODULATE, caustic_texture(t, 40), GL_ADD);
    glDisable(GL_DEPTH_TEST);
    WavingSheet sea;
    make_waving_sheet(sea, float(double(tf) * double(0.001f)), 0.3f, 0.015625f, 0, 0.015625f);
    draw_waving_sheet(sea, 0.5f);
    single_unit_again();

    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glEnable(GL_DEPTH_TEST);
    glColor3ub(255, 255, 255);
    bind_texture(texture_named("PYRITE.BMP"));
    WavingSheet pyrite;
    make_waving_sheet(pyrite, float(double(tf) * double(0.002f)), 0.4f, 0.015625f, 0, 0.015625f);
    // Set 0.1 further from the camera than the sea sheet, behind it.
    pyrite.z = -0.1f;
    draw_waving_sheet_one_unit(pyrite);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void scene_heart_swarm(int t)
{
    const float tf = float(t);
    glEnable(GL_TEXTURE_2D);
    // Saved here and restored after the backdrop, so the orthographic drawing is bracketed off
    // from the perspective drawing below.
    glPushMatrix();
    set_ortho_2d();
    set_two_texture_units(texture_named("PYRITE.BMP"), GL_REPLACE, caustic_texture(t, 40), GL_ADD);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    draw_full_screen_two_units(1, 0.5f);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    single_unit_again();
    glPopMatrix();

    set_perspective(0);
    camera_look_at(0, 0, 3.5f, 0, 0, 1, 0, 1, 0);
    main_camera.pitch(3);
    const float d = float(double(tf) * double(0.001f));
    // Once d exceeds p[2] − 4, the fmod lies in (−4, 0], so each heart's z climbs from −2 towards
    // 2 as time passes, then wraps back to −2.
    for (int k = 0; k < heart_count; ++k) {
        const float* p = point_field[k];
        const float b = float(double(t + 20 * k) * double(0.001f));
        draw_mesh(6, float(double(0.1f) * std::cos(double(b)) + p[0]), float(double(0.1f) * std::sin(double(b)) + p[1]),
                  float(-std::fmod(double(p[2]) - double(d) - 4, 4.0) - 2), 0,
                  float(double(0.1f) * k + double(0.1f) * double(show_ms)), 0, 0.05f);
    }

    glEnable(GL_TEXTURE_2D);
    const int caption = texture_named("SCENE22.BMP");
    draw_screen_strip(144, 460, 393, 119, caption, 255);
    // The line index is n = floor(t / 1175); for t = 14000, r = 1075 and n = 11, the first line
    // taken from the second half strip, at row 0.
    const int r = int(std::fmod(double(t), double(text_line_ms)));
    const int n = (t - r) / text_line_ms;
    if (n < 11)
        draw_screen_half_strip(272, 530, n * 32, 32, caption, 255, 0);
    else
        draw_screen_half_strip(272, 530, (n - 11) * 32, 32, caption, 255, 1);
}
