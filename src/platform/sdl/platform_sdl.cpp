// The platform layer on SDL2 and SDL2_mixer.
#include "platform/platform.h"

#include "platform/linux/heap.h"
#include "platform/linux/music_file.h"
#include "platform/linux/software_renderer.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <thread>

namespace {

SDL_Window* window = nullptr;
SDL_Window* frame_surface = nullptr; // a hidden window
SDL_GLContext gl_context = nullptr;
Mix_Music* music = nullptr;
std::string music_path; // the open track's file
int music_volume = MIX_MAX_VOLUME; // for the mixer, once it is opened
bool audio_open = false;
// Events the backend makes itself (the display change after a mode switch); they
// come out before the system's.
std::deque<PlatformEvent> own_events;

constexpr uint32_t escape_character = 27;

// The window's X display, when SDL shows it on X11. Its server may end at any time;
// Xlib finds that when it next reads or writes, and Xlib cannot go on after it: a
// request on the broken connection dereferences a null buffer. So the process ends
// there, with one line (Xlib's own report is two) and status 1. Mesa's EGL, which
// the resizable window draws through, uses the connection's XCB side, which finds
// nothing and tells no one: a swap on a connection XCB knows broken loops for good
// in Mesa's image upload. So the connection is read before every swap.
Display* x_display = nullptr;

// Said once, whichever thread finds the loss first.
std::atomic<bool> display_lost{false};

void say_display_lost()
{
    if (!display_lost.exchange(true))
        dprintf(2, "%s: lost the connection to the display\n", program_invocation_short_name);
}

int end_on_lost_display(Display*)
{
    say_display_lost();
    std::exit(1);
}

// The server gone while a swap is under way leaves Mesa's image upload looping for
// good, where no check on the drawing thread comes again: a thread of its own waits
// for the connection's hang-up (without reading what Xlib is to read) and ends the
// process there. Written to, stop_watching ends the wait before the connection is
// closed by us.
int stop_watching = -1;

void end_on_hang_up(int connection, int stop)
{
    pollfd waits[2] = {{connection, POLLRDHUP, 0}, {stop, POLLIN, 0}};
    for (;;) {
        if (poll(waits, 2, -1) < 0)
            continue; // EINTR
        if (waits[1].revents)
            return;
        if (waits[0].revents & (POLLRDHUP | POLLHUP | POLLERR)) {
            say_display_lost();
            _exit(1);
        }
    }
}

void watch_display(SDL_Window* w)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    x_display = info.info.x11.display;
    XSetIOErrorHandler(end_on_lost_display);
    if (stop_watching >= 0)
        return;
    stop_watching = eventfd(0, EFD_CLOEXEC);
    if (stop_watching >= 0) // detached: std::exit must not wait for it
        std::thread(end_on_hang_up, ConnectionNumber(x_display), stop_watching).detach();
}

void stop_watching_display()
{
    if (stop_watching < 0)
        return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(stop_watching, &one, sizeof one);
    stop_watching = -1; // the watcher may still read it: left open
}

// Reading what the server sent finds a closed connection, and a connection XCB
// found broken: Xlib then calls end_on_lost_display.
void check_display()
{
    if (x_display)
        XEventsQueued(x_display, QueuedAfterReading);
}

// SIGINT, SIGTERM and SIGHUP (a closed terminal, a dropped ssh) ask the window to
// close, as its close button does: a program then ends as the user would end it
// (the viewer writes its frame log, the show puts the display mode back). SDL's own
// handlers take the first two only, and wake no waiting thread. A signal ignored
// at start (nohup) stays ignored. The handler sets the flag, then wakes a waiting
// platform_wait_event through the eventfd.
constexpr int close_signals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction signal_actions_before[std::size(close_signals)];
bool close_signals_taken = false;
std::atomic<bool> close_signalled{false};
int signal_wake = -1;

void on_close_signal(int)
{
    const int saved = errno;
    close_signalled = true;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(signal_wake, &one, sizeof one);
    errno = saved;
}

