// How bright a captured frame is: the share of pixels clipped to white and the mean
// luma over a centred window, and per-label summaries of many frames. Plain
// functions over RGB buffers (3 bytes a pixel, rows top first, no padding).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Luma from 8-bit R, G, B with the Rec. 601 weights, 0 … 1.
double luma(uint8_t r, uint8_t g, uint8_t b);

struct FrameStats {
    double clipped;   // share of pixels with luma >= clip_luma, 0 … 1
    double mean_luma; // 0 … 1
};

constexpr double clip_luma = 0.97;

// Over the window of window_width × window_height pixels centred in the frame
// (clamped to the frame).
FrameStats frame_stats(std::span<const uint8_t> rgb, int width, int height, int window_width, int window_height);

// One measured frame under a label (a schedule entry, for instance).
struct LabelledStats {
    std::string label;
    FrameStats stats;
};

// Frames that share a label, in order of first appearance.
struct StatsSummary {
    std::string label;
    size_t frames;
    double median_clipped, max_clipped;
    double min_luma, mean_luma, max_luma;
};
std::vector<StatsSummary> summarise(std::span<const LabelledStats> frames);

// Median of values (the mean of the middle two for an even count); 0 for none.
double median(std::vector<double> values);
