/*
 * Keeps the main camera as an eye point and three axes, turns the axes in place and rebuilds the
 * modelview matrix after every change. Separate calls set a perspective, a 2D or a
 * resized-viewport projection, and each leaves the modelview stack selected for the drawing that
 * follows. The viewport and frame copies multiply frame pixels by render_scale.
 */
#include "render/camera.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "assets/meshes.h"
#include "state/frame_state.h"

Camera main_camera;

namespace {

// Degrees to radians as the camera has always turned: slightly below pi / 180.
constexpr double degrees_to_radians = 0.0174532925;
// The single-precision value of 0.1.
constexpr double near_plane = 0.10000000149011612;
constexpr double far_plane = 20.0;

void normalize(float* v)
{
    const double length = std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
    for (int i = 0; i < 3; ++i)
        v[i] = float(v[i] / length);
}

// a := ca·a − sa·b; b := sa·a + ca·b, both from the values before the turn.
void turn(float* a, float* b, float angle)
{
    // This is a rotation within the plane of a and b: at 90 degrees, a becomes −b and b becomes a,
    // up to rounding.
    const double radians = double(angle) * degrees_to_radians;
    const float ca = float(std::cos(radians)), sa = float(std::sin(radians));
    for (int i = 0; i < 3; ++i) {
        const float old_a = a[i], old_b = b[i];
        a[i] = float(double(ca) * old_a - double(sa) * old_b);
        b[i] = float(double(sa) * old_a + double(ca) * old_b);
    }
}

float dot(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

} // namespace

void Camera::look_at(float eye_x, float eye_y, float eye_z, float target_x, float target_y, float target_z,
                     float up_x, float up_y, float up_z)
{
    eye[0] = eye_x;
    eye[1] = eye_y;
    eye[2] = eye_z;
    back[0] = eye_x - target_x;
    back[1] = eye_y - target_y;
    back[2] = eye_z - target_z;
    const float given_up[3] = {up_x, up_y, up_z};
    vec3_cross(given_up, back, right);
    normalize(back);
    normalize(right);
    // up comes from the two normalized axes rather than from the given up.
    vec3_cross(back, right, up);
    load_view_matrix();
}

void Camera::roll(float angle)
{
    turn(right, up, angle);
    load_view_matrix();
}

void Camera::pitch(float angle)
{
    turn(back, up, angle);
    load_view_matrix();
}

void Camera::yaw(float angle)
{
    turn(back, right, angle);
    load_view_matrix();
}

void Camera::load_view_matrix() const
{
    // The matrix is column-major. The rows of the upper 3×3 are right, up and back, and the last
    // column moves the eye to the origin. For example, an eye at (0, 0, 5) with right (1, 0, 0),
    // up (0, 1, 0) and back (0, 0, 1) gets the translation (0, 0, −5).
    const float m[16] = {
        right[0], up[0], back[0], 0, //
        right[1], up[1], back[1], 0, //
        right[2], up[2], back[2], 0, //
        -dot(right, eye), -dot(up, eye), -dot(back, eye), 1,
    };
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(m);
}

void camera_look_at(float eye_x, float eye_y, float eye_z, float target_x, float target_y, float target_z,
                    float up_x, float up_y, float up_z)
{
    main_camera.look_at(eye_x, eye_y, eye_z, target_x, target_y, target_z, up_x, up_y, up_z);
}

void set_perspective(float extra)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // With extra 15, the vertical field is 60 degrees.
    gluPerspective(45.0 + double(extra), double(client_rect.right) / double(client_rect.bottom), near_plane,
                   far_plane);
    glMatrixMode(GL_MODELVIEW);
}

void set_ortho_2d()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(-1, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
}

void resize_viewport(int width, int height)
{
    // Only the viewport is scaled: at render_scale 2, 640 × 480 gives a 1280 × 960 viewport, while
    // the aspect stays 640 / 480.
    glViewport(0, 0, width * render_scale, height * render_scale);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45, double(width) / double(height), 1, 10);
    glMatrixMode(GL_MODELVIEW);
}

void copy_frame_square(int x, int y, int size)
{
    const int n = render_scale;
    // At render_scale 2, x 10, y 20 and size 64 copy 128 × 128 pixels starting at (20, 40).
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, x * n, y * n, size * n, size * n, 0);
}