void take_close_signals()
{
    if (signal_wake < 0)
        signal_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    struct sigaction action {};
    action.sa_handler = on_close_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(close_signals); ++i) {
        sigaction(close_signals[i], nullptr, &signal_actions_before[i]);
        if (signal_actions_before[i].sa_handler != SIG_IGN)
            sigaction(close_signals[i], &action, nullptr);
    }
    close_signals_taken = true;
}

// After shutdown the signals end the process again.
void give_back_close_signals()
{
    if (!close_signals_taken)
        return;
    for (size_t i = 0; i < std::size(close_signals); ++i)
        sigaction(close_signals[i], &signal_actions_before[i], nullptr);
    close_signals_taken = false;
}

// Blocks until the X connection has something to read, a close signal came, or ms
// milliseconds passed; then leaves the reading to SDL. Waiting on the connection
// rather than in SDL_WaitEventTimeout: on X11 that wakes its waiter by sending an
// event to the window through a second connection, and a wake-up still pending
// when the window is destroyed ended a paused viewer's Escape with Xlib's
// BadWindow on X_SendEvent. Other video drivers wait in SDL, which on Wayland
// blocks on its connection too; a close signal is seen there when the wait ends.
void wait_for_input(uint32_t ms)
{
    if (!x_display) {
        SDL_WaitEventTimeout(nullptr, int(ms)); // leaves the event in the queue
        return;
    }
    // Sends what Xlib holds and reads what has come; events already read are not
    // waited for. A lost connection ends the process here (end_on_lost_display).
    if (XEventsQueued(x_display, QueuedAfterFlush) > 0)
        return;
    pollfd waits[2] = {{ConnectionNumber(x_display), POLLIN, 0}, {signal_wake, POLLIN, 0}};
    if (poll(waits, 2, int(std::min<uint32_t>(ms, INT32_MAX))) > 0 && waits[1].revents) {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t got = read(signal_wake, &count, sizeof count);
    }
}

DisplayMode to_display_mode(const SDL_DisplayMode& m)
{
    return {m.w, m.h, int(SDL_BITSPERPIXEL(m.format)), m.refresh_rate};
}

// Characters as the system's keyboard layer types them: printable text arrives as
// text input; Escape, Ctrl+[ and the other control characters come from key presses.
bool key_to_character(const SDL_KeyboardEvent& key, uint32_t* code)
{
    const SDL_Keycode sym = key.keysym.sym;
    const bool ctrl = (key.keysym.mod & KMOD_CTRL) != 0;
    if (sym == SDLK_ESCAPE || (ctrl && sym == SDLK_LEFTBRACKET)) {
        *code = escape_character;
        return true;
    }
    if (ctrl && sym >= SDLK_a && sym <= SDLK_z) {
        *code = uint32_t(sym - SDLK_a + 1);
        return true;
    }
    switch (sym) {
    case SDLK_RETURN:
        *code = '\r';
        return true;
    case SDLK_BACKSPACE:
        *code = '\b';
        return true;
    case SDLK_TAB:
        *code = '\t';
        return true;
    default:
        return false;
    }
}

// Keys by what they type without modifiers: SDL's key codes of the keys that type a
// character are that character. The keys that type none are named.
bool key_to_platform_key(const SDL_KeyboardEvent& key, PlatformEvent* out)
{
    struct Named {
        SDL_Keycode sym;
        PlatformKey key;
    };
    static constexpr Named named[] = {
        {SDLK_LEFT, PlatformKey::left},        {SDLK_RIGHT, PlatformKey::right},
        {SDLK_UP, PlatformKey::up},            {SDLK_DOWN, PlatformKey::down},
        {SDLK_PAGEUP, PlatformKey::page_up},   {SDLK_PAGEDOWN, PlatformKey::page_down},
        {SDLK_HOME, PlatformKey::home},        {SDLK_END, PlatformKey::end},
    };
    const SDL_Keycode sym = key.keysym.sym;
    out->kind = PlatformEventKind::key;
    out->shift = (key.keysym.mod & KMOD_SHIFT) != 0;
    out->repeat = key.repeat != 0;
    if (sym > 0 && !(sym & SDLK_SCANCODE_MASK)) {
        out->code = uint32_t(sym);
        return true;
    }
    for (const Named& n : named)
        if (n.sym == sym) {
            out->code = uint32_t(n.key);
            return true;
        }
    return false;
}

