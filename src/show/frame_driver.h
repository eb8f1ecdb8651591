// The frame driver: one call draws and presents one frame of the show, chosen by
// the millisecond clock alone.
#pragma once

#include <cstdint>

// The show clock. All unsigned 32-bit milliseconds, so a wrap of the tick changes
// nothing.
extern uint32_t show_start_tick; // tick at the start of the show
extern uint32_t last_tick;       // tick read by the previous frame
extern uint32_t show_ms;         // milliseconds since the show started; set once per frame
extern int32_t fps_accum_ms;     // frame time since the title was last set
extern int32_t fps_frames;       // frames presented since the title was last set

// The clock the show reads: the system tick unless a tool or test puts its own
// virtual clock here.
extern uint32_t (*tick_source)();

// Starts the show clock; the host calls it right after start_show.
void start_show_clock();
// Reads the tick into show_ms and the frame-rate accumulator.
void advance_show_clock();
// Counts the presented frame; once 1000 ms have gathered, the title shows the count
// of frames and the excess time carries over.
void count_frame_for_title();

// Draws one frame into the back buffer and presents it.
void render_frame();
