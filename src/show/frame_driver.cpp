#include "show/frame_driver.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <vector>

#include "assets/meshes.h"
#include "render/billboards.h"
#include "render/camera.h"
#include "render/mesh_drawing.h"
#include "show/timeline.h"
#include "show/transitions.h"
#include "state/frame_state.h"
#include "state/gl_entry_points.h"

namespace {

using Matrix = std::array<GLfloat, 16>;

// The texture units whose matrices the scenes set.
constexpr int rehearsed_texture_units = 2;

// What a frame may leave changed outside the GL attribute stack: the matrices,
// the render layer's globals, the material textures a scene swaps per frame.
struct FrameSnapshot {
    Matrix modelview, projection;
    std::array<Matrix, rehearsed_texture_units> texture;
    GLint matrix_mode, active_unit;
    Camera camera;
    float billboard_size;
    float billboard_view_axis[3], billboard_right[3], billboard_up[3];
    std::vector<int32_t> material_textures;
};

Matrix matrix_of(GLenum mode)
{
    Matrix m{};
    glMatrixMode(mode);
    glGetFloatv(mode == GL_MODELVIEW ? GL_MODELVIEW_MATRIX
                : mode == GL_PROJECTION ? GL_PROJECTION_MATRIX
                                        : GL_TEXTURE_MATRIX,
                m.data());
    return m;
}

void load_matrix(GLenum mode, const Matrix& m)
{
    glMatrixMode(mode);
    glLoadMatrixf(m.data());
}

template <typename F>
void for_each_material_group(F&& f)
{
    for (int m = 0; m < mesh_count; ++m)
        for (int g = 0; g < meshes[m].group_count; ++g)
            f(meshes[m].groups[g]);
}

void select(GLint matrix_mode, GLint active_unit)
{
    active_texture_arb(GLenum(active_unit));
    glMatrixMode(GLenum(matrix_mode));
}

// Into s, whose vector keeps its capacity from frame to frame.
void take_snapshot(FrameSnapshot& s)
{
    glGetIntegerv(GL_MATRIX_MODE, &s.matrix_mode);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &s.active_unit);
    s.modelview = matrix_of(GL_MODELVIEW);
    s.projection = matrix_of(GL_PROJECTION);
    for (int u = 0; u < rehearsed_texture_units; ++u) {
        active_texture_arb(GLenum(GL_TEXTURE0 + u));
        s.texture[size_t(u)] = matrix_of(GL_TEXTURE);
    }
    select(s.matrix_mode, s.active_unit);
    s.camera = main_camera;
    s.billboard_size = billboard_size;
    std::copy_n(billboard_view_axis, 3, s.billboard_view_axis);
    std::copy_n(billboard_right, 3, s.billboard_right);
    std::copy_n(billboard_up, 3, s.billboard_up);
    s.material_textures.clear();
    for_each_material_group([&](const MaterialGroup& g) { s.material_textures.push_back(g.texture_index); });
}

void restore_snapshot(const FrameSnapshot& s)
{
    for (int u = 0; u < rehearsed_texture_units; ++u) {
        active_texture_arb(GLenum(GL_TEXTURE0 + u));
        load_matrix(GL_TEXTURE, s.texture[size_t(u)]);
    }
    load_matrix(GL_PROJECTION, s.projection);
    load_matrix(GL_MODELVIEW, s.modelview);
    select(s.matrix_mode, s.active_unit);
    main_camera = s.camera;
    billboard_size = s.billboard_size;
    std::copy_n(s.billboard_view_axis, 3, billboard_view_axis);
    std::copy_n(s.billboard_right, 3, billboard_right);
    std::copy_n(s.billboard_up, 3, billboard_up);
    size_t k = 0;
    for_each_material_group([&](MaterialGroup& g) { g.texture_index = s.material_textures[k++]; });
}

