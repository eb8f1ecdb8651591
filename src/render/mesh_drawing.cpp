/*
 * Draws indexed triangle meshes placed by a translation, a uniform scale and three rotations.
 * Faces are walked in order, and the triangle batch restarts at each material group's first face
 * so that textures are set up outside glBegin/glEnd. The plain path binds one texture per group
 * and skips groups whose texture has alpha. The detail paths put the group's texture and a detail
 * texture on two units through a per-vertex callback, then restore the saved texture state. With
 * first_primitive_only set, only each batch's first triangle is drawn.
 */
#include "render/mesh_drawing.h"

#include <GL/gl.h>

#include "assets/meshes.h"
#include "assets/texture_registry.h"
#include "render/texture_units.h"
#include "state/gl_entry_points.h"

bool first_primitive_only = false;

namespace {

struct Placement {
    float x, y, z, angle_x, angle_y, angle_z, scale;
};

void push_transform(const Placement& p)
{
    // Later calls apply to the vertices first: each vertex turns about z, then y, then x, is
    // scaled, and only then moved. Callers must pop the matrix.
    glPushMatrix();
    glTranslatef(p.x, p.y, p.z);
    glScalef(p.scale, p.scale, p.scale);
    glRotatef(p.angle_x, 1, 0, 0);
    glRotatef(p.angle_y, 0, 1, 0);
    glRotatef(p.angle_z, 0, 0, 1);
}

bool texture_is_opaque(const MaterialGroup& group)
{
    return texture_registry.alphas[group.texture_index] == 0;
}

void emit_vertex(const Mesh& m, int v)
{
    // The coordinate and normal are set first because glVertex3f emits the vertex with the current
    // ones.
    glTexCoord2f(m.tex_coords[v][0], m.tex_coords[v][1]);
    glNormal3f(m.vertex_normals[v][0], m.vertex_normals[v][1], m.vertex_normals[v][2]);
    glVertex3f(m.positions[v][0], m.positions[v][1], m.positions[v][2]);
}

void emit_detail_vertex(const Mesh& m, int v, float detail_scale, bool scaled)
{
    const float u = m.tex_coords[v][0], t = m.tex_coords[v][1];
    multi_tex_coord_2f_arb(GL_TEXTURE0_ARB, u, t);
    // With detail_scale 8, unit 0's (0.5, 0.25) becomes (4, 2) on unit 1, so the detail texture
    // spans eight times as many texture widths.
    if (scaled)
        multi_tex_coord_2f_arb(GL_TEXTURE1_ARB, u * detail_scale, t * detail_scale);
    else
        multi_tex_coord_2f_arb(GL_TEXTURE1_ARB, u, t);
    glNormal3f(m.vertex_normals[v][0], m.vertex_normals[v][1], m.vertex_normals[v][2]);
    glVertex3f(m.positions[v][0], m.positions[v][1], m.positions[v][2]);
}

void draw_detail(int mesh, const Placement& p, int detail_texture, float detail_scale, bool scaled)
{
    const Mesh& m = meshes[mesh];
    push_transform(p);
    draw_mesh_groups_two_units(mesh, detail_texture, [&](int v) { emit_detail_vertex(m, v, detail_scale, scaled); });
    glPopMatrix();
    restore_saved_texture_state();
}

} // namespace

void draw_mesh_groups_two_units(int mesh, int detail_texture, const std::function<void(int vertex)>& vertex)
{
    const Mesh& m = meshes[mesh];
    glEnable(GL_TEXTURE_2D);
    glBegin(GL_TRIANGLES);
    int g = 0;
    int batch_first = 0; // the face the open batch started with
    for (int f = 0; f < m.face_count; ++f) {
        if (f == m.groups[g].first_face) {
            // Texture setup may not happen between glBegin and glEnd, so the open batch is closed
            // first; at face 0 this closes an empty batch.
            glEnd();
            set_two_texture_units(m.groups[g].texture_index, GL_REPLACE, detail_texture, GL_ADD);
            glBegin(GL_TRIANGLES);
            ++g;
            batch_first = f;
        }
        if (first_primitive_only && f != batch_first)
            continue;
        for (int k = 0; k < 3; ++k)
            vertex(m.faces[f][k]);
    }
    glEnd();
}

// A GL_TEXTURE_BIT push must already be on the attribute stack, because each call pops one push
// and makes another.
void restore_saved_texture_state()
{
    active_texture_arb(GL_TEXTURE1_ARB);
    glDisable(GL_TEXTURE_2D);
    active_texture_arb(GL_TEXTURE0_ARB);
    glEnable(GL_TEXTURE_2D);
    glPopAttrib(); // back to the saved texture state, saved again for the next call
    glPushAttrib(GL_TEXTURE_BIT);
}

void draw_mesh(int mesh, float x, float y, float z, float angle_x, float angle_y, float angle_z, float scale)
{
    const Mesh& m = meshes[mesh];
    push_transform({x, y, z, angle_x, angle_y, angle_z, scale});
    glEnable(GL_TEXTURE_2D);
    glBegin(GL_TRIANGLES);
    int g = 0;
    int batch_first = 0; // the face the open batch started with
    for (int f = 0; f < m.face_count; ++f) {
        if (g < m.group_count && f == m.groups[g].first_face) {
            // Groups whose texture carries an alpha are not drawn; the archive has none.
            while (g < m.group_count && !texture_is_opaque(m.groups[g])) {
                ++g;
                f = g < m.group_count ? m.groups[g].first_face : m.face_count;
            }
            // This is reached when every remaining group has alpha; the batch still open is ended
            // after the loop.
            if (f >= m.face_count)
                break;
            glEnd();
            bind_texture(m.groups[g].texture_index);
            glBegin(GL_TRIANGLES);
            ++g;
            batch_first = f;
        }
        if (first_primitive_only && f != batch_first)
            continue;
        for (int k = 0; k < 3; ++k)
            emit_vertex(m, m.faces[f][k]);
    }
    glEnd();
    glPopMatrix();
}

void draw_mesh_detail(int mesh, float x, float y, float z, float angle_x, float angle_y, float angle_z, float scale,
                      int detail_texture)
{
    draw_detail(mesh, {x, y, z, angle_x, angle_y, angle_z, scale}, detail_texture, 1.0f, false);
}

void draw_mesh_detail_scaled(int mesh, float x, float y, float z, float angle_x, float angle_y, float angle_z,
                             float scale, int detail_texture, float detail_scale)
{
    draw_detail(mesh, {x, y, z, angle_x, angle_y, angle_z, scale}, detail_texture, detail_scale, true);
}
