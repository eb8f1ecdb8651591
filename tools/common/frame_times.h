// Frame times gathered under the entries of the scene schedule, as halvekin-capture
// --bench and halvekin-view --frame-log report them: per entry the median, the 95th
// percentile and the worst frame, and how far the worst stands above the median.
// Where the processor time of each frame is known as well, the same for it: a frame
// slow in wall-clock time only waited (for a processor the system gave elsewhere),
// one slow in processor time did more work.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The frames of one stretch of show time under one schedule entry (crossfades are
// entries of their own, and fades make rows of their own); a new row starts
// whenever the entry changes.
struct FrameTimeRow {
    std::string entry;
    uint32_t first_ms = 0, last_ms = 0; // show times of its first and last frame
    std::vector<double> frame_ms;
    std::vector<double> cpu_ms; // processor time of every thread of the process, per frame; may be empty
};

// The row a frame at show_ms belongs to: its schedule entry, with " + fade to black"
// while a fade darkens it. A fade is work of its own, as a crossfade is: over no
// scene, its blended quad is most of the frame.
std::string frame_time_entry(uint32_t show_ms);

void add_frame_time(std::vector<FrameTimeRow>& rows, const std::string& entry, uint32_t show_ms, double frame_ms,
                    std::optional<double> cpu_ms = std::nullopt);

struct FrameTimeSummary {
    double median_ms, p95_ms, worst_ms;
    double worst_to_median;
    double cpu_median_ms, cpu_worst_to_median; // 0 without processor times
};
// The nearest-rank percentile p (0 … 1) of values; 0 for none.
double percentile(std::vector<double> values, double p);
FrameTimeSummary summarise(const FrameTimeRow& row);

// A table of every row: entry, show ms, frames, median, p95, worst, worst/median.
// Given the time of an empty frame, each row also says its frames per second and
// how many empty frames its median is; where the rows have processor times, their
// median and worst/median follow.
std::string frame_time_table(const std::vector<FrameTimeRow>& rows, std::optional<double> empty_ms = std::nullopt);

// The start-up as the present clock logs it on its first line, "# from exec:
// loading picture A ms, first frame B ms": ms from the process's start to the
// loading picture's presentation and to the first frame's. Nothing for any other
// line.
struct StartUpTimes {
    double loading_ms, first_frame_ms;
};
std::optional<StartUpTimes> parse_start_up_line(const std::string& line);
