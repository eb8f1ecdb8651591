// halvekin-view: the show in a window of any size on a clock the viewer controls:
// pause, seek, step, jump between scenes, loop, save frames, with the music
// following the picture. Each frame is the show's draw_frame at the viewer's show
// time, drawn into an 800 × 600 framebuffer and scaled into the window.
#include <GL/gl.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "command_line.h"
#include "common/cpu_time.h"
#include "common/frame_png.h"
#include "common/frame_times.h"
#include "halvekin_version.h"
#include "host/host.h"
#include "host/music_search.h"
#include "host/start_show.h"
#include "output_file.h"
#include "platform/platform.h"
#include "show/timeline.h"
#include "state/frame_state.h"
#include "view/view_control.h"
#include "view/view_framebuffer.h"
#include "view/view_options.h"
#include "view/view_overlay.h"

namespace {

constexpr const char* version = "halvekin-view " HALVEKIN_VERSION;

// One line saying what failed and why; the platform is shut down. Always false.
bool failed(const char* what, const char* why)
{
    std::fprintf(stderr, "halvekin-view: %s%s%s\n", what, why ? ": " : "", why ? why : "");
    platform_shutdown();
    return false;
}

// The window, its context in the state the show starts from, the show loaded and,
// unless muted, its music started; false after saying why.
bool open_view(const ViewOptions& options)
{
    const char* why = nullptr;
    if (!platform_init(&why))
        return failed("cannot start the video system", why);
    if (!platform_create_resizable_window("halvekin-view", show_width * options.scale, show_height * options.scale,
                                          &why))
        return failed("cannot open the window", why);
    if (!platform_create_gl_context(&why))
        return failed("cannot create the OpenGL context", why);
    if (options.fullscreen)
        platform_set_desktop_fullscreen(true);
    // Scenes take their aspect from the client size: the show's, whatever the window's.
    client_rect = Rect{0, 0, show_width, show_height};
    init_gl_state(show_width, show_height);
    load_show(Rehearsal::every_state); // seeking lands on any scene at once
    if (!options.mute)
        play_music_as("halvekin-view");
    if (!create_frame_buffers(&why))
        return failed("cannot draw the show off the window", why);
    return true;
}

// The music at the clock's show time, looped as the show loops it, paused with it.
// It plays at one speed only: away from it, it waits until the show's speed is
// back to normal.
void follow_music(const ViewClock& clock)
{
    if (const uint32_t length = platform_music_length_ms()) {
        platform_music_seek_ms(clock.show_ms % length);
        platform_music_pause(clock.paused || clock.speed != 1.0);
    }
}

void save_frame(uint32_t ms)
{
    std::vector<uint8_t> rgb;
    bind_frame_copy_for_reading();
    read_frame_rgb(rgb);
    const std::string name = frame_name(ms);
    if (write_png(name, rgb))
        std::printf("%s\n", name.c_str());
    else
        std::fprintf(stderr, "halvekin-view: cannot write %s in the working directory\n", name.c_str());
    std::fflush(stdout);
}

// --frame-log: for each frame shown while playing, the time from the presentation
// before it to its own (what drawing and showing it took) and the processor time
// the process spent in it, under the schedule entry of its show time.
struct FrameLog {
    using clock = std::chrono::steady_clock;
    std::vector<FrameTimeRow> rows;
    std::string lines = "show_ms\tframe_ms\tcpu_ms\tentry\n";
    std::optional<uint32_t> shown_ms; // the frame on screen, while playing
    clock::time_point shown_at;
    double shown_at_cpu_ms = 0;

