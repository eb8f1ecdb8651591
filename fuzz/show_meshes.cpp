// The show's mesh archive builder on any mesh archive the reader accepts within the
// show's capacities: every mesh holds what the tools read (counts, faces,
// texture coordinates, positions, groups with their registry indices), its vertex
// normals are unit vectors and its bounds enclose it.
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "archive/archive_format.h"
#include "assets/meshes.h"
#include "assets/resources.h"
#include "assets/texture_registry.h"
#include "fuzz_support.h"

namespace {

// What the loader's fixed tables hold beyond the reader's show limits: meshes, and
// texture names in the registry.
bool within_capacities(const std::vector<archive_format::Mesh>& read)
{
    // An archive with more meshes than the loader's meshes table holds is not one the show can be
    // given.
    if (read.size() > size_t(max_meshes))
        return false;
    // Names go into a set, so a texture named by several groups or meshes counts once, as it takes
    // one registry row.
    std::set<std::string> texture_names;
    for (const archive_format::Mesh& mesh : read) {
        for (const archive_format::Group& g : mesh.groups)
            texture_names.insert(g.texture_name);
    }
    return texture_names.size() <= size_t(registry_capacity);
}

bool read_meshes(const std::vector<archive_format::Entry>& entries, std::vector<archive_format::Mesh>& read)
{
    // Each blob's offset starts past the directory and grows by each blob's size, so a reader
    // fault can be placed within the whole archive.
    size_t offset = archive_format::directory_size(entries);
    for (const archive_format::Entry& e : entries) {
        archive_format::Mesh mesh;
        // A fault under the show's limits puts the whole archive outside the domain, not just this
        // entry.
        if (archive_format::read_mesh(e.blob.data(), e.blob.size(), offset, mesh, show_mesh_limits))
            return false;
        offset += e.blob.size();
        read.push_back(std::move(mesh));
    }
    return within_capacities(read);
}

bool near(float got, double want)
{
    // A relative tolerance of one part in a million, plus 1e-9 so a want of 0 still passes. For
    // example, a want of 0.5 allows a difference up to 5e-7, well above a float's rounding there.
    return std::fabs(double(got) - want) <= 1e-6 * std::fabs(want) + 1e-9;
}

void require_vertices_as_read(const Mesh& m, const archive_format::Mesh& read)
{
    require(m.vertex_count == read.vertices.size(), "the vertex count is the one read");
    for (size_t i = 0; i < read.vertices.size(); ++i) {
        const archive_format::Vertex& v = read.vertices[i];
        // The loader builds meshes with scale 1, so each position is the stored value over 65535.
        // For example, 65535 gives 1.0.
        require(near(m.positions[i][0], v.x / 65535.0) && near(m.positions[i][1], v.y / 65535.0) &&
                    near(m.positions[i][2], v.z / 65535.0),
                "positions are the fixed-point values read");
        // Exact equality holds because a byte over 256 and a byte times 1/256 are both exact in
        // float.
        require(m.tex_coords[i][0] == v.u / 256.0f && m.tex_coords[i][1] == v.v / 256.0f,
                "texture coordinates are the bytes read over 256");
        const float* n = m.vertex_normals[i];
        // A vertex in no face gets (0, 0, 1), so this holds for it too.
        require(std::fabs(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) - 1) < 1e-3f,
                "vertex normals are unit vectors");
        // Bounds are stored as min then max for each axis, at 2a and 2a + 1.
        for (int a = 0; a < 3; ++a)
            require(m.bounds[2 * a] <= m.positions[i][a] && m.positions[i][a] <= m.bounds[2 * a + 1],
                    "the bounds enclose every vertex");
    }
}

void require_faces_and_groups_as_read(const Mesh& m, const archive_format::Mesh& read)
{
    require(m.face_count == read.face_count(), "the face count is the one read");
    for (size_t f = 0; f < read.face_count(); ++f)
        for (size_t k = 0; k < 3; ++k)
            require(uint16_t(m.faces[f][k]) == read.indices[3 * f + k], "faces hold the indices read");
    require(m.group_count == int32_t(read.groups.size()), "the group count is the one read");
    for (size_t g = 0; g < read.groups.size(); ++g) {
        const MaterialGroup& group = m.groups[g];
        require(group.first_face == read.groups[g].first_face && read.groups[g].texture_name == group.texture_name,
                "groups hold the first face and texture name read");
        // texture_index is only set by resolve_material_textures, which the entry point runs after
        // loading.
        require(group.texture_index >= 0 && group.texture_index == find_texture(group.texture_name),
                "every group's texture is in the registry");
    }
    // The loader writes one extra group after the read ones, with first_face 0.
    require(m.groups[read.groups.size()].first_face == 0, "the group list ends in a terminating entry");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<archive_format::Entry> entries;
    std::vector<archive_format::Mesh> read;
    // The archive is read once here without the show, to decide the domain and keep the expected
    // values.
    if (archive_format::read_archive(std::vector<uint8_t>(data, data + size), entries) || !read_meshes(entries, read))
        return -1; // outside what the show is given
    // Every resource id serves these bytes, so load_mesh_archive's default resource span reads
    // this input.
    serve_as_resource(data, size);
    // Names registered for an earlier input would otherwise count against the registry capacity
    // that within_capacities assumed.
    reset_texture_registry();
    load_mesh_archive();
    resolve_material_textures();
    require(mesh_count == int(read.size()), "every entry is a mesh");
    for (size_t k = 0; k < read.size(); ++k) {
        require_vertices_as_read(meshes[k], read[k]);
        require_faces_and_groups_as_read(meshes[k], read[k]);
    }
    return 0;
}
