// halvekin-frame-times: the per-entry table of a frame log, as halvekin-capture
// --bench and halvekin-view --frame-log print it, for logs made elsewhere: the
// show's own presentations timed by libhalvekin-present-clock.so, or a viewer's
// log read again.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "command_line.h"
#include "common/frame_times.h"

namespace {

// run reads operands[0] without a size check, so the operand counts declared here must keep the
// LOG operand present.
const command_line::Program program = {
    "halvekin-frame-times",
    "LOG",
    "prints per entry of the scene schedule the median, 95th percentile and worst frame of a frame log",
    {},
    1,
    1,
    "LOG is tab-separated with a header line; each further line gives a frame's show ms\n"
    "and frame ms, then optionally its processor ms and more columns, which are ignored\n"
    "(the entry is worked out again from the show ms). Both halvekin-view --frame-log\n"
    "and libhalvekin-present-clock.so write such logs; the latter's first line, \"# from\n"
    "exec: ...\", gives the time from the process's start to the loading picture and to\n"
    "the first frame, printed before the table.\n",
};

// One data line of a log after parsing.
struct LoggedFrame {
    // parse_frame keeps this between 0 and UINT32_MAX.
    uint32_t show_ms;
    double frame_ms;
    // Empty when the third column is missing or is not a number; two-column logs are accepted.
    std::optional<double> cpu_ms;
};

// show_ms <tab> frame_ms [<tab> cpu_ms [<tab> ...]]; nothing for a malformed line.
std::optional<LoggedFrame> parse_frame(const std::string& line)
{
    // Read as long long so that a negative or oversized show ms fails the range check instead of
    // wrapping.
    std::istringstream fields(line);
    long long show_ms = -1;
    LoggedFrame frame{};
    char tab = 0;
    // Exactly one tab must follow the show ms. For example, "1500\t16.7" parses to show 1500 and
    // frame 16.7, while "1500 16.7" fails because the separator is a space.
    if (!(fields >> show_ms) || show_ms < 0 || show_ms > UINT32_MAX || !fields.get(tab) || tab != '\t' ||
        !(fields >> frame.frame_ms) || frame.frame_ms < 0)
        return std::nullopt;
    frame.show_ms = uint32_t(show_ms);
    double cpu_ms = 0;
    // A bad third column does not reject the line. For example, "1500\t16.7\tabc" yields a frame
    // without a cpu time, and columns after the third are never read.
    if (fields.get(tab) && tab == '\t' && fields >> cpu_ms)
        frame.cpu_ms = cpu_ms;
    return frame;
}

int run(int argc, char** argv)
{
    const command_line::Parsed parsed = command_line::parse(program, argc, argv);
    if (parsed.exit_status)
        return *parsed.exit_status;
    const std::string& path = parsed.operands[0];
    // A directory opens, and then reads as no lines at all.
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return command_line::failure(program, path + ": is a directory, not a frame log");
    std::ifstream log(path);
    if (!log)
        return command_line::failure(program, "cannot read " + path);
    std::string line;
    std::getline(log, line); // the header, or the start-up line before it
    // Either way the next line read is the header, which is skipped unchecked.
    if (const std::optional<StartUpTimes> start_up = parse_start_up_line(line)) {
        std::printf("from exec: the loading picture after %.0f ms, the first frame after %.0f ms\n",
                    start_up->loading_ms, start_up->first_frame_ms);
        std::getline(log, line);
    }
    std::vector<FrameTimeRow> rows;
    // Counting starts at 2, the first data line after a one-line header.
    for (int number = 2; std::getline(log, line); ++number) {
        const std::optional<LoggedFrame> frame = parse_frame(line);
        // One malformed line fails the whole run, with no partial table.
        if (!frame)
            return command_line::failure(program, path + ":" + std::to_string(number) +
                                                      ": expected show ms, then frame ms");
        // The entry comes from the show ms through frame_time_entry, never from a column of the
        // log.
        add_frame_time(rows, frame_time_entry(frame->show_ms), frame->show_ms, frame->frame_ms, frame->cpu_ms);
    }
    // An empty file, or one with only a header, ends here.
    if (rows.empty())
        return command_line::failure(program, path + ": no frames");
    std::fputs(frame_time_table(rows).c_str(), stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return command_line::guarded_main(program, run, argc, argv);
}
