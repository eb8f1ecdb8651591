// Where the viewer draws the show and how the frame reaches the window. The show
// draws into a hidden system surface of exactly 800 × 600 (the rasteriser places
// pixels relative to the buffer's height, so only a buffer of the show's own size
// gives the show's pixels); the frame is then copied into a framebuffer object,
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
// Reads from the framebuffer object: the frame last drawn.
void bind_frame_copy_for_reading();
// The window cleared to black and the frame scaled into target. Changes the
// viewport, clear colour, colour mask and scissor test: the caller saves them.
void present_frame_copy(const PixelRect& target, int window_w, int window_h);