// A key press gives its character first, when it types a control character, then
// the key itself.
bool translate_key_down(const SDL_KeyboardEvent& key, PlatformEvent* out)
{
    PlatformEvent pressed;
    const bool named = key_to_platform_key(key, &pressed);
    out->kind = PlatformEventKind::character;
    if (key_to_character(key, &out->code)) {
        if (named)
            own_events.push_back(pressed);
        return true;
    }
    if (named)
        *out = pressed;
    return named;
}

// Window points (SDL's mouse coordinates) to drawable pixels, which differ on a
// high-density display.
void to_drawable(int x, int y, PlatformEvent* out)
{
    int window_w = 0, window_h = 0, drawable_w = 0, drawable_h = 0;
    SDL_GetWindowSize(window, &window_w, &window_h);
    SDL_GL_GetDrawableSize(window, &drawable_w, &drawable_h);
    out->x = window_w > 0 ? int(int64_t(x) * drawable_w / window_w) : x;
    out->y = window_h > 0 ? int(int64_t(y) * drawable_h / window_h) : y;
}

bool translate_pointer(const SDL_Event& e, PlatformEvent* out)
{
    if (e.type == SDL_MOUSEMOTION) {
        if (!(e.motion.state & SDL_BUTTON_LMASK))
            return false;
        out->kind = PlatformEventKind::pointer_motion;
        to_drawable(e.motion.x, e.motion.y, out);
        return true;
    }
    if (e.button.button != SDL_BUTTON_LEFT)
        return false;
    out->kind = e.type == SDL_MOUSEBUTTONDOWN ? PlatformEventKind::pointer_press : PlatformEventKind::pointer_release;
    out->clicks = e.button.clicks;
    to_drawable(e.button.x, e.button.y, out);
    return true;
}

bool translate(const SDL_Event& e, PlatformEvent* out)
{
    switch (e.type) {
    case SDL_QUIT:
        out->kind = PlatformEventKind::close_request;
        return true;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
            out->kind = PlatformEventKind::close_request;
            return true;
        }
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
            out->kind = PlatformEventKind::exposed;
            return true;
        }
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            out->kind = PlatformEventKind::size_changed;
            platform_client_size(&out->width, &out->height);
            return true;
        }
        return false;
    case SDL_KEYDOWN:
        return translate_key_down(e.key, out);
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
        return translate_pointer(e, out);
    case SDL_TEXTINPUT:
        out->kind = PlatformEventKind::character;
        out->code = uint8_t(e.text.text[0]);
        return e.text.text[0] != 0;
    default:
        return false;
    }
}

// True when a Wayland compositor's socket exists where a client would connect.
bool wayland_socket_exists()
{
    const char* name = std::getenv("WAYLAND_DISPLAY");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string socket = name && name[0] == '/' ? std::string(name)
                               : runtime             ? std::string(runtime) + "/" + (name ? name : "wayland-0")
                                                     : std::string();
    return !socket.empty() && access(socket.c_str(), F_OK) == 0;
}

// Unless the user chose a video driver, only drivers that show something on a
// screen are tried: SDL would otherwise fall back to its offscreen or dummy
// driver and play the show where nobody can see it. Wayland is tried only where
// its socket exists, which keeps the client library's own complaint out.
void limit_to_visible_drivers()
{
    // Overriding, so that an empty SDL_VIDEODRIVER cannot bring back SDL's own order.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, wayland_socket_exists() ? "x11,wayland,kmsdrm" : "x11,kmsdrm",
                            SDL_HINT_OVERRIDE);
}

