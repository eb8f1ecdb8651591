// The frame driver: draws the frame of one show time. It draws and reports; the
// host presents the frame, ends the show and keeps the title.
#pragma once

#include <cstdint>

// Draws the frame the show presents at ms into the back buffer and finishes it:
// clear, the identity modelview pushed, the clock, the shake factor, the scene
// schedule, the fades to black, the glitch lines, the edge frame. Writes show_ms.
// True once the show has ended (ms after its last millisecond).
bool draw_frame(uint32_t ms);
