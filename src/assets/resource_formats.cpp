/*
 * Checks and slices the bytes of an archive, a 24-bit BMP or a mesh, giving views into the
 * caller's bytes or one fault with an entry name and offset. Each reader walks its input through a
 * Reader, which refuses any read past the end. Fault offsets are counted from the start of the
 * whole resource, so a fault inside an archive row points into the archive file. read_directory
 * gives the Blob rows that read_bmp and read_mesh then take, and those views last only as long as
 * the archive bytes do.
 */
#include "assets/resource_formats.h"

namespace {

// A cursor over one blob that never passes its end: each read says whether its
// bytes were there. Faults name the blob's entry and their offset in the resource.
class Reader {
public:
    explicit Reader(const Blob& blob) : blob_(blob) {}

    // take runs first, so the comma expression stores the byte only when it is there; v is left
    // unchanged on a short read.
    bool u8(uint8_t& v) { return take(1) && (v = blob_.bytes.data[pos_ - 1], true); }
    bool u16(uint16_t& v) { return take(2) && (v = le16(blob_.bytes.data + pos_ - 2), true); }
    bool u32(uint32_t& v) { return take(4) && (v = le32(blob_.bytes.data + pos_ - 4), true); }
    bool take(size_t n)
    {
        // Written as a subtraction because pos_ never passes size, so size - pos_ cannot wrap,
        // where pos_ + n could overflow for a huge n.
        if (n > blob_.bytes.size - pos_)
            return false;
        pos_ += n;
        return true;
    }
    size_t pos() const { return pos_; }
    size_t remaining() const { return blob_.bytes.size - pos_; }
    const uint8_t* at(size_t p) const { return blob_.bytes.data + p; }
    ResourceFault fault(const std::string& message, size_t at) const
    {
        // Inside a directory the row being read names the fault; otherwise the blob's own name
        // does. The offset adds the blob's place in the resource, so blob offset 1000 plus at 6
        // reports 1006.
        return {message, entry_.empty() ? blob_.name : entry_, blob_.offset + at};
    }
    ResourceFault fault(const std::string& message) const { return fault(message, pos_); }
    void set_entry(std::string entry) { entry_ = std::move(entry); }

private:
    const Blob& blob_;
    size_t pos_ = 0;
    std::string entry_; // while a directory is read: the row being read
};

// A zero-terminated name of at most max_length printable ASCII characters.
ReadFault read_name(Reader& r, size_t max_length, std::string& name)
{
    // Kept so overrun and length faults point at the name's first byte, not at where reading
    // stopped.
    const size_t start = r.pos();
    name.clear();
    for (;;) {
        uint8_t c;
        if (!r.u8(c))
            return r.fault("name runs past the end of the data", start);
        if (c == 0)
            return std::nullopt;
        if (c < 0x20 || c > 0x7E)
            return r.fault("name holds a byte that is not printable ASCII", r.pos() - 1);
        name.push_back(char(c));
        // The check comes after the push, so a name faults only once it has max_length + 1
        // characters. With 12, a 12-character name and its zero take 13 bytes and pass.
        if (name.size() > max_length)
            return r.fault("name is longer than " + std::to_string(max_length) + " characters", start);
    }
}

ReadFault read_groups(Reader& r, uint16_t faces, std::vector<GroupView>& groups)
{
    uint16_t count;
    // Bytes 0 … 3 (face and vertex counts) are already read, so the group count sits at offset 4
    // of the 6-byte header.
    if (!r.u16(count))
        return r.fault("shorter than the 6-byte mesh header", 0);
    if (count == 0 || count > max_mesh_groups)
        return r.fault("group count " + std::to_string(count) + " is not 1 … 200", 4);
    groups.resize(count);
    for (uint16_t g = 0; g < count; ++g) {
        GroupView& group = groups[g];
        const size_t at = r.pos();
        if (!r.u16(group.first_face))
            return r.fault("group list cut short");
        if (ReadFault fault = read_name(r, max_group_name_length, group.texture_name))
            return fault;
        const uint16_t previous = g == 0 ? 0 : groups[g - 1].first_face;
        // Group starts must be 0 for the first group and strictly rise after it, each below the
        // face count, so starts 0, 10, 25 pass for 30 faces and 0, 10, 10 fail. With zero faces
        // even a first start of 0 fails, and the count must be at least 1, so a mesh without faces
        // never passes.
        if ((g == 0 && group.first_face != 0) || (g > 0 && group.first_face <= previous) || group.first_face >= faces)
            return r.fault("group " + std::to_string(g) + " starts at face " + std::to_string(group.first_face) +
                               ": groups must start at 0 and rise within the faces",
                           at);
    }
    return std::nullopt;
}

// Every face's indices name a vertex of the mesh, and no vertex is in more faces
// than limits allow.
ReadFault read_faces(const Reader& r, const MeshView& mesh, size_t start, const MeshLimits& limits)
{
    // Counts every use of each vertex across all faces. A face that names one vertex twice counts
    // it twice.
    std::vector<uint32_t> uses(mesh.vertex_count, 0);
    for (size_t k = 0; k < size_t(3) * mesh.face_count; ++k) {
        const uint16_t v = le16(mesh.faces + 2 * k);
        // The offset is the index's own byte. For example, k = 4 is face 1's second index, at
        // start + 8.
        if (v >= mesh.vertex_count)
            return r.fault("vertex index " + std::to_string(v) + " is not below the vertex count " +
                               std::to_string(mesh.vertex_count),
                           start + 2 * k);
        if (++uses[v] > limits.faces_per_vertex)
            return r.fault("vertex " + std::to_string(v) + " belongs to more than " +
                               std::to_string(limits.faces_per_vertex) + " faces",
                           start + 2 * k);
    }
    return std::nullopt;
}

} // namespace

