// halvekin-capture: renders the show offscreen on a virtual clock, frame-exact:
// single frames as PNG, stretches as PNG sequences or a video with the music, and
// a per-scene benchmark. It runs the show's own start_show and draw_frame on the
// offscreen backend.
#include <GL/gl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "capture/capture_join.h"
#include "capture/capture_parts.h"
#include "capture/frame_fit.h"
#include "capture/frame_stats.h"
#include "capture/png_output.h"
#include "capture/video_output.h"
#include "common/cpu_time.h"
#include "common/frame_png.h"
#include "common/frame_times.h"
#include "command_line.h"
#include "ending_signals.h"
#include "halvekin_version.h"
#include "host/host.h"
#include "host/music_search.h"
#include "host/start_show.h"
#include "output_file.h"
#include "platform/platform.h"
#include "show/frame_driver.h"
#include "show/scene_middles.h"
#include "show/timeline.h"
#include "state/frame_state.h"

namespace fs = std::filesystem;

namespace {

using command_line::Option;
using command_line::Program;

// The option table. read_mode walks it to refuse every option but --join and --out in join mode,
// so an option added here is refused there without a further change.
constexpr Option options[] = {
    {"at", "MS", "a show time to capture as PNG, 0 ... 400001; give it again for more"},
    {"middles", nullptr, "capture the middle of every scene's window as --at does (see below)"},
    {"from", "A", "first show time of a stretch (default 0 for --bench)"},
    {"to", "B", "end of the stretch, not included, A < B <= 400001 (default 400001 for --bench)"},
    {"fps", "N", "frames per second of show time, 1 ... 240 (default 60)"},
    {"out", "PATH", "DIR/ or an existing directory for PNGs; FILE.png for one --at; FILE.mp4 or FILE.mkv for a video"},
    {"crf", "N", "video quality, 0 (best) ... 51 (default 18)"},
    {"preset", "NAME", "x264 speed, ultrafast ... veryslow (default veryfast)"},
    {"lossless", nullptr, "a video of exactly the rendered pixels: RGB x264 in .mp4, FFV1 in .mkv"},
    {"stats", nullptr, "measure the brightness of the frames (see below)"},
    {"timing", nullptr, "after a stretch, print how long rendering, encoding and the whole took"},
    {"bench", nullptr, "time every entry of the scene schedule (see below)"},
    {"json", "FILE", "--bench also writes its figures as JSON (- or /dev/stdout: on stdout, the table then on stderr)"},
    {"scale", "N", "draw every frame at 800N x 600N, N = 1 ... 4 (default 1)"},
    {"size", "WxH", "fit what --out writes into W x H (2 ... 8192 each), aspect kept, black bars"},
    {"part", "K/N", "render part K (0 ... N-1) of the stretch split into N, into --out DIR/"},
    {"join", "DIR/", "join the parts in DIR into --out FILE.mkv or FILE.mp4"},
};

// The long help. Its rules for which options go together are the ones read_mode and
// read_video_settings enforce, so a change to one must match the other.
constexpr const char* details = R"(Modes:
  --at MS [--at MS ...] --out DIR/
      one PNG per show time, DIR/frame-0123456.png: exactly the frame the show
      presents at that millisecond
  --at MS --out FILE.png
      that one frame under the name given
  --middles --out DIR/ (or with --at, --stats)
      the same at the middle of every scene's window (moved on in 500 ms steps
      out from under a fade to black), in the order of the schedule; with
      --stats each row names its scene: tools/scene_sheet.sh lays them out
  --from A --to B [--fps N] --out FILE.mp4 (or FILE.mkv)
      the show times A + floor(k * 1000 / N) below B, encoded with ffmpeg (H.264,
      yuv420p, or lossless) with music.mp3 laid under it so that video time 0 is
      show time A; music.mp3 is looked for as the show looks for it: in the
      working directory, then beside the program, then in ../share/halvekin
      beside it (the first regular file found); without one the video is silent.
      Only a video takes music: no other mode looks for it
  --from A --to B [--fps N] --out DIR/
      the same frames as a PNG sequence
  --stats (--at MS ... | --from A --to B [--fps N]) [--out DIR/]
      prints, for every frame, the share of the central 640 x 480 pixels clipped
      to white (luma >= 97 %) and the mean luma, then a table of both per entry
      of the scene schedule; with --out the PNGs are written as well
  --timing (with a stretch written to --out)
      prints, after the last frame, the time spent rendering and reading back,
      the processor time the encoders used (ffmpeg, or the PNG threads), the
      whole stretch's time and how many times real time that is
  --bench [--from A] [--to B] [--fps N] [--json FILE]
      renders the stretch as fast as it can and prints, for every entry of the
      scene schedule it meets (crossfades and fades as rows of their own), the
      median, 95th percentile and worst frame time and frames per second, next
      to an empty frame (clear and finish) measured in the same run; then the
      median processor time of a frame (all threads) and its worst / median: a
      frame slow in time but not in processor time waited for a processor
  --from A --to B [--fps N] [video options] --part K/N --out DIR/
      part K of the stretch split into N parts for as many machines: frame j of
      the whole is drawn at A + floor(j * 1000 / fps), and part K draws frames
      floor(K * F / N) ... floor((K + 1) * F / N) - 1 of its F frames (0 <= K < N
      <= F). It writes DIR/part-K-of-N.mkv, silent (FFV1 with --lossless, x264
      otherwise), and then DIR/part-K-of-N.manifest: the settings, the version
      and the frames it holds. Give every part the whole capture's options
  --join DIR/ --out FILE.mkv (or FILE.mp4)
      checks the parts in DIR (each of one N there once, of one capture and
      version, following on, their frame counts and streams as their manifests
      say), copies their frames into one video without encoding them again and
      lays music.mp3 under it once, cut to the stretch, as a whole capture does.
      Lossless parts (FFV1) join into .mkv only, frame for frame the pixels of
      the whole lossless capture
  --scale N (any mode), --size WxH (with --out)
      --scale draws the frames at N times the show's size, sharper edges and
      smoother textures (N = 4: 3200 x 2400); --size fits the written frames
      into W x H with their aspect kept and black bars, resampled by ffmpeg's
      scaler for a video and by stb_image_resize for PNGs: --scale 4 --size
      3840x2160 --out show.mp4 is a 4K video with a 2880 x 2160 picture, and
      --scale 4 --size 800x600 an anti-aliased frame of the show's size.
      --stats measures the frames as drawn
