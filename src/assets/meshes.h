// The mesh archive: 21 textured triangle meshes with fixed-point positions,
// material groups, face and vertex normals and bounds.
#pragma once

#include <cstdint>

#include "assets/resources.h"

constexpr int max_meshes = 21;
constexpr int max_mesh_vertices = 20'000;
constexpr int max_mesh_faces = 20'000;
constexpr int max_material_groups = 200;
constexpr int max_faces_per_vertex = int(show_mesh_limits.faces_per_vertex);
constexpr int max_normal_faces = int(show_mesh_limits.faces); // faces whose normals the working tables hold

struct MaterialGroup {
    int32_t first_face;   // 0-based face index where the group starts
    char texture_name[13]; // at most 12 characters and a zero
    int32_t texture_index; // registry index, set by resolve_material_textures
};

struct Mesh {
    uint16_t face_count;
    uint16_t vertex_count;
    float positions[max_mesh_vertices][3]; // x, y, z
    float tex_coords[max_mesh_vertices][2]; // u, v: byte / 256
    int16_t faces[max_mesh_faces][3];
    float vertex_normals[max_mesh_vertices][3];
    float bounds[6]; // min x, max x, min y, max y, min z, max z, as loaded
    int32_t group_count;
    // The groups in file order, then one terminating entry whose first_face is 0.
    MaterialGroup groups[max_material_groups + 1];
};

extern Mesh meshes[max_meshes];
extern int mesh_count;

// Working tables of the normal computation, shared by all meshes. Faces are
// numbered from 1 here.
extern float face_normals[max_normal_faces + 1][3];
struct VertexFaces {
    uint16_t count;
    uint16_t faces[max_faces_per_vertex];
};
extern VertexFaces vertex_faces[max_mesh_vertices];

// Builds every mesh of the archive; stops the program with the reader's line on damage.
void load_mesh_archive(ByteSpan archive = resource_span(mesh_archive_id));
// Builds meshes[index] from a mesh the reader accepted; positions are divided by scale.
void load_mesh(int index, const MeshView& view, float scale);
void load_material_groups(int index, const MeshView& view);
void resolve_material_textures();
// For each axis whose flag is exactly 1, moves the mesh so its bounds' middle is at 0.
void center_mesh(int index, int center_x, int center_y, int center_z);

void vec3_sub(const float* a, const float* b, float* out);
void vec3_cross(const float* a, const float* b, float* out);
// In place; a zero (or not-a-number) length gives (0, 0, 1).
void vec3_normalize(float* v);
// normalised (p2 − p1) × (p2 − p3)
void triangle_normal(const float* p1, const float* p2, const float* p3, float* out);
