/*
 * Turns argv into ViewOptions by scanning long options with getopt_long, checking each value
 * against its range, and stopping at the first problem with a one-line error. Numbers go through
 * command_line::whole_number, and --loop is split into two of them. After the scan, leftover words
 * and a --start outside --loop are rejected. start_ms picks the opening time from the parsed
 * options, and view_usage builds the --help text from a fixed block, the key_bindings() table and
 * the mouse lines.
 */
#include "view/view_options.h"

#include <getopt.h>

#include <algorithm>

#include "command_line.h"
#include "show/timeline.h"
#include "state/frame_state.h"

namespace {

// Limit for --scale; --render-scale is checked against max_render_scale instead.
constexpr int max_scale = 8;

const char* const options_text = R"(Usage: halvekin-view [OPTION]...
Plays the show in a window of any size on a clock you control, a progress bar
with the scenes marked along its bottom; music.mp3 follows the picture, found
where the show finds it: the working directory, beside the program,
../share/halvekin beside it, or a build tree's own for a program in its tools/.
Options:
  --start MS     open at show time MS, 0 ... 400000 (default 0, or A with --loop)
  --loop A:B     play show times A ... B over and over, A < B <= 400000
  --scale N      open the window at N x 800 x 600, N = 1 ... 8
  --render-scale N|auto
                 draw the frames at N x 800 x 600, N = 1 ... 4, or (auto, the
                 default) at the smallest N whose frame is as tall as the
                 picture on screen; S saves the frame as drawn
  --fullscreen   open on the whole desktop (no mode switch)
  --mute         no music
  --paused       open paused
  --frame-log FILE
                 on quitting, write to FILE for every frame shown while playing
                 the time from the presentation before it to its own and the
                 processor time the viewer spent in it (show ms, frame ms, cpu
                 ms, schedule entry); print per schedule entry the median and
                 the worst frame of both
  --help         this text
  --version      the version
Keys:
)";

// Ids start at 1 and stay far below the ':' and '?' that getopt_long returns for errors, so the
// switch can tell them apart.
enum OptionId {
    start_id = 1, loop_id, scale_id, fullscreen_id, mute_id, paused_id, frame_log_id, help_id, version_id,
    render_scale_id,
};

// getopt_long requires the all-zero last entry to find the table's end.
constexpr option long_options[] = {
    {"start", required_argument, nullptr, start_id},   {"loop", required_argument, nullptr, loop_id},
    {"scale", required_argument, nullptr, scale_id},   {"fullscreen", no_argument, nullptr, fullscreen_id},
    {"mute", no_argument, nullptr, mute_id},           {"paused", no_argument, nullptr, paused_id},
    {"frame-log", required_argument, nullptr, frame_log_id},
    {"render-scale", required_argument, nullptr, render_scale_id},
    {"help", no_argument, nullptr, help_id},           {"version", no_argument, nullptr, version_id},
    {nullptr, 0, nullptr, 0},
};

// A whole decimal number from low to high, all of text, read as every program of
// the show reads its numbers.
std::optional<uint32_t> parse_number(const char* text, long low, long high)
{
    // Rejected text or a value outside low … high gives nothing.
    const auto v = command_line::whole_number(text, low, high);
    if (!v)
        return std::nullopt;
    // Every caller passes low 0 or 1, so a value that passed the range check is not negative.
    return uint32_t(*v);
}

std::string quoted(const char* text)
{
    return std::string("\"") + text + "\"";
}

std::optional<ShowSpan> parse_loop(const std::string& text)
{
    // The split is at the first colon: "1:2:3" leaves "2:3" as the second number, which fails
    // because the whole text must be a number.
    const size_t colon = text.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    const auto first = parse_number(text.substr(0, colon).c_str(), 0, show_end_ms);
    const auto last = parse_number(text.substr(colon + 1).c_str(), 0, show_end_ms);
    // The last time must exceed the first: "100:200" gives {100, 200}, while "200:200" and
    // "300:200" give nothing.
    if (!first || !last || *last <= *first)
        return std::nullopt;
    return ShowSpan{*first, *last};
}

} // namespace

