#include "archive_format.h"

#include <sstream>

namespace archive_format {

namespace {

void put_u16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void put_u32(std::vector<uint8_t>& out, uint32_t v)
{
    put_u16(out, v & 0xFFFF);
    put_u16(out, v >> 16);
}

// A bounds-checked little-endian reader over one span of a file.
class Reader {
public:
    Reader(const uint8_t* data, size_t size, size_t base, std::string entry)
        : data_(data), size_(size), base_(base), entry_(std::move(entry)) {}

    bool u8(uint8_t& v) { return take(1) && (v = data_[pos_ - 1], true); }
    bool u16(uint16_t& v)
    {
        if (!take(2))
            return false;
        v = uint16_t(data_[pos_ - 2] | data_[pos_ - 1] << 8);
        return true;
    }
    bool u32(uint32_t& v)
    {
        if (!take(4))
            return false;
        const uint8_t* p = data_ + pos_ - 4;
        v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        return true;
    }
    bool bytes(size_t n) { return take(n); }
    size_t pos() const { return pos_; }
    size_t remaining() const { return size_ - pos_; }
    const uint8_t* at(size_t p) const { return data_ + p; }
    Error error(const std::string& message, size_t at) const { return {message, entry_, base_ + at}; }
    Error error(const std::string& message) const { return error(message, pos_); }
    void set_entry(std::string entry) { entry_ = std::move(entry); }

private:
    bool take(size_t n)
    {
        if (n > size_ - pos_)
            return false;
        pos_ += n;
        return true;
    }
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    size_t base_;
    std::string entry_;
};

// Reads a zero-terminated name of at most max_length characters.
bool read_name(Reader& r, size_t max_length, std::string& name, std::optional<Error>& error)
{
    const size_t start = r.pos();
    name.clear();
    for (;;) {
        uint8_t c;
        if (!r.u8(c)) {
            error = r.error("name runs past the end of the data", start);
            return false;
        }
        if (c == 0)
            return true;
        if (c < 0x20 || c > 0x7E) {
            error = r.error("name holds a byte that is not printable ASCII", r.pos() - 1);
            return false;
        }
        name.push_back(char(c));
        if (name.size() > max_length) {
            error = r.error("name is longer than " + std::to_string(max_length) + " characters", start);
            return false;
        }
    }
}

} // namespace

std::string Error::describe() const
{
    std::ostringstream s;
    if (!entry.empty())
        s << "entry \"" << entry << "\": ";
    s << message << " (at byte offset " << offset << ")";
    return s.str();
}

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
    for (const Entry& e : entries)
        out.insert(out.end(), e.blob.begin(), e.blob.end());
    return out;
}

std::vector<uint8_t> write_bmp(const Image& image)
{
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
    Reader r(data.data(), data.size(), 0, "");
    uint16_t count;
    if (!r.u16(count))
        return r.error("too short for an entry count");
    if (count > max_entries)
        return r.error("entry count " + std::to_string(count) + " exceeds " + std::to_string(max_entries), 0);
    std::optional<Error> error;
    std::vector<uint32_t> sizes;
    for (uint16_t i = 0; i < count; ++i) {
        Entry e;
        r.set_entry("#" + std::to_string(i));
        if (!read_name(r, max_name_length, e.name, error))
            return error;
        r.set_entry(e.name);
        uint32_t size;
        if (!r.u16(e.flag) || !r.u32(size))
            return r.error("directory entry cut short");
        sizes.push_back(size);
        entries.push_back(std::move(e));
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        r.set_entry(entries[i].name);
        const size_t start = r.pos();
        if (!r.bytes(sizes[i]))
            return r.error("blob of " + std::to_string(sizes[i]) + " bytes runs past the end of the file (" +
                               std::to_string(r.remaining()) + " bytes left)",
                           start);
        entries[i].blob.assign(r.at(start), r.at(start) + sizes[i]);
    }
    if (r.remaining() != 0)
        return r.error(std::to_string(r.remaining()) + " bytes follow the last blob");
    return std::nullopt;
}

