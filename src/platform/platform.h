// The operating-system services the show needs, as plain functions and records.
// Everything above this header is written once; one backend per system implements
// every function below, chosen at build time:
//   src/platform/sdl/        SDL2 + SDL2_mixer: the show on a Linux display
//   src/platform/offscreen/  Mesa through EGL without a display, a virtual clock
//   src/platform/win32/      Win32, WGL and MCI: the show on Windows
//   src/platform/web/        emscripten: the show in a web page (WebGL, the page's
//                            keys and <audio>)
//   tests/fake_platform      scripted display, events and clock for the host's tests
// The Linux backends share src/platform/embedded/ (the resources linked into the
// executable) and src/platform/linux/ (how the allocator keeps freed memory, and
// the check that a track is a regular file, made without waiting on a FIFO); the
// offscreen and web backends share src/platform/egl/ (releasing what EGL gave).
// No system type crosses this header.
#pragma once

#include <cstddef>
#include <cstdint>

// A display mode as the system reports it. Pixel sizes in pixels, refresh in Hz.
struct DisplayMode {
    int width = 0;
    int height = 0;
    int bits_per_pixel = 0;
    int refresh_hz = 0;
};

// What the system tells the host between frames, already in the host's terms.
enum class PlatformEventKind {
    character,       // a typed character; code holds it (27 for Escape and Ctrl+[)
    close_request,   // the user or the system asks the window to close
    size_changed,    // the drawable changed size; width and height hold it
    display_changed, // the display now runs another mode; width, height, bits hold it
    key,             // a key went down; code names it, shift and repeat say how
    exposed,         // the window's picture was lost (uncovered, shown again): present it again
    pointer_press,   // the left mouse button went down at x, y; clicks: 2 for a double click
    pointer_release, // the left mouse button went up at x, y
    pointer_motion,  // the mouse moved to x, y with the left button held
};

// Keys that type no character, as key event codes (above every character code).
enum class PlatformKey : uint32_t { left = 0x110000, right, up, down, page_up, page_down, home, end };

struct PlatformEvent {
    PlatformEventKind kind = PlatformEventKind::character;
    // character: the character. key: the character the key types without modifiers
    // (letters lower-case; 27 Escape, 9 Tab, 32 Space), or a PlatformKey.
    uint32_t code = 0;
    bool shift = false;  // key: Shift was held
    bool repeat = false; // key: the key is held and the system repeats it
    int width = 0;
    int height = 0;
    int bits_per_pixel = 0;
    int x = 0, y = 0; // pointer events: drawable pixels from the window's top left
    int clicks = 0;   // pointer_press: presses in a row
};

// Start-up of the system layer. False when no video is available; why says so.
bool platform_init(const char** why);
// Releases what platform_init and the window took; safe to call more than once.
void platform_shutdown();
// Once loading is done: makes ready the memory the frames will take and give
// back, so that no frame waits for the system to map it. The work may go on in the
// background until platform_wait_frame_memory, which returns once it is done;
// drawing in between is allowed.
void platform_ready_frame_memory();
void platform_wait_frame_memory();

void platform_hide_cursor();

// The one window: borderless, at (x, y) of the primary display, w × h pixels, shown.
// It is created able to take an OpenGL context that is double buffered, RGBA,
// with a depth buffer.
bool platform_create_window(const char* title, int x, int y, int w, int h, const char** why);
// A window for tools that show the show at any size: decorated, resizable, w × h
// pixels, centred on the primary display, shown, and able to take the same OpenGL
// context as the show's.
bool platform_create_resizable_window(const char* title, int w, int h, const char** why);
// Desktop full-screen for that window, on or off; the display mode stays as it is.
void platform_set_desktop_fullscreen(bool on);
// A drawing surface of w × h pixels that is never shown, with the window's pixel
// format, for the context created on the window. A system buffer of the show's own
// size places every pixel as an 800 × 600 window does; a framebuffer object or a
// taller window does not (the rasteriser rounds positions against the buffer's
// height, counted from its top). A second call replaces the surface of the first.
bool platform_create_frame_surface(int w, int h, const char** why);
// Points the context at that surface (true) or back at the window (false).
void platform_use_frame_surface(bool on);
void platform_set_window_title(const char* title);
// Size of the window's drawable in pixels (the client area).
void platform_client_size(int* w, int* h);

bool platform_read_display_mode(DisplayMode* mode);
// Asks for mode (size only; depth and refresh as they are). True when the display
// now runs it; the backend then reports the change as a display_changed event.
bool platform_switch_display_mode(const DisplayMode& mode);
// Puts back a mode read at start (size and refresh rate).
void platform_restore_display_mode(const DisplayMode& mode);

// Pixel format of the window's surface: 0 on success, otherwise the text of the
// failed step ("ChoosePixelFormat failed" or "SetPixelFormat failed").
const char* platform_setup_pixel_format();
bool platform_create_gl_context(const char** why);
void platform_delete_gl_context();
// An OpenGL entry point by name, or null.
void* platform_gl_proc(const char* name);
// False when the driver cannot pace swaps.
bool platform_set_swap_interval(int interval);
// Shows the frame. A display found lost, here or in any other call, ends the
// process with status 1 and one line on stderr.
void platform_swap_buffers();

// Takes the next waiting event without blocking; false when none waits.
bool platform_poll_event(PlatformEvent* event);
// Takes the next event, waiting up to timeout_ms milliseconds for one to come; false
// when none came in that time.
bool platform_wait_event(PlatformEvent* event, uint32_t timeout_ms);

// Milliseconds since an arbitrary origin; wraps modulo 2^32.
uint32_t platform_tick_ms();

// The embedded resource with integer id (777 meshes, 888 textures, 999 loading
// picture): its bytes, valid for the life of the process, or null if absent.
const uint8_t* platform_resource(int id, size_t* size);

// Music. Open fails with a reason (no device, no file, a directory or another file
// that is not a regular one, unreadable file) and never waits on a FIFO;
// play and stop are harmless without an open track.
bool platform_music_open(const char* path, const char** why);
void platform_music_play_looped();
void platform_music_stop();
// Holds the playing track where it is (true) or lets it go on (false).
void platform_music_pause(bool paused);
// Moves the playing track to ms from its start, paused or not; ms below its length.
void platform_music_seek_ms(uint32_t ms);
// The open track's loudness in percent of full, 0 … 100.
void platform_music_volume(int percent);
// Length of the open track in milliseconds; 0 without one or when it cannot be told.
uint32_t platform_music_length_ms();
