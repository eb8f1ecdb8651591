// The resource formats the show embeds, for the tools: the archive container
// (entry count, directory of name / flag / blob size, blobs back to back), the
// 24-bit BMP subset and the mesh payload. Readers here check every byte they
// touch and report the entry and offset of the first fault.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace archive_format {

constexpr size_t max_entries = 500;
constexpr size_t max_name_length = 99; // a name and its zero fit 100 bytes
constexpr size_t bmp_header_size = 54;
constexpr size_t max_mesh_elements = 20'000; // vertices and faces per mesh
constexpr size_t max_groups = 200;
constexpr size_t max_group_name_length = 12;
constexpr int max_image_side = 512;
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

// A fault in a resource: what, in which entry, at which byte offset of the file.
struct Error {
    std::string message;
    std::string entry;
    size_t offset = 0;
    std::string describe() const;
};

std::vector<uint8_t> write_archive(const std::vector<Entry>& entries);
std::vector<uint8_t> write_bmp(const Image& image);
std::vector<uint8_t> write_mesh(const Mesh& mesh);

// base: offset of data within the file, for error messages.
std::optional<Error> read_archive(const std::vector<uint8_t>& data, std::vector<Entry>& entries);
std::optional<Error> read_bmp(const uint8_t* data, size_t size, size_t base, Image& image);
std::optional<Error> read_mesh(const uint8_t* data, size_t size, size_t base, Mesh& mesh);

size_t directory_size(const std::vector<Entry>& entries);

} // namespace archive_format
