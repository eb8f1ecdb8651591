// Texture strips laid at pixel positions of the 800 × 600 frame: a band of rows of
// a 512 × 512 texture shown texel for pixel, x from the left and y from the top.
// Every strip returns to the frame's identity modelview first, and leaves the
// projection of set_ortho_2d, its texture bound, blending off with its own blend
// function, depth test and writes on and the colour opaque white.
#pragma once

#include <cstdint>

// One quad over the whole square −1 … 1 of set_ortho_2d, texture corners (0, 0) at
// the bottom left to (1, 1) at the top right. Changes no state.
void draw_full_screen_quad();

// 512 wide, alpha blended (alpha: 0 … 255 times the texture's own alpha).
void draw_screen_strip(int x, int y, int row, int height, int texture, int alpha);
// 256 wide: half 0 shows the texture's left half, 1 its right half.
void draw_screen_half_strip(int x, int y, int row, int height, int texture, int alpha, int half);
// 512 wide, added to the frame (the alpha has no effect).
void draw_screen_strip_add(int x, int y, int row, int height, int texture, int alpha);
// shift in the units of set_ortho_2d (1 = 400 pixels) added to both edges; an edge
// whose snap flag is 1 moves by the shift truncated to whole pixels.
void draw_screen_strip_shifted(float shift, int x, int y, int row, int height, int texture, int alpha,
                               uint8_t snap_left, uint8_t snap_right);
void draw_screen_strip_shifted_add(float shift, int x, int y, int row, int height, int texture, int alpha,
                                   uint8_t snap_left, uint8_t snap_right);
