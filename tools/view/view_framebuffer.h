// Where the viewer draws the show and how the frame reaches the window. The show
// draws into a hidden system surface of exactly 800N × 600N, N the render scale
// (the rasteriser places pixels relative to the buffer's height, so only a buffer
// of the frame's own size gives the capture's pixels); the frame is then copied into a framebuffer object,
// which holds it for screenshots and scales it into the window at any size.
#pragma once

#include <cstdint>

#include "view/view_control.h"

// The surface and the framebuffer object; needs the context current on the window.
// False after setting why.
bool create_frame_buffers(const char** why);
// draw_frame(ms) on the surface, copied into the framebuffer object; the context is
// back on the window afterwards.
void draw_show_frame(uint32_t ms);
// Draws the next frames at render scale n (1 … max_render_scale): the surface and
// the framebuffer object made anew at 800n × 600n when n is not the scale already;
// false after setting why, the scale as it was.
bool set_frame_scale(int n, const char** why);
// Reads from the framebuffer object: the frame last drawn.
void bind_frame_copy_for_reading();
// The window cleared to black and the frame scaled into target. Changes the
// viewport, clear colour, colour mask and scissor test: the caller saves them.
void present_frame_copy(const PixelRect& target, int window_w, int window_h);
