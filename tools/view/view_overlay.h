// What the viewer writes over the presented frame (never into the show's frame):
// the clock, the scene and its scene time, what the frame driver lays over it at
// that millisecond, and how fast frames come.
#pragma once

#include <string>
#include <vector>

#include "view/view_control.h"

struct FrameRate {
    double frame_ms = 0; // time the last show frame took to draw
    double fps = 0;      // show frames drawn in the last second
};

// One line each: the clock, the scene schedule, the fades, glitch lines and shake
// (a line only for those at work), the frame rate.
std::vector<std::string> overlay_lines(const ViewClock& clock, const FrameRate& rate);
// "render scale 2: 1600 x 1200": the scale the frames are drawn at, and their size.
std::string render_scale_line();
// The window title: "halvekin-view | 123456 ms | paused | loop 1-17500 | caustic_sea".
std::string view_title(const ViewClock& clock);
// Draws the lines at the window's top left over a dark box, in window pixels.
// Leaves every OpenGL state as it found it.
void draw_overlay(const std::vector<std::string>& lines, int window_w, int window_h);
