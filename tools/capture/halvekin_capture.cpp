// halvekin-capture: renders the show offscreen on a virtual clock, frame-exact:
// single frames as PNG, stretches as PNG sequences or MP4 with the music, and a
// per-scene benchmark. It runs the show's own start_show and draw_frame on the
// offscreen backend.
#include <GL/gl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stb/stb_image_write.h>

#include "capture/frame_stats.h"
#include "host/host.h"
#include "host/start_show.h"
#include "platform/platform.h"
#include "show/frame_driver.h"
#include "show/timeline.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

const char* const usage = R"(usage:
  halvekin-capture --at MS [--at MS ...] --out DIR
      one PNG per show time, DIR/frame-0123456.png: exactly the frame the show
      presents at that millisecond
  halvekin-capture --from A --to B [--fps N] --out FILE.mp4
      the show times A + floor(k * 1000 / N) below B, encoded with ffmpeg (H.264,
      yuv420p) with "music.mp3" from the working directory laid under it so that
      video time 0 is show time A; without music.mp3 the video is silent
  halvekin-capture --from A --to B [--fps N] --out DIR
      the same frames as a PNG sequence
  halvekin-capture --stats (--at MS ... | --from A --to B [--fps N]) [--out DIR]
      prints, for every frame, the share of the central 640 x 480 pixels clipped
      to white (luma >= 97 %) and the mean luma, then a table of both per entry
      of the scene schedule; with --out DIR the PNGs are written as well
  halvekin-capture --bench [--from A] [--to B] [--fps N] [--json FILE]
      renders the stretch as fast as it can and prints, for every entry of the
      scene schedule it meets (crossfades as their own rows), the median and 95th
      percentile frame time and frames per second, next to an empty frame (clear
      and finish) measured in the same run
options:
  --at MS      show time in milliseconds, 0 ... 400001
  --from A     first show time (default 0 for --bench)
  --to B       end of the stretch, not included, A < B <= 400001 (default 400001 for --bench)
  --fps N      frames per second of show time, 1 ... 240 (default 60)
  --out PATH   a directory for PNGs, or a file ending in .mp4
  --json FILE  --bench also writes its figures as JSON
  --stats      measure the brightness of the frames (see above)
  --help       this text
Renders offscreen with Mesa (no display needed). Output is written under a
temporary name and renamed when complete; a failure or Ctrl+C leaves nothing.
)";

constexpr uint32_t last_show_ms = 400'001;
constexpr int width = 800, height = 600;

std::atomic<bool> interrupted{false};

struct Options {
    std::vector<uint32_t> at;
    std::optional<uint32_t> from, to;
    int fps = 60;
    std::string out, json;
    bool bench = false;
    bool stats = false;
};

[[noreturn]] void die(const std::string& message)
{
    std::fprintf(stderr, "halvekin-capture: %s\n", message.c_str());
    std::exit(1);
}

uint32_t parse_number(const std::string& option, const char* text, long low, long high)
{
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (!text[0] || *end || errno || v < low || v > high)
        die(option + " needs a whole number from " + std::to_string(low) + " to " + std::to_string(high) + ", not \"" +
            text + "\"");
    return uint32_t(v);
}

Options parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc)
                die(a + " needs a value");
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            std::fputs(usage, stdout);
            std::exit(0);
        } else if (a == "--at") {
            o.at.push_back(parse_number(a, value(), 0, last_show_ms));
        } else if (a == "--from") {
            o.from = parse_number(a, value(), 0, last_show_ms);
        } else if (a == "--to") {
            o.to = parse_number(a, value(), 0, last_show_ms);
        } else if (a == "--fps") {
            o.fps = int(parse_number(a, value(), 1, 240));
        } else if (a == "--out") {
            o.out = value();
        } else if (a == "--json") {
            o.json = value();
        } else if (a == "--bench") {
            o.bench = true;
        } else if (a == "--stats") {
            o.stats = true;
        } else {
            die("unknown option \"" + a + "\" (see --help)");
        }
    }
    if (o.bench) {
        if (!o.at.empty() || !o.out.empty() || o.stats)
            die("--bench takes --from, --to, --fps and --json only");
        o.from = o.from.value_or(0);
        o.to = o.to.value_or(last_show_ms);
    } else if (!o.at.empty()) {
        if (o.from || o.to)
            die("--at does not go with --from and --to");
        if (o.out.empty() && !o.stats)
            die("--at needs --out DIR");
    } else if (o.from || o.to) {
        if (!o.from || !o.to)
            die("a stretch needs both --from and --to");
        if (o.out.empty() && !o.stats)
            die("a stretch needs --out FILE.mp4 or --out DIR");
        if (o.stats && o.out.size() >= 4 && o.out.compare(o.out.size() - 4, 4, ".mp4") == 0)
            die("--stats writes PNGs, not a video: give --out a directory");
    } else {
        std::fputs(usage, stderr);
        std::exit(2);
    }
    if (o.from && o.to && *o.to <= *o.from)
        die("--to must be after --from");
    return o;
}

