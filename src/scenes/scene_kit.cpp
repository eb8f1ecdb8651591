#include "scenes/scene_kit.h"

#include <GL/gl.h>

#include <cmath>

#include "assets/texture_registry.h"
#include "host/start_show.h"
#include "render/billboards.h"

namespace {
constexpr float caption_fade_rate = 0.255f; // alpha a millisecond: 254 after 1000 ms
constexpr float sheet_wave = 0.098125f;     // radians a column, not pi / 32
}

int loop_frame(int t, int step_ms, int frames)
{
    return int(std::fmod(double(t / step_ms), double(frames)));
}

int caustic_frame(int t, int step_ms)
{
    return loop_frame(t, step_ms, 32);
}

int caustic_texture(int t, int step_ms)
{
    return find_texture("CAUST00.BMP") + caustic_frame(t, step_ms);
}

int caption_alpha(const CaptionStep& step, int t)
{
    const int faded = int(double(t - (step.first - 1)) * double(caption_fade_rate));
    switch (step.fade) {
    case Fade::in:
        return faded;
    case Fade::hold:
        return 255;
    case Fade::out:
        return 255 - faded;
    }
    return 255;
}

void make_waving_sheet(WavingSheet& sheet, float p, float amplitude, float s_step, float s_offset, float t_step,
                       int origin)
{
    for (int m = 0; m <= 64; ++m) {
        const double wave = double(m - origin) * double(sheet_wave) + double(p);
        const float column = float(double(m) * double(0.075f) - double(2.4f));
        const float row = float(double(m) * double(0.0625f) - 2.0);
        sheet.x[m] = float(double(column) + double(amplitude) * std::sin(wave));
        sheet.y[m] = float(double(row) + double(amplitude) * std::cos(wave));
        sheet.s[m] = float(double(m) * double(s_step) + double(s_offset));
        sheet.t[m] = float(double(m) * double(t_step));
    }
}

namespace {

template <class Vertex>
void draw_sheet_quads(Vertex vertex)
{
    glBegin(GL_QUADS);
    for (int i = 0; i < 64; ++i)
        for (int j = 0; j < 64; ++j) {
            vertex(i, j);
            vertex(i, j + 1);
            vertex(i + 1, j + 1);
            vertex(i + 1, j);
        }
    glEnd();
}

} // namespace

void draw_waving_sheet(const WavingSheet& g, float unit1_scale)
{
    draw_sheet_quads([&](int i, int j) {
        multi_tex_coord_2f_arb(GL_TEXTURE0_ARB, g.s[i], g.t[j]);
        multi_tex_coord_2f_arb(GL_TEXTURE1_ARB, float(double(g.s[i]) * double(unit1_scale)),
                               float(double(g.t[j]) * double(unit1_scale)));
        glVertex3f(g.x[i], g.y[j], 0);
    });
}

void draw_waving_sheet_one_unit(const WavingSheet& g)
{
    draw_sheet_quads([&](int i, int j) {
        glTexCoord2f(g.s[i], g.t[j]);
        glVertex3f(g.x[i], g.y[j], 0);
    });
}

int cloud_sheet_brightness(float e)
{
    return e < 0 ? int((double(e) + 8) * 16) : 128 - int(double(e) * 16);
}

void draw_cloud_sheet(float e)
{
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3f(-1, -1, e);
    glTexCoord2f(1, 0);
    glVertex3f(1, -1, e);
    glTexCoord2f(1, 1);
    glVertex3f(1, 1, e);
    glTexCoord2f(0, 1);
    glVertex3f(-1, 1, e);
    glEnd();
}

void emit_turned_sprite(float x, float y, float z)
{
    const float* r = billboard_right;
    const float* u = billboard_up;
    glTexCoord2f(0, 1);
    glVertex3f(x + r[0], y + r[1], z + r[2]);
    glTexCoord2f(1, 1);
    glVertex3f(x + u[0], y + u[1], z + u[2]);
    glTexCoord2f(1, 0);
    glVertex3f(x - r[0], y - r[1], z - r[2]);
    glTexCoord2f(0, 0);
    glVertex3f(x - u[0], y - u[1], z - u[2]);
}

void draw_rising_sprites(int t, float rise, float spread, int first_texture, int second_texture)
{
    constexpr int count = 400, second_from = 200;
    constexpr float circle_rate = 0.001f; // radians a millisecond
    bind_texture(first_texture);
    glBegin(GL_QUADS);
    for (int i = 1; i < count; ++i) {
        if (i == second_from) {
            glEnd();
            bind_texture(second_texture);
            glBegin(GL_QUADS);
        }
        const float* p = point_field[i];
        const double a = double(t + 20 * i) * double(circle_rate);
        const float x = float(double(0.1f) * std::cos(a) + double(spread) * p[0]);
        const float z = float(double(0.1f) * std::sin(a) + double(spread) * p[1]);
        const double u = std::fmod(1.25 * p[2] - double(rise) - 5, 5.0);
        const float y = float(-u - 2.5);
        emit_turned_sprite(x, y, z);
    }
    glEnd();
}
