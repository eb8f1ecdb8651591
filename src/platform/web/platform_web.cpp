// The platform layer in a web page, built with emscripten: the page's canvas
// through EGL (which starts emscripten's OpenGL 1.x emulation on WebGL 1), the
// resources and the music the page fetched, the page's keyboard, and a clock that
// follows the music. The show draws into a frame surface of 800N × 600N pixels at
// the render scale N the page asks for; each swap scales it into the canvas, hands
// it to the browser and waits for its next animation frame.
//
// The canvas, its context and the resources stay for the page's life: the page
// plays the show again by starting main again in the same process.
//
// What the page provides is in page_services.js, the frame surface in
// frame_surface.js; what the emulation lacks of the OpenGL the show speaks, in
// gl_gaps.js.
#include "platform/platform.h"
#include "platform/egl/egl_session.h"
#include "platform/web/platform_web.h"

#include <EGL/egl.h>
#include <GL/gl.h>

#include <cstdlib>
#include <string>

// page_services.js
extern "C" {
// Size of a resource the page fetched, 0 when it has none; copy puts it at out.
uint32_t halvekin_page_resource_size(int id);
void halvekin_page_resource_copy(int id, uint8_t* out);
// The next key the page took, as a character code (0: none waits).
uint32_t halvekin_page_next_character();
void halvekin_page_set_title(const char* title);
// Milliseconds of the page clock, or of the music while it plays (see there).
uint32_t halvekin_page_tick_ms();
// Returns once the page started the show (its click): 1 when the page has the
// track; otherwise writes why (a C string the page keeps) to *why and returns 0.
int halvekin_page_music_open(const char** why);
void halvekin_page_music_play_looped();
void halvekin_page_music_stop();
void halvekin_page_music_pause(int paused);
void halvekin_page_music_volume(int percent);
void halvekin_page_music_seek_ms(uint32_t ms);
uint32_t halvekin_page_music_length_ms();
// Gives the drawn frame to the browser and returns at its next animation frame.
void halvekin_page_present_frame();
// Returns once the browser has drawn everything asked so far.
void halvekin_page_wait_for_drawing();
void halvekin_page_show_ended();
// Gives the frame surface the render scale the page asks for (1, 2 or 4) and binds
// it; returns the scale it has. With verify, or once the show loaded, asks whether
// the browser can draw at that scale (which waits for the GPU process) and takes 1
// if not.
int halvekin_page_follow_render_scale(int verify);
}

// gl_gaps.js: what the emulation needs once the context exists.
extern "C" void halvekin_gl_context_ready();

// gl_gaps.js: the two extension entry points the show asks for by name.
extern "C" void glActiveTextureARB(GLenum texture);
extern "C" void glMultiTexCoord2fARB(GLenum target, GLfloat s, GLfloat t);

namespace {

EGLDisplay display = EGL_NO_DISPLAY;
EGLSurface surface = EGL_NO_SURFACE;
EGLContext context = EGL_NO_CONTEXT;
EGLConfig config = nullptr;

constexpr int frame_width = 800; // the frame surface at render scale 1
constexpr int frame_height = 600;
// The page is the screen: the show's own mode, nothing to switch.
constexpr DisplayMode page_mode = {frame_width, frame_height, 32, 60};

int frame_scale = 1;
void (*follow_render_scale)(int scale) = nullptr;
bool size_changed = false; // an event to give: the frame surface took another scale

void follow_page_scale(bool verify = false)
{
    const int scale = halvekin_page_follow_render_scale(verify ? 1 : 0);
    if (scale == frame_scale)
        return;
    frame_scale = scale;
    if (follow_render_scale)
        follow_render_scale(scale);
    size_changed = true;
}

} // namespace

void web_follow_render_scale(void (*follow)(int scale))
{
    follow_render_scale = follow;
    follow(frame_scale);
}

bool platform_init(const char** why)
{
    if (display != EGL_NO_DISPLAY)
        return true; // the page's, from a show before
    display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
        *why = egl_failure("opening the page's canvas");
        return false;
    }
    return true;
}

// The canvas and its context stay for a show again; the page learns the show ended.
void platform_shutdown()
{
    if (display == EGL_NO_DISPLAY)
        return;
    halvekin_page_show_ended();
}

// The page's memory is the browser's: nothing to ready beside the rehearsal.
void platform_ready_frame_memory() {}

// What a first frame would wait for in the page is the drawing the rehearsal asked
// for (every shader compiled), done here instead, once the rehearsal is over; and
// whether the browser draws at the render scale, which the first frame takes.
void platform_wait_frame_memory()
{
    halvekin_page_wait_for_drawing();
    follow_page_scale(true);
}

void platform_hide_cursor() {}

// The canvas: RGB of 8 bits a channel, no alpha (the frame is opaque on the page),
// a 16-bit depth buffer, no multisampling, as the show's pixel format asks. The
// page made the canvas's WebGL context already, opaque and with no depth buffer,
// which EGL takes as it is: the show draws into the frame surface, whose depth
// buffer is the one asked here.
bool platform_create_window(const char* title, int /*x*/, int /*y*/, int /*w*/, int /*h*/, const char** why)
{
    platform_set_window_title(title);
    if (surface != EGL_NO_SURFACE)
        return true;
    const EGLint attributes[] = {EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 0,
                                 EGL_DEPTH_SIZE, 16, EGL_SAMPLES, 0, EGL_NONE};
    EGLint count = 0;
    if (!eglChooseConfig(display, attributes, &config, 1, &count) || count < 1) {
        *why = egl_failure("choosing the canvas's pixel format");
        return false;
    }
    surface = eglCreateWindowSurface(display, config, 0, nullptr);
    if (surface == EGL_NO_SURFACE) {
        *why = egl_failure("taking the canvas");
        return false;
    }
    return true;
}