// The show on the offscreen backend, loaded as the show loads itself; the
// rehearsal only where frame times are measured.
void start_offscreen_show(Rehearsal rehearsal = Rehearsal::skip)
{
    if (!open_show_window("halvekin-capture") || !context_ready)
        die("no offscreen OpenGL context");
    start_show(rehearsal);
}

// Draws the frame the show presents at ms and reads it back before it is presented,
// top row first.
void render_at(uint32_t ms, std::vector<uint8_t>& rgb)
{
    draw_frame(ms);
    rgb.resize(size_t(width) * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    std::vector<uint8_t> rows(rgb.size());
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    for (int y = 0; y < height; ++y)
        std::memcpy(&rgb[size_t(y) * width * 3], &rows[size_t(height - 1 - y) * width * 3], size_t(width) * 3);
}

std::string frame_name(uint32_t ms)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame-%07u.png", ms);
    return name;
}

// Written under a temporary name, renamed when complete.
bool write_png(const fs::path& path, const std::vector<uint8_t>& rgb)
{
    const std::string temporary = path.string() + ".part";
    if (!stbi_write_png(temporary.c_str(), width, height, 3, rgb.data(), width * 3) ||
        std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

void prepare_directory(const fs::path& dir)
{
    std::error_code ec;
    fs::create_directories(dir, ec);
    const fs::path probe = dir / ".halvekin-capture-probe";
    std::ofstream test(probe);
    if (!test)
        die("cannot write into " + dir.string());
    test.close();
    fs::remove(probe, ec);
}

// Progress on a terminal as a bar, otherwise as a plain line every few seconds.
class Progress {
public:
    explicit Progress(size_t total) : total_(total), tty_(isatty(2)), start_(clock::now()), last_(start_) {}
    void update(size_t done)
    {
        const auto now = clock::now();
        const double elapsed = std::chrono::duration<double>(now - start_).count();
        const bool finished = done == total_;
        if (!finished && std::chrono::duration<double>(now - last_).count() < (tty_ ? 0.1 : 5.0))
            return;
        last_ = now;
        const double fps = elapsed > 0 ? double(done) / elapsed : 0;
        const double remaining = fps > 0 ? double(total_ - done) / fps : 0;
        if (tty_) {
            const int filled = int(30 * done / std::max<size_t>(1, total_));
            std::fprintf(stderr, "\r[%-30s] %zu/%zu frames  %.1f fps  %d:%02d left ", std::string(size_t(filled), '#').c_str(),
                         done, total_, fps, int(remaining) / 60, int(remaining) % 60);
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

std::vector<uint32_t> stretch_times(uint32_t from, uint32_t to, int fps)
{
    std::vector<uint32_t> times;
    for (uint64_t k = 0;; ++k) {
        const uint64_t t = from + k * 1000 / uint64_t(fps);
        if (t >= to)
            break;
        times.push_back(uint32_t(t));
    }
    return times;
}

void on_interrupt(int) { interrupted = true; }

// --stats: one row a frame as it is measured, the per-entry table at the end.
class StatsLog {
public:
    void add(uint32_t ms, const std::vector<uint8_t>& rgb)
    {
        constexpr int window_width = 640, window_height = 480;
        if (frames_.empty())
            std::printf("%9s %9s %9s  %s\n", "show ms", "clipped %", "luma %", "schedule entry");
        frames_.push_back({schedule_label(ms), frame_stats(rgb, width, height, window_width, window_height)});
        const LabelledStats& f = frames_.back();
        std::printf("%9u %9.2f %9.2f  %s\n", ms, 100 * f.stats.clipped, 100 * f.stats.mean_luma, f.label.c_str());
    }
    void print_summary() const
    {
        std::printf("\n%-58s %6s %17s %17s %21s\n", "schedule entry", "frames", "clipped % median",
                    "clipped % max", "luma % min/mean/max");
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

int capture_frames(const Options& o)
{
    const fs::path dir = o.out;
    if (!o.out.empty())
        prepare_directory(dir);
    start_offscreen_show();
    std::vector<uint8_t> rgb;
    StatsLog stats;
    for (uint32_t ms : o.at) {
        render_at(ms, rgb);
        if (o.stats)
            stats.add(ms, rgb);
        if (o.out.empty())
            continue;
        if (!write_png(dir / frame_name(ms), rgb))
            die("cannot write " + (dir / frame_name(ms)).string());
        if (!o.stats)
            std::printf("%s\n", (dir / frame_name(ms)).c_str());
    }
    if (o.stats)
        stats.print_summary();
    return 0;
}

int capture_sequence(const Options& o)
{
    const fs::path dir = o.out;
    if (!o.out.empty())
        prepare_directory(dir);
    start_offscreen_show();
    const auto times = stretch_times(*o.from, *o.to, o.fps);
    Progress progress(times.size());
    std::vector<uint8_t> rgb;
    std::vector<fs::path> written;
    StatsLog stats;
    for (size_t k = 0; k < times.size(); ++k) {
        if (interrupted) {
            for (const auto& p : written)
                fs::remove(p);
            die("interrupted; the frames written so far were removed");
        }
        render_at(times[k], rgb);
        if (o.stats)
            stats.add(times[k], rgb);
        if (o.out.empty()) {
            progress.update(k + 1);
            continue;
        }
        const fs::path path = dir / frame_name(times[k]);
        if (!write_png(path, rgb)) {
            for (const auto& p : written)
                fs::remove(p);
            die("cannot write " + path.string());
        }
        written.push_back(path);
        progress.update(k + 1);
    }
    if (o.stats)
        stats.print_summary();
    if (!o.out.empty())
        std::printf("%zu frames in %s\n", times.size(), dir.c_str());
    return 0;
}

// Runs a program with arguments, no shell; its stdin is a pipe when feed is set.
struct Child {
    pid_t pid = -1;
    FILE* in = nullptr;
};

std::optional<Child> spawn(const std::vector<std::string>& args, bool feed, bool quiet)
{
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int pipe_fds[2] = {-1, -1};
    if (feed && pipe(pipe_fds) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (feed) {
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], 0);
        posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
    }
    if (quiet)
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    Child child;
    const int rc = posix_spawnp(&child.pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (feed)
        close(pipe_fds[0]);
    if (rc != 0) {
        if (feed)
            close(pipe_fds[1]);
        return std::nullopt;
    }
    if (feed)
        child.in = fdopen(pipe_fds[1], "wb");
    return child;
}

int wait_for(const Child& c)
{
    int status = 0;
    waitpid(c.pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Length of a media file in seconds, from ffprobe; nothing when it cannot be read.
std::optional<double> media_seconds(const std::string& path)
{
    int fds[2];
    if (pipe(fds) != 0)
        return std::nullopt;
    const std::vector<std::string> args = {"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                                           "default=noprint_wrappers=1:nokey=1", path};
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    const int rc = posix_spawnp(&pid, "ffprobe", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return std::nullopt;
    }
    char text[64] = {};
    const ssize_t n = read(fds[0], text, sizeof text - 1);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = n > 0 ? std::atof(text) : 0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || seconds <= 0)
        return std::nullopt;
    return seconds;
}

int capture_video(const Options& o)
{
    const fs::path out = o.out;
    const fs::path temporary = out.string() + ".part.mp4";
    {
        std::ofstream probe(temporary);
        if (!probe)
            die("cannot write " + out.string());
    }
    fs::remove(temporary);
    const auto probe_ffmpeg = spawn({"ffmpeg", "-version"}, false, true);
    if (!probe_ffmpeg || wait_for(*probe_ffmpeg) != 0)
        die("ffmpeg is not installed (Debian package ffmpeg)");

    const auto times = stretch_times(*o.from, *o.to, o.fps);
    const double video_seconds = double(times.size()) / o.fps;
    std::vector<std::string> args = {"ffmpeg", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24",
                                     "-s", "800x600", "-framerate", std::to_string(o.fps), "-i", "-"};
    const auto music = media_seconds("music.mp3");
    if (music) {
        // The music starts with the show and loops: video time 0 is show time A.
        char offset[32];
        std::snprintf(offset, sizeof offset, "%.3f", std::fmod(*o.from / 1000.0, *music));
        args.insert(args.end(), {"-stream_loop", "-1", "-ss", offset, "-i", "music.mp3", "-map", "0:v", "-map", "1:a",
                                 "-c:a", "aac", "-b:a", "192k", "-t", std::to_string(video_seconds)});
    } else {
        std::fprintf(stderr, "halvekin-capture: no readable music.mp3 in the working directory; the video is silent\n");
    }
    args.insert(args.end(), {"-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-pix_fmt", "yuv420p",
                             "-movflags", "+faststart", temporary.string()});

    start_offscreen_show();
    std::signal(SIGPIPE, SIG_IGN);
    auto encoder = spawn(args, true, false);
    if (!encoder)
        die("cannot start ffmpeg");
    Progress progress(times.size());
    std::vector<uint8_t> rgb;
    bool ok = true;
    for (size_t k = 0; k < times.size() && ok; ++k) {
        if (interrupted)
            break;
        render_at(times[k], rgb);
        ok = std::fwrite(rgb.data(), 1, rgb.size(), encoder->in) == rgb.size();
        progress.update(k + 1);
    }
    std::fclose(encoder->in);
    const int status = wait_for(*encoder);
    if (interrupted || !ok || status != 0) {
        std::error_code ec;
        fs::remove(temporary, ec);
        die(interrupted ? "interrupted; nothing was written" : "ffmpeg failed; nothing was written");
    }
    std::error_code ec;
    fs::rename(temporary, out, ec);
    if (ec) {
        fs::remove(temporary, ec);
        die("cannot write " + out.string());
    }
    std::printf("%s: %zu frames, %.2f s%s\n", out.c_str(), times.size(), video_seconds, music ? ", with music" : "");
    return 0;
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

int bench(const Options& o)
{
    start_offscreen_show(Rehearsal::every_state);
    using clock = std::chrono::steady_clock;
    auto ms_since = [](clock::time_point t) { return std::chrono::duration<double, std::milli>(clock::now() - t).count(); };
    // An empty frame: clear and finish, as every frame does at least.
    std::vector<double> empty;
    for (int i = 0; i < 200; ++i) {
        const auto t = clock::now();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glFinish();
        empty.push_back(ms_since(t));
    }
    const double empty_ms = percentile(empty, 0.5);

    struct Row {
        std::string label;
        uint32_t first, last;
        std::vector<double> times;
    };
    std::vector<Row> rows;
    const auto times = stretch_times(*o.from, *o.to, o.fps);
    Progress progress(times.size());
    for (size_t k = 0; k < times.size() && !interrupted; ++k) {
        const std::string label = schedule_label(times[k]);
        if (rows.empty() || rows.back().label != label)
            rows.push_back({label, times[k], times[k], {}});
        const auto t = clock::now();
        draw_frame(times[k]);
        rows.back().times.push_back(ms_since(t));
        rows.back().last = times[k];
        progress.update(k + 1);
    }
    std::printf("empty frame (clear + finish): %.3f ms\n", empty_ms);
    std::printf("%-58s %15s %7s %10s %10s %10s %8s %7s %7s\n", "schedule entry", "show ms", "frames", "median ms",
                "p95 ms", "worst ms", "fps", "x empty", "worst/median");
    std::string json = "{\n  \"empty_frame_ms\": " + std::to_string(empty_ms) + ",\n  \"fps_step\": " +
                       std::to_string(o.fps) + ",\n  \"rows\": [\n";
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        const double median = percentile(r.times, 0.5), p95 = percentile(r.times, 0.95);
        const double worst = *std::max_element(r.times.begin(), r.times.end());
        char range[32];
        std::snprintf(range, sizeof range, "%u-%u", r.first, r.last);
        std::printf("%-58s %15s %7zu %10.3f %10.3f %10.3f %8.1f %7.1f %7.2f\n", r.label.c_str(), range, r.times.size(),
                    median, p95, worst, 1000.0 / median, median / empty_ms, worst / median);
        char line[512];
        std::snprintf(line, sizeof line,
                      "    {\"entry\": \"%s\", \"first_ms\": %u, \"last_ms\": %u, \"frames\": %zu, \"median_ms\": %.4f, "
                      "\"p95_ms\": %.4f, \"worst_ms\": %.4f, \"fps\": %.2f, \"ratio_to_empty\": %.2f, "
                      "\"worst_to_median\": %.2f}%s\n",
                      r.label.c_str(), r.first, r.last, r.times.size(), median, p95, worst, 1000.0 / median,
                      median / empty_ms, worst / median, i + 1 < rows.size() ? "," : "");
        json += line;
    }
    json += "  ]\n}\n";
    if (!o.json.empty()) {
        const std::string temporary = o.json + ".part";
        std::ofstream out(temporary);
        out << json;
        out.close();
        if (!out || std::rename(temporary.c_str(), o.json.c_str()) != 0) {
            std::remove(temporary.c_str());
            die("cannot write " + o.json);
        }
    }
    return interrupted ? 1 : 0;
}

bool ends_with(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    const Options o = parse(argc, argv);
    std::signal(SIGINT, on_interrupt);
    std::signal(SIGTERM, on_interrupt);
    int status;
    if (o.bench)
        status = bench(o);
    else if (!o.at.empty())
        status = capture_frames(o);
    else if (ends_with(o.out, ".mp4"))
        status = capture_video(o);
    else
        status = capture_sequence(o);
    platform_shutdown();
    return status;
}
