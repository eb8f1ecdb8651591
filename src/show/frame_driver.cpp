#include "show/frame_driver.h"

#include <GL/gl.h>

#include <cstdio>

#include "host/host.h"
#include "platform/platform.h"
#include "show/timeline.h"
#include "show/transitions.h"

uint32_t show_start_tick = 0;
uint32_t last_tick = 0;
uint32_t show_ms = 0;
int32_t fps_accum_ms = 0;
int32_t fps_frames = 0;

uint32_t (*tick_source)() = platform_tick_ms;

void start_show_clock()
{
    show_start_tick = tick_source();
    last_tick = show_start_tick;
    fps_accum_ms = 0;
    fps_frames = 0;
}

void advance_show_clock()
{
    const uint32_t now = tick_source();
    show_ms = now - show_start_tick;
    fps_accum_ms += int32_t(now - last_tick);
    last_tick = now;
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
    fps_accum_ms -= 1000;
}

void render_frame()
{
    glClearColor(0, 0, 0, 0.5f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPushMatrix(); // the identity modelview, kept for the whole frame

    advance_show_clock();
    update_shake_factor();
    run_scene_schedule(show_ms);
    run_fade_schedule(show_ms);
    draw_glitch_lines();
    if (edge_overlay_shown(show_ms))
        draw_edge_overlay();
    if (show_ms > show_end_ms) { // the host takes the close on its next pass
        post_close_request();
        platform_music_stop();
    }

    glPopMatrix();
    glFinish();
    platform_swap_buffers();
    count_frame_for_title();
}