std::optional<ViewOptions> parse_view_options(int argc, char** argv, std::string& error)
{
    ViewOptions o;
    // 0 rather than 1 also makes glibc's getopt reset its internal state, so a second call scans
    // from the start.
    optind = 0; // a fresh scan on every call
    // getopt prints nothing itself; every problem is reported through error.
    opterr = 0;
    for (;;) {
        // The leading ':' makes a missing value come back as ':' rather than '?'. With no short
        // options, any single-dash option counts as unknown.
        const int id = getopt_long(argc, argv, ":", long_options, nullptr);
        if (id == -1)
            break;
        // Used only in the ':' and default cases, where no value was consumed, so it is the option
        // word itself, such as "--start" or "--foo=1".
        const char* const given = argv[optind - 1]; // the option just read
        switch (id) {
        case start_id:
            // The first bad value returns at once, and options after it are not read.
            o.start = parse_number(optarg, 0, show_end_ms);
            if (!o.start) {
                error = "--start needs a show time from 0 to 400000 ms, not " + quoted(optarg);
                return std::nullopt;
            }
            break;
        case loop_id:
            o.loop = parse_loop(optarg);
            if (!o.loop) {
                error = "--loop needs A:B, two show times in ms with A < B <= 400000, not " + quoted(optarg);
                return std::nullopt;
            }
            break;
        case scale_id: {
            const auto scale = parse_number(optarg, 1, max_scale);
            if (!scale) {
                error = "--scale needs a whole number from 1 to 8, not " + quoted(optarg);
                return std::nullopt;
            }
            o.scale = int(*scale);
            break;
        }
        case render_scale_id: {
            // "auto" maps to 0, the value ViewOptions uses for automatic.
            const auto n = std::string(optarg) == "auto" ? std::optional<uint32_t>(0)
                                                          : parse_number(optarg, 1, max_render_scale);
            if (!n) {
                error = "--render-scale needs auto or a whole number from 1 to 4, not " + quoted(optarg);
                return std::nullopt;
            }
            o.render_scale = int(*n);
            break;
        }
        case fullscreen_id:
            o.fullscreen = true;
            break;
        case mute_id:
            o.mute = true;
            break;
        case paused_id:
            o.paused = true;
            break;
        case frame_log_id:
            // "--frame-log=" gives an empty optarg. An empty name already means no log, so it is
            // refused.
            if (!optarg[0]) {
                error = "--frame-log needs a file name";
                return std::nullopt;
            }
            o.frame_log = optarg;
            break;
        case help_id:
            o.help = true;
            break;
        case version_id:
            o.version = true;
            break;
        case ':':
            error = std::string(given) + " needs a value";
            return std::nullopt;
        // getopt_long returns '?' for an unknown or ambiguous option and also for a value given to
        // one that takes none, such as "--mute=1".
        default:
            error = "unknown option " + quoted(given) + " (see --help)";
            return std::nullopt;
        }
    }
    // GNU getopt moves non-option words to the end of argv by default, so any word left from
    // optind on is rejected here.
    if (optind < argc) {
        error = "unexpected argument " + quoted(argv[optind]) + " (see --help)";
        return std::nullopt;
    }
    // Checked only when both are given, with inclusive bounds: with --loop 1000:2000, --start 2000
    // is accepted and 2001 is not.
    if (o.loop && o.start && (*o.start < o.loop->first || *o.start > o.loop->last)) {
        error = "--start must lie inside --loop";
        return std::nullopt;
    }
    return o;
}

uint32_t start_ms(const ViewOptions& options)
{
    // --start wins; --loop 500:900 alone opens at 500, and neither opens at 0.
    return options.start.value_or(options.loop ? options.loop->first : 0);
}

std::string view_usage()
{
    std::string text = options_text;
    for (const KeyBinding& b : key_bindings()) {
        std::string keys = b.keys;
        // Keys are padded to 13 characters so the descriptions line up; a longer key is kept whole
        // and pushes its description right.
        keys.resize(std::max<size_t>(keys.size(), 13), ' ');
        text += "  " + keys + "  " + b.what + "\n";
    }
    text += "Mouse:\n"
            "  click, drag on the progress bar: seek (on a scene's mark: to its start)\n"
            "  double-click elsewhere: fullscreen / window\n";
    return text;
}
