// A flat azurite wall with caustic light, mesh 4 turning with a scrolling bark
// detail and mesh 5 added over it, cloud sprites drifting away from the camera and
// a label; then a backdrop, the junk heap (mesh 19) turning under caustics, a
// column of small glowing asteroids rising through it, a floor glow, rising stars
// with drifting clouds and a ring of text turning round it all; a label.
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

// Works on the texture matrix of whichever unit is active, shifting its t coordinates by offset,
// and leaves the modelview mode selected.
void set_unit1_texture_matrix_scroll(float offset)
{
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glTranslatef(0, offset, 0);
    glMatrixMode(GL_MODELVIEW);
}

void draw_drifting_clouds(int t, float m)
{
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    bind_texture(texture_named("CLOUDS.BMP"));
    billboard_size = 0.15f;
    billboard_axes();
    // Points 0 … 199 of point_field each circle 0.1 around twice their x and y. z = fmod(p[2] − m
    // − 4, 4) + 2, so once the dividend is negative z lies in (−2, 2], falls one unit per 1000 of
    // t and wraps back to 2. For example, p[2] 0.5 at m 10 gives −1.5 + 2 = 0.5.
    draw_sprite_batch(0, 200, {}, [&](int j) {
        const float* p = point_field[j];
        const double b = double(t + 20 * j) * double(0.001f);
        return Centre{float(double(0.1f) * std::cos(b) + 2.0 * p[0]), float(double(0.1f) * std::sin(b) + 2.0 * p[1]),
                      float(std::fmod(double(p[2]) - double(m) - 4, 4.0) + 2)};
    });
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}

void draw_asteroid_column(int t, float m)
{
    billboard_size = 0.23f;
    billboard_axes();
    // Eight textures follow 00_0001.BMP; each asteroid steps through them every 150 ms of show_ms,
    // offset by its index: show_ms 1000 and j 3 give (6 + 3) mod 8 = 1.
    const int glows = texture_named("00_0001.BMP");
    const int caustic = caustic_texture(int(show_ms), 50);
    for (int j = 0; j < 70; ++j) {
        const float* p = point_field[j];
        const double b = double(t + 20 * j) * double(0.001f);
        // The height is −fmod(1.5 p[2] − m − 4, 6) − 3, which climbs through [−3, 3) and wraps to
        // the bottom.
        draw_glowing_asteroid(float(double(0.1f) * std::cos(b) + double(0.2f) * p[0]),
                              float(-std::fmod(double(p[2]) * 1.5 - double(m) - 4, 6.0) - 3),
                              float(double(0.1f) * std::sin(b) + double(0.2f) * p[1]),
                              glows + int(std::fmod(double(show_ms / 150 + uint32_t(j)), 8.0)), caustic, {0.15f, false, true});
    }
}

// The stars of the text ring: which picture from which point on.
struct StarKind {
    int first_point;
    const char* texture;
};
// Entries must ascend by first_point; the first entry's first_point is never read, because the
// loop's start stands for it. Points 100 … 199 use ZVE07, 200 … 299 ZVE06, 300 … 369 ZVE05, 370 …
// 439 ZVE04 and 440 … 499 ZVE02.
constexpr StarKind ring_stars[] = {
    {100, "ZVE07.BMP"}, {200, "ZVE06.BMP"}, {300, "ZVE05.BMP"}, {370, "ZVE04.BMP"}, {440, "ZVE02.BMP"},
};

void draw_rising_cloud_stars(int t, float m)
{
    size_t kind = 0;
    int texture = texture_named(ring_stars[0].texture);
    bind_texture(texture);
    billboard_size = 0.3f;
    billboard_axes();
    for (int i = 100; i < 500; ++i) {
        if (kind + 1 < std::size(ring_stars) && i == ring_stars[kind + 1].first_point)
            texture = texture_named(ring_stars[++kind].texture);
        const float* p = point_field[i];
        const float b = float(double(t + 20 * i) * double(0.001f));
        draw_cloud_billboard(float(double(0.1f) * std::cos(double(b)) + double(2.5f) * p[0]),
                             float(-std::fmod(double(p[2]) * 1.25 - double(m) - 5, 5.0) - 2.5),
                             float(double(0.1f) * std::sin(double(b)) + double(2.5f) * p[1]), texture);
    }
    glDepthMask(GL_TRUE);
}

} // namespace

