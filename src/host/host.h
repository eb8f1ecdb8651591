// The application host: window, display mode, OpenGL context and the message loop
// that never blocks. The frame driver and the start-up sequence run inside it.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "state/frame_state.h"

// Messages the window procedure handles, in the host's own terms. close asks for the
// window to be destroyed; destroy shuts the show down; quit ends the loop.
enum class Message { close, destroy, size, display_change, character, quit };

extern DisplayMode saved_display_mode;     // the mode in force when the show started
extern DisplayMode requested_display_mode; // that mode with 800 × 600 pixels
extern bool gl_context_created;
extern bool context_ready; // the context exists and its first state is set
extern bool show_started;  // start_show has run and the show clock runs
// The mode switch was refused: the show plays in the desktop's mode as it is.
extern bool display_mode_refused;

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
void init_gl_state(int width, int height);

// Draws the frame of the clock's show time, ends the show after its last
// millisecond, presents the frame and counts it for the title.
void render_frame();

// Opens the video system, the window and the context as the show does (the display
// brought into 800 × 600, the window render_scale times that); false after saying
// why, in a line that starts with program. For tools and tests that draw the show
// without its loop: with context_ready set, start_show may run.
bool open_show_window(const char* title, const char* program = "halvekin");

// Runs the show from start to end; the process's exit status (0 for a normal end).
int host_main();
