// What the frame driver lays over and between the scenes: the crossfade, the fades
// to black, the shake factor, the glitch-line bursts and the screen-edge frame.
#pragma once

#include <cstdint>

// The three steps around a crossfade's two scene calls.
void crossfade_begin();
void crossfade_capture();
void crossfade_blend(int elapsed); // elapsed: 1 … 500 ms since the crossfade began

// Black over the frame with opacity elapsed / duration, 0 <= elapsed <= duration.
void draw_blackout(int elapsed, int duration);
// The shake factor at a show time; update_shake_factor stores it for the frame.
float shake_factor_at(uint32_t show_ms);
void update_shake_factor();
void draw_glitch_lines();
void draw_edge_overlay();
