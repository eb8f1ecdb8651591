// halvekin-bench-startup: times the start-up sequence (decoding and uploading the
// 150 pictures of the registry, the loading picture and the crossfade's target,
// building the 21 meshes) on Mesa's offscreen context, against the
// floor for that work measured in the same run: copying the same resource bytes
// and uploading the same pixels with one glTexImage2D each. Then what a user waits
// for: the show itself started again and again, on a virtual display (Xvfb) and on
// SDL's offscreen driver, with and without its rehearsal, timed from its exec to
// its loading picture and to its first frame by the present clock preloaded into it.
#include <GL/gl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "assets/resources.h"
#include "child_process.h"
#include "command_line.h"
#include "common/frame_times.h"
#include "assets/texture_registry.h"
#include "host/host.h"
#include "host/start_show.h"
#include "state/random_fields.h"
#include "platform/platform.h"

namespace {

double now_ms()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One uploaded picture: its side in pixels and its internal format.
struct Picture {
    int side;
    GLint format;
};

// Every picture start-up uploads, as the driver holds it: the registry's, the
// loading picture and the crossfade's target.
std::vector<Picture> uploaded_pictures()
{
    auto held = [](GLuint gl_name) {
        glBindTexture(GL_TEXTURE_2D, gl_name);
        Picture p{};
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &p.side);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &p.format);
        return p;
    };
    std::vector<Picture> pictures;
    for (int i = 0; i <= texture_registry.last_texture_index; ++i)
        pictures.push_back(held(texture_registry.gl_names[i]));
    pictures.push_back(held(loading_texture));
    pictures.push_back(held(crossfade_texture));
    return pictures;
}

// The floor: the resources' bytes copied once, and every picture's pixels uploaded
// with one glTexImage2D, sizes and internal formats as the show has them, from the
// byte order the driver takes fastest for that format (BGR for RGB, RGBA for RGBA).
double floor_once(const std::vector<Picture>& pictures)
{
    static std::vector<uint8_t> copy(32 << 20);
    static std::vector<uint8_t> pixels(512 * 512 * 4, 128);
    const double start = now_ms();
    size_t at = 0;
    for (int id : {loading_picture_id, texture_archive_id, mesh_archive_id}) {
        size_t size = 0;
        const uint8_t* data = platform_resource(id, &size);
        std::memcpy(copy.data() + at, data, size);
        at += size;
    }
    for (size_t i = 0; i < pictures.size(); ++i) {
        const Picture& p = pictures[i];
        glBindTexture(GL_TEXTURE_2D, 6000 + GLuint(i));
        glTexImage2D(GL_TEXTURE_2D, 0, p.format, p.side, p.side, 0, p.format == GL_RGB ? GL_BGR : GL_RGBA,
                     GL_UNSIGNED_BYTE, pixels.data());
    }
    glFinish();
    return now_ms() - start;
}

namespace fs = std::filesystem;

// Ways the show is started from exec: where it draws, and whether it rehearses.
struct ExecSetting {
    const char* label;
    bool on_display;
    bool rehearsal;
};

constexpr ExecSetting exec_settings[] = {
    {"display, rehearsal", true, true},
    {"display, no rehearsal", true, false},
    {"offscreen, rehearsal", false, true},
    {"offscreen, no rehearsal", false, false},
};

// Bounds of the waits for the children, in ms: Xvfb saying its display, one
// start-up of the show up to its first frame and its close.
constexpr int xvfb_wait_ms = 10'000;
constexpr int show_wait_ms = 60'000;

// The show and the present clock, where the build puts them (the show one folder
// up from this program, the library beside it) or where the installation does
// (the show beside it, the library in its own folder; the path comes from the
// install rules).
struct ExecPaths {
    fs::path show, present_clock;
};

constexpr struct {
    const char* show;
    const char* present_clock;
} exec_layouts[] = {
    {"../halvekin", "libhalvekin-present-clock.so"},
    {"halvekin", HALVEKIN_INSTALLED_CLOCK_DIR "/libhalvekin-present-clock.so"},
};

