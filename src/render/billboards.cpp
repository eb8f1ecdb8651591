/*
 * Draws quads that face the camera. billboard_axes reads the current modelview matrix once and
 * sets a right axis and an up axis, each billboard_size long. Every later draw_billboard or
 * draw_cloud_billboard call adds those axes to its centre to place four corners, so the axes must
 * be refreshed after the camera moves and before that frame's quads.
 */
#include "render/billboards.h"

#include <GL/gl.h>

#include "assets/meshes.h"
#include "assets/texture_registry.h"
#include "state/frame_state.h"
#include "state/gl_entry_points.h"

float billboard_size = 0.2f;
float billboard_view_axis[3];
float billboard_right[3];
float billboard_up[3];

namespace {

constexpr float cloud_scroll = 0.001f; // texture widths a millisecond

void scale_to_size(float* v)
{
    vec3_normalize(v);
    for (int i = 0; i < 3; ++i)
        v[i] *= billboard_size;
}

// The four corners in order: +right, +up, −right, −up, with texture corners
// (0, 0), (0, 1), (1, 1), (1, 0).
void corner(int k, float x, float y, float z, float out[3])
{
    // Even k takes right and odd k takes up; k 0 and 1 add, k 2 and 3 subtract, so k = 3 gives the
    // centre minus up.
    const float* axis = k % 2 == 0 ? billboard_right : billboard_up;
    const float sign = k < 2 ? 1.0f : -1.0f;
    out[0] = x + sign * axis[0];
    out[1] = y + sign * axis[1];
    out[2] = z + sign * axis[2];
}

constexpr float corner_s[4] = {0, 0, 1, 1};
constexpr float corner_t[4] = {0, 1, 1, 0};

} // namespace

void billboard_axes()
{
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // Adds the last row to the third row over the first three columns. With the matrix
    // load_view_matrix builds, that last row is 0 there and the third row is back, so the axis
    // equals the camera's back axis.
    billboard_view_axis[0] = m[2] + m[3];
    billboard_view_axis[1] = m[6] + m[7];
    billboard_view_axis[2] = m[10] + m[11];
    vec3_normalize(billboard_view_axis);
    const float z_axis[3] = {0, 0, 1};
    vec3_cross(billboard_view_axis, z_axis, billboard_right);
    scale_to_size(billboard_right);
    vec3_cross(billboard_view_axis, billboard_right, billboard_up);
    scale_to_size(billboard_up);
}

void draw_billboard(float x, float y, float z)
{
    glBegin(GL_QUADS);
    for (int k = 0; k < 4; ++k) {
        float p[3];
        corner(k, x, y, z, p);
        glTexCoord2f(corner_s[k], corner_t[k]);
        glVertex3f(p[0], p[1], p[2]);
    }
    glEnd();
}

void draw_cloud_billboard(float x, float y, float z, int texture)
{
    active_texture_arb(GL_TEXTURE0_ARB);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    bind_texture(texture);
    const int cloud = texture_named("CLOUD.BMP");
    // At show_ms 2500 the offset is 2.5, so unit 1's s coordinates run from 2.5 to 3.5 across the
    // quad.
    const float o = float(double(show_ms) * double(cloud_scroll));
    active_texture_arb(GL_TEXTURE1_ARB);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    bind_texture(cloud);
    glBegin(GL_QUADS);
    for (int k = 0; k < 4; ++k) {
        float p[3];
        corner(k, x, y, z, p);
        multi_tex_coord_2f_arb(GL_TEXTURE0_ARB, corner_s[k], corner_t[k]);
        multi_tex_coord_2f_arb(GL_TEXTURE1_ARB, float(double(o) + corner_s[k]), corner_t[k]);
        glVertex3f(p[0], p[1], p[2]);
    }
    glEnd();
    // Unit 1 is switched off so that later single-texture drawing is not multiplied by the cloud
    // layer.
    active_texture_arb(GL_TEXTURE1_ARB);
    glDisable(GL_TEXTURE_2D);
    active_texture_arb(GL_TEXTURE0_ARB);
    glEnable(GL_TEXTURE_2D);
}
