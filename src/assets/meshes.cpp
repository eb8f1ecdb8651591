/*
 * Builds the show's meshes from the mesh archive. load_mesh_archive reads the directory and each
 * mesh under the show's limits and stops the program on a fault. load_mesh then fills meshes[k]
 * with its groups (registering their textures), fixed-point positions, texture coordinates, faces,
 * vertex normals and bounds. Normals go through the shared working tables face_normals and
 * vertex_faces, which each mesh overwrites in turn. resolve_material_textures must run after
 * loading to fill each group's texture index, and center_mesh moves a mesh by the bounds computed
 * at load.
 */
#include "assets/meshes.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "assets/resources.h"
#include "assets/texture_registry.h"

Mesh meshes[max_meshes];
int mesh_count = 0;
float face_normals[max_normal_faces + 1][3];
VertexFaces vertex_faces[max_mesh_vertices];

namespace {

// Single-precision value of 1 / 65535: positions are stored as value / 65535.
constexpr float fixed_point_unit = 1.5259021893143654e-05f;
constexpr float byte_unit = 0.00390625f; // 1 / 256

// Each vertex record is vertex_size bytes, starting with three little-endian u32 values and then
// two texture bytes. For example, w1 = 65535 with scale 1 gives x ≈ 1.0.
void read_vertices(Mesh& m, const uint8_t* in, float scale)
{
    for (int i = 0; i < m.vertex_count; ++i, in += vertex_size) {
        const uint32_t w1 = le32(in), w2 = le32(in + 4), w3 = le32(in + 8);
        const uint8_t b1 = in[12], b2 = in[13];
        // Stored as x, z, y.
        m.positions[i][0] = float(double(w1) / double(scale) * double(fixed_point_unit));
        m.positions[i][2] = float(double(w2) / double(scale) * double(fixed_point_unit));
        m.positions[i][1] = float(double(w3) / double(scale) * double(fixed_point_unit));
        m.tex_coords[i][0] = float(b1) * byte_unit;
        m.tex_coords[i][1] = float(b2) * byte_unit;
    }
}

void read_faces(Mesh& m, const uint8_t* in)
{
    for (int f = 0; f < m.face_count; ++f)
        for (int k = 0; k < 3; ++k, in += 2)
            m.faces[f][k] = int16_t(le16(in));
}

void compute_normals(Mesh& m)
{
    // Faces are numbered from 1 in face_normals, hence faces[n - 1]. Row 0 is never written.
    for (int n = 1; n <= m.face_count; ++n) {
        const int16_t* face = m.faces[n - 1];
        triangle_normal(m.positions[face[0]], m.positions[face[1]], m.positions[face[2]], face_normals[n]);
    }
    for (int i = 0; i < m.vertex_count; ++i)
        vertex_faces[i].count = 0;
    // Each vertex lists the 1-based numbers of the faces that use it. Counts were zeroed just
    // above, because the table still holds the previous mesh's lists.
    for (int n = 1; n <= m.face_count; ++n)
        for (int k = 0; k < 3; ++k) {
            VertexFaces& list = vertex_faces[uint16_t(m.faces[n - 1][k])];
            list.faces[list.count++] = uint16_t(n);
        }
    for (int i = 0; i < m.vertex_count; ++i) {
        const VertexFaces& list = vertex_faces[i];
        float sum[3] = {0, 0, 0};
        for (int j = 0; j < list.count; ++j)
            for (int a = 0; a < 3; ++a)
                sum[a] += face_normals[list.faces[j]][a];
        for (int a = 0; a < 3; ++a) // a vertex in no face divides 0 by 0: the normal falls back to (0, 0, 1)
            m.vertex_normals[i][a] = sum[a] / float(list.count);
        vec3_normalize(m.vertex_normals[i]);
    }
}

void compute_bounds(Mesh& m)
{
    // A mesh with no vertices keeps these extremes, so its minimum ends above its maximum.
    float lo[3] = {50'000'000, 50'000'000, 50'000'000}, hi[3] = {-50'000'000, -50'000'000, -50'000'000};
    for (int i = 0; i < m.vertex_count; ++i)
        for (int a = 0; a < 3; ++a) {
            if (m.positions[i][a] < lo[a])
                lo[a] = m.positions[i][a];
            if (m.positions[i][a] > hi[a])
                hi[a] = m.positions[i][a];
        }
    for (int a = 0; a < 3; ++a) {
        m.bounds[2 * a] = lo[a];
        m.bounds[2 * a + 1] = hi[a];
    }
}

} // namespace