std::string ResourceFault::describe() const
{
    // A fault on the resource as a whole carries no entry prefix.
    const std::string where = entry.empty() ? "" : "entry \"" + entry + "\": ";
    return where + message + " (at byte offset " + std::to_string(offset) + ")";
}

std::string fault_line(const std::string& resource, const ResourceFault& fault)
{
    return resource + ": " + fault.describe();
}

Blob whole(ByteSpan resource)
{
    // Name empty, flag 1 and offset 0, so faults in a bare picture carry no entry name and offsets
    // count from the file's first byte.
    return {"", 1, resource, 0};
}

ReadFault read_directory(ByteSpan archive, size_t capacity, std::vector<Blob>& rows)
{
    const Blob all = whole(archive);
    Reader r(all);
    rows.clear();
    uint16_t count;
    // A short count faults at offset 2, where reading stopped.
    if (!r.u16(count))
        return r.fault("too short for an entry count");
    if (count > capacity)
        return r.fault("entry count " + std::to_string(count) + " exceeds " + std::to_string(capacity), 0);
    rows.resize(count);
    for (uint16_t i = 0; i < count; ++i) {
        Blob& row = rows[i];
        // Until the name is read the row has no name, so a bad name is reported as "#3" and so on.
        r.set_entry("#" + std::to_string(i));
        if (ReadFault fault = read_name(r, max_entry_name_length, row.name))
            return fault;
        r.set_entry(row.name);
        uint32_t size;
        if (!r.u16(row.flag) || !r.u32(size))
            return r.fault("directory entry cut short");
        row.bytes.size = size;
    }
    // Blobs follow all directory rows, back to back in row order, so a blob's offset is only known
    // once the whole directory has been read.
    for (Blob& row : rows) {
        r.set_entry(row.name);
        row.offset = r.pos();
        if (!r.take(row.bytes.size))
            return r.fault("blob of " + std::to_string(row.bytes.size) + " bytes runs past the end of the file (" +
                               std::to_string(r.remaining()) + " bytes left)",
                           row.offset);
        // The row's bytes point into archive, so rows must not outlive it.
        row.bytes.data = r.at(row.offset);
    }
    r.set_entry("");
    // The entry is cleared first so trailing bytes are charged to the archive, not to its last
    // row.
    if (r.remaining() != 0)
        return r.fault(std::to_string(r.remaining()) + " bytes follow the last blob");
    return std::nullopt;
}

