// The one reader of the show's three resource formats: the archive container (an
// entry count, directory rows of name / flag / blob size, then the blobs back to
// back), the 24-bit BMP subset and the mesh payload. It takes a span of bytes that
// may hold anything, never reads outside it, and gives back views into it, or the
// first overrun or capacity breach as one fault. The show's loading, the web page's
// check of a download and the archive tool all read through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ByteSpan {
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// What does not fit, in which entry and at which byte offset of the resource.
struct ResourceFault {
    std::string message;
    std::string entry; // its name; "" for the resource as a whole
    size_t offset = 0;
    std::string describe() const; // entry "NAME": MESSAGE (at byte offset N)
};
using ReadFault = std::optional<ResourceFault>;

// The fault as one line, the resource named first: "the mesh archive: entry ...".
std::string fault_line(const std::string& resource, const ResourceFault& fault);

// One blob of a resource: an archive entry, or a bare picture as a whole resource.
struct Blob {
    std::string name; // "" for a bare picture
    uint16_t flag = 1;
    ByteSpan bytes;
    size_t offset = 0; // of its first byte in the resource
};

constexpr size_t max_archive_rows = 500;
constexpr size_t max_entry_name_length = 99; // a name and its zero fit 100 bytes
constexpr size_t bmp_header_size = 54;
constexpr int max_picture_side = 512;
constexpr size_t max_mesh_vertices_read = 20'000;
constexpr size_t max_mesh_groups = 200;
constexpr size_t max_group_name_length = 12; // a name and its zero fit 13 bytes
constexpr size_t vertex_size = 14;           // x, z, y as u32 fixed point, then u and v bytes
constexpr size_t face_size = 6;              // three u16 vertex indices

// The directory and the blobs of archive, at most capacity rows, every blob inside
// the archive and no byte after the last.
ReadFault read_directory(ByteSpan archive, size_t capacity, std::vector<Blob>& rows);
// The whole resource as one blob.
Blob whole(ByteSpan resource);

// A BMP of the subset: 4 … 512 pixels a side, rows whole 4-byte words, width ×
// height BGR triples right after the 54-byte header, rows bottom first.
struct BmpView {
    int32_t width = 0;
    int32_t height = 0;
    const uint8_t* pixels = nullptr;
};
ReadFault read_bmp(const Blob& blob, BmpView& bmp);

// What a reader of meshes holds: faces a mesh, faces a vertex belongs to.
struct MeshLimits {
    size_t faces;
    size_t faces_per_vertex;
};
constexpr MeshLimits mesh_format_limits{20'000, 3 * 20'000};
// The show's tables: face normals for 9 999 faces, 29 faces a vertex.
constexpr MeshLimits show_mesh_limits{9'999, 29};

struct GroupView {
    uint16_t first_face = 0; // groups start at face 0 and rise within the faces
    std::string texture_name;
};
struct MeshView {
    uint16_t face_count = 0;
    uint16_t vertex_count = 0;
    std::vector<GroupView> groups; // 1 … 200
    const uint8_t* vertices = nullptr; // vertex_count × vertex_size bytes
    const uint8_t* faces = nullptr;    // face_count × face_size bytes, every index below vertex_count
};
ReadFault read_mesh(const Blob& blob, const MeshLimits& limits, MeshView& mesh);

// Little-endian fields of a span already read.
inline uint16_t le16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}
inline uint32_t le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
