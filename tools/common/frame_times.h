// Frame times gathered under the entries of the scene schedule, as halvekin-capture
// --bench and halvekin-view --frame-log report them: per entry the median, the 95th
// percentile and the worst frame, and how far the worst stands above the median.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The frames of one stretch of show time under one schedule entry (crossfades are
// entries of their own); a new row starts whenever the entry changes.
struct FrameTimeRow {
    std::string entry;
    uint32_t first_ms = 0, last_ms = 0; // show times of its first and last frame
    std::vector<double> frame_ms;
};

void add_frame_time(std::vector<FrameTimeRow>& rows, const std::string& entry, uint32_t show_ms, double frame_ms);

struct FrameTimeSummary {
    double median_ms, p95_ms, worst_ms;
    double worst_to_median;
};
// The nearest-rank percentile p (0 … 1) of values; 0 for none.
double percentile(std::vector<double> values, double p);
FrameTimeSummary summarise(const FrameTimeRow& row);

// A table of every row: entry, show ms, frames, median, p95, worst, worst/median.
// Given the time of an empty frame, each row also says its frames per second and
// how many empty frames its median is.
std::string frame_time_table(const std::vector<FrameTimeRow>& rows, std::optional<double> empty_ms = std::nullopt);
