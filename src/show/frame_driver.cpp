#include "show/frame_driver.h"

#include <GL/gl.h>

#include "show/timeline.h"
#include "show/transitions.h"
#include "state/frame_state.h"

bool draw_frame(uint32_t ms)
{
    glClearColor(0, 0, 0, 0.5f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPushMatrix(); // the identity modelview, kept for the whole frame

    show_ms = ms;
    update_shake_factor();
    run_scene_schedule(show_ms);
    run_fade_schedule(show_ms);
    draw_glitch_lines();
    if (edge_overlay_shown(show_ms))
        draw_edge_overlay();

    glPopMatrix();
    glFinish();
    return show_ms > show_end_ms;
}
