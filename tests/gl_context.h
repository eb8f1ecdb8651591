// A real OpenGL context for the rendering tests: Mesa's software renderer on the
// offscreen backend (no display needed), 800 × 600, opened as the show opens its
// window, once per test process. Helpers read pixels back in the show's screen coordinates.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/start_show.h"

// The pixel at x from the left, y from the top of the 800 × 600 frame.
std::array<uint8_t, 4> pixel_at(int x, int y);
// Clears to black, resets the matrices to the identity and pushes the modelview
// once, as the frame driver does at the start of a frame.
void begin_test_frame();
void end_test_frame();
// Runs start_show in a scratch working directory (holding music.mp3 with the given
// bytes, if any), from a fresh generator and luminance slot, without the rehearsal
// unless asked; returns its stderr.
std::string start_show_in_scratch_directory(const char* music_bytes, size_t music_size,
                                            Rehearsal rehearsal = Rehearsal::skip);
// The show's content loaded once in this process, for tests that draw with it.
void ensure_show_loaded();

// A square RGBA texture of one colour per half (left, right), registered under
// name in a fresh registry; returns its index.
int32_t make_test_texture(const char* name, std::array<uint8_t, 4> left, std::array<uint8_t, 4> right, int side = 512);
