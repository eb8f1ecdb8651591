/*
 * Turns archives, images and meshes into little-endian byte vectors and reads them back.
 * write_archive writes a directory (entry count, then per entry a NUL-terminated name, 16-bit flag
 * and 32-bit blob length) followed by every blob in order, and directory_size predicts that
 * directory's length. Reading runs the global read_directory, read_bmp and read_mesh checks first;
 * their faults come back as the Error, and only after they pass are the views copied into owning
 * Entry, Image and Mesh values. Image pixels are held top row first in RGB order, while BMP bytes
 * run bottom row first in BGR order.
 */
#include "archive_format.h"

namespace archive_format {

namespace {

// Low byte first; bits above 16 are dropped, so a value of 65536 is written as 0.
void put_u16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// Two 16-bit halves, low half first, giving four little-endian bytes.
void put_u32(std::vector<uint8_t>& out, uint32_t v)
{
    put_u16(out, v & 0xFFFF);
    put_u16(out, v >> 16);
}

} // namespace

// Two bytes for the count, then per entry the name, its NUL, a 2-byte flag and a 4-byte length;
// names "a" and "bc" give 2 + 8 + 9 = 19.
size_t directory_size(const std::vector<Entry>& entries)
{
    size_t n = 2;
    for (const Entry& e : entries)
        n += e.name.size() + 1 + 2 + 4;
    return n;
}

std::vector<uint8_t> write_archive(const std::vector<Entry>& entries)
{
    std::vector<uint8_t> out;
    put_u16(out, uint32_t(entries.size()));
    for (const Entry& e : entries) {
        out.insert(out.end(), e.name.begin(), e.name.end());
        out.push_back(0);
        put_u16(out, e.flag);
        put_u32(out, uint32_t(e.blob.size()));
    }
    // Blobs start right after the whole directory, so each blob begins at directory_size plus the
    // lengths of the blobs before it.
    for (const Entry& e : entries)
        out.insert(out.end(), e.blob.begin(), e.blob.end());
    return out;
}

std::vector<uint8_t> write_bmp(const Image& image)
{
    // Three bytes per pixel, so a 2 x 2 image gives 12 pixel bytes.
    const uint32_t pixel_bytes = uint32_t(3 * image.width * image.height);
    std::vector<uint8_t> out;
    out.reserve(bmp_header_size + pixel_bytes);
    out.push_back('B');
    out.push_back('M');
    put_u32(out, uint32_t(bmp_header_size) + pixel_bytes); // file size
    put_u16(out, 0);
    put_u16(out, 0);
    put_u32(out, uint32_t(bmp_header_size)); // offset of the pixels
    put_u32(out, 40);                        // information header size
    put_u32(out, uint32_t(image.width));
    put_u32(out, uint32_t(image.height)); // positive: rows bottom-up
    put_u16(out, 1);                      // planes
    put_u16(out, 24);                     // bits per pixel
    put_u32(out, 0);                      // no compression
    put_u32(out, pixel_bytes);
    put_u32(out, 2835); // 72 dpi
    put_u32(out, 2835);
    put_u32(out, 0);
    put_u32(out, 0);
    // Bottom row first, each pixel as B, G, R, to match the positive height in the header.
    for (int y = image.height - 1; y >= 0; --y)
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = &image.rgb[size_t(3 * (y * image.width + x))];
            out.push_back(p[2]);
            out.push_back(p[1]);
            out.push_back(p[0]);
        }
    return out;
}

