/*
 * Lays textured quads at pixel positions of an 800 × 600 frame, in the −1 … 1 units of
 * set_ortho_2d. Each public entry point packs its arguments into a Strip, choosing width, texture
 * columns, edge shift and blend. It hands that Strip to draw_strip, which resets the matrix, sets
 * blending and depth state, sends one quad and then puts depth and blending back.
 * draw_full_screen_quad only sends vertices.
 */
#include "render/screen_strips.h"

#include <GL/gl.h>

#include "assets/texture_registry.h"
#include "render/camera.h"

namespace {

constexpr float pixel_x = 0.0025f;      // 2 / 800
constexpr float pixel_y = 0.0033333334f; // 2 / 600
constexpr float texel_row = 0.001953125f; // 1 / 512

enum class Blend { alpha, add };

struct Strip {
    int x, y, row, height, texture, alpha;
    int width;                    // pixels: 512, or 256 for a half strip
    float s0, s1;                 // texture columns
    float shift;
    // Only the value 1 snaps an edge; any other value moves that edge by the raw shift.
    uint8_t snap_left, snap_right;
    Blend blend;
};

// With snap 1 the shift is turned into pixels, truncated toward zero and turned back: 0.0031 is
// 1.24 pixels, so 1 pixel, or 0.0025; −0.0031 gives −0.0025.
float edge_shift(float shift, uint8_t snap)
{
    if (snap != 1)
        return shift;
    return float(double(int(double(shift) * 400)) * double(pixel_x));
}

void draw_strip(const Strip& s)
{
    // Pop then push swaps the current matrix for a copy of the one saved beneath it and keeps the
    // stack depth, so a matrix must already have been pushed before any strip is drawn.
    glPopMatrix();
    glPushMatrix();
    set_ortho_2d();
    glEnable(GL_TEXTURE_2D);
    bind_texture(s.texture);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    if (s.blend == Blend::alpha)
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    else
        glBlendFunc(GL_ONE, GL_ONE);
    glColor4ub(255, 255, 255, GLubyte(s.alpha));

    // With x 170 and width 512, x0 = −0.575 and x1 = 0.705; y 485 and height 84 give y0 ≈ −0.617
    // and y1 ≈ −0.897, since screen y grows downward.
    const float x0 = float(double(s.x) * double(pixel_x) - 1);
    const float x1 = float(double(s.x + s.width) * double(pixel_x) - 1);
    const float y0 = float(1 - double(s.y) * double(pixel_y));
    const float y1 = float(1 - double(s.y + s.height) * double(pixel_y));
    // Texture rows count from the top, one row per pixel: row 257 with height 84 gives t0 ≈ 0.498
    // and t1 ≈ 0.334.
    const float t0 = float(1 - double(s.row) * double(texel_row));
    const float t1 = float(1 - double(s.row + s.height) * double(texel_row));
    const float left = float(double(x0) + double(edge_shift(s.shift, s.snap_left)));
    const float right = float(double(x1) + double(edge_shift(s.shift, s.snap_right)));

    glBegin(GL_QUADS);
    glTexCoord2f(s.s0, t0);
    glVertex2f(left, y0);
    glTexCoord2f(s.s0, t1);
    glVertex2f(left, y1);
    glTexCoord2f(s.s1, t1);
    glVertex2f(right, y1);
    glTexCoord2f(s.s1, t0);
    glVertex2f(right, y0);
    glEnd();

    glColor3ub(255, 255, 255);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
}

} // namespace

void draw_full_screen_quad()
{
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(0, 1);
    glVertex2f(-1, 1);
    glTexCoord2f(1, 1);
    glVertex2f(1, 1);
    glTexCoord2f(1, 0);
    glVertex2f(1, -1);
    glEnd();
}

void draw_screen_strip(int x, int y, int row, int height, int texture, int alpha)
{
    draw_strip({x, y, row, height, texture, alpha, 512, 0, 1, 0, 0, 0, Blend::alpha});
}

void draw_screen_half_strip(int x, int y, int row, int height, int texture, int alpha, int half)
{
    // Any value of half other than 1 shows the left half.
    const float s0 = half == 1 ? 0.5f : 0.0f;
    draw_strip({x, y, row, height, texture, alpha, 256, s0, s0 + 0.5f, 0, 0, 0, Blend::alpha});
}

void draw_screen_strip_add(int x, int y, int row, int height, int texture, int alpha)
{
    draw_strip({x, y, row, height, texture, alpha, 512, 0, 1, 0, 0, 0, Blend::add});
}

void draw_screen_strip_shifted(float shift, int x, int y, int row, int height, int texture, int alpha,
                               uint8_t snap_left, uint8_t snap_right)
{
    draw_strip({x, y, row, height, texture, alpha, 512, 0, 1, shift, snap_left, snap_right, Blend::alpha});
}

void draw_screen_strip_shifted_add(float shift, int x, int y, int row, int height, int texture, int alpha,
                                   uint8_t snap_left, uint8_t snap_right)
{
    draw_strip({x, y, row, height, texture, alpha, 512, 0, 1, shift, snap_left, snap_right, Blend::add});
}
