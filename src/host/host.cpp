#include "host/host.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string_view>

#include "host/show_clock.h"
#include "host/start_show.h"
#include "render/camera.h"
#include "show/frame_driver.h"

DisplayMode saved_display_mode;
DisplayMode requested_display_mode;
bool gl_context_created = false;
bool context_ready = false;
bool show_started = false;
bool display_mode_refused = false;

namespace {

// Set when the display called the switch to 800 × 600 done.
bool display_switch_done = false;

struct QueuedMessage {
    Message message;
    uint32_t wparam;
    uint32_t lparam;
};

std::deque<QueuedMessage> message_queue;
int exit_status = 0; // 0 for a normal end, 1 once a start-up step failed
const char* program_name = "halvekin"; // what every message of the host starts with

constexpr uint32_t escape_character = 27;

void fail(const char* what, const char* why)
{
    std::fprintf(stderr, "%s: %s%s%s\n", program_name, what, why ? ": " : "", why ? why : "");
    exit_status = 1;
}

bool is_show_mode(const DisplayMode& mode)
{
    return mode.width == show_width && mode.height == show_height;
}

void fill_client_rect()
{
    client_rect.left = 0;
    client_rect.top = 0;
    platform_client_size(&client_rect.right, &client_rect.bottom);
    client_rect.right /= render_scale; // in frame pixels
    client_rect.bottom /= render_scale;
}

// The system's events become messages in the order they arrived.
void take_platform_events()
{
    PlatformEvent event;
    while (platform_poll_event(&event)) {
        switch (event.kind) {
        case PlatformEventKind::character:
            post_message(Message::character, event.code);
            break;
        case PlatformEventKind::close_request:
            post_message(Message::close);
            break;
        case PlatformEventKind::size_changed:
            post_message(Message::size);
            break;
        case PlatformEventKind::display_changed:
            post_message(Message::display_change, uint32_t(event.bits_per_pixel),
                         uint32_t(event.width & 0xFFFF) | uint32_t(event.height & 0xFFFF) << 16);
            break;
        case PlatformEventKind::key:     // the show reads typed characters only
        case PlatformEventKind::exposed: // every frame is presented anyway
        case PlatformEventKind::pointer_press: // nor does it take the mouse
        case PlatformEventKind::pointer_release:
        case PlatformEventKind::pointer_motion:
            break;
        }
    }
}

// Handles every waiting message; false once the quit message is taken.
bool handle_messages()
{
    take_platform_events();
    while (!message_queue.empty()) {
        const QueuedMessage m = message_queue.front();
        message_queue.pop_front();
        if (m.message == Message::quit)
            return false;
        window_proc(m.message, m.wparam, m.lparam);
    }
    return true;
}

void shut_down()
{
    if (gl_context_created) {
        platform_delete_gl_context();
        gl_context_created = false;
    }
    context_ready = false;
    platform_restore_display_mode(saved_display_mode);
    platform_music_stop();
    post_message(Message::quit);
}

// Said once where the show plays in its window on the desktop as it is.
void play_on_desktop_as_it_is(const char* what_the_display_did)
{
    std::fprintf(stderr, "%s: the display %s; playing in a 800 x 600 window on the desktop as it is\n", program_name,
                 what_the_display_did);
    display_mode_refused = true;
}

// Brings the display into 800 × 600 unless it is there; the context follows the
// display change. A refused switch is said once and the show plays as it is.
void enter_show_mode()
{
    platform_read_display_mode(&requested_display_mode);
    platform_read_display_mode(&saved_display_mode);
    if (is_show_mode(requested_display_mode)) {
        init_gl_context(32, show_width, show_height);
        return;
    }
    requested_display_mode.width = show_width;
    requested_display_mode.height = show_height;
    display_switch_done = platform_switch_display_mode(requested_display_mode);
    if (!display_switch_done) {
        play_on_desktop_as_it_is("refused the 800 x 600 mode");
        init_gl_context(32, show_width, show_height);
    }
}

// The show rehearses behind its loading picture unless HALVEKIN_REHEARSAL is
// "skip" ("every_state" is the default): halvekin-bench-startup times its
// start-up both ways. Any other value is said to be ignored, in one line.
Rehearsal rehearsal_asked()
{
    const char* asked = std::getenv("HALVEKIN_REHEARSAL");
    if (!asked || std::string_view(asked) == "every_state")
        return Rehearsal::every_state;
    if (std::string_view(asked) == "skip")
        return Rehearsal::skip;
    std::fprintf(stderr, "%s: HALVEKIN_REHEARSAL=%s ignored (it takes skip or every_state); rehearsing every state\n",
                 program_name, asked);
    return Rehearsal::every_state;
}

} // namespace