const char* no_display_reason()
{
    static std::string reason;
    const char* display = std::getenv("DISPLAY");
    reason = std::string("no display to show on (") +
             (display && display[0] ? "the X display '" + std::string(display) + "' cannot be opened"
                                    : std::string("DISPLAY is not set")) +
             (wayland_socket_exists() ? ", Wayland refused" : ", no Wayland socket") +
             "); halvekin-capture renders the show without one";
    return reason.c_str();
}

} // namespace

bool platform_init(const char** why)
{
    keep_freed_memory();
    spread_software_rendering();
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    const bool driver_chosen = chosen && chosen[0];
    if (!driver_chosen)
        limit_to_visible_drivers();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1"); // take_close_signals has them
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) {
        *why = driver_chosen ? SDL_GetError() : no_display_reason();
        return false;
    }
    take_close_signals();
    return true;
}

void platform_shutdown()
{
    platform_music_stop();
    if (music) {
        Mix_FreeMusic(music);
        music = nullptr;
    }
    if (audio_open) {
        Mix_CloseAudio();
        audio_open = false;
    }
    stop_watching_display(); // before the connection closes: our own close is no loss
    platform_delete_gl_context();
    if (frame_surface) {
        SDL_DestroyWindow(frame_surface);
        frame_surface = nullptr;
    }
    if (window) {
        SDL_DestroyWindow(window);
        window = nullptr;
    }
    SDL_Quit();
    x_display = nullptr;
    give_back_close_signals();
}

void platform_ready_frame_memory()
{
    start_readying_heap_for_frames();
}

void platform_wait_frame_memory()
{
    finish_readying_heap_for_frames();
}

void platform_hide_cursor()
{
    SDL_ShowCursor(SDL_DISABLE);
}

namespace {

// The show's pixel format on a window of the given kind.
bool create_gl_window(const char* title, int x, int y, int w, int h, uint32_t flags, const char** why)
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    window = SDL_CreateWindow(title, x, y, w, h, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | flags);
    if (!window) {
        *why = SDL_GetError();
        return false;
    }
    watch_display(window);
    return true;
}

} // namespace

bool platform_create_window(const char* title, int x, int y, int w, int h, const char** why)
{
    return create_gl_window(title, x, y, w, h, SDL_WINDOW_BORDERLESS, why);
}

bool platform_create_resizable_window(const char* title, int w, int h, const char** why)
{
    // On X11, EGL rather than GLX: SDL then takes the configuration nearest the one
    // asked for (a 16-bit depth buffer, no alpha: the offscreen backend's), where GLX
    // gives the deepest depth buffer it has, and depth precision shows in the pixels.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    return create_gl_window(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                            SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI, why);
}

namespace {

// Whether a window manager that follows the desktop's conventions (EWMH) runs on
// the X display: it alone acts on a fullscreen request. Without one, SDL still
// takes the display's size for the window's, and the window stays as it was.
bool window_manager_runs()
{
    if (!x_display)
        return true; // another video system: SDL's fullscreen is the system's own
    const Atom check = XInternAtom(x_display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* value = nullptr;
    const bool found = XGetWindowProperty(x_display, DefaultRootWindow(x_display), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &items, &left, &value) == Success &&
                       items == 1;
    if (value)
        XFree(value);
    return found;
}

// Fullscreen where no window manager runs: the window itself moved over its
// display and back to where and how large it was.
SDL_Rect windowed_place{};

void cover_display(bool on)
{
    if (on) {
        SDL_GetWindowPosition(window, &windowed_place.x, &windowed_place.y);
        SDL_GetWindowSize(window, &windowed_place.w, &windowed_place.h);
        SDL_Rect display{};
        if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window), 0), &display) != 0)
            return;
        SDL_SetWindowPosition(window, display.x, display.y);
        SDL_SetWindowSize(window, display.w, display.h);
    } else if (windowed_place.w > 0) {
        SDL_SetWindowSize(window, windowed_place.w, windowed_place.h);
        SDL_SetWindowPosition(window, windowed_place.x, windowed_place.y);
    }
}

} // namespace

