/*
 * Storage for the per-frame globals: scale 1, clock 0, no shake.
 */
#include "state/frame_state.h"

Rect client_rect;
int render_scale = 1;
uint32_t show_ms = 0;
float shake_factor = 1.0f;
