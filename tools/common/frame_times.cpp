/*
 * Groups per-frame times into rows by schedule entry and summarises each row with nearest-rank
 * percentiles for a fixed-width report. Callers feed frames in show order through add_frame_time,
 * which starts a new row only when the entry differs from the last row's, so an entry that comes
 * back later gets a second row. summarise and frame_time_table read the finished rows.
 * parse_start_up_line stands apart and reads one log line.
 */
#include "common/frame_times.h"

#include <algorithm>
#include <cstdio>

#include "show/timeline.h"

std::string frame_time_entry(uint32_t show_ms)
{
    // Any fade window that contains show_ms marks the frame as fading.
    const bool fading = std::any_of(fade_schedule.begin(), fade_schedule.end(), [show_ms](const FadeEntry& fade) {
        return in_window(fade.first, fade.last, show_ms);
    });
    return schedule_label(show_ms) + (fading ? " + fade to black" : "");
}

void add_frame_time(std::vector<FrameTimeRow>& rows, const std::string& entry, uint32_t show_ms, double frame_ms,
                    std::optional<double> cpu_ms)
{
    // Only consecutive frames with the same entry share a row.
    if (rows.empty() || rows.back().entry != entry)
        rows.push_back({entry, show_ms, show_ms, {}, {}});
    rows.back().last_ms = show_ms;
    rows.back().frame_ms.push_back(frame_ms);
    // cpu_ms grows only for frames given a processor time, so it can be shorter than frame_ms.
    if (cpu_ms)
        rows.back().cpu_ms.push_back(*cpu_ms);
}

// Taken by copy, so the sort leaves the caller's values in their order.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // The index is p·(n−1) rounded. For 5 values at p = 0.95, 4.3 gives index 4. For 4 values at p
    // = 0.5, 2.0 gives index 2, the upper of the two middle values.
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

namespace {

// 0 where the median is 0: a row of empty frames has no hitch to show.
double worst_to_median(const std::vector<double>& values, double median)
{
    return median > 0 ? *std::max_element(values.begin(), values.end()) / median : 0;
}

} // namespace

FrameTimeSummary summarise(const FrameTimeRow& row)
{
    FrameTimeSummary s{};
    // An empty row summarises as all zeros.
    if (row.frame_ms.empty())
        return s;
    s.median_ms = percentile(row.frame_ms, 0.5);
    s.p95_ms = percentile(row.frame_ms, 0.95);
    s.worst_ms = *std::max_element(row.frame_ms.begin(), row.frame_ms.end());
    s.worst_to_median = worst_to_median(row.frame_ms, s.median_ms);
    if (!row.cpu_ms.empty()) {
        s.cpu_median_ms = percentile(row.cpu_ms, 0.5);
        s.cpu_worst_to_median = worst_to_median(row.cpu_ms, s.cpu_median_ms);
    }
    return s;
}

std::string frame_time_table(const std::vector<FrameTimeRow>& rows, std::optional<double> empty_ms)
{
    char line[256];
    std::snprintf(line, sizeof line, "%-58s %15s %7s %10s %10s %10s ", "schedule entry", "show ms", "frames",
                  "median ms", "p95 ms", "worst ms");
    std::string table = line;
    if (empty_ms) {
        std::snprintf(line, sizeof line, "%8s %7s ", "fps", "x empty");
        table += line;
    }
    // The processor columns appear for every row once any row has them; rows without processor
    // times show 0.
    const bool cpu = std::any_of(rows.begin(), rows.end(), [](const FrameTimeRow& r) { return !r.cpu_ms.empty(); });
    table += cpu ? "worst/median cpu median ms cpu worst/median\n" : "worst/median\n";
    for (const FrameTimeRow& row : rows) {
        const FrameTimeSummary s = summarise(row);
        char range[32];
        std::snprintf(range, sizeof range, "%u-%u", row.first_ms, row.last_ms);
        std::snprintf(line, sizeof line, "%-58s %15s %7zu %10.3f %10.3f %10.3f ", row.entry.c_str(), range,
                      row.frame_ms.size(), s.median_ms, s.p95_ms, s.worst_ms);
        table += line;
        if (empty_ms) {
            // A median of 16.667 ms gives 60.0 fps; with an empty frame of 2 ms, it is 8.3 empty
            // frames.
            std::snprintf(line, sizeof line, "%8.1f %7.1f ", 1000.0 / s.median_ms, s.median_ms / *empty_ms);
            table += line;
        }
        if (cpu)
            std::snprintf(line, sizeof line, "%12.2f %13.3f %16.2f\n", s.worst_to_median, s.cpu_median_ms,
                          s.cpu_worst_to_median);
        else
            std::snprintf(line, sizeof line, "%7.2f\n", s.worst_to_median);
        table += line;
    }
    return table;
}

std::optional<StartUpTimes> parse_start_up_line(const std::string& line)
{
    StartUpTimes t{};
    // Both numbers must be read, and the text before each must match, for the line to count.
    if (std::sscanf(line.c_str(), "# from exec: loading picture %lf ms, first frame %lf ms", &t.loading_ms,
                    &t.first_frame_ms) != 2)
        return std::nullopt;
    return t;
}
