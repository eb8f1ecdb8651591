// What every layer of a frame reads and the layers above write: the show clock,
// the window's client size, the shake factor. Plain globals, one instance each.
#pragma once

#include <cstdint>

// Window and display size of the show, in pixels.
constexpr int show_width = 800;
constexpr int show_height = 600;

// The window's client area in pixels; left and top are always 0. Every perspective
// projection takes its aspect ratio from right / bottom.
struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};
extern Rect client_rect;

// Framebuffer pixels a side per pixel of the 800 × 600 frame, 1 … max_render_scale:
// the tools draw the same frame at 800N × 600N. Every quantity the drawing code
// gives in framebuffer pixels (viewports, copies of the frame, line widths) is
// multiplied by it; the client size above stays in frame pixels. The show is 1.
constexpr int max_render_scale = 4;
extern int render_scale;

// Milliseconds since the show started, unsigned 32-bit; written once per frame
// before any scene runs.
extern uint32_t show_ms;

// Uniform scale that four scenes apply to their 3D drawing; 1.0 outside its windows.
extern float shake_factor;