void platform_set_desktop_fullscreen(bool on)
{
    if (!window)
        return;
    if (window_manager_runs())
        SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    else
        cover_display(on);
}

bool platform_create_frame_surface(int w, int h, const char** why)
{
    SDL_Window* made = SDL_CreateWindow("", 0, 0, w, h, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!made) {
        *why = SDL_GetError();
        return false;
    }
    if (frame_surface) { // a second call replaces the first surface
        if (SDL_GL_GetCurrentWindow() == frame_surface)
            SDL_GL_MakeCurrent(window, gl_context);
        SDL_DestroyWindow(frame_surface);
    }
    frame_surface = made;
    return true;
}

void platform_use_frame_surface(bool on)
{
    SDL_GL_MakeCurrent(on && frame_surface ? frame_surface : window, gl_context);
}

void platform_set_window_title(const char* title)
{
    if (window)
        SDL_SetWindowTitle(window, title);
}

void platform_client_size(int* w, int* h)
{
    *w = 0;
    *h = 0;
    if (window)
        SDL_GL_GetDrawableSize(window, w, h);
}

bool platform_read_display_mode(DisplayMode* mode)
{
    SDL_DisplayMode m;
    if (SDL_GetCurrentDisplayMode(0, &m) != 0)
        return false;
    *mode = to_display_mode(m);
    return true;
}

bool platform_switch_display_mode(const DisplayMode& mode)
{
    SDL_DisplayMode wanted{};
    wanted.w = mode.width;
    wanted.h = mode.height;
    wanted.refresh_rate = mode.refresh_hz;
    if (SDL_SetWindowDisplayMode(window, &wanted) == 0 && SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) == 0) {
        DisplayMode now;
        if (platform_read_display_mode(&now) && now.width == mode.width && now.height == mode.height) {
            PlatformEvent changed;
            changed.kind = PlatformEventKind::display_changed;
            changed.width = now.width;
            changed.height = now.height;
            changed.bits_per_pixel = now.bits_per_pixel;
            own_events.push_back(changed);
            return true;
        }
    }
    // Refused, or silently kept at another size: back to the plain borderless window.
    SDL_SetWindowFullscreen(window, 0);
    SDL_SetWindowSize(window, mode.width, mode.height);
    SDL_SetWindowPosition(window, 0, 0);
    return false;
}

void platform_restore_display_mode(const DisplayMode& /*mode*/)
{
    // Leaving full-screen puts back the desktop's own mode, size and refresh rate.
    if (window && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN))
        SDL_SetWindowFullscreen(window, 0);
}

const char* platform_setup_pixel_format()
{
    // SDL chooses and sets the pixel format when it creates the OpenGL window.
    return nullptr;
}

bool platform_create_gl_context(const char** why)
{
    gl_context = SDL_GL_CreateContext(window);
    if (!gl_context || SDL_GL_MakeCurrent(window, gl_context) != 0) {
        *why = SDL_GetError();
        return false;
    }
    return true;
}

void platform_delete_gl_context()
{
    if (gl_context) {
        SDL_GL_DeleteContext(gl_context);
        gl_context = nullptr;
    }
}

void* platform_gl_proc(const char* name)
{
    return SDL_GL_GetProcAddress(name);
}

bool platform_set_swap_interval(int interval)
{
    return SDL_GL_SetSwapInterval(interval) == 0;
}

void platform_swap_buffers()
{
    check_display();
    SDL_GL_SwapWindow(window);
}

bool platform_poll_event(PlatformEvent* event)
{
    if (close_signalled.exchange(false)) {
        *event = PlatformEvent{};
        event->kind = PlatformEventKind::close_request;
        return true;
    }
    if (!own_events.empty()) {
        *event = own_events.front();
        own_events.pop_front();
        return true;
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        *event = PlatformEvent{};
        if (translate(e, event))
            return true;
    }
    return false;
}

