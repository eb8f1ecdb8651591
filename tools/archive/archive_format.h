// The resource formats the show embeds, for the tools: their writers, and the
// show's one reader (assets/resource_formats.h) with what it reads copied into
// records the tools edit and write back.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assets/resource_formats.h"

namespace archive_format {

constexpr size_t max_entries = max_archive_rows;
constexpr size_t max_name_length = max_entry_name_length;
using ::bmp_header_size;
constexpr size_t max_mesh_elements = max_mesh_vertices_read; // vertices and faces per mesh
constexpr size_t max_groups = max_mesh_groups;
using ::max_group_name_length;
constexpr int max_image_side = max_picture_side;
// The largest blobs and files the formats can describe within the limits above.
constexpr size_t max_bmp_size = bmp_header_size + 3 * size_t(max_image_side) * size_t(max_image_side);
constexpr size_t max_mesh_size =
    6 + max_groups * (2 + max_group_name_length + 1) + max_mesh_elements * (14 + 6); // header, groups, vertices, faces
constexpr size_t max_archive_size =
    2 + max_entries * (max_name_length + 1 + 2 + 4) + max_entries * std::max(max_bmp_size, max_mesh_size);

struct Entry {
    std::string name;
    uint16_t flag = 1;
    std::vector<uint8_t> blob;
    size_t offset = 0; // of the blob in the file it was read from
};

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb; // top row first, 3 bytes a pixel: red, green, blue
};

struct Vertex {
    uint32_t x = 0, y = 0, z = 0; // fixed point, value / 65535
    uint8_t u = 0, v = 0;
};

struct Group {
    uint16_t first_face = 0;
    std::string texture_name;
};

struct Mesh {
    std::vector<Group> groups;
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices; // three per face
    size_t face_count() const { return indices.size() / 3; }
};

using Error = ResourceFault;

std::vector<uint8_t> write_archive(const std::vector<Entry>& entries);
std::vector<uint8_t> write_bmp(const Image& image);
std::vector<uint8_t> write_mesh(const Mesh& mesh);

// base: offset of data within the file, for error messages.
std::optional<Error> read_archive(const std::vector<uint8_t>& data, std::vector<Entry>& entries);
std::optional<Error> read_bmp(const uint8_t* data, size_t size, size_t base, Image& image);
// The entry's blob, its faults naming the entry.
std::optional<Error> read_bmp(const Entry& entry, Image& image);
// limits: the format's, or those of the reader the mesh is for.
std::optional<Error> read_mesh(const uint8_t* data, size_t size, size_t base, Mesh& mesh,
                               const MeshLimits& limits = mesh_format_limits);
std::optional<Error> read_mesh(const Entry& entry, Mesh& mesh, const MeshLimits& limits = mesh_format_limits);

size_t directory_size(const std::vector<Entry>& entries);

} // namespace archive_format