void scene_azurite_clouds(int t)
{
    const float tf = float(t);
    const float m = float(double(tf) * double(0.001f));
    glEnable(GL_TEXTURE_2D);
    set_perspective(0);
    camera_look_at(0, 0, 3.5f, 0, 0, 1, 0, 1, 0);
    main_camera.pitch(3);
    set_two_texture_units(texture_named("AZURITE.BMP"), GL_REPLACE, caustic_texture(t, 40), GL_ADD);
    // With the depth test off the wall writes no depth either, so the meshes drawn after it are
    // never hidden by it.
    glDisable(GL_DEPTH_TEST);
    WavingSheet wall; // flat: no sway
    make_waving_sheet(wall, 0, 0, 0.015625f, 0, 0.015625f);
    draw_waving_sheet(wall);

    glEnable(GL_DEPTH_TEST);
    camera_look_at(0, 2, 3.5f, 0, 0, 1, 0, 1, 0);
    main_camera.pitch(3);
    glRotatef(float(double(tf) * double(0.013f)), 0, 1, 0); // stays for the layers below
    set_unit1_texture_matrix_scroll(float(double(tf) * double(0.0001f))); // unit 1 is active
    draw_mesh_detail(4, 0, 0, 0, 0, 0, 0, 0.5f, texture_named("TREETEX.BMP"));
    // draw_mesh_detail leaves unit 0 active, so unit 1 is selected again to clear the bark scroll
    // from its texture matrix before anything else uses that unit.
    active_texture_arb(GL_TEXTURE1_ARB);
    set_unit1_texture_matrix_scroll(0);
    active_texture_arb(GL_TEXTURE0_ARB);

    // With unit 0 back in modulate, the grey halves mesh 5's texture before it is added to the
    // frame.
    glColor3ub(128, 128, 128);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    draw_mesh(5, 0, -0.1f, 0, 0, 0, 0, 0.6f);
    glDisable(GL_BLEND);
    glColor3ub(255, 255, 255);

    draw_drifting_clouds(t, m);
    draw_screen_strip(170, 485, 257, 84, texture_named("SCENE23.BMP"), 192);
}

void scene_text_ring(int t)
{
    const float tf = float(t);
    const float m = float(double(tf) * double(0.001f));
    draw_picture_backdrop(texture_named("HR.BMP"), false); // blending is off here

    set_perspective(0);
    camera_look_at(0, 2, 3.5f, 0, 0, 1, 0, 1, 0);
    main_camera.pitch(3);
    glRotatef(float(double(tf) * double(0.025f)), 0, 1, 0); // stays for the layers below
    // Multiplying the caustic coordinates by 0.25 stretches the caustic to four times its size
    // across the heap.
    draw_mesh_detail_scaled(19, 0, 0, 0, 0, 0, 0, 0.3f, caustic_texture(t, 50), 0.25f);
    glDepthMask(GL_TRUE);
    draw_asteroid_column(t, m);

    // The floor glow and the stars that follow are added to the frame without writing depth.
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    bind_texture(texture_named("KRUG.BMP"));
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3f(-2.5f, -0.5f, -2.5f);
    glTexCoord2f(0, 1);
    glVertex3f(-2.5f, -0.5f, 2.5f);
    glTexCoord2f(1, 1);
    glVertex3f(2.5f, -0.5f, 2.5f);
    glTexCoord2f(1, 0);
    glVertex3f(2.5f, -0.5f, -2.5f);
    glEnd();

    draw_rising_cloud_stars(t, m);

    // This turn is multiplied onto the current modelview, which still holds the heap's turn of
    // 0.025 degrees per unit of t.
    glRotatef(float(double(tf) * double(0.04f)), 0, 1, 0);
    bind_texture(texture_named("TEXT.BMP"));
    draw_text_ring();
    glDisable(GL_BLEND);

    // Rows 341 … 440 of SCENE23.BMP; the azurite scene uses rows 257 … 340 of the same picture.
    draw_screen_strip(170, 485, 341, 100, texture_named("SCENE23.BMP"), 192);
}