bool platform_wait_event(PlatformEvent* event, uint32_t timeout_ms)
{
    const uint32_t start = SDL_GetTicks();
    while (!platform_poll_event(event)) {
        const uint32_t waited = SDL_GetTicks() - start;
        if (waited >= timeout_ms)
            return false;
        wait_for_input(timeout_ms - waited);
    }
    return true;
}

uint32_t platform_tick_ms()
{
    return SDL_GetTicks();
}

namespace {

// The sound and decoder libraries print their own notes when there is no device
// or the track is damaged; the show says why in one line instead, so their stderr
// output is dropped while the audio opens and the track loads.
template <class F>
auto with_stderr_dropped(F run)
{
    std::fflush(stderr);
    const int saved = dup(2);
    const int null = open("/dev/null", O_WRONLY);
    if (saved >= 0 && null >= 0)
        dup2(null, 2);
    auto result = run();
    std::fflush(stderr);
    if (saved >= 0 && null >= 0)
        dup2(saved, 2);
    if (null >= 0)
        close(null);
    if (saved >= 0)
        close(saved);
    return result;
}

} // namespace

bool platform_music_open(const char* path, const char** why)
{
    static std::string reason;
    if (!music_file_readable(path, reason)) {
        *why = reason.c_str();
        return false;
    }
    if (!audio_open) {
        const bool opened = with_stderr_dropped([] {
            return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 && Mix_OpenAudio(44'100, MIX_DEFAULT_FORMAT, 2, 2048) == 0;
        });
        if (!opened) {
            reason = std::string("no sound device (") + SDL_GetError() + ")";
            *why = reason.c_str();
            return false;
        }
        audio_open = true;
        Mix_VolumeMusic(music_volume);
    }
    music = with_stderr_dropped([path] { return Mix_LoadMUS(path); });
    if (!music) {
        reason = std::string("not a playable MP3 (") + Mix_GetError() + ")";
        *why = reason.c_str();
        return false;
    }
    music_path = path;
    return true;
}

void platform_music_play_looped()
{
    if (music)
        Mix_PlayMusic(music, -1);
}

void platform_music_stop()
{
    if (audio_open)
        Mix_HaltMusic();
}

void platform_music_pause(bool paused)
{
    if (!music)
        return;
    if (paused)
        Mix_PauseMusic();
    else
        Mix_ResumeMusic();
}

void platform_music_seek_ms(uint32_t ms)
{
    if (music)
        Mix_SetMusicPosition(double(ms) / 1000.0);
}

void platform_music_volume(int percent)
{
    music_volume = std::clamp(percent, 0, 100) * MIX_MAX_VOLUME / 100;
    if (audio_open)
        Mix_VolumeMusic(music_volume);
}

#if !SDL_MIXER_VERSION_ATLEAST(2, 6, 0)
namespace {

// The track decoded whole into the mixer's output format, for mixers that cannot
// tell a track's length: its bytes over the bytes of one second.
uint32_t decoded_length_ms(const char* path)
{
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    if (!Mix_QuerySpec(&frequency, &format, &channels))
        return 0;
    Mix_Chunk* chunk = with_stderr_dropped([path] { return Mix_LoadWAV(path); });
    if (!chunk)
        return 0;
    const uint64_t bytes_per_second = uint64_t(frequency) * uint64_t(channels) * (SDL_AUDIO_BITSIZE(format) / 8);
    const uint32_t ms = bytes_per_second ? uint32_t(uint64_t(chunk->alen) * 1000 / bytes_per_second) : 0;
    Mix_FreeChunk(chunk);
    return ms;
}

} // namespace
#endif

uint32_t platform_music_length_ms()
{
    if (!music)
        return 0;
#if SDL_MIXER_VERSION_ATLEAST(2, 6, 0)
    const double seconds = Mix_MusicDuration(music);
    return seconds > 0 ? uint32_t(seconds * 1000.0) : 0;
#else
    return decoded_length_ms(music_path.c_str());
#endif
}