// The first layout whose show is there, with its present clock; or nothing, and why.
std::optional<ExecPaths> exec_paths(std::string& why)
{
    std::error_code ec;
    const fs::path here = fs::read_symlink("/proc/self/exe", ec).parent_path();
    if (ec) {
        why = "cannot find this program's folder (" + ec.message() + ")";
        return std::nullopt;
    }
    std::string looked;
    for (const auto& layout : exec_layouts) {
        const ExecPaths paths = {(here / layout.show).lexically_normal(),
                                 (here / layout.present_clock).lexically_normal()};
        if (!fs::is_regular_file(paths.show, ec)) {
            looked += (looked.empty() ? "" : " or ") + paths.show.string();
            continue;
        }
        if (!fs::is_regular_file(paths.present_clock, ec)) {
            why = "no present clock at " + paths.present_clock.string();
            return std::nullopt;
        }
        return paths;
    }
    why = "no show at " + looked;
    return std::nullopt;
}

// A virtual display of the show's size; its name (":N") once Xvfb says it on its
// standard output, or nothing.
std::optional<std::string> start_xvfb(ChildProcess& xvfb, std::string& why)
{
    ChildOptions options;
    options.capture_stdout = true;
    options.quiet_stderr = true;
    if (auto error = start_child({"Xvfb", "-displayfd", "1", "-screen", "0", "800x600x24", "-nolisten", "tcp"},
                                 options, xvfb)) {
        why = *error;
        return std::nullopt;
    }
    std::string number;
    pollfd out = {xvfb.stdout_fd, POLLIN, 0};
    char c = 0;
    while (poll(&out, 1, xvfb_wait_ms) == 1 && read(xvfb.stdout_fd, &c, 1) == 1 && c != '\n')
        number += c;
    if (c != '\n' || number.empty()) {
        why = "Xvfb gave no display number within " + std::to_string(xvfb_wait_ms / 1000) + " s";
        kill(xvfb.pid, SIGTERM);
        wait_child(xvfb);
        return std::nullopt;
    }
    return ":" + number;
}

// The start-up the present clock logged on its first line.
std::optional<StartUpTimes> read_exec_times(const fs::path& log)
{
    std::ifstream in(log);
    std::string line;
    return std::getline(in, line) ? parse_start_up_line(line) : std::nullopt;
}

// One start-up of the show, closed by the present clock after its first frame.
std::optional<StartUpTimes> time_show_once(const ExecPaths& paths, const ExecSetting& setting,
                                        const std::string& display, const fs::path& log, std::string& why)
{
    fs::remove(log);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("SDL_VIDEODRIVER", setting.on_display ? "x11" : "offscreen", 1);
    setenv("DISPLAY", display.c_str(), 1);
    setenv("HALVEKIN_PRESENT_LOG", log.c_str(), 1);
    setenv("HALVEKIN_PRESENT_FRAMES", "1", 1);
    setenv("HALVEKIN_REHEARSAL", setting.rehearsal ? "every_state" : "skip", 1);
    setenv("LD_PRELOAD", paths.present_clock.c_str(), 1);
    ChildOptions options;
    options.quiet_stderr = true;
    ChildProcess show;
    const std::optional<std::string> error = start_child({paths.show.string()}, options, show);
    unsetenv("LD_PRELOAD"); // for the show alone
    if (error) {
        why = *error;
        return std::nullopt;
    }
    std::optional<int> status;
    for (int waited = 0; !(status = poll_child(show)) && waited < show_wait_ms; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!status) {
        kill(show.pid, SIGKILL);
        wait_child(show);
        why = "the show presented no first frame within " + std::to_string(show_wait_ms / 1000) + " s";
        return std::nullopt;
    }
    const std::optional<StartUpTimes> times = read_exec_times(log);
    if (!times)
        why = "the show (" + std::string(setting.label) + ") ended with status " + std::to_string(*status) +
              " without logging its start-up";
    return times;
}

