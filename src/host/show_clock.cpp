/*
 * Keeps the show time as unsigned millisecond differences from the start tick and gathers frame
 * time for the frame-rate title; start_show_clock must run before the first advance_show_clock.
 */
#include "host/show_clock.h"

#include <cstdio>

#include "platform/platform.h"

uint32_t show_start_tick = 0;
uint32_t last_tick = 0;
int32_t fps_accum_ms = 0;
int32_t fps_frames = 0;

void start_show_clock()
{
    show_start_tick = platform_tick_ms();
    last_tick = show_start_tick;
    fps_accum_ms = 0;
    fps_frames = 0;
}

uint32_t advance_show_clock()
{
    const uint32_t now = platform_tick_ms();
    fps_accum_ms += int32_t(now - last_tick);
    last_tick = now;
    return now - show_start_tick;
}

void count_frame_for_title()
{
    fps_frames += 1;
    if (fps_accum_ms < 1000)
        return;
    char title[16];
    std::snprintf(title, sizeof title, "%d", fps_frames);
    platform_set_window_title(title);
    fps_frames = 0;
    // Subtracting 1000 keeps the excess: 1030 ms gathered leaves 30 toward the next title.
    fps_accum_ms -= 1000;
}
