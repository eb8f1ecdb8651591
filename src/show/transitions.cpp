// The transitions are entry points of the frame driver; each draws nothing yet.
#include "show/transitions.h"

float shake_factor = 1.0f;

void crossfade_begin() {}
void crossfade_capture() {}
void crossfade_blend(int /*elapsed*/) {}
void draw_blackout(int /*elapsed*/, int /*duration*/) {}
void update_shake_factor() { shake_factor = 1.0f; }
void draw_glitch_lines() {}
void draw_edge_overlay() {}
