// The platform layer with no display: Mesa's OpenGL on an EGL pbuffer of the
// window's size (EGL's surfaceless platform, so no display server is needed), a
// virtual clock, no events and no sound. Capture, benchmarks and the GL tests draw
// the show through it. The pbuffer has one colour buffer, the back buffer: a frame
// is read with glReadPixels before the swap, and the swap changes nothing.
#include "platform/offscreen/offscreen.h"
#include "platform/egl/egl_session.h"
#include "platform/linux/heap.h"
#include "platform/linux/music_file.h"
#include "platform/linux/software_renderer.h"
#include "platform/platform.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <string>

namespace {

EGLDisplay display = EGL_NO_DISPLAY;
EGLConfig config = nullptr;
EGLSurface surface = EGL_NO_SURFACE;
EGLSurface frame_surface = EGL_NO_SURFACE; // a second pbuffer, when one was asked for
EGLContext context = EGL_NO_CONTEXT;
int surface_width = 0;
int surface_height = 0;
uint32_t virtual_tick = 0;
std::string window_title;

// The show's own display mode: the surface is the screen.
constexpr DisplayMode offscreen_mode = {800, 600, 32, 60};

} // namespace

void offscreen_set_tick_ms(uint32_t ms)
{
    virtual_tick = ms;
}

const char* offscreen_window_title()
{
    return window_title.c_str();
}

bool platform_init(const char** why)
{
    keep_freed_memory();
    spread_software_rendering();
    display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
        *why = egl_failure("opening Mesa's surfaceless EGL display");
        display = EGL_NO_DISPLAY;
        return false;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
        *why = egl_failure("choosing desktop OpenGL");
        return false;
    }
    return true;
}

void platform_shutdown()
{
    // The frame surface first: egl_release makes the context current on nothing.
    if (display != EGL_NO_DISPLAY && frame_surface != EGL_NO_SURFACE)
        eglDestroySurface(display, frame_surface);
    frame_surface = EGL_NO_SURFACE;
    egl_release(display, surface, context);
}

void platform_ready_frame_memory()
{
    start_readying_heap_for_frames();
}

void platform_wait_frame_memory()
{
    finish_readying_heap_for_frames();
}

void platform_hide_cursor() {}

// The window is a pbuffer of the same size: RGB of 8 bits a channel and a depth
// buffer, as the show's pixel format asks.
bool platform_create_window(const char* title, int /*x*/, int /*y*/, int w, int h, const char** why)
{
    const EGLint config_attributes[] = {
        EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8,
        EGL_BLUE_SIZE, 8, EGL_DEPTH_SIZE, 16, EGL_NONE,
    };
    // Exactly 8 bits a channel: the sort order of eglChooseConfig puts deeper colour
    // first, and a 10-bit buffer would round every blend differently.
    EGLConfig candidates[64];
    EGLint count = 0;
    eglChooseConfig(display, config_attributes, candidates, 64, &count);
    config = nullptr;
    for (EGLint i = 0; i < count && !config; ++i) {
        EGLint red = 0, green = 0, blue = 0;
        eglGetConfigAttrib(display, candidates[i], EGL_RED_SIZE, &red);
        eglGetConfigAttrib(display, candidates[i], EGL_GREEN_SIZE, &green);
        eglGetConfigAttrib(display, candidates[i], EGL_BLUE_SIZE, &blue);
        if (red == 8 && green == 8 && blue == 8)
            config = candidates[i];
    }
    if (!config) {
        *why = egl_failure("finding an 8-bit RGB pbuffer configuration with depth");
        return false;
    }
    const EGLint surface_attributes[] = {EGL_WIDTH, w, EGL_HEIGHT, h, EGL_NONE};
    surface = eglCreatePbufferSurface(display, config, surface_attributes);
    if (surface == EGL_NO_SURFACE) {
        *why = egl_failure("creating the pbuffer");
        return false;
    }
    surface_width = w;
    surface_height = h;
    window_title = title;
    return true;
}

// Offscreen there is no other kind of window: the same pbuffer.
bool platform_create_resizable_window(const char* title, int w, int h, const char** why)
{
    return platform_create_window(title, 0, 0, w, h, why);
}

void platform_set_desktop_fullscreen(bool /*on*/) {}

// A pbuffer of its own, as the window is one; a second call replaces it. The
// context stays where it is until platform_use_frame_surface.
bool platform_create_frame_surface(int w, int h, const char** why)
{
    const EGLint surface_attributes[] = {EGL_WIDTH, w, EGL_HEIGHT, h, EGL_NONE};
    const EGLSurface made = eglCreatePbufferSurface(display, config, surface_attributes);
    if (made == EGL_NO_SURFACE) {
        *why = egl_failure("creating the frame's pbuffer");
        return false;
    }
    if (frame_surface != EGL_NO_SURFACE) {
        if (eglGetCurrentSurface(EGL_DRAW) == frame_surface)
            eglMakeCurrent(display, surface, surface, context);
        eglDestroySurface(display, frame_surface);
    }
    frame_surface = made;
    return true;
}

void platform_use_frame_surface(bool on)
{
    const EGLSurface target = on && frame_surface != EGL_NO_SURFACE ? frame_surface : surface;
    eglMakeCurrent(display, target, target, context);
}

void platform_set_window_title(const char* title)
{
    window_title = title;
}

void platform_client_size(int* w, int* h)
{
    *w = surface_width;
    *h = surface_height;
}

bool platform_read_display_mode(DisplayMode* mode)
{
    *mode = offscreen_mode;
    return true;
}

bool platform_switch_display_mode(const DisplayMode& mode)
{
    return mode.width == offscreen_mode.width && mode.height == offscreen_mode.height;
}

void platform_restore_display_mode(const DisplayMode& /*mode*/) {}

const char* platform_setup_pixel_format()
{
    return nullptr; // chosen with the pbuffer's configuration
}

bool platform_create_gl_context(const char** why)
{
    context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr); // a compatibility context
    if (context == EGL_NO_CONTEXT) {
        *why = egl_failure("creating the OpenGL context");
        return false;
    }
    if (!eglMakeCurrent(display, surface, surface, context)) {
        *why = egl_failure("making the OpenGL context current");
        return false;
    }
    return true;
}

void platform_delete_gl_context()
{
    egl_release_context(display, context);
}

void* platform_gl_proc(const char* name)
{
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

bool platform_set_swap_interval(int /*interval*/)
{
    return false; // nothing to pace: no display
}

void platform_swap_buffers() {}

bool platform_poll_event(PlatformEvent* /*event*/)
{
    return false;
}

bool platform_wait_event(PlatformEvent* /*event*/, uint32_t /*timeout_ms*/)
{
    return false; // nothing comes without a display, and the virtual clock moves only when set
}

uint32_t platform_tick_ms()
{
    return virtual_tick;
}

// Nothing is played; a readable track is accepted, so the show says nothing about
// it, and tools that need the sound lay the file under their own output.
bool platform_music_open(const char* path, const char** why)
{
    static std::string reason;
    if (music_file_readable(path, reason))
        return true;
    *why = reason.c_str();
    return false;
}

void platform_music_play_looped() {}
void platform_music_stop() {}
void platform_music_pause(bool /*paused*/) {}
void platform_music_seek_ms(uint32_t /*ms*/) {}

uint32_t platform_music_length_ms()
{
    return 0;
}

void platform_music_volume(int /*percent*/) {}