void post_message(Message message, uint32_t wparam, uint32_t lparam)
{
    message_queue.push_back({message, wparam, lparam});
}

void post_close_request()
{
    post_message(Message::close);
}

int window_proc(Message message, uint32_t wparam, uint32_t lparam)
{
    switch (message) {
    case Message::close: // destroying the window sends the destroy message at once
        return window_proc(Message::destroy, 0, 0);
    case Message::destroy:
        shut_down();
        return 1;
    case Message::size:
        fill_client_rect();
        resize_viewport(client_rect.right, client_rect.bottom);
        return 1;
    case Message::display_change:
        init_gl_context(int(wparam), int(lparam & 0xFFFF), int(lparam >> 16));
        return 0;
    case Message::character:
        return handle_char(wparam);
    case Message::quit:
        return 0;
    }
    return 0;
}

int handle_char(uint32_t wparam)
{
    if ((wparam & 0xFF) == escape_character)
        post_close_request();
    return 0;
}

int setup_pixel_format()
{
    if (const char* failed_step = platform_setup_pixel_format()) {
        fail(failed_step, nullptr);
        return 0;
    }
    return 1;
}

void init_gl_context(int /*bits*/, int width, int height)
{
    DisplayMode current;
    platform_read_display_mode(&current);
    if (!is_show_mode(current) && !display_mode_refused) {
        if (gl_context_created || !display_switch_done)
            return;
        // The display called the switch done, and by its change message runs another
        // mode again (wine's virtual desktop does, now and then): no change to 800 x
        // 600 is coming, and waiting for one would leave the show without a context.
        play_on_desktop_as_it_is("went back from the 800 x 600 mode after switching to it");
    }
    if (!setup_pixel_format())
        post_message(Message::quit);
    const char* why = nullptr;
    if (!platform_create_gl_context(&why)) {
        fail("cannot create the OpenGL context", why);
        post_message(Message::quit);
        return;
    }
    gl_context_created = true;
    fill_client_rect();
    init_gl_state(width, height);
    context_ready = true;
}

void init_gl_state(int width, int height)
{
    glClearIndex(0);
    glClearDepth(1);
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    gluPerspective(45, double(width) / double(height), 1, 9);
    glMatrixMode(GL_MODELVIEW);
}

void render_frame()
{
    if (draw_frame(advance_show_clock())) { // the host takes the close on its next pass
        post_close_request();
        platform_music_stop();
    }
    platform_swap_buffers();
    count_frame_for_title();
}

bool open_show_window(const char* title, const char* program)
{
    program_name = program;
    message_queue.clear();
    exit_status = 0;
    gl_context_created = context_ready = show_started = display_mode_refused = display_switch_done = false;
    const char* why = nullptr;
    if (!platform_init(&why)) {
        fail("cannot start the video system", why);
        return false;
    }
    platform_hide_cursor();
    if (!platform_create_window(title, 0, 0, show_width * render_scale, show_height * render_scale, &why)) {
        fail("cannot open the window", why);
        platform_shutdown();
        return false;
    }
    enter_show_mode();
    return true;
}

int host_main()
{
    if (!open_show_window("halvekin engine"))
        return exit_status;
    while (handle_messages()) {
        if (!context_ready)
            continue;
        if (!show_started) {
            start_show(rehearsal_asked());
            start_show_clock();
            show_started = true;
        }
        render_frame();
    }
    platform_shutdown();
    return exit_status;
}
