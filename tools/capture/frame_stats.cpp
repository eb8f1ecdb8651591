/*
 * Measures how bright RGB frames are and sums those measurements up by label. frame_stats walks a
 * centred window, adding each pixel's luma and counting pixels at or above clip_luma. summarise
 * first collects the distinct labels in order of first appearance. For each label it then gives
 * the median and maximum clipped share, and the minimum, mean and maximum of the frames' mean
 * luma. median works on its own copy of the values.
 */
#include "capture/frame_stats.h"

#include <algorithm>

double luma(uint8_t r, uint8_t g, uint8_t b)
{
    return (0.299 * r + 0.587 * g + 0.114 * b) / 255.0;
}

FrameStats frame_stats(std::span<const uint8_t> rgb, int width, int height, int window_width, int window_height)
{
    // The window is clamped to the frame and then centred; 640x480 in 800x600 starts at (80, 60).
    const int w = std::clamp(window_width, 0, width), h = std::clamp(window_height, 0, height);
    const int x0 = (width - w) / 2, y0 = (height - h) / 2;
    // An empty window, or a buffer shorter than width*height*3 bytes, gives zeros instead of
    // reading past the end.
    if (w == 0 || h == 0 || rgb.size() < size_t(width) * size_t(height) * 3)
        return {0, 0};
    size_t clipped = 0;
    double sum = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            const uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
            const double l = luma(p[0], p[1], p[2]);
            sum += l;
            clipped += l >= clip_luma ? 1 : 0;
        }
    const double n = double(w) * double(h);
    return {double(clipped) / n, sum / n};
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t half = values.size() / 2;
    // Odd count: the middle element. Even count: for {1, 2, 3, 4}, half = 2, so the result is (2 +
    // 3) / 2 = 2.5.
    return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
}

std::vector<StatsSummary> summarise(std::span<const LabelledStats> frames)
{
    std::vector<StatsSummary> rows;
    for (const LabelledStats& f : frames) {
        // A new row starts min_luma at 1, the top of the luma range, and the maxima at 0, so the
        // first matching frame replaces them all.
        if (std::none_of(rows.begin(), rows.end(), [&](const StatsSummary& r) { return r.label == f.label; }))
            rows.push_back({f.label, 0, 0, 0, 1, 0, 0});
    }
    for (StatsSummary& row : rows) {
        std::vector<double> clipped;
        double luma_sum = 0;
        for (const LabelledStats& f : frames) {
            if (f.label != row.label)
                continue;
            clipped.push_back(f.stats.clipped);
            luma_sum += f.stats.mean_luma;
            row.max_clipped = std::max(row.max_clipped, f.stats.clipped);
            row.min_luma = std::min(row.min_luma, f.stats.mean_luma);
            row.max_luma = std::max(row.max_luma, f.stats.mean_luma);
        }
        row.frames = clipped.size();
        row.median_clipped = median(clipped);
        // frames is at least 1, because every row was made from a frame bearing its label, so this
        // never divides by zero.
        row.mean_luma = luma_sum / double(row.frames);
    }
    return rows;
}
