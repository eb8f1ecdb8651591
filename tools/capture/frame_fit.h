// --size: a frame fitted into an output picture of any size with its aspect kept,
// black bars around it. Videos are fitted by ffmpeg's scaler (video_output); PNGs
// here, by stb_image_resize.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct FitSize {
    int width = 0, height = 0; // pixels
};

// "WxH", each a whole number from 2 to max_fit_side, or nothing.
constexpr int max_fit_side = 8192;
std::optional<FitSize> parse_fit_size(const std::string& text);

// Where a frame of frame_w × frame_h lands in out: the largest rectangle of its
// aspect (rounded down to whole pixels), centred, x and y from the top left.
struct FitPlace {
    int x, y, width, height;
};
FitPlace fit_place(int frame_w, int frame_h, FitSize out);

// rgb (frame_w × frame_h, top row first) resampled with stb_image_resize's default
// filters into its place in out, black around it; empty when stb cannot.
std::vector<uint8_t> fit_frame_rgb(const std::vector<uint8_t>& rgb, int frame_w, int frame_h, FitSize out);
