// What the viewer writes over the presented frame (never into the show's frame):
// the clock, the scene and its scene time, what the frame driver lays over it at
// that millisecond, and how fast frames come.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "view/view_control.h"

struct FrameRate {
    double frame_ms = 0; // time the last show frame took to draw
    double fps = 0;      // show frames drawn in the last second
};

// Show frames drawn in the last second and how long the last one took.
struct RateMeter {
    std::deque<uint32_t> ticks; // platform tick in ms of each frame of the last second
    double frame_ms = 0;

    void drew(uint32_t tick, double ms);
    FrameRate at(uint32_t tick);
};

// What the window shows. The viewer presents again only when this changes or the
// system lost the window's picture; while it stays, the viewer waits for events.
struct ViewScreen {
    uint32_t frame_ms = 0;
    bool paused = false;             // a frame log counts no time across a pause
    std::vector<std::string> overlay; // none while the overlay is hidden
    int window_w = 0, window_h = 0;
    int render_scale = 1;            // the frame redrawn at another scale is presented again
    std::optional<ShowSpan> loop;     // marked on the progress bar, which shows with the overlay
    std::optional<uint32_t> loop_a;
    bool operator==(const ViewScreen&) const = default;
};
ViewScreen view_screen(const ViewClock& clock, bool overlay, const FrameRate& rate, int window_w, int window_h);

// One line each: the clock, the scene schedule, the fades, glitch lines and shake
// (a line only for those at work), the frame rate.
std::vector<std::string> overlay_lines(const ViewClock& clock, const FrameRate& rate);
// "render scale 2: 1600 x 1200": the scale the frames are drawn at, and their size.
std::string render_scale_line();
// The key table as the overlay shows it after `?`: one line a key, the key and
// what it does separated by a tab (draw_overlay's second column).
std::vector<std::string> key_lines();
// The window title: "halvekin-view | 123456 ms | paused | loop 1-17500 | caustic_sea",
// with "A 12000" while an A-B loop awaits its B, "speed 1.10" away from 1 and
// "muted" or "volume 80" away from full.
std::string view_title(const ViewClock& clock, const ViewSound& sound = {});
// Draws the lines at the window's top left over a dark box, in window pixels; a
// tab in a line starts its second column, where every line's starts.
// Leaves every OpenGL state as it found it.
void draw_overlay(const std::vector<std::string>& lines, int window_w, int window_h);
// Draws the progress bar (view_control.h) of the screen: the time played, the
// scene marks, the loop and its A point, the play head. Leaves every OpenGL
// state as it found it.
void draw_progress_bar(const ViewScreen& screen);