void vec3_sub(const float* a, const float* b, float* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] - b[i];
}

void vec3_cross(const float* a, const float* b, float* out)
{
    // The products are taken in double and each component is rounded once.
    const double x = double(a[1]) * b[2] - double(a[2]) * b[1];
    const double y = double(a[2]) * b[0] - double(a[0]) * b[2];
    const double z = double(a[0]) * b[1] - double(a[1]) * b[0];
    out[0] = float(x);
    out[1] = float(y);
    out[2] = float(z);
}

void vec3_normalize(float* v)
{
    const double length = std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
    // A vertex in no face arrives here with 0/0 = NaN components, so the NaN check gives it (0, 0,
    // 1).
    if (length == 0 || std::isnan(length)) {
        v[0] = 0;
        v[1] = 0;
        v[2] = 1;
        return;
    }
    const double inverse = 1 / length;
    for (int i = 0; i < 3; ++i)
        v[i] = float(v[i] * inverse);
}

void triangle_normal(const float* p1, const float* p2, const float* p3, float* out)
{
    float a[3], b[3];
    vec3_sub(p2, p1, a);
    // The order (p2 − p1) × (p2 − p3) sets the side the normal faces. For example, p1 = (0,0,0),
    // p2 = (1,0,0), p3 = (0,1,0) gives a = (1,0,0), b = (1,−1,0), and the normal is (0,0,−1).
    vec3_sub(p2, p3, b);
    vec3_cross(a, b, out);
    vec3_normalize(out);
}

void load_material_groups(int index, const MeshView& view)
{
    Mesh& m = meshes[index];
    m.group_count = int32_t(view.groups.size());
    for (int g = 0; g < m.group_count; ++g) {
        const GroupView& read = view.groups[size_t(g)];
        m.groups[g].first_face = read.first_face;
        // The copy includes the terminating zero.
        std::memcpy(m.groups[g].texture_name, read.texture_name.c_str(), read.texture_name.size() + 1);
    }
    // The terminating entry after the last group.
    m.groups[m.group_count].first_face = 0;
    for (int g = 0; g < m.group_count; ++g)
        register_texture(m.groups[g].texture_name, alpha_opaque, 0);
}

void load_mesh(int index, const MeshView& view, float scale)
{
    Mesh& m = meshes[index];
    m.face_count = view.face_count;
    m.vertex_count = view.vertex_count;
    load_material_groups(index, view);
    read_vertices(m, view.vertices, scale);
    read_faces(m, view.faces);
    compute_normals(m);
    compute_bounds(m);
}

void load_mesh_archive(ByteSpan archive)
{
    std::vector<Blob> rows;
    // A directory with more than max_meshes rows is a fault, so the meshes table is never overrun
    // by row count.
    stop_on_fault(mesh_archive_id, read_directory(archive, size_t(max_meshes), rows));
    MeshView view;
    for (size_t k = 0; k < rows.size(); ++k) {
        stop_on_fault(mesh_archive_id, read_mesh(rows[k], show_mesh_limits, view));
        load_mesh(int(k), view, 1.0f);
    }
    // mesh_count is set only after every mesh is built, since any fault stops the program before
    // this line.
    mesh_count = int(rows.size());
}

void resolve_material_textures()
{
    // Textures are looked up by name, so this gives -1 for a name missing from the registry.
    for (int k = 0; k < mesh_count; ++k)
        for (int g = 0; g < meshes[k].group_count; ++g)
            meshes[k].groups[g].texture_index = find_texture(meshes[k].groups[g].texture_name);
}

void center_mesh(int index, int center_x, int center_y, int center_z)
{
    Mesh& m = meshes[index];
    const int flags[3] = {center_x, center_y, center_z};
    for (int a = 0; a < 3; ++a) {
        if (flags[a] != 1)
            continue;
        // The middle is lo + (hi − lo) / 2, computed in double. For example, bounds 0.2 and 0.6
        // give 0.4. Bounds are left as loaded.
        const float middle = float(double(m.bounds[2 * a]) + double(m.bounds[2 * a + 1] - m.bounds[2 * a]) * 0.5);
        for (int i = 0; i < m.vertex_count; ++i)
            m.positions[i][a] -= middle;
    }
}
