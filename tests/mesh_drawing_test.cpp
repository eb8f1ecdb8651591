// Mesh drawing and billboards: transformed vertices through GL feedback mode, and
// the texture state the two-unit draws leave behind.
#include <gtest/gtest.h>


#include <algorithm>
#include <cmath>
#include <functional>

#include "assets/meshes.h"
#include "assets/texture_registry.h"
#include "gl_context.h"
#include "host/start_show.h"
#include "render/billboards.h"
#include "render/camera.h"
#include "render/mesh_drawing.h"
#include "scenes/scene_kit.h"
#include "show/frame_driver.h"
#include "state/frame_state.h"
#include "state/gl_entry_points.h"

namespace {

// Every test runs after ensure_show_loaded, so meshes, find_texture and the GL entry points the
// draws use are ready; tests share its GL state, which is why several of them put globals such as
// billboard_size back at their end.
class MeshDrawing : public ::testing::Test {
protected:
    void SetUp() override { ensure_show_loaded(); }
};

// Eye-space vertices of what draw_mesh emits, read back through feedback mode with
// an identity projection on the 800 × 600 viewport.
std::vector<std::array<double, 3>> feedback_vertices(const std::function<void()>& draw)
{
    // 200,000 floats: with GL_3D each vertex takes three and each polygon two more, room for tens
    // of thousands of vertices; on overflow glRenderMode returns a negative count and the loop
    // below reads nothing.
    std::vector<GLfloat> buffer(200'000);
    // With an identity projection, window x is (x + 1) × 400, y is (y + 1) × 300 and depth (z + 1)
    // / 2, which the loop inverts: window x 440 gives back 0.1.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D, buffer.data());
    // In feedback mode nothing is rasterised; each primitive is written to the buffer after
    // transformation and clipping.
    glRenderMode(GL_FEEDBACK);
    draw();
    // Going back to render mode returns how many floats feedback wrote.
    const GLint count = glRenderMode(GL_RENDER);
    std::vector<std::array<double, 3>> vertices;
    for (GLint i = 0; i < count;) {
        // Each entry is a token, a vertex count and three floats per vertex; only polygons are
        // expected, so points or lines would fail here.
        const GLint token = GLint(buffer[size_t(i++)]);
        EXPECT_EQ(token, GL_POLYGON_TOKEN);
        const GLint n = GLint(buffer[size_t(i++)]);
        for (GLint k = 0; k < n; ++k, i += 3)
            vertices.push_back({buffer[size_t(i)] / 400.0 - 1, buffer[size_t(i + 1)] / 300.0 - 1,
                                buffer[size_t(i + 2)] * 2.0 - 1});
    }
    return vertices;
}

// Turns p by degrees about axis 0, 1 or 2 (x, y, z), moving axis i toward j, the next two in
// cyclic order: about z, (1, 0, 0) by 90 goes to (0, 1, 0).
std::array<double, 3> turn(std::array<double, 3> p, int axis, double degrees)
{
    const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
    const int i = (axis + 1) % 3, j = (axis + 2) % 3;
    std::array<double, 3> q = p;
    q[size_t(i)] = c * p[size_t(i)] - s * p[size_t(j)];
    q[size_t(j)] = s * p[size_t(i)] + c * p[size_t(j)];
    return q;
}

TEST_F(MeshDrawing, TurnsAboutZThenYThenXThenScalesThenMoves)
{
    const int heart = 6;
    const Mesh& m = meshes[heart];
    struct Case {
        float x, y, z, ax, ay, az, scale;
    };
    // A pure identity, a move with a half scale, two right-angle turns, and a general case where
    // any wrong order of turns shows.
    const Case cases[] = {{0, 0, 0, 0, 0, 0, 1}, {0.3f, -0.2f, 0.1f, 0, 0, 0, 0.5f}, {0, 0, 0, 90, 0, 90, 1},
                          {0.1f, 0.2f, -0.1f, 30, 45, 60, 0.8f}};
    // With culling on, faces turned away would feed back nothing and the count of 3 per face would
    // fail.
    glDisable(GL_CULL_FACE);
    for (const Case& c : cases) {
        // The modelview is reset each case so only draw_mesh's own transform reaches the feedback.
        glLoadIdentity();
        const auto got = feedback_vertices([&] { draw_mesh(heart, c.x, c.y, c.z, c.ax, c.ay, c.az, c.scale); });
        ASSERT_EQ(got.size(), size_t(3 * m.face_count));
        for (int f = 0; f < m.face_count; ++f)
            for (int k = 0; k < 3; ++k) {
                const float* p = m.positions[m.faces[f][k]];
                // The expected vertex: turn about z, then y, then x, then scale, then add the
                // position.
                auto q = turn({p[0], p[1], p[2]}, 2, c.az);
                q = turn(q, 1, c.ay);
                q = turn(q, 0, c.ax);
                const std::array<double, 3> want = {q[0] * c.scale + c.x, q[1] * c.scale + c.y, q[2] * c.scale + c.z};
                for (int a = 0; a < 3; ++a)
                    ASSERT_NEAR(got[size_t(3 * f + k)][size_t(a)], want[size_t(a)], 2e-3) << "face " << f << " axis " << a;
            }
    }
    // A point at (1, 0, 0) goes to (0, 1, 0) by the z turn and then to (0, 0, 1) by the x turn.
    const auto q = turn(turn({1, 0, 0}, 2, 90), 0, 90);
    // Pins turn's sign convention, so the expected vertices above use the same handedness as GL.
    EXPECT_NEAR(q[2], 1, 1e-12);
}

TEST_F(MeshDrawing, CallersMatrixAndTheSavedTextureStateSurvive)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    camera_look_at(0, 0, 3.5f, 0, 0, 1, 0, 1, 0);
    float before[16], after[16];
    // The camera's matrix before any draw; both draws below must leave it unchanged.
    glGetFloatv(GL_MODELVIEW_MATRIX, before);
    // A caller that left a replace environment on unit 0 and another texture bound.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    // The test checks what a two-unit detail draw leaves behind: unit 0 active with modulate (not
    // the replace set just before), texturing off on unit 1, and the same attribute stack depth.
    draw_mesh_detail(8, 0, 0, 0, 10, 20, 30, 0.5f, find_texture("CAUST00.BMP"));
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(before[i], after[i]) << i;
    GLint value = 0;
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &value);
    EXPECT_EQ(value, 1);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &value);
    EXPECT_EQ(value, GL_TEXTURE0);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &value);
    EXPECT_EQ(value, GL_MODULATE);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    EXPECT_EQ(value, 5000);
    active_texture_arb(GL_TEXTURE1);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    active_texture_arb(GL_TEXTURE0);
    // The scaled variant must also pop all it pushes.
    draw_mesh_detail_scaled(3, 0, 0, 0, 0, 0, 0, 0.3f, find_texture("CAUST01.BMP"), 0.25f);
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &value);
    EXPECT_EQ(value, 1);
    draw_mesh(8, 0, 0, 0, 0, 0, 0, 1);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    // Texture names are 2000 plus the registry index; a plain draw leaves the texture of the
    // mesh's last drawn group bound and enabled.
    EXPECT_EQ(GLuint(value), 2000u + uint32_t(meshes[8].groups[4].texture_index)); // the last group's
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(before[i], after[i]) << i;
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(MeshDrawing, BillboardAxesFollowTheCamera)
{
    camera_look_at(0, 0, 3.5f, 0, 0, 1, 0, 1, 0);
    // With the camera pitched 3°, the axes come out as (−size, 0, 0) and (0, −size·cos 3°,
    // −size·sin 3°), as checked below.
    main_camera.pitch(3);
    billboard_size = 0.2f;
    billboard_axes();
    const double c = std::cos(3 * M_PI / 180), s = std::sin(3 * M_PI / 180);
    EXPECT_NEAR(billboard_right[0], -0.2, 1e-6);
    EXPECT_NEAR(billboard_right[1], 0, 1e-6);
    EXPECT_EQ(billboard_right[2], 0);
    EXPECT_NEAR(billboard_up[0], 0, 1e-6);
    EXPECT_NEAR(billboard_up[1], -0.2 * c, 1e-6);
    EXPECT_NEAR(billboard_up[2], -0.2 * s, 1e-6);
    // The axes are computed only by billboard_axes; a new size is not seen until then.
    billboard_size = 0.5f; // no effect until the next billboard_axes
    EXPECT_NEAR(billboard_right[0], -0.2, 1e-6);

    // Looking straight along z the quad collapses: both axes are (0, 0, size).
    camera_look_at(0, 0, 3.5f, 0, 0, 1, 0, 1, 0);
    // The look-at resets the pitch, and this call picks up the 0.5 size set above.
    billboard_axes();
    for (const float* axis : {billboard_right, billboard_up}) {
        EXPECT_EQ(axis[0], 0);
        EXPECT_EQ(axis[1], 0);
        EXPECT_FLOAT_EQ(axis[2], 0.5f);
    }
    // Restored because billboard_size is shared with the other tests.
    billboard_size = 0.2f;
}

