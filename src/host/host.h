// The application host: window, display mode, OpenGL context and the message loop
// that never blocks. The frame driver and the start-up sequence run inside it.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// The window's client area in pixels; left and top are always 0.
struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// Messages the window procedure handles, in the host's own terms. close asks for the
// window to be destroyed; destroy shuts the show down; quit ends the loop.
enum class Message { close, destroy, size, display_change, character, quit };

extern Rect client_rect;
extern DisplayMode saved_display_mode;     // the mode in force when the show started
extern DisplayMode requested_display_mode; // that mode with 800 × 600 pixels
extern bool gl_context_created;
extern bool context_ready; // the context exists and its first state is set
extern bool show_started;  // start_show has run and the show clock runs
// The mode switch was refused: the show plays in the desktop's mode as it is.
extern bool display_mode_refused;

// Window and display size of the show, in pixels.
constexpr int show_width = 800;
constexpr int show_height = 600;

// Queues a message for the next pass of the loop (PostMessage).
void post_message(Message message, uint32_t wparam = 0, uint32_t lparam = 0);
// Asks the window to close: the next pass destroys it and ends the loop.
void post_close_request();

// display_change: wparam bits per pixel, lparam width | height << 16.
// character: wparam the character. Returns the message's result.
int window_proc(Message message, uint32_t wparam, uint32_t lparam);
// Posts a close request for Escape (low byte 27); other characters do nothing.
int handle_char(uint32_t wparam);
// Creates the context when the display runs 800 × 600 (or the switch was refused).
// bits is ignored; width and height feed the first projection only.
void init_gl_context(int bits, int width, int height);
// 1 on success; 0 after printing the failed step.
int setup_pixel_format();
// Viewport (0, 0, w, h) and a 45° perspective with near plane 1 and far plane 10;
// leaves the modelview matrix selected.
void resize_viewport(int width, int height);
void init_gl_state(int width, int height);

// Runs the show from start to end; the process's exit status (0 for a normal end).
int host_main();