std::optional<Error> read_bmp(const uint8_t* data, size_t size, size_t base, Image& image)
{
    Reader r(data, size, base, "");
    uint8_t b, m;
    uint16_t reserved, planes, bits;
    uint32_t file_size, pixel_offset, info_size, width, height, compression, skip;
    if (!r.u8(b) || !r.u8(m) || !r.u32(file_size) || !r.u16(reserved) || !r.u16(reserved) || !r.u32(pixel_offset) ||
        !r.u32(info_size) || !r.u32(width) || !r.u32(height) || !r.u16(planes) || !r.u16(bits) ||
        !r.u32(compression) || !r.u32(skip) || !r.u32(skip) || !r.u32(skip) || !r.u32(skip) || !r.u32(skip))
        return r.error("shorter than the 54-byte BMP header", 0);
    if (b != 'B' || m != 'M')
        return r.error("no \"BM\" signature", 0);
    if (pixel_offset != bmp_header_size)
        return r.error("pixel data does not start at offset 54", 10);
    if (info_size != 40)
        return r.error("information header size is " + std::to_string(info_size) + ", not 40", 14);
    if (bits != 24)
        return r.error(std::to_string(bits) + " bits per pixel, not 24", 28);
    if (compression != 0)
        return r.error("compressed pixels", 30);
    const int32_t w = int32_t(width), h = int32_t(height);
    if (w <= 0 || h <= 0 || w > max_image_side || h > max_image_side || w % 4 != 0)
        return r.error("size " + std::to_string(w) + " x " + std::to_string(h) +
                           " is not 4 … 512 pixels a side in steps of 4, rows bottom-up",
                       18);
    const size_t pixels = size_t(3) * size_t(w) * size_t(h);
    if (r.remaining() != pixels)
        return r.error("holds " + std::to_string(r.remaining()) + " pixel bytes, not " + std::to_string(pixels), 54);
    image.width = w;
    image.height = h;
    image.rgb.resize(pixels);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = r.at(bmp_header_size + size_t(3 * ((h - 1 - y) * w + x)));
            uint8_t* q = &image.rgb[size_t(3 * (y * w + x))];
            q[0] = p[2];
            q[1] = p[1];
            q[2] = p[0];
        }
    return std::nullopt;
}

std::optional<Error> read_mesh(const uint8_t* data, size_t size, size_t base, Mesh& mesh)
{
    Reader r(data, size, base, "");
    uint16_t faces, vertices, groups;
    if (!r.u16(faces) || !r.u16(vertices) || !r.u16(groups))
        return r.error("shorter than the 6-byte mesh header", 0);
    if (faces > max_mesh_elements || vertices > max_mesh_elements)
        return r.error("more than 20 000 faces or vertices", 0);
    if (groups == 0 || groups > max_groups)
        return r.error("group count " + std::to_string(groups) + " is not 1 … 200", 4);
    mesh = Mesh{};
    std::optional<Error> error;
    for (uint16_t g = 0; g < groups; ++g) {
        Group group;
        const size_t at = r.pos();
        if (!r.u16(group.first_face))
            return r.error("group list cut short");
        if (!read_name(r, max_group_name_length, group.texture_name, error))
            return error;
        const uint16_t previous = mesh.groups.empty() ? 0 : mesh.groups.back().first_face;
        if ((g == 0 && group.first_face != 0) || (g > 0 && group.first_face <= previous) ||
            group.first_face >= faces)
            return r.error("group " + std::to_string(g) + " starts at face " + std::to_string(group.first_face) +
                               ": groups must start at 0 and rise within the faces",
                           at);
        mesh.groups.push_back(group);
    }
    const size_t need = size_t(14) * vertices + size_t(6) * faces;
    if (r.remaining() != need)
        return r.error("holds " + std::to_string(r.remaining()) + " bytes of vertices and faces, not " +
                       std::to_string(need));
    mesh.vertices.resize(vertices);
    for (Vertex& v : mesh.vertices)
        if (!r.u32(v.x) || !r.u32(v.z) || !r.u32(v.y) || !r.u8(v.u) || !r.u8(v.v))
            return r.error("vertex cut short");
    mesh.indices.resize(size_t(3) * faces);
    for (uint16_t& i : mesh.indices) {
        const size_t at = r.pos();
        if (!r.u16(i))
            return r.error("face cut short");
        if (i >= vertices)
            return r.error("vertex index " + std::to_string(i) + " is not below the vertex count " +
                               std::to_string(vertices),
                           at);
    }
    return std::nullopt;
}

} // namespace archive_format