// A fade frame, and a glitch burst in its opaque part and in its fading part.
constexpr uint32_t rehearsed_overlay_times[] = {16'001, 233'501, 234'201};

// The fog tunnel's first frame builds one state combination more the second time
// it is drawn: the driver's layout of the immediate-mode vertices it was left with
// differs. Drawn again at the end, nothing of the show's frames, played in order
// after the rehearsal, is built anew (counted every 53 ms of the show).
constexpr uint32_t rehearsed_again_times[] = {283'751};

// A crossfade draws the scenes of the windows on either side of it, which are
// rehearsed alone; of the 21 crossfades only these build state combinations no
// scene window does: the first (the copy and the blend) and the one into
// circle_stars, which starts from sea_starfield's state. Counted as the driver's
// shader compiles: 53 in a rehearsal of every window or of the scene windows with
// these two, then in both cases 1 (at 283 751, now rehearsed again for it)
// when every window's first frame was drawn again; without the second crossfade, 2.
// The crossfades are the rehearsal's dearest frames: this takes 45 % off its
// processor time.
constexpr uint32_t rehearsed_crossfade_times[] = {26'251, 148'751};

std::vector<uint32_t> rehearsal_times()
{
    std::vector<uint32_t> times;
    for (const ScheduleEntry& entry : scene_schedule)
        if (!is_crossfade(entry) || std::find(std::begin(rehearsed_crossfade_times),
                                              std::end(rehearsed_crossfade_times),
                                              entry.first) != std::end(rehearsed_crossfade_times))
            times.push_back(entry.first);
    times.insert(times.end(), std::begin(rehearsed_overlay_times), std::end(rehearsed_overlay_times));
    times.insert(times.end(), std::begin(rehearsed_again_times), std::end(rehearsed_again_times));
    return times;
}

// The state a frame found, put back when it ends.
FrameSnapshot found;

// Keeps every piece of GL state in an entry of its own under the saved texture
// state, which stays on top for the crossfades and the two-unit mesh draws to take
// and put back; then the matrices and the globals.
void keep_state_found()
{
    glPopAttrib(); // the saved texture state, in force already between frames
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushAttrib(GL_TEXTURE_BIT);
    take_snapshot(found);
}

// Leaves the saved texture state as the one entry again.
void put_state_found_back()
{
    restore_snapshot(found);
    glPopAttrib();
    glPopAttrib();
    glPushAttrib(GL_TEXTURE_BIT);
}

} // namespace

bool draw_frame(uint32_t ms)
{
    keep_state_found();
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
    put_state_found_back();
    glFinish();
    return show_ms > show_end_ms;
}

void rehearse_every_state()
{
    const uint32_t clock = show_ms;
    const float shake = shake_factor;
    // The driver builds a state combination's code when a draw first uses it, however
    // few pixels it then fills: a scissor of one pixel keeps the frames' filling
    // (most of the rehearsal's time at full size) out. The copies into textures
    // ignore the scissor and still copy 512 x 512. No scene sets a scissor, and each
    // frame keeps the one it found; it is taken back by hand, as this Mesa's
    // glPopAttrib leaves the scissor test as it is when another push and pop came
    // between (the crossfades' saved texture state). Meshes, sprite streams, sheets
    // and tubes give one primitive a batch (first_primitive_only): without the rest
    // of their vertices the rehearsal takes 106-124 ms offscreen, not 145-166 ms.
    std::array<GLint, 4> scissor_box{}; // x, y, width, height in pixels
    glGetIntegerv(GL_SCISSOR_BOX, scissor_box.data());
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    first_primitive_only = true;
    for (uint32_t ms : rehearsal_times())
        draw_frame(ms);
    first_primitive_only = false;
    glDisable(GL_SCISSOR_TEST);
    glScissor(scissor_box[0], scissor_box[1], scissor_box[2], scissor_box[3]);
    show_ms = clock;
    shake_factor = shake;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFinish();
}