std::vector<uint8_t> write_mesh(const Mesh& mesh)
{
    std::vector<uint8_t> out;
    // Three 16-bit counts, then each group's first face and NUL-terminated texture name, then the
    // vertices, then the 16-bit indices.
    put_u16(out, uint32_t(mesh.face_count()));
    put_u16(out, uint32_t(mesh.vertices.size()));
    put_u16(out, uint32_t(mesh.groups.size()));
    for (const Group& g : mesh.groups) {
        put_u16(out, g.first_face);
        out.insert(out.end(), g.texture_name.begin(), g.texture_name.end());
        out.push_back(0);
    }
    for (const Vertex& v : mesh.vertices) {
        put_u32(out, v.x); // stored as x, z, y
        put_u32(out, v.z);
        put_u32(out, v.y);
        out.push_back(v.u);
        out.push_back(v.v);
    }
    for (uint16_t i : mesh.indices)
        put_u16(out, i);
    return out;
}

std::optional<Error> read_archive(const std::vector<uint8_t>& data, std::vector<Entry>& entries)
{
    entries.clear();
    std::vector<Blob> rows;
    // entries was cleared first, so on a fault it is left empty.
    if (ReadFault fault = read_directory({data.data(), data.size()}, max_entries, rows))
        return fault;
    for (const Blob& row : rows)
        entries.push_back({row.name, row.flag, {row.bytes.data, row.bytes.data + row.bytes.size}, row.offset});
    return std::nullopt;
}

namespace {

Blob blob_of(const Entry& entry)
{
    return {entry.name, entry.flag, {entry.blob.data(), entry.blob.size()}, entry.offset};
}

std::optional<Error> read_image(const Blob& blob, Image& image)
{
    BmpView bmp;
    if (ReadFault fault = ::read_bmp(blob, bmp))
        return fault;
    const int w = bmp.width, h = bmp.height;
    image.width = w;
    image.height = h;
    image.rgb.resize(size_t(3) * size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Output row y takes stored row h-1-y, so with h = 4 row 0 comes from row 3; the B and
            // R bytes are swapped back into RGB.
            const uint8_t* p = bmp.pixels + size_t(3 * ((h - 1 - y) * w + x));
            uint8_t* q = &image.rgb[size_t(3 * (y * w + x))];
            q[0] = p[2];
            q[1] = p[1];
            q[2] = p[0];
        }
    return std::nullopt;
}

std::optional<Error> read_mesh_of(const Blob& blob, Mesh& mesh, const MeshLimits& limits)
{
    MeshView view;
    if (ReadFault fault = ::read_mesh(blob, limits, view))
        return fault;
    // Reset so the groups pushed below do not add to earlier contents.
    mesh = Mesh{};
    for (const GroupView& g : view.groups)
        mesh.groups.push_back({g.first_face, g.texture_name});
    mesh.vertices.resize(view.vertex_count);
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        const uint8_t* p = view.vertices + vertex_size * i;
        // Bytes 0, 4 and 8 hold x, z and y; bytes 12 and 13 hold u and v.
        mesh.vertices[i] = {le32(p), le32(p + 8), le32(p + 4), p[12], p[13]}; // stored as x, z, y
    }
    // Three indices per face, each read as a little-endian 16-bit value.
    mesh.indices.resize(size_t(3) * view.face_count);
    for (size_t k = 0; k < mesh.indices.size(); ++k)
        mesh.indices[k] = le16(view.faces + 2 * k);
    return std::nullopt;
}

} // namespace

std::optional<Error> read_bmp(const uint8_t* data, size_t size, size_t base, Image& image)
{
    // Raw bytes become a blob with an empty name, flag 1 and the given base, so the same check
    // used for archive entries applies.
    return read_image({"", 1, {data, size}, base}, image);
}

std::optional<Error> read_bmp(const Entry& entry, Image& image)
{
    return read_image(blob_of(entry), image);
}

std::optional<Error> read_mesh(const uint8_t* data, size_t size, size_t base, Mesh& mesh, const MeshLimits& limits)
{
    return read_mesh_of({"", 1, {data, size}, base}, mesh, limits);
}

std::optional<Error> read_mesh(const Entry& entry, Mesh& mesh, const MeshLimits& limits)
{
    return read_mesh_of(blob_of(entry), mesh, limits);
}

} // namespace archive_format