// The show started runs times in every setting, the settings taken in turn so that
// what else the machine does falls on all of them alike; the medians printed. A
// start-up it cannot time is an error, returned.
std::optional<std::string> time_from_exec(int runs)
{
    std::string why;
    const std::optional<ExecPaths> paths = exec_paths(why);
    if (!paths)
        return why;
    // The logs' folder, removed whole at the end: one of its own or none.
    char scratch_name[] = "/tmp/halvekin-bench-XXXXXX";
    if (!mkdtemp(scratch_name))
        return std::string("cannot make a folder in /tmp: ") + std::strerror(errno);
    const fs::path scratch = scratch_name;
    ChildProcess xvfb;
    const std::optional<std::string> display = start_xvfb(xvfb, why);
    if (!display) {
        fs::remove_all(scratch);
        return why;
    }
    std::vector<std::vector<double>> loading(std::size(exec_settings)), first(std::size(exec_settings));
    for (int r = 0; r < runs && why.empty(); ++r)
        for (size_t k = 0; k < std::size(exec_settings) && why.empty(); ++k)
            if (const auto t = time_show_once(*paths, exec_settings[k], *display, scratch / "frames.tsv", why)) {
                loading[k].push_back(t->loading_ms);
                first[k].push_back(t->first_frame_ms);
            }
    kill(xvfb.pid, SIGTERM);
    wait_child(xvfb);
    fs::remove_all(scratch);
    if (!why.empty())
        return why;
    std::printf("from exec (%s, music into a dummy device), medians over %d runs:\n", paths->show.c_str(), runs);
    std::printf("  %-24s %16s %12s\n", "", "loading picture", "first frame");
    for (size_t k = 0; k < std::size(exec_settings); ++k)
        std::printf("  %-24s %13.0f ms %9.0f ms\n", exec_settings[k].label, median(loading[k]), median(first[k]));
    for (size_t k = 0; k + 1 < std::size(exec_settings); k += 2)
        std::printf("  first frame with / without the rehearsal, %s: %.2f\n",
                    exec_settings[k].on_display ? "display" : "offscreen", median(first[k]) / median(first[k + 1]));
    return std::nullopt;
}

constexpr command_line::Option options[] = {
    {"runs", "N", "start-ups to time, 1 to 1000 (default 5); the medians are printed"},
    {"exec-runs", "N",
     "start-ups of the show itself to time from exec in each of its 4 settings, 0 to 100 (default 5)"},
};

const command_line::Program program = {
    "halvekin-bench-startup", "",
    "Times the show's start-up (decoding and uploading its pictures, building its meshes) on Mesa's offscreen\n"
    "context, against the floor of copying the same bytes and uploading the same pixels; then the show\n"
    "itself from exec to its loading picture and to its first frame, on Xvfb and offscreen, with and\n"
    "without its rehearsal, timed by libhalvekin-present-clock.so preloaded into it: in a build, the show\n"
    "one folder up and the library beside this program; installed, the show beside it and the library\n"
    "in " HALVEKIN_INSTALLED_CLOCK_DIR ". A figure it cannot take is a failure (status 1).",
    options, 0, 0};

int bench(int argc, char** argv)
{
    const command_line::Parsed parsed = command_line::parse(program, argc, argv);
    if (parsed.exit_status)
        return *parsed.exit_status;
    const auto runs_given = command_line::integer_option(program, parsed, "runs", 1, 1000, 5);
    if (!runs_given)
        return command_line::usage_status;
    const int runs = int(*runs_given);
    const auto exec_runs = command_line::integer_option(program, parsed, "exec-runs", 0, 100, 5);
    if (!exec_runs)
        return command_line::usage_status;
    if (!open_show_window("bench") || !context_ready)
        return command_line::failure(program, "no offscreen OpenGL context");

    std::vector<double> startup, floor;
    std::vector<Picture> pictures;
    for (int r = 0; r < runs; ++r) {
        random_seed = 1;
        next_luminance_slot = 0;
        while (glGetError() != GL_NO_ERROR) {
        }
        GLint depth = 0;
        glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
        if (depth > 0)
            glPopAttrib();
        const double start = now_ms();
        start_show(Rehearsal::skip);
        glFinish();
        startup.push_back(now_ms() - start);
        if (pictures.empty())
            pictures = uploaded_pictures();
        floor.push_back(floor_once(pictures));
    }
    const double s = median(startup), f = median(floor);
    std::printf("start_show (decode + upload of %zu pictures, 21 meshes): median %.1f ms over %d runs\n",
                pictures.size(), s, runs);
    std::printf("floor (copy of the resource bytes + one glTexImage2D a picture): median %.1f ms\n", f);
    std::printf("ratio: %.2f\n", s / f);
    platform_shutdown();
    if (*exec_runs > 0)
        if (const auto error = time_from_exec(int(*exec_runs)))
            return command_line::failure(program, "cannot time the show from exec: " + *error);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return command_line::guarded_main(program, bench, argc, argv);
}