    // A presentation of the frame at ms. The first frame after start-up or a pause
    // is not logged: the time before it is the user's, not the show's.
    void presented(uint32_t ms, bool playing)
    {
        const auto now = clock::now();
        const double now_cpu_ms = cpu_time_ms(CLOCK_PROCESS_CPUTIME_ID);
        if (shown_ms && ms != *shown_ms) {
            const double frame_ms = std::chrono::duration<double, std::milli>(now - shown_at).count();
            const double cpu_ms = now_cpu_ms - shown_at_cpu_ms;
            const std::string entry = frame_time_entry(ms);
            add_frame_time(rows, entry, ms, frame_ms, cpu_ms);
            char line[128];
            std::snprintf(line, sizeof line, "%u\t%.3f\t%.3f\t", ms, frame_ms, cpu_ms);
            lines += line + entry + "\n";
        }
        if (!shown_ms || ms != *shown_ms) {
            shown_at = now;
            shown_at_cpu_ms = now_cpu_ms;
        }
        shown_ms = playing ? std::optional(ms) : std::nullopt;
    }
};

// The --frame-log output, opened at start so that it is refused before the window
// opens. A pipe or device stays open from there: its reader must be there now, not
// only when the session ends. A file is tried (as it is written, beside it) and
// left closed until the end, so that a viewer ended by its display's loss leaves
// nothing behind. A reader gone by the end makes the write fail with its reason
// (EPIPE), not end the viewer with SIGPIPE. Returns the error line, or nothing.
std::optional<std::string> open_frame_log(const std::string& path, OutputFile& log_file)
{
    if (auto e = open_output(path, log_file))
        return e;
    if (!log_file.temporary.empty())
        abandon_output(log_file);
    else
        std::signal(SIGPIPE, SIG_IGN);
    return std::nullopt;
}

// Writes the log and prints its table; false after saying why it could not.
bool write_frame_log(const FrameLog& log, OutputFile& log_file, const std::string& path)
{
    std::optional<std::string> error;
    if (log_file.fd < 0)
        error = write_whole_output(path, log.lines);
    else if (!(error = write_output(log_file, log.lines.data(), log.lines.size())))
        error = commit_output(log_file);
    if (error) {
        std::fprintf(stderr, "halvekin-view: %s\n", error->c_str());
        return false;
    }
    // Beside a log on the standard output, the table goes to the error stream.
    std::fputs(frame_time_table(log.rows).c_str(), path == "-" ? stderr : stdout);
    return true;
}

struct View {
    ViewClock clock;
    bool overlay = true;
    bool keys = false; // the key table in place of the overlay's lines
    ViewSound sound;
    PointerState pointer;
    bool fullscreen = false;
    bool quit = false;
    std::optional<uint32_t> drawn_ms; // show time of the frame in the framebuffer
    std::optional<ViewScreen> shown;  // what the window shows; none when it must be presented again
    RateMeter meter;
    std::string title;
    std::optional<FrameLog> frame_log; // with --frame-log only
    int refused_scale = 0; // a render scale the system could not give, not asked for again
};

void draw(View& view)
{
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    draw_show_frame(view.clock.show_ms);
    view.drawn_ms = view.clock.show_ms;
    view.meter.drew(platform_tick_ms(), std::chrono::duration<double, std::milli>(clock::now() - start).count());
}

// The render scale the options ask for at the window's present size; the frame is
// drawn again when it changes. A scale the system cannot give keeps the one in
// use, said once.
void follow_render_scale(View& view, const ViewOptions& options)
{
    int window_w = 0, window_h = 0;
    platform_client_size(&window_w, &window_h);
    const int wanted = options.render_scale ? options.render_scale : auto_render_scale(window_w, window_h);
    if (wanted == render_scale || wanted == view.refused_scale)
        return;
    const char* why = nullptr;
    if (set_frame_scale(wanted, &why)) {
        view.drawn_ms.reset();
        return;
    }
    view.refused_scale = wanted;
    std::fprintf(stderr, "halvekin-view: cannot draw at render scale %d (%s); drawing at %d\n", wanted, why,
                 render_scale);
}

void handle_action(View& view, ViewAction action)
{
    switch (action) {
    case ViewAction::screenshot: // of the clock's show time, even before it was presented
        if (view.drawn_ms != view.clock.show_ms)
            draw(view);
        save_frame(view.clock.show_ms);
        break;
    case ViewAction::toggle_fullscreen:
        view.fullscreen = !view.fullscreen;
        platform_set_desktop_fullscreen(view.fullscreen);
        break;
    case ViewAction::toggle_overlay:
        view.overlay = !view.overlay;
        break;
    case ViewAction::toggle_keys:
        view.keys = !view.keys;
        break;
    case ViewAction::toggle_mute:
    case ViewAction::volume_down:
    case ViewAction::volume_up:
        if (apply_sound_action(view.sound, action))
            platform_music_volume(sound_level(view.sound));
        break;
    case ViewAction::quit:
        view.quit = true;
        break;
    default:
        if (apply_clock_action(view.clock, action, platform_tick_ms()))
            follow_music(view.clock);
        break;
    }
}

void handle_pointer(View& view, PointerEvent::Kind kind, const PlatformEvent& event)
{
    int window_w = 0, window_h = 0;
    platform_client_size(&window_w, &window_h);
    const PointerResult result =
        apply_pointer(view.pointer, {kind, event.x, event.y, event.clicks}, window_w, window_h, view.overlay || view.keys);
    if (result.seek_ms && *result.seek_ms != view.clock.show_ms) {
        seek(view.clock, *result.seek_ms, platform_tick_ms());
        follow_music(view.clock);
    }
    if (result.toggle_fullscreen)
        handle_action(view, ViewAction::toggle_fullscreen);
}

void handle_event(View& view, const PlatformEvent& event)
{
    switch (event.kind) {
    case PlatformEventKind::close_request:
        view.quit = true;
        break;
    case PlatformEventKind::exposed:
        view.shown.reset();
        break;
    case PlatformEventKind::key:
        handle_action(view, action_for_key(event.code, event.shift, event.repeat));
        break;
    case PlatformEventKind::pointer_press:
        handle_pointer(view, PointerEvent::Kind::press, event);
        break;
    case PlatformEventKind::pointer_release:
        handle_pointer(view, PointerEvent::Kind::release, event);
        break;
    case PlatformEventKind::pointer_motion:
        handle_pointer(view, PointerEvent::Kind::motion, event);
        break;
    case PlatformEventKind::character:
    case PlatformEventKind::size_changed: // the screen holds the window's size
    case PlatformEventKind::display_changed:
        break;
    }
}

// Every waiting event, after waiting up to wait_ms for the first.
void handle_events(View& view, uint32_t wait_ms)
{
    PlatformEvent event;
    for (bool got = platform_wait_event(&event, wait_ms); got && !view.quit; got = platform_poll_event(&event))
        handle_event(view, event);
}

// The frame into the window, the overlay over it; then the swap. Every OpenGL state
// the show left stays as it was for its next frame.
void present(View& view, const ViewScreen& screen)
{
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    present_frame_copy(fit_frame(screen.window_w, screen.window_h), screen.window_w, screen.window_h);
    if (!screen.overlay.empty()) {
        draw_overlay(screen.overlay, screen.window_w, screen.window_h);
        draw_progress_bar(screen);
    }
    glPopAttrib();
    platform_swap_buffers();
    view.shown = screen;
    if (view.frame_log)
        view.frame_log->presented(view.clock.show_ms, !view.clock.paused);
}

// The clock moved on, its frame drawn, and presented when the window would show
// something else; the title follows the clock.
void show(View& view, const ViewOptions& options)
{
    if (advance(view.clock, platform_tick_ms()))
        follow_music(view.clock);
    follow_render_scale(view, options);
    if (view.drawn_ms != view.clock.show_ms)
        draw(view);
    int window_w = 0, window_h = 0;
    platform_client_size(&window_w, &window_h);
    ViewScreen screen = view_screen(view.clock, view.overlay, view.meter.at(platform_tick_ms()), window_w, window_h);
    screen.render_scale = render_scale;
    if (!screen.overlay.empty())
        screen.overlay.push_back(render_scale_line());
    if (view.keys)
        screen.overlay = key_lines();
    if (view.shown != screen)
        present(view, screen);
    const std::string title = view_title(view.clock, view.sound);
    if (title != view.title)
        platform_set_window_title(title.c_str());
    view.title = title;
}

int run(const ViewOptions& options)
{
    OutputFile log_file;
    if (!options.frame_log.empty())
        if (auto e = open_frame_log(options.frame_log, log_file)) {
            std::fprintf(stderr, "halvekin-view: %s\n", e->c_str());
            return 1;
        }
    if (!open_view(options)) {
        abandon_output(log_file);
        return 1;
    }
    View view;
    view.fullscreen = options.fullscreen;
    if (!options.frame_log.empty())
        view.frame_log.emplace();
    view.clock.loop = options.loop;
    view.clock.paused = options.paused;
    seek(view.clock, start_ms(options), platform_tick_ms());
    follow_music(view.clock);
    while (!view.quit) {
        show(view, options);
        handle_events(view, event_wait_ms(view.clock));
    }
    platform_shutdown();
    if (view.frame_log && !write_frame_log(*view.frame_log, log_file, options.frame_log))
        return 1;
    return 0;
}

} // namespace

int view_main(int argc, char** argv)
{
    std::string error;
    const auto options = parse_view_options(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "halvekin-view: %s\n", error.c_str());
        return 2;
    }
    if (options->help) {
        command_line::put_standard_output(view_usage());
        return 0;
    }
    if (options->version) {
        std::printf("%s\n", version);
        return 0;
    }
    return run(*options);
}

int main(int argc, char** argv)
{
    return command_line::close_standard_output("halvekin-view", view_main(argc, argv));
}
