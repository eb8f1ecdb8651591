// The look-at camera and the projections, read back from GL's matrix stacks.
#include <gtest/gtest.h>

#include <cmath>

#include "gl_context.h"
#include "render/camera.h"

namespace {

// Reads a whole 4x4 GL matrix, 16 floats in column-major order, for a query such as
// GL_MODELVIEW_MATRIX.
std::array<float, 16> matrix(GLenum which)
{
    std::array<float, 16> m{};
    glGetFloatv(which, m.data());
    return m;
}

// Compares the three components of a camera axis within 1e-6, and names the axis and index when
// one differs.
void expect_axes(const float* actual, std::array<float, 3> expected, const char* what)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[size_t(i)], 1e-6) << what << "[" << i << "]";
}

TEST(Camera, LookAtLoadsTheViewMatrix)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Leaves a non-identity modelview in place, so the test shows that camera_look_at loads its
    // matrix instead of multiplying onto the current one.
    glTranslatef(3, 4, 5); // replaced, not multiplied
    camera_look_at(0, 0, 5, 0, 0, 0, 0, 1, 0);
    expect_axes(main_camera.right, {1, 0, 0}, "right");
    expect_axes(main_camera.up, {0, 1, 0}, "up");
    expect_axes(main_camera.back, {0, 0, 1}, "back");
    const auto m = matrix(GL_MODELVIEW_MATRIX);
    // Column-major view for an eye at (0,0,5) looking at the origin: the rotation is the identity,
    // and element 14 holds -5, the eye's offset along back.
    const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(m[size_t(i)], expected[i]) << i;
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
}

TEST(Camera, TurnsByNinetyDegrees)
{
    struct Case {
        void (Camera::*turn)(float);
        std::array<float, 3> right, up, back;
    };
    // Each case starts from the view down -z and turns 90 degrees about one camera axis; the three
    // arrays are the right, up and back expected afterwards.
    const Case cases[] = {
        {&Camera::pitch, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},  // looks straight up
        {&Camera::yaw, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},    // looks along +x
        {&Camera::roll, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        camera_look_at(0, 0, 5, 0, 0, 0, 0, 1, 0);
        (main_camera.*c.turn)(90);
        expect_axes(main_camera.right, c.right, "right");
        expect_axes(main_camera.up, c.up, "up");
        expect_axes(main_camera.back, c.back, "back");
        // The matrix GL holds is the camera's: its first column is (right.x, up.x, back.x).
        const auto m = matrix(GL_MODELVIEW_MATRIX);
        EXPECT_NEAR(m[0], c.right[0], 1e-6);
        EXPECT_NEAR(m[1], c.up[0], 1e-6);
        EXPECT_NEAR(m[2], c.back[0], 1e-6);
        // Element 14 is minus the dot product of back and the eye; with the eye at (0,0,5) that is
        // -5 times back's z.
        EXPECT_NEAR(m[14], -5 * c.back[2], 1e-6);
    }
}

TEST(Camera, TurnsComposeAndAFullTurnComesBack)
{
    camera_look_at(1, 2, 3, 0, 0, 1, 0, 1, 0);
    const Camera start = main_camera;
    // Four quarter yaws plus a full pitch and a full roll should return every axis to where it
    // started, within 1e-5 for float drift.
    for (int i = 0; i < 4; ++i)
        main_camera.yaw(90);
    main_camera.pitch(360);
    main_camera.roll(360);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(main_camera.back[i], start.back[i], 1e-5);
        EXPECT_NEAR(main_camera.up[i], start.up[i], 1e-5);
        EXPECT_NEAR(main_camera.right[i], start.right[i], 1e-5);
    }
    // Turns about the same axis add up: pitching 3 and then 20 must match a single pitch of 23
    // from the same start.
    camera_look_at(0, 0, 3.5f, 0, 0, 1, 0, 1, 0);
    main_camera.pitch(3);
    main_camera.pitch(20);
    const Camera twice = main_camera;
    camera_look_at(0, 0, 3.5f, 0, 0, 1, 0, 1, 0);
    main_camera.pitch(23);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(twice.back[i], main_camera.back[i], 1e-6);
}

TEST(Projection, PerspectiveFieldOfViewAndOrtho)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(1, 2, 3);
    const auto modelview = matrix(GL_MODELVIEW_MATRIX);
    set_perspective(15);
    auto p = matrix(GL_PROJECTION_MATRIX);
    // p[5] is the cotangent of half the vertical field, so 15 is expected to give 60 degrees.
    EXPECT_NEAR(p[5], 1 / std::tan(30 * M_PI / 180), 1e-5); // a 60-degree vertical field of view
    // p[0] is p[5] divided by the aspect; the 600/800 factor implies a 4:3 viewport.
    EXPECT_NEAR(p[0], p[5] * 600 / 800, 1e-5);
    // An argument of 0 is expected to give a 45-degree field.
    set_perspective(0);
    p = matrix(GL_PROJECTION_MATRIX);
    EXPECT_NEAR(p[5], 1 / std::tan(22.5 * M_PI / 180), 1e-5);
    // With near 0.1 and far 20, -2·far·near/(far-near) is about -0.201.
    EXPECT_NEAR(p[14], -2 * 20 * 0.1 / (20 - 0.1), 1e-5); // near 0.1, far 20
    set_ortho_2d();
    p = matrix(GL_PROJECTION_MATRIX);
    // Scales of 1, 1 and -1 mean the orthographic box spans 2 in x, in y and in depth.
    EXPECT_FLOAT_EQ(p[0], 1);
    EXPECT_FLOAT_EQ(p[5], 1);
    EXPECT_FLOAT_EQ(p[10], -1);
    EXPECT_EQ(matrix(GL_MODELVIEW_MATRIX), modelview); // neither projection touches the modelview
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    // Both projection calls must hand GL back in modelview mode.
    EXPECT_EQ(mode, GL_MODELVIEW);
}

} // namespace
