// The viewer's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "view/view_control.h"

struct ViewOptions {
    std::optional<uint32_t> start; // ms; the loop's first millisecond with --loop alone, else 0
    std::optional<ShowSpan> loop;
    int scale = 1; // the window opens at scale × 800 × 600
    int render_scale = 0; // frames drawn at 800N × 600N, N = 1 … 4; 0: auto, as the picture covers the screen
    bool fullscreen = false;
    bool mute = false;
    bool paused = false;
    std::string frame_log; // empty: no log
    bool help = false;
    bool version = false;
};

// Parses argv; on a bad command line returns nothing and sets error to one line
// (without the program's name) saying what and why.
std::optional<ViewOptions> parse_view_options(int argc, char** argv, std::string& error);
// The show time the viewer opens at.
uint32_t start_ms(const ViewOptions& options);
// --help: the options and the key table.
std::string view_usage();
