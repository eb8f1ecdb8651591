// The show clock and the frame-rate title. All unsigned 32-bit milliseconds, so a
// wrap of the system tick changes nothing.
#pragma once

#include <cstdint>

extern uint32_t show_start_tick; // tick at the start of the show
extern uint32_t last_tick;       // tick read by the previous frame
extern int32_t fps_accum_ms;     // frame time since the title was last set
extern int32_t fps_frames;       // frames presented since the title was last set

// Starts the show clock; the host calls it right after start_show.
void start_show_clock();
// Reads the tick: the frame's show time, and the frame's time added to the
// frame-rate accumulator.
uint32_t advance_show_clock();
// Counts the presented frame; once 1000 ms have gathered, the title shows the count
// of frames and the excess time carries over.
void count_frame_for_title();
