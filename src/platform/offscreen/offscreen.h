// What the offscreen backend offers beyond the platform header: the virtual clock
// its caller sets, and the title the show last gave its window.
#pragma once

#include <cstdint>

// The value platform_tick_ms returns from now on (0 at start).
void offscreen_set_tick_ms(uint32_t ms);
const char* offscreen_window_title();