bool platform_create_resizable_window(const char* title, int w, int h, const char** why)
{
    return platform_create_window(title, 0, 0, w, h, why);
}

// The page's own fullscreen (F or its button) keeps the aspect; the show asks none.
void platform_set_desktop_fullscreen(bool /*on*/) {}

bool platform_create_frame_surface(int /*w*/, int /*h*/, const char** why)
{
    *why = "a page has no hidden drawing surface";
    return false;
}

void platform_use_frame_surface(bool /*on*/) {}

void platform_set_window_title(const char* title)
{
    halvekin_page_set_title(title);
}

// The frame surface: the page scales it into the canvas, whatever its size.
void platform_client_size(int* w, int* h)
{
    *w = surface != EGL_NO_SURFACE ? frame_width * frame_scale : 0;
    *h = surface != EGL_NO_SURFACE ? frame_height * frame_scale : 0;
}

bool platform_read_display_mode(DisplayMode* mode)
{
    *mode = page_mode;
    return true;
}

bool platform_switch_display_mode(const DisplayMode& /*mode*/)
{
    return false;
}

void platform_restore_display_mode(const DisplayMode& /*mode*/) {}

const char* platform_setup_pixel_format()
{
    return nullptr; // chosen with the canvas
}

bool platform_create_gl_context(const char** why)
{
    if (context != EGL_NO_CONTEXT) { // the page's, from a show before
        follow_page_scale();
        return true;
    }
    const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    context = eglCreateContext(display, config, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) {
        *why = egl_failure("creating the WebGL context");
        return false;
    }
    if (!eglMakeCurrent(display, surface, surface, context)) {
        *why = egl_failure("making the WebGL context current");
        return false;
    }
    halvekin_gl_context_ready();
    follow_page_scale();
    return true;
}

// WebGL gives a canvas one context for its life: it stays for a show again.
void platform_delete_gl_context() {}

void* platform_gl_proc(const char* name)
{
    struct Entry {
        const char* name;
        void* proc;
    };
    static const Entry own[] = {
        {"glActiveTextureARB", reinterpret_cast<void*>(&glActiveTextureARB)},
        {"glMultiTexCoord2fARB", reinterpret_cast<void*>(&glMultiTexCoord2fARB)},
    };
    for (const Entry& e : own)
        if (std::string(name) == e.name)
            return e.proc;
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

// The browser presents at its own pace, the display's.
bool platform_set_swap_interval(int /*interval*/)
{
    return true;
}

// The frame into the canvas; then the scale the page asks for now, which the next
// frame is drawn at (the host learns the size from the event it makes).
void platform_swap_buffers()
{
    halvekin_page_present_frame();
    follow_page_scale();
}

bool platform_poll_event(PlatformEvent* event)
{
    if (size_changed) {
        size_changed = false;
        *event = PlatformEvent{};
        event->kind = PlatformEventKind::size_changed;
        platform_client_size(&event->width, &event->height);
        return true;
    }
    const uint32_t code = halvekin_page_next_character();
    if (code == 0)
        return false;
    *event = PlatformEvent{};
    event->kind = PlatformEventKind::character;
    event->code = code;
    return true;
}

// The page's one thread must not block: what came is taken, and nothing is waited for.
bool platform_wait_event(PlatformEvent* event, uint32_t /*timeout_ms*/)
{
    return platform_poll_event(event);
}

uint32_t platform_tick_ms()
{
    return halvekin_page_tick_ms();
}

const uint8_t* platform_resource(int id, size_t* size)
{
    struct Copy {
        int id;
        uint8_t* bytes;
        size_t size;
    };
    static Copy copies[] = {{777, nullptr, 0}, {888, nullptr, 0}, {999, nullptr, 0}};
    for (Copy& c : copies) {
        if (c.id != id)
            continue;
        if (!c.bytes) {
            c.size = halvekin_page_resource_size(id);
            c.bytes = c.size ? static_cast<uint8_t*>(std::malloc(c.size)) : nullptr;
            if (c.bytes)
                halvekin_page_resource_copy(id, c.bytes);
        }
        *size = c.bytes ? c.size : 0;
        return c.bytes;
    }
    *size = 0;
    return nullptr;
}

bool platform_music_open(const char* /*path*/, const char** why)
{
    return halvekin_page_music_open(why) != 0;
}

void platform_music_play_looped()
{
    halvekin_page_music_play_looped();
}

void platform_music_stop()
{
    halvekin_page_music_stop();
}

void platform_music_pause(bool paused)
{
    halvekin_page_music_pause(paused ? 1 : 0);
}

void platform_music_seek_ms(uint32_t ms)
{
    halvekin_page_music_seek_ms(ms);
}

void platform_music_volume(int percent)
{
    halvekin_page_music_volume(percent);
}

uint32_t platform_music_length_ms()
{
    return halvekin_page_music_length_ms();
}