Renders offscreen with Mesa (no display needed). A directory for PNGs is one
that exists or a name ending in '/'. Output is written under temporary names and
renamed when the whole run is complete; a failure, or a signal that ends the run
(Ctrl+C, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU), removes
what the run wrote and the directories it made, leaves what was there before (an
earlier run's frames too) and exits 1. Standard output that cannot be written
(the report: file names, --stats, --bench's table) exits 1 too, but leaves the
outputs, once complete, in place and says so.
)";

constexpr Program program{"halvekin-capture", "", "render any stretch of the show offscreen into pictures or a video",
                          options, 0, 0, details};

// The upper bound of --at, --from and --to, and the default --to of --bench. --to excludes it, so
// a default bench draws show times up to 400000.
constexpr long last_show_ms = 400'001;
// The show's frame size at scale 1; every drawn frame is width*scale by height*scale.
constexpr int width = 800, height = 600;
constexpr long default_fps = 60;

// Set when a caught ending signal arrives. Each mode's frame loop tests it before the next frame,
// so a run stops only between frames.
std::atomic<bool>& interrupted = ending_signal_received;

enum class Mode { frames, stretch, bench, join };
enum class Output { none, pngs, png_file, video }; // png_file: one --at frame under the name --out gives

// Everything read_options derives from the command line. run hands it to exactly one mode
// function.
struct Options {
    Mode mode = Mode::frames;
    std::vector<uint32_t> times; // every frame to capture, in order
    uint32_t from = 0, to = 0;
    std::string out, json;
    Output output = Output::none;
    // Set by output_of when --out names a video, and again by read_part for a part's .mkv.
    const Container* container = nullptr;
    bool stats = false;
    bool timing = false;
    int scale = 1; // the render scale
    std::optional<FitSize> fit; // --size
    VideoSettings video;
    std::optional<PartIndex> part; // --part: o.out is then the part's video in part_dir
    // part_dir is --out as given with --part, since read_part rewrites out into the video's path;
    // join is --join's directory.
    std::string part_dir, join;
};

// --- the command line -------------------------------------------------------

// What --out names: PNGs in a directory or a video by its extension; anything else
// is refused rather than guessed.
std::optional<Output> output_of(const std::string& out, const Container*& container)
{
    // Through ec, a failed directory check counts as "not a directory" rather than throwing.
    std::error_code ec;
    if (out.empty())
        return Output::none;
    // A trailing '/' means a directory even if it does not exist yet; an existing directory counts
    // without one.
    if (out.back() == '/' || fs::is_directory(out, ec))
        return Output::pngs;
    if (fs::path(out).extension() == ".png")
        return Output::png_file;
    // An extension container_for does not know leaves nothing, which read_options reports as a
    // usage error unless --bench is given.
    container = container_for(out);
    if (container)
        return Output::video;
    return std::nullopt;
}

// Each --at value, checked, in the order given, then with --middles every scene's
// middle, without repeats.
std::optional<std::vector<uint32_t>> at_times(const command_line::Parsed& parsed)
{
    std::vector<uint32_t> times;
    // seen drops repeats while times keeps the order given: --at 500 --at 100 --at 500 gives 500,
    // 100.
    std::set<uint32_t> seen;
    for (const std::string& text : parsed.all("at")) {
        const auto ms = command_line::integer_value(program, "at", text, 0, last_show_ms);
        if (!ms)
            return std::nullopt;
        if (seen.insert(uint32_t(*ms)).second)
            times.push_back(uint32_t(*ms));
    }
    // Scene middles follow all --at times, and any middle already given by --at is not repeated.
    if (parsed.has("middles"))
        for (uint32_t ms : scene_middle_times())
            if (seen.insert(ms).second)
                times.push_back(ms);
    return times;
}

// The two even sizes nearest an odd one, "6x4 or 8x6", for 7x5.
std::string even_sizes(FitSize odd)
{
    auto size = [](int w, int h) { return std::to_string(w) + "x" + std::to_string(h); };
    // Rounds each side down to even, and also up when it is odd: 7x5 gives 6x4 and 8x6, while 7x4
    // gives 6x4 and 8x4.
    const int down_w = odd.width / 2 * 2, down_h = odd.height / 2 * 2;
    const int up_w = down_w + odd.width % 2 * 2, up_h = down_h + odd.height % 2 * 2;
    return size(down_w, down_h) + " or " + size(up_w, up_h);
}

// The video options, which only a video takes.
std::optional<std::string> read_video_settings(const command_line::Parsed& p, const Options& o, VideoSettings& v)
{
    for (const char* name : {"crf", "preset", "lossless"})
        if (p.has(name) && o.output != Output::video)
            return std::string("--") + name + " applies to a video (--out " + video_names() + ")";
    // Lossless output fixes the quality, so a --crf would be ignored; it is refused instead.
    if (p.has("lossless") && p.has("crf"))
        return std::string("--lossless takes no --crf");
    v.lossless = p.has("lossless");
    // Without --preset the VideoSettings default is kept, and it passes the same check.
    v.preset = p.value("preset", v.preset);
    if (!is_x264_preset(v.preset))
        return "--preset must be one of x264's: ultrafast, superfast, veryfast, faster, fast, medium, slow, slower, "
               "veryslow or placebo, not '" + v.preset + "'";
    // Here o.container is set, because --lossless was refused above for anything but a video. Only
    // containers with lossless_h264 still use an x264 preset when lossless.
    if (v.lossless && p.has("preset") && !o.container->lossless_h264)
        return "--preset applies to H.264; a lossless " + std::string(o.container->extension) + " is FFV1";
    // yuv420p keeps one colour sample for every 2 x 2 pixels.
    if (!v.lossless && o.fit && (o.fit->width % 2 || o.fit->height % 2))
        return "--size " + p.value("size") + ": an H.264 video's sides are even; give " + even_sizes(*o.fit) +
               ", or --lossless (or PNGs) for any size";
    return std::nullopt;
}

// Which mode the options ask for, and whether they go together.
std::optional<std::string> read_mode(const command_line::Parsed& p, Options& o)
{
    // Either bound marks a stretch; the stretch branch below then demands both.
    const bool stretch = p.has("from") || p.has("to");
    if (p.has("json") && !p.has("bench"))
        return std::string("--json goes with --bench");
    if (p.has("json") && p.value("json").empty())
        return std::string("--json needs a file name (- for standard output)");
    // --join is settled first and returns, so none of the later rules applies to it. It accepts
    // only --out, which must name a video.
    if (p.has("join")) {
        for (const Option& other : options)
            if (p.has(other.name) && other.name != std::string("join") && other.name != std::string("out"))
                return std::string("--join takes --out only, not --") + other.name;
        if (o.output != Output::video)
            return "--join needs --out " + video_names();
        o.mode = Mode::join;
        return std::nullopt;
    }
    // --part only adds checks here and falls through to the stretch branch, which sets
    // Mode::stretch. --out must be a directory because read_part later replaces it with the part's
    // video inside it.
    if (p.has("part")) {
        for (const char* name : {"at", "middles", "bench", "stats"})
            if (p.has(name))
                return std::string("--part renders a stretch into a video, not --") + name;
        if (!p.has("from") || !p.has("to"))
            return std::string("--part needs the whole stretch's --from and --to");
        if (o.output != Output::pngs)
            return std::string("--part writes its video and manifest into a directory: give --out DIR/");
    }
    if (p.has("bench")) {
        // --out is refused for --bench, which is why output_of's failure is ignored for it in
        // read_options.
        for (const char* name : {"at", "middles", "out", "stats", "timing", "crf", "preset", "lossless", "size"})
            if (p.has(name))
                return std::string("--bench takes --from, --to, --fps, --scale and --json only, not --") + name;
        o.mode = Mode::bench;
    } else if (p.has("at") || p.has("middles")) {
        if (p.has("timing"))
            return std::string("--timing goes with a stretch (--from and --to)");
        if (stretch)
            return std::string("--at does not go with --from and --to");
        // With --stats, frames may be measured without writing anything.
        if (o.out.empty() && !o.stats)
            return std::string("--at needs --out DIR/");
        if (o.output == Output::video)
            return std::string("--at writes PNGs: give --out a directory, DIR/");
        if (o.output == Output::png_file && p.all("at").size() > 1)
            return "--out " + o.out + " names one frame: give one --at, or --out a directory, DIR/, for several";
        o.mode = Mode::frames;
    } else if (stretch) {
        if (!p.has("from") || !p.has("to"))
            return std::string("a stretch needs both --from and --to");
        if (o.out.empty() && !o.stats)
            return "a stretch needs --out " + video_names() + " or --out DIR/";
        if (o.stats && o.output == Output::video)
            return std::string("--stats writes PNGs, not a video: give --out a directory, DIR/");
        if (o.output == Output::png_file)
            return "--out " + o.out + " names one frame, for one --at: give a stretch --out DIR/ or a video";
        // A stretch with only --stats writes nothing, so there would be no encoding to time.
        if (p.has("timing") && o.out.empty())
            return std::string("--timing times a stretch written to --out");
        o.mode = Mode::stretch;
    } else {
        return std::string("nothing to do: give --at, --from and --to, or --bench");
    }
    return std::nullopt;
}

// --part: the part's frames of the whole stretch, and its video in the directory
// --out names.
std::optional<std::string> read_part(const command_line::Parsed& p, const Stretch& stretch, Options& o)
{
    const std::string text = p.value("part");
    const uint64_t frames = frame_count(stretch);
    o.part = parse_part(text);
    if (!o.part)
        return "--part takes K/N, 0 <= K < N, not '" + text + "'";
    // With N no more than F frames, each part has at least one frame. For F = 10 and N = 3, the
    // parts hold frames 0-2, 3-5 and 6-9.
    if (o.part->n > frames)
        return "--part " + text + ": the stretch has " + std::to_string(frames) + " frames, so at most " +
               std::to_string(frames) + " parts";
    // Replaces the whole stretch's times, set just before this is called, with the part's own.
    o.times = frame_times(stretch, part_frames(frames, *o.part));
    o.part_dir = o.out;
    // For example, --out parts/ --part 3/12 becomes parts/part-03-of-12.mkv.
    o.out = (fs::path(o.out) / (part_name(*o.part) + part_video_extension)).string();
    o.container = container_for(o.out);
    // Becoming a video now, after read_mode saw a directory, lets read_video_settings accept
    // --crf, --preset and --lossless for a part.
    o.output = Output::video;
    return std::nullopt;
}

// The options, checked; nothing after a usage error (already reported).
std::optional<Options> read_options(const command_line::Parsed& p)
{
    Options o;
    o.out = p.value("out");
    o.json = p.value("json");
    o.stats = p.has("stats");
    o.timing = p.has("timing");
    auto usage = [](const std::string& message) {
        command_line::usage_error(program, message);
        return std::optional<Options>();
    };
    // output_of fills o.container as a side effect when the name is a video.
    const auto output = output_of(o.out, o.container);
    if (!output && !p.has("bench")) // --bench refuses any --out below
        return usage("--out " + o.out + ": give a directory (existing, or ending in '/') for PNGs, or " +
                     video_names() + " for a video");
    o.output = output.value_or(Output::none);
    // The mode is settled before any number is parsed, so a --join run never reads --from, --fps
    // or the rest.
    if (auto e = read_mode(p, o))
        return usage(*e);
    if (o.mode == Mode::join) {
        o.join = p.value("join");
        return o;
    }
    const bool bench = o.mode == Mode::bench;
    // Each integer_option reports its own usage error, hence the plain nullopt below instead of
    // usage().
    const auto from = command_line::integer_option(program, p, "from", 0, last_show_ms, 0);
    // Only --bench defaults --to to the end of the show. Elsewhere the default 0 makes a stretch
    // without --to fail the --to after --from check.
    const auto to = command_line::integer_option(program, p, "to", 0, last_show_ms, bench ? last_show_ms : 0);
    const auto fps = command_line::integer_option(program, p, "fps", 1, 240, default_fps);
    const auto crf = command_line::integer_option(program, p, "crf", 0, 51, o.video.crf);
    const auto at = at_times(p);
    const auto scale = command_line::integer_option(program, p, "scale", 1, max_render_scale, 1);
    if (!from || !to || !fps || !crf || !at || !scale)
        return std::nullopt;
    o.scale = int(*scale);
    if (p.has("size")) {
        o.fit = parse_fit_size(p.value("size"));
        if (!o.fit)
            return usage("--size takes WxH, each 2 ... " + std::to_string(max_fit_side) + ", not '" +
                         p.value("size") + "'");
        // --size needs something written, so it is refused with --stats alone.
        if (o.output == Output::none)
            return usage("--size applies to what --out writes");
    }
    o.from = uint32_t(*from), o.to = uint32_t(*to);
    // Frames mode ignores from and to; read_mode has already refused them there.
    if (o.mode != Mode::frames && o.to <= o.from)
        return usage("--to must be after --from");
    const Stretch stretch{o.from, o.to, int(*fps)};
    // A whole stretch: from 1000 to 2000 at 30 fps is ceil(1000*30/1000) = 30 frames, at 1000,
    // 1033, 1066 and so on.
    o.times = o.mode == Mode::frames ? *at : frame_times(stretch, {0, frame_count(stretch)});
    // read_part must run before video.frames is set below, so that a part's video counts only its
    // own frames.
    if (p.has("part"))
        if (auto e = read_part(p, stretch, o))
            return usage(*e);
    // The encoder receives the drawn size, and the fitted size separately, for ffmpeg's scaler.
    o.video.width = width * o.scale, o.video.height = height * o.scale;
    if (o.fit)
        o.video.fit_width = o.fit->width, o.video.fit_height = o.fit->height;
    o.video.fps = int(*fps), o.video.crf = int(*crf);
    o.video.from_ms = o.from, o.video.frames = o.times.size();
    // Checked last because it depends on output and container, which read_part may just have
    // changed.
    if (auto e = read_video_settings(p, o, o.video))
        return usage(*e);
    return o;
}

// --- rendering --------------------------------------------------------------

int fail(const std::string& message)
{
    return command_line::failure(program, message);
}

// The show on the offscreen backend, loaded as the show loads itself but for the
// music, which only a video takes (through ffmpeg); the rehearsal of every drawing
// state only where frame times are measured.
bool start_offscreen_show(Rehearsal rehearsal = Rehearsal::skip)
{
    if (!open_show_window("halvekin-capture", program.name) || !context_ready)
        return false;
    load_show(rehearsal);
    return true;
}

// Draws the frame the show presents at ms and reads it back from the back buffer
// before it is presented into rgb (a buffer to reuse), top row first.
std::vector<uint8_t> render_at(uint32_t ms, std::vector<uint8_t> rgb = {})
{
    // The frame is read from the back buffer, where draw_frame has left it before any
    // presentation.
    draw_frame(ms);
    glReadBuffer(GL_BACK);
    // rgb is taken and returned by value, so callers pass a spare buffer in and take the filled
    // one back without allocating again.
    read_frame_rgb(rgb);
    return rgb;
}

// --timing: where the time of a stretch went. The encoders run beside the
// rendering, so the parts add up to more than the whole when they overlap.
struct StretchTiming {
    using clock = std::chrono::steady_clock;
    // Started when the object is made, just before the frame loop, so the total leaves out loading
    // the show.
    clock::time_point started = clock::now();
    double render_seconds = 0;

    std::vector<uint8_t> render(uint32_t ms, std::vector<uint8_t> buffer)
    {
        const auto t = clock::now();
        buffer = render_at(ms, std::move(buffer));
        // Only drawing and reading back are counted here; time spent waiting to hand a frame to an
        // encoder is not.
        render_seconds += std::chrono::duration<double>(clock::now() - t).count();
        return buffer;
    }

    void print(size_t frames, int fps, const char* encoder, double encoder_cpu_seconds) const
    {
        const double total = std::chrono::duration<double>(clock::now() - started).count();
        // For example, 600 frames at 60 fps are 10 s of show; rendering them in 5 s in all prints
        // 2.00x real time.
        const double shown = double(frames) / fps;
        std::printf("timing: %zu frames rendered and read back in %.2f s; %s used %.2f s of processor time; "
                    "%.2f s in all for %.2f s of show: %.2fx real time\n",
                    frames, render_seconds, encoder, encoder_cpu_seconds, total, shown, shown / total);
    }
};

// Progress on a terminal as a bar, otherwise as a plain line every few seconds.
class Progress {
public:
    // Checks standard error, file descriptor 2, because that is where the progress is printed.
    explicit Progress(size_t total) : total_(total), tty_(isatty(2)), start_(clock::now()), last_(start_) {}
    void update(size_t done)
    {
        const auto now = clock::now();
        const double elapsed = std::chrono::duration<double>(now - start_).count();
        const bool finished = done == total_;
        // Redraws at most every 0.1 s on a terminal and every 5 s otherwise, but always prints the
        // final count.
        if (!finished && std::chrono::duration<double>(now - last_).count() < (tty_ ? 0.1 : 5.0))
            return;
        last_ = now;
        const double fps = elapsed > 0 ? double(done) / elapsed : 0;
        // Estimated from the average rate so far: 300 of 600 frames in 10 s is 30 fps, so 10 s
        // left.
        const double remaining = fps > 0 ? double(total_ - done) / fps : 0;
        if (tty_) {
            // The fill is proportional: 300 of 600 gives 15 of the 30 marks. The max keeps a total
            // of 0 from dividing by zero.
            const int filled = int(30 * done / std::max<size_t>(1, total_));
            std::fprintf(stderr, "\r[%-30s] %zu/%zu frames  %.1f fps  %d:%02d left ",
                         std::string(size_t(filled), '#').c_str(), done, total_, fps, int(remaining) / 60,
                         int(remaining) % 60);
            if (finished)
                std::fputc('\n', stderr);
        } else {
            std::fprintf(stderr, "%zu/%zu frames, %.1f fps, %d s left\n", done, total_, fps, int(remaining));
        }
    }

private:
    using clock = std::chrono::steady_clock;
    size_t total_;
    bool tty_;
    clock::time_point start_, last_;
};

// --stats: one row a frame as it is measured, the per-entry table at the end.
class StatsLog {
public:
    void add(uint32_t ms, const std::vector<uint8_t>& rgb)
    {
        // The 640x480 window and the frame both grow with render_scale, so the same central share
        // is measured at every scale.
        const int n = render_scale, window_width = 640 * n, window_height = 480 * n;
        // The column header is printed once, before the first row.
        if (frames_.empty())
            std::printf("%9s %9s %9s  %s\n", "show ms", "clipped %", "luma %", "schedule entry");
        frames_.push_back({schedule_label(ms), frame_stats(rgb, width * n, height * n, window_width, window_height)});
        const LabelledStats& f = frames_.back();
        std::printf("%9u %9.2f %9.2f  %s\n", ms, 100 * f.stats.clipped, 100 * f.stats.mean_luma, f.label.c_str());
    }
    void print_summary() const
    {
        std::printf("\n%-58s %6s %17s %17s %21s\n", "schedule entry", "frames", "clipped % median",
                    "clipped % max", "luma % min/mean/max");
        // The last line's median covers every frame, whatever its label.
        std::vector<double> clipped;
        for (const LabelledStats& f : frames_)
            clipped.push_back(f.stats.clipped);
        for (const StatsSummary& r : summarise(frames_))
            std::printf("%-58s %6zu %17.2f %17.2f %7.1f/%5.1f/%5.1f\n", r.label.c_str(), r.frames,
                        100 * r.median_clipped, 100 * r.max_clipped, 100 * r.min_luma, 100 * r.mean_luma,
                        100 * r.max_luma);
        std::printf("all %zu frames: median clipped %.2f %%\n", frames_.size(), 100 * median(clipped));
    }

private:
    std::vector<LabelledStats> frames_;
};

// Threads that encode PNGs beside the one that renders: the cores llvmpipe leaves.
unsigned png_workers()
{
    // At least two workers, even when hardware_concurrency reports 0 or 1.
    return std::max(2u, std::thread::hardware_concurrency());
}

// --at and a stretch into PNGs, or only measured with --stats.
int capture_pngs(const Options& o)
{
    const bool named = o.output == Output::png_file;
    const fs::path named_dir = fs::path(o.out).parent_path();
    // A named PNG goes into its parent directory, or into the working directory when the name has
    // no parent.
    const fs::path dir = !named ? fs::path(o.out) : named_dir.empty() ? fs::path(".") : named_dir;
    const auto name_of = [&](uint32_t ms) { return named ? fs::path(o.out).filename().string() : frame_name(ms); };
    fs::path created; // the first directory this run made, if any
    const bool writing = o.output == Output::pngs || named;
    // The directory is prepared before the show loads, so a bad --out fails before any frame is
    // drawn.
    if (writing)
        if (auto e = prepare_png_directory(dir, name_of(o.times.front()), created))
            return fail(*e);
    if (!start_offscreen_show())
        return fail("no offscreen OpenGL context");
    const int drawn_w = width * o.scale, drawn_h = height * o.scale;
    const FitSize written = o.fit.value_or(FitSize{drawn_w, drawn_h});
    std::optional<PngWriter> writer;
    if (writing)
        writer.emplace(dir, written.width, written.height, png_workers());
    std::optional<Progress> progress;
    if (o.times.size() > 1)
        progress.emplace(o.times.size());
    StatsLog stats;
    std::optional<std::string> error;
    StretchTiming timing;
    for (size_t k = 0; k < o.times.size() && !interrupted; ++k) {
        // The writer's spare buffer is handed to the renderer, so buffers go round between the
        // render loop and the PNG threads.
        std::vector<uint8_t> rgb = timing.render(o.times[k], writer ? writer->spare() : std::vector<uint8_t>());
        // Measured before fitting, so --stats always sees the frame as drawn.
        if (o.stats)
            stats.add(o.times[k], rgb);
        if (writer && o.fit)
            rgb = fit_frame_rgb(rgb, drawn_w, drawn_h, *o.fit);
        // When add fails, the loop stops; finish then returns the error.
        if (writer && !writer->add(name_of(o.times[k]), std::move(rgb)))
            break;
        if (progress)
            progress->update(k + 1);
    }
    // finish waits for the PNG threads; commit renames only after a clean, uninterrupted run;
    // otherwise discard removes what this run wrote, and the directories it made go too.
    if (writer)
        error = writer->finish();
    if (writer && !error && !interrupted)
        error = writer->commit();
    if (writer && (error || interrupted)) {
        writer->discard();
        remove_created_directories(dir, created);
    }
    if (interrupted)
        return fail("interrupted; nothing was written");
    if (error)
        return fail(*error);
    // Registered before any report is printed, so a later failure to write standard output leaves
    // the finished PNGs and says so.
    if (writing)
        command_line::note_outputs_complete(std::to_string(o.times.size()) + (o.times.size() == 1 ? " frame" : " frames") +
                                            " in " + dir.string() + " complete; only the report was lost");
    if (o.stats)
        stats.print_summary();
    // File names are printed only for --at without --stats, whose per-frame rows already take
    // standard output.
    if (writing && o.mode == Mode::frames && !o.stats)
        for (uint32_t ms : o.times)
            std::printf("%s\n", (named ? fs::path(o.out) : dir / frame_name(ms)).c_str());
    if (writing && o.mode == Mode::stretch)
        std::printf("%zu frames in %s\n", o.times.size(), dir.c_str());
    // --timing is accepted only for a stretch with --out, so writer exists here.
    if (o.timing)
        timing.print(o.times.size(), o.video.fps, "the PNG threads", writer->encode_cpu_seconds());
    return 0;
}

// The stretch as a video; before_commit (if given) runs once the video is complete,
// before it is put in place.
int capture_video(const Options& o, const VideoEncoder::BeforeCommit& before_commit = {})
{
    // Without a found file, the first place searched still serves as the path handed on.
    const std::string music_path = find_music().value_or(music_places().front());
    // The output is probed before the music and the show are loaded, so an unwritable --out fails
    // first.
    if (auto e = probe_output(o.out))
        return fail(*e);
    if (!on_path("ffmpeg"))
        return fail("ffmpeg is not installed (Debian package ffmpeg)");
    std::string note, error;
    // Parts are silent; --join lays the music under the joined video once.
    const auto music = o.part ? std::nullopt : music_seconds(music_path, note, error, interrupted); // a part is silent
    if (interrupted)
        return fail("interrupted; nothing was written");
    if (!error.empty())
        return fail(error);
    if (!note.empty())
        std::fprintf(stderr, "%s: %s\n", program.name, note.c_str());
    if (!start_offscreen_show())
        return fail("no offscreen OpenGL context");
    VideoEncoder encoder;
    if (auto e = encoder.start(o.out, o.video, *o.container, music, music_path))
        return fail(*e);
    Progress progress(o.times.size());
    StretchTiming timing;
    for (size_t k = 0; k < o.times.size() && !interrupted; ++k) {
        // Stops on the encoder's failure or an interruption; finish reports which.
        if (!encoder.add(timing.render(o.times[k], encoder.spare()), interrupted))
            break;
        progress.update(k + 1);
    }
    // before_commit runs once the video is complete, before it is renamed into place.
    const auto failed = encoder.finish(interrupted, before_commit);
    if (interrupted)
        return fail("interrupted; nothing was written");
    if (failed)
        return fail(*failed);
    command_line::note_outputs_complete(o.out + " complete; only the report was lost");
    // The duration is frames over fps: 600 frames at 60 fps prints 10.00 s.
    std::printf("%s: %zu frames, %.2f s%s\n", o.out.c_str(), o.times.size(), double(o.times.size()) / o.video.fps,
                music ? ", with music" : "");
    if (o.timing)
        timing.print(o.times.size(), o.video.fps, "ffmpeg", encoder.encoder_cpu_seconds());
    return 0;
}

// --part: the part's video and its manifest beside it, into the part's directory
// (made with its parents if missing, and removed again when the part is not
// written).
int capture_part(const Options& o)
{
    fs::path created;
    // The part's directory is prepared with the video's file name, as PNG output prepares its
    // directory.
    if (auto e = prepare_png_directory(o.part_dir, fs::path(o.out).filename().string(), created))
        return fail(*e);
    // Without --size this is "drawn", the same value as PartSettings' default, so the setting
    // reads the same whichever way it was made.
    const std::string size = o.fit ? std::to_string(o.fit->width) + "x" + std::to_string(o.fit->height) : "drawn";
    const VideoSettings& v = o.video;
    // Records the whole capture's settings, not the part's frames, so that every part of one join
    // can be compared with the others.
    const PartSettings settings{HALVEKIN_VERSION, {o.from, o.to, v.fps}, o.scale, size, v.crf, v.preset, v.lossless};
    OutputFile manifest;
    // Staging runs inside capture_video's finish, after the video is complete and before it is put
    // in place.
    int status = capture_video(o, [&] { return stage_part_manifest(o.part_dir, settings, *o.part, manifest); });
    // The manifest is put in place only after capture_video has succeeded.
    if (status == 0)
        if (auto e = commit_part_manifest(o.part_dir, settings, *o.part, manifest))
            status = fail(*e);
    abandon_output(manifest);
    // Only a failed part removes the directories this run made.
    if (status != 0)
        remove_created_directories(o.part_dir, created);
    return status;
}

int bench(const Options& o)
{
    // The JSON path is checked before the benchmark runs, not after minutes of frames.
    if (!o.json.empty())
        if (auto e = probe_output(o.json))
            return fail(*e);
    if (!start_offscreen_show(Rehearsal::every_state))
        return fail("no offscreen OpenGL context");
    using clock = std::chrono::steady_clock;
    auto ms_since = [](clock::time_point t) { return std::chrono::duration<double, std::milli>(clock::now() - t).count(); };
    // An empty frame: clear and finish, as every frame does at least.
    std::vector<double> empty;
    // 200 empty frames; their median is the baseline each schedule entry is compared with.
    for (int i = 0; i < 200; ++i) {
        const auto t = clock::now();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glFinish();
        empty.push_back(ms_since(t));
    }
    const double empty_ms = percentile(empty, 0.5);

    std::vector<FrameTimeRow> rows;
    Progress progress(o.times.size());
    for (size_t k = 0; k < o.times.size() && !interrupted; ++k) {
        const auto t = clock::now();
        // Processor time of the whole process, all threads included, so the rendering threads
        // count as well.
        const double cpu = cpu_time_ms(CLOCK_PROCESS_CPUTIME_ID);
        draw_frame(o.times[k]);
        // frame_time_entry names the schedule entry for the time; add_frame_time adds the frame to
        // that entry's row.
        add_frame_time(rows, frame_time_entry(o.times[k]), o.times[k], ms_since(t),
                       cpu_time_ms(CLOCK_PROCESS_CPUTIME_ID) - cpu);
        progress.update(k + 1);
    }
    if (interrupted)
        return fail("interrupted; nothing was written");
    // With --json - the JSON is standard output's alone, for a reader at the far end
    // of a pipe; the table goes to standard error.
    const bool json_on_stdout = descriptor_name(o.json) == STDOUT_FILENO;
    FILE* table = json_on_stdout ? stderr : stdout;
    std::fprintf(table, "render scale %d: frames of %d x %d\n", render_scale, width * render_scale,
                 height * render_scale);
    std::fprintf(table, "empty frame (clear + finish): %.3f ms\n", empty_ms);
    std::fputs(frame_time_table(rows, empty_ms).c_str(), table);
    // fps_step records --fps, the spacing of the sampled show times.
    std::string json = "{\n  \"render_scale\": " + std::to_string(render_scale) + ",\n  \"empty_frame_ms\": " +
                       std::to_string(empty_ms) + ",\n  \"fps_step\": " +
                       std::to_string(o.video.fps) + ",\n  \"rows\": [\n";
    for (size_t i = 0; i < rows.size(); ++i) {
        const FrameTimeRow& r = rows[i];
        const FrameTimeSummary s = summarise(r);
        char line[512];
        std::snprintf(line, sizeof line,
                      "    {\"entry\": \"%s\", \"first_ms\": %u, \"last_ms\": %u, \"frames\": %zu, \"median_ms\": %.4f, "
                      "\"p95_ms\": %.4f, \"worst_ms\": %.4f, \"fps\": %.2f, \"ratio_to_empty\": %.2f, "
                      "\"worst_to_median\": %.2f, \"cpu_median_ms\": %.4f, \"cpu_worst_to_median\": %.2f}%s\n",
                      r.entry.c_str(), r.first_ms, r.last_ms, r.frame_ms.size(), s.median_ms, s.p95_ms, s.worst_ms,
                      1000.0 / s.median_ms, s.median_ms / empty_ms, s.worst_to_median, s.cpu_median_ms,
                      s.cpu_worst_to_median, i + 1 < rows.size() ? "," : "");
        json += line;
    }
    json += "  ]\n}\n";
    command_line::flush_standard_output(); // the figures before any failure to write them
    if (!o.json.empty())
        if (auto e = write_whole_output(o.json, json))
            return fail(*e);
    // A descriptor target is standard output itself, so only a real file gets the note.
    if (!o.json.empty() && !descriptor_name(o.json))
        command_line::note_outputs_complete(o.json + " complete; only the table was lost");
    return 0;
}

int run(int argc, char** argv)
{
    const command_line::Parsed parsed = command_line::parse(program, argc, argv);
    // Set when parsing has already finished the run, so its status is returned as it stands.
    if (parsed.exit_status)
        return *parsed.exit_status;
    const auto o = read_options(parsed);
    if (!o)
        return command_line::usage_status;
    // Signals are caught only once the options are good, so a usage error exits without this
    // handling.
    catch_ending_signals(); // every mode stops between frames
    // Joining loads no show, so it returns before render_scale is set and before
    // platform_shutdown.
    if (o->mode == Mode::join) {
        const auto e = join_parts(program.name, o->join, o->out, *o->container, interrupted);
        return e ? fail(*e) : 0;
    }
    // render_scale is read by the drawing and by StatsLog, so it must be set before any frame.
    render_scale = o->scale;
    int status;
    // A part is tested first: its output is a video too, but it needs the manifest steps around
    // capture_video.
    if (o->part)
        status = capture_part(*o);
    else if (o->mode == Mode::bench)
        status = bench(*o);
    else if (o->output == Output::video)
        status = capture_video(*o);
    else
        status = capture_pngs(*o);
    // Shuts the platform down after every rendering mode, failed or not.
    platform_shutdown();
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    // guarded_main runs run and returns its status as the exit status.
    return command_line::guarded_main(program, run, argc, argv);
}
