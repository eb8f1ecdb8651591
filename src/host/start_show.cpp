/*
 * Runs the show's start-up with a current GL context. The loading picture is presented first, so
 * the window shows it while the textures, random fields and meshes load and the entry points are
 * fetched. The resting GL state is set next, then the optional rehearsal runs while the frames'
 * memory is made ready. start_show is load_show followed by start_music.
 */
#include "host/start_show.h"

#include <GL/gl.h>

#include "assets/meshes.h"
#include "assets/resources.h"
#include "assets/texture_registry.h"
#include "host/music_search.h"
#include "platform/platform.h"
#include "render/camera.h"
#include "render/screen_strips.h"
#include "show/frame_driver.h"
#include "state/gl_entry_points.h"
#include "state/random_fields.h"

namespace {

void present_loading_picture()
{
    open_resource(loading_picture_id);
    upload_bmp_as_stored(loading_texture);
    glClearColor(0, 0, 0, 0.5f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPushMatrix();
    set_ortho_2d();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, loading_texture);
    draw_full_screen_quad();
    glPopMatrix();
    glFlush();
    platform_swap_buffers();
}

void create_crossfade_texture()
{
    staging_width = 512;
    staging_height = 512;
    upload_texture_rgb(crossfade_texture);
}

void set_resting_state()
{
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
    glBlendFunc(GL_SRC_COLOR, GL_DST_COLOR);
    glShadeModel(GL_SMOOTH);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}

} // namespace

void start_show(Rehearsal rehearsal)
{
    load_show(rehearsal);
    start_music(); // last: the music and the show clock start together
}

void load_show(Rehearsal rehearsal)
{
    present_loading_picture();
    register_show_textures();
    build_random_fields();
    load_texture_archive();
    load_mesh_archive();
    resolve_material_textures();
    create_crossfade_texture();
    for (int m = 0; m < mesh_count; ++m)
        center_mesh(m, 1, 1, 1);
    fetch_extension_entry_points();
    // Saves the current texture attributes on GL's attribute stack; load_show leaves them there.
    glPushAttrib(GL_TEXTURE_BIT);
    set_resting_state();
    if (rehearsal == Rehearsal::every_state) {
        platform_ready_frame_memory(); // its pages written beside the rehearsal
        rehearse_every_state();
        // Waits until the frames' memory is ready, so the first frame of the show does not wait
        // for it.
        platform_wait_frame_memory();
    }
}

void start_music()
{
    // The name heads the line play_music_as prints when the show plays without music.
    play_music_as("halvekin");
}