ReadFault read_bmp(const Blob& blob, BmpView& bmp)
{
    Reader r(blob);
    uint8_t b, m;
    uint16_t reserved, planes, bits;
    uint32_t file_size, pixel_offset, info_size, width, height, compression, skip;
    // The 54 header bytes are read field by field. The skip fields (image size, resolutions,
    // colour counts) are read and ignored.
    if (!r.u8(b) || !r.u8(m) || !r.u32(file_size) || !r.u16(reserved) || !r.u16(reserved) || !r.u32(pixel_offset) ||
        !r.u32(info_size) || !r.u32(width) || !r.u32(height) || !r.u16(planes) || !r.u16(bits) ||
        !r.u32(compression) || !r.u32(skip) || !r.u32(skip) || !r.u32(skip) || !r.u32(skip) || !r.u32(skip))
        return r.fault("shorter than the 54-byte BMP header", 0);
    if (b != 'B' || m != 'M')
        return r.fault("no \"BM\" signature", 0);
    // The fault offsets name each header field's byte: 10 pixel offset, 14 information size, 18
    // width, 28 bits, 30 compression.
    if (pixel_offset != bmp_header_size)
        return r.fault("pixel data does not start at offset 54", 10);
    if (info_size != 40)
        return r.fault("information header size is " + std::to_string(info_size) + ", not 40", 14);
    if (bits != 24)
        return r.fault(std::to_string(bits) + " bits per pixel, not 24", 28);
    if (compression != 0)
        return r.fault("compressed pixels", 30);
    // Read as signed, so a negative height (top-down rows) fails the check below.
    const int32_t w = int32_t(width), h = int32_t(height);
    // A width that is a multiple of 4 makes each row 3 × w bytes, a whole number of 4-byte words,
    // so rows carry no padding. The pixel data is then exactly 3 × w × h bytes.
    if (w <= 0 || h <= 0 || w > max_picture_side || h > max_picture_side || w % 4 != 0)
        return r.fault(std::to_string(w) + " x " + std::to_string(h) +
                           " pixels, not 4 … 512 a side in steps of 4 across, rows bottom-up",
                       18);
    const size_t pixels = size_t(3) * size_t(w) * size_t(h);
    // After the header, remaining is the pixel bytes. A 512 × 512 picture needs exactly 786432,
    // and any extra byte is a fault too.
    if (r.remaining() != pixels)
        return r.fault("holds " + std::to_string(r.remaining()) + " pixel bytes, not " + std::to_string(pixels), 54);
    bmp = {w, h, r.at(bmp_header_size)};
    return std::nullopt;
}

ReadFault read_mesh(const Blob& blob, const MeshLimits& limits, MeshView& mesh)
{
    Reader r(blob);
    if (!r.u16(mesh.face_count) || !r.u16(mesh.vertex_count))
        return r.fault("shorter than the 6-byte mesh header", 0);
    if (mesh.face_count > limits.faces)
        return r.fault(std::to_string(mesh.face_count) + " faces, more than " + std::to_string(limits.faces), 0);
    // The face limit comes from the caller, but the vertex limit is fixed for every reader.
    if (mesh.vertex_count > max_mesh_vertices_read)
        return r.fault(std::to_string(mesh.vertex_count) + " vertices, more than " +
                           std::to_string(max_mesh_vertices_read),
                       2);
    if (ReadFault fault = read_groups(r, mesh.face_count, mesh.groups))
        return fault;
    // Vertices come first, then faces. For example, 100 vertices and 50 faces need 1400 + 300 =
    // 1700 bytes after the group list.
    const size_t need = vertex_size * mesh.vertex_count + face_size * mesh.face_count;
    if (r.remaining() != need)
        return r.fault("holds " + std::to_string(r.remaining()) + " bytes of vertices and faces, not " +
                       std::to_string(need));
    mesh.vertices = r.at(r.pos());
    const size_t faces_start = r.pos() + vertex_size * mesh.vertex_count;
    mesh.faces = r.at(faces_start);
    // Runs last, once the lengths are known to match, since it reads the face bytes directly. On a
    // fault, mesh is left partly filled.
    return read_faces(r, mesh, faces_start, limits);
}