TEST_F(MeshDrawing, BillboardCornersAndCloudScroll)
{
    camera_look_at(0, 0, 3.5f, 0, 0, 1, 0, 1, 0);
    main_camera.pitch(3);
    billboard_size = 0.2f;
    billboard_axes();
    glLoadIdentity();
    // With an identity modelview, the fed-back corners are P plus or minus the axes, here P =
    // (0.1, 0.2).
    const auto corners = feedback_vertices([] { draw_billboard(0.1f, 0.2f, 0.3f); });
    // The quad comes back as triangles; its corners are P ± right and P ± up.
    auto has = [&](double x, double y) {
        return std::any_of(corners.begin(), corners.end(),
                           [&](const auto& c) { return std::abs(c[0] - x) < 1e-3 && std::abs(c[1] - y) < 1e-3; });
    };
    EXPECT_TRUE(has(0.1 - 0.2, 0.2));
    EXPECT_TRUE(has(0.1 + 0.2, 0.2));
    EXPECT_TRUE(has(0.1, 0.2 + billboard_up[1]));
    EXPECT_TRUE(has(0.1, 0.2 - billboard_up[1]));

    // show_ms drives the cloud's scroll: at 2,500 ms the last corner's s coordinate on unit 1 is
    // 3.5.
    show_ms = 2'500;
    draw_cloud_billboard(0, 0, 0, find_texture("ZVE01.BMP"));
    active_texture_arb(GL_TEXTURE1);
    float coords[4];
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, coords);
    EXPECT_FLOAT_EQ(coords[0], 3.5f); // the last corner: o + 1, with o = 2.5
    // The cloud draw leaves CLOUD.BMP bound on unit 1 but that unit's texturing off.
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, GLint(2000 + find_texture("CLOUD.BMP")));
    active_texture_arb(GL_TEXTURE0);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &bound);
    EXPECT_EQ(bound, GL_TEXTURE0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// What the rehearsal draws: each batch's first primitive, as the full draw gives it,
// and every batch's texture bound in turn, the last one left as the full draw leaves
// it. Everything is scaled into the feedback's clip volume, where nothing is cut.
TEST_F(MeshDrawing, FirstPrimitiveOnlyKeepsEachBatchsFirstPrimitiveAndItsState)
{
    camera_look_at(0, 0, 3.5f, 0, 0, 1, 0, 1, 0);
    billboard_size = 0.05f;
    billboard_axes();
    glDisable(GL_CULL_FACE);
    WavingSheet sheet;
    // Small sizes here and the scales in the cases keep every vertex inside the clip volume, so
    // feedback drops nothing and counts stay exact.
    make_waving_sheet(sheet, 0.3f, 0.1f, 0.015625f, 0, 0.015625f);
    const Tube tube{TubeAxis::z, TubeUnits::one, 0.5f, 4, 0.0625f, 0, 0.25f, 0};
    // The texture switches at sprite 5, making two batches: sprites 0–4 and 5–19.
    const TextureSwitch switches[] = {{5, find_texture("ZVE02.BMP")}};
    // Twenty sprites on a ten-wide grid, 0.05 apart from (−0.25, −0.25).
    const auto sprite_place = [](int i) { return Centre{0.05f * float(i % 10) - 0.25f, 0.05f * float(i / 10) - 0.25f, 0}; };
    const Mesh& tower = meshes[8];
    std::vector<int> group_starts;
    for (int g = 0; g < tower.group_count; ++g)
        group_starts.push_back(3 * tower.groups[g].first_face);
    struct Case {
        const char* what;
        std::function<void()> draw;
        size_t primitive_vertices; // 3 for a triangle, 6 for a quad (fed back as two)
        std::vector<int> first_vertices; // of each batch, in the full draw's vertex order
    };
    const Case cases[] = {
        {"draw_mesh", [] { draw_mesh(8, 0.1f, 0, 0, 10, 20, 30, 0.5f); }, 3, group_starts},
        {"draw_mesh_detail", [] { draw_mesh_detail(8, 0, 0.1f, 0, 30, 20, 10, 0.5f, find_texture("CAUST00.BMP")); },
         3, group_starts},
        {"draw_waving_sheet", [&] { glScalef(0.3f, 0.3f, 0.3f); draw_waving_sheet(sheet, 0.5f); }, 6, {0}},
        {"draw_waving_sheet_one_unit", [&] { glScalef(0.3f, 0.3f, 0.3f); draw_waving_sheet_one_unit(sheet); }, 6, {0}},
        {"draw_tube", [&] { glScalef(0.05f, 0.05f, 0.05f); draw_tube(tube); }, 6, {0}},
        {"draw_sprite_batch", [&] { draw_sprite_batch(0, 20, switches, sprite_place); }, 6, {0, 5 * 6}},
    };
    for (const Case& c : cases) {
        glLoadIdentity();
        const auto full = feedback_vertices(c.draw);
        GLint full_binding = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &full_binding);
        glLoadIdentity();
        // first_primitive_only is a global switch; it is cleared before any assert so a failure
        // cannot leave it set for later draws.
        first_primitive_only = true;
        const auto first = feedback_vertices(c.draw);
        first_primitive_only = false;
        GLint first_binding = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &first_binding);
        EXPECT_EQ(first_binding, full_binding) << c.what;
        // Exactly one primitive per batch: three vertices for a triangle, six for a quad fed back
        // as two triangles.
        ASSERT_EQ(first.size(), c.primitive_vertices * c.first_vertices.size()) << c.what;
        ASSERT_GT(full.size(), first.size()) << c.what;
        for (size_t b = 0; b < c.first_vertices.size(); ++b)
            for (size_t k = 0; k < c.primitive_vertices; ++k)
                EXPECT_EQ(first[b * c.primitive_vertices + k], full[size_t(c.first_vertices[b]) + k])
                    << c.what << ", batch " << b << ", vertex " << k;
    }
    billboard_size = 0.2f;
    // Any GL error raised by any of the draws above fails here.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace
