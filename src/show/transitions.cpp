// What the frame driver lays over and between the scenes. Each step works in the
// 2D space of set_ortho_2d on a fresh copy of the frame's identity modelview, and
// leaves the resting blend function, depth test and depth writes as it says.
#include "show/transitions.h"

#include <GL/gl.h>

#include <cmath>
#include <iterator>

#include "assets/texture_registry.h"
#include "render/camera.h"
#include "render/screen_strips.h"
#include "show/timeline.h"
#include "state/frame_state.h"
#include "state/random_fields.h"

namespace {

constexpr int crossfade_size = 512; // pixels: the corner the outgoing scene draws into
constexpr int crossfade_ms = 500;

// Damped sine windows of the shake factor:
// 1 + sin(e × frequency) × (amplitude − e × decay), e = show_ms − start.
struct ShakeWindow {
    uint32_t first, last, start;
    float amplitude, decay;
};
constexpr float shake_frequency = 0.008333334f; // radians a millisecond: a period of about 754 ms
constexpr ShakeWindow shake_windows[] = {
    // first     last       start      amplitude  decay
    {88'501,    90'000,    88'500,    0.45f,     0.0003f},
    {107'001,   108'499,   107'000,   0.45f,     0.0003f},
    {161'001,   162'499,   161'000,   0.45f,     0.0003f},
    {179'001,   179'999,   179'000,   0.4f,      0.0004f},
};
static_assert(std::size(shake_windows) == 4, "the shake factor swings in four windows");

constexpr int glitch_opaque_ms = 600;     // then the lines fade in again from nearly clear
constexpr float glitch_fade_step = 0.005f; // opacity a millisecond after the opaque part
constexpr float glitch_slide = 0.0004f;    // units a millisecond

void restore_saved_identity()
{
    glPopMatrix();
    glPushMatrix();
}

void set_resting_blend_function()
{
    glBlendFunc(GL_SRC_COLOR, GL_DST_COLOR);
}

// One band of the edge frame: four corners, each with its texture coordinates.
struct EdgeCorner {
    float x, y, s, t;
};
constexpr EdgeCorner edge_bands[4][4] = {
    {{-1, -1, 0, 0}, {-1, -0.8f, 0, 0.1f}, {1, -0.8f, 1, 0.1f}, {1, -1, 1, 0}},                 // bottom
    {{-1, 0.8f, 0, 0.9f}, {-1, 1, 0, 1}, {1, 1, 1, 1}, {1, 0.8f, 1, 0.9f}},                     // top
    {{-1, -0.8f, 0, 0.1f}, {-1, 0.8f, 0, 0.9f}, {-0.8f, 0.8f, 0.1f, 0.9f}, {-0.8f, -0.8f, 0.1f, 0.1f}}, // left
    {{0.8f, -0.8f, 0.9f, 0.1f}, {0.8f, 0.8f, 0.9f, 0.9f}, {1, 0.8f, 1, 0.9f}, {1, -0.8f, 1, 0.1f}},     // right
};

// A glitch line is one frame pixel row high. At render scale 1 it lies where its
// record puts it, in the row the rasteriser picks; above 1 it is render_scale rows
// wide and moves to the middle of that frame row, so that it covers the row
// exactly instead of straddling two.
double glitch_line_y(double y)
{
    if (render_scale == 1)
        return y;
    constexpr double rows = show_height / 2.0; // frame rows a unit of set_ortho_2d
    return (std::floor((y + 1) * rows) + 0.5) / rows - 1;
}

void draw_glitch_burst(int e)
{
    restore_saved_identity();
    set_ortho_2d();
    glDisable(GL_TEXTURE_2D);
    glColor3ub(0, 0, 0);
    const bool fading = e > glitch_opaque_ms;
    if (fading) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColor4f(0, 0, 0, float(double(e - glitch_opaque_ms) * double(glitch_fade_step)));
    }
    glDisable(GL_DEPTH_TEST);
    glLineWidth(float(render_scale)); // one frame pixel high
    glBegin(GL_LINES);
    for (const auto& line : glitch_lines) {
        const double y = glitch_line_y(line[0]), x = line[1], length = line[2], direction = line[3];
        const double d = double(e) * direction * double(glitch_slide);
        glVertex2f(float(x + d), float(y));
        glVertex2f(float(x + direction * length + d), float(y));
    }
    glEnd();
    glLineWidth(1);
    glColor3ub(255, 255, 255);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    if (fading)
        glDisable(GL_BLEND);
}

} // namespace

void crossfade_begin()
{
    resize_viewport(crossfade_size, crossfade_size);
}

void crossfade_capture()
{
    set_resting_blend_function();
    glBindTexture(GL_TEXTURE_2D, crossfade_texture);
    copy_frame_square(0, 0, crossfade_size);
    glPopAttrib(); // the incoming scene starts from the saved texture state
    glPushAttrib(GL_TEXTURE_BIT);
    glColor3ub(255, 255, 255);
    resize_viewport(show_width, show_height);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    restore_saved_identity();
}

void crossfade_blend(int elapsed)
{
    glBindTexture(GL_TEXTURE_2D, crossfade_texture);
    restore_saved_identity();
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    set_ortho_2d();
    glColor4ub(255, 255, 255, GLubyte(255 - elapsed * 255 / crossfade_ms));
    draw_full_screen_quad();
    glColor4ub(255, 255, 255, 255);
    set_resting_blend_function();
    glDisable(GL_BLEND);
    glColor3ub(255, 255, 255);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
}

void draw_blackout(int elapsed, int duration)
{
    restore_saved_identity();
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    set_ortho_2d();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_TEXTURE_2D);
    glColor4ub(0, 0, 0, GLubyte(blackout_alpha(elapsed, duration)));
    draw_full_screen_quad();
    set_resting_blend_function();
    glDisable(GL_BLEND);
    glColor3ub(255, 255, 255);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
}

int blackout_alpha(int elapsed, int duration)
{
    return elapsed * 255 / duration;
}

float shake_factor_at(uint32_t ms)
{
    for (const ShakeWindow& w : shake_windows)
        if (w.first - 1 < ms && ms < w.last + 1) {
            const double e = double(ms - w.start);
            return float(1 + std::sin(e * double(shake_frequency)) * (double(w.amplitude) - e * double(w.decay)));
        }
    return 1.0f;
}

void update_shake_factor()
{
    shake_factor = shake_factor_at(show_ms);
}

std::optional<int> glitch_burst_elapsed(uint32_t ms)
{
    for (uint32_t start : glitch_line_starts)
        if (start < ms && ms < start + glitch_burst_ms)
            return int(ms - start);
    return std::nullopt;
}

void draw_glitch_lines()
{
    if (const auto elapsed = glitch_burst_elapsed(show_ms))
        draw_glitch_burst(*elapsed);
}

void draw_edge_overlay()
{
    restore_saved_identity();
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor3ub(255, 255, 255);
    set_ortho_2d();
    bind_texture(texture_named("EDGES.BMP"));
    // Each corner's texture coordinates go before the corner itself, so the outer
    // tenth of the mask lands on the outer tenth of the screen.
    glBegin(GL_QUADS);
    for (const auto& band : edge_bands)
        for (const EdgeCorner& c : band) {
            glTexCoord2f(c.s, c.t);
            glVertex2f(c.x, c.y);
        }
    glEnd();
    set_resting_blend_function();
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
}
