// The opening: a sky picture behind a low sea whose surface is a height field
// lifted by the caustic light, three captions fading in turn; then a tunnel of
// additive cloud sheets rushing at the viewer, each turned a little further than
// the one behind it, the whole tunnel spinning.
#include <GL/gl.h>

#include <cmath>

#include "assets/texture_registry.h"
#include "render/camera.h"
#include "render/screen_strips.h"
#include "scenes/scene_kit.h"
#include "scenes/scenes.h"

namespace {

constexpr int caustic_step_ms = 40;
constexpr float caustic_drift = -0.0001f;    // texture units a millisecond, in s and t
constexpr float frame_fraction = 0.025f;     // 1 / 40 ms
constexpr float height_scale = 0.0001171875f; // units of height a step of luminance
constexpr float sea_level = 0.19f;           // below the eye

// The captions of the sea, a 512 × 64 band of "SCENE01.BMP" at pixel (144, 240).
constexpr CaptionStep sea_captions[] = {
    {3'001, 4'000, 0, Fade::in},      {4'001, 7'000, 0, Fade::hold},     {7'001, 8'000, 0, Fade::out},
    {8'001, 9'000, 64, Fade::in},     {9'001, 12'000, 64, Fade::hold},   {12'001, 13'000, 64, Fade::out},
    {13'001, 14'000, 128, Fade::in},  {14'001, 18'000, 128, Fade::hold},
};

void reset_texture_matrix()
{
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

void draw_sky()
{
    glColor3ub(255, 255, 255);
    reset_texture_matrix();
    bind_texture(texture_named("NEBO.BMP"));
    glBegin(GL_QUADS);
    glTexCoord2f(1, 0);
    glVertex3f(-1.4f, 2.3f, 2);
    glTexCoord2f(0, 0);
    glVertex3f(-1.4f, -2.2f, 2);
    glTexCoord2f(0, 1);
    glVertex3f(1.9f, -2.2f, 2);
    glTexCoord2f(1, 1);
    glVertex3f(1.9f, 2.3f, 2);
    glEnd();
}

// The luminance of caustic slot at column x, row y; column and row 64 wrap to 0 of
// the same table, which the tileable frames continue seamlessly.
int luminance(int slot, int x, int y)
{
    return caustic_luminance[slot * 4096 + (y % 64) * 64 + (x % 64)];
}

void draw_sea(int t)
{
    glColor3ub(128, 128, 128);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    const int d = caustic_frame(t, caustic_step_ms);
    const int next = d == 31 ? 0 : d + 1;
    bind_texture(texture_named("CAUST00.BMP") + d);
    const float e = float(double(t) * double(caustic_drift));
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glTranslatef(e, e, 0);
    glMatrixMode(GL_MODELVIEW);
    const float b = float(std::fmod(double(t), 40.0) * double(frame_fraction));
    const float a = float(1.0 - double(b));

    float height[65][65];
    for (int x = 0; x <= 64; ++x)
        for (int y = 0; y <= 64; ++y)
            height[x][y] = float((double(a) * luminance(d, x, y) + double(b) * luminance(next, x, y)) *
                                     double(height_scale) -
                                 double(sea_level));
    auto position = [](int n) { return float(n) * 0.0625f - 2; };
    auto texel = [](int n) { return float(n) * 0.078125f; };
    auto vertex = [&](int x, int y) {
        glTexCoord2f(texel(x), texel(y));
        glVertex3f(height[x][y], position(x), position(y));
    };
    glBegin(GL_QUADS);
    for (int x = 0; x < 64; ++x)
        for (int y = 0; y < 64; ++y) {
            vertex(x, y);
            vertex(x, y + 1);
            vertex(x + 1, y + 1);
            vertex(x + 1, y);
        }
    glEnd();
    glDisable(GL_BLEND);
    reset_texture_matrix();
}

void draw_sea_caption(int t)
{
    for (const CaptionStep& step : sea_captions)
        if (step.first <= t && t <= step.last) {
            draw_screen_strip(144, 240, step.row, 64, texture_named("SCENE01.BMP"), caption_alpha(step, t));
            return;
        }
}

// Cloud sheets 0.5 units apart, flying at the viewer by 0.003 units a millisecond.
constexpr float tunnel_speed = 0.003f;
constexpr int tunnel_sheets = 1000;
constexpr float tunnel_spin = 0.1f; // degrees a millisecond

void draw_turned_cloud_sheet(float e, float tf)
{
    const int b = cloud_sheet_brightness(e);
    glPushMatrix();
    glRotatef(float((double(e) + 8) * 4 + double(tf) * double(tunnel_spin)), 0, 0, 1);
    glColor3ub(GLubyte(b), GLubyte(b), GLubyte(b));
    draw_cloud_sheet(e);
    glPopMatrix();
}

} // namespace

void scene_caustic_sea(int t)
{
    glEnable(GL_TEXTURE_2D);
    set_perspective(0);
    camera_look_at(0, 0, -2, 0, 0, 1, 0, 1, 0);
    main_camera.pitch(3);
    glRotatef(90, 0, 0, 1); // the drawing below stands turned: (x, y, z) lands at (-y, x, z)
    draw_sky();
    draw_sea(t);
    draw_sea_caption(t);
}

void scene_twisting_cloud_tunnel(int t)
{
    const float tf = float(t);
    set_perspective(0);
    glTranslatef(0, 0, -4);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    bind_texture(texture_named("CLOUDS.BMP"));
    const float z0 = float(double(t) * double(tunnel_speed));
    for (int n = tunnel_sheets; n >= 0; --n) {
        const float e = float(double(z0) - n * 0.5);
        if (-8 < e && e < 8)
            draw_turned_cloud_sheet(e, tf);
    }
    draw_screen_strip_add(0, 410, 311, 160, texture_named("SCENE01.BMP"), 255);
}
