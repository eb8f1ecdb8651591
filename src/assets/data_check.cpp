#include "assets/data_check.h"

#include <map>
#include <vector>

#include "assets/meshes.h"
#include "assets/resources.h"

namespace {

constexpr size_t bmp_header_bytes = 54;
constexpr size_t width_field = 18; // offset in the BMP header, bytes; the height follows
constexpr int32_t max_picture_side = 512; // the staging image's, in pixels
static_assert(4 * max_picture_side * max_picture_side == staging_capacity);
constexpr int32_t caustic_side = 64; // a luminance table's
constexpr size_t vertex_bytes = 14;  // three u32 positions and two byte texture coordinates
constexpr size_t face_bytes = 6;     // three u16 vertex indices

// The bytes of one resource and a cursor that never passes their end: each read
// says whether its bytes were there.
struct Bytes {
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    bool skip(size_t n)
    {
        if (n > size - at)
            return false;
        at += n;
        return true;
    }
    bool u16(uint32_t& value)
    {
        if (!skip(2))
            return false;
        value = uint32_t(data[at - 2] | data[at - 1] << 8);
        return true;
    }
    bool u32(uint32_t& value)
    {
        if (!skip(4))
            return false;
        const uint8_t* p = data + at - 4;
        value = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        return true;
    }
    // A zero-terminated name of at most capacity bytes with its zero.
    bool name(size_t capacity, std::string& out)
    {
        out.clear();
        while (at < size && out.size() < capacity) {
            const char c = char(data[at++]);
            if (c == 0)
                return true;
            out += c;
        }
        return false;
    }
};

struct Entry {
    std::string name;
    uint32_t size;
};

// The archive directory as read_archive_directory reads it, at most capacity rows;
// leaves the cursor on the first blob.
std::string read_directory(Bytes& in, size_t capacity, const char* rows, std::vector<Entry>& entries)
{
    uint32_t count = 0, flag = 0;
    if (!in.u16(count))
        return "no entry count";
    if (count > capacity)
        return std::to_string(count) + " " + rows + ", more than the " + std::to_string(capacity) + " it holds";
    entries.resize(count);
    for (uint32_t k = 0; k < count; ++k) {
        const std::string row = "directory row " + std::to_string(k) + ": ";
        if (!in.name(sizeof ArchiveEntry::name, entries[k].name))
            return row + "its name runs past the archive's end or past " + std::to_string(sizeof ArchiveEntry::name) +
                   " bytes";
        if (!in.u16(flag) || !in.u32(entries[k].size))
            return row + "cut short";
    }
    return "";
}

// The blob of entry at the cursor, the cursor moved past it.
std::string take_blob(Bytes& in, const Entry& entry, Bytes& blob)
{
    blob = Bytes{in.data + in.at, entry.size};
    if (!in.skip(entry.size))
        return "its " + std::to_string(entry.size) + " bytes run past the archive's end";
    return "";
}

std::string size_text(int64_t width, int64_t height)
{
    return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

// A BMP as take_bmp_pixels reads it: its header, then width × height BGR triples,
// exactly the blob. Every picture fits the staging image as RGBA, and its rows are
// whole 4-byte words, as the driver reads a picture uploaded as stored.
std::string check_bmp(const Bytes& blob, int32_t& width, int32_t& height)
{
    if (blob.size < bmp_header_bytes)
        return "shorter than the 54-byte BMP header";
    if (blob.data[0] != 'B' || blob.data[1] != 'M')
        return "no \"BM\" signature";
    Bytes field{blob.data, blob.size, width_field};
    uint32_t w = 0, h = 0;
    field.u32(w);
    field.u32(h);
    width = int32_t(w);
    height = int32_t(h);
    if (width <= 0 || height <= 0 || width > max_picture_side || height > max_picture_side || width % 4 != 0)
        return size_text(width, height) + ", not 4 to 512 a side in steps of 4 across";
    const size_t pixel_bytes = 3 * size_t(width) * size_t(height);
    if (blob.size - bmp_header_bytes != pixel_bytes)
        return size_text(width, height) + " in " + std::to_string(blob.size - bmp_header_bytes) +
               " bytes of pixels, not " + std::to_string(pixel_bytes);
    return "";
}

std::string trailing_bytes(const Bytes& in)
{
    if (in.at == in.size)
        return "";
    return std::to_string(in.size - in.at) + " bytes after its last entry";
}

// The registry as the loads fill it: names to indices, and each index's alpha and mode.
struct Registry {
    std::map<std::string, int32_t> indices;
    std::vector<int32_t> alphas;
    std::vector<int32_t> modes;
    int32_t next_slot;

    Registry(const TextureRegistry& registered, int32_t slot) : next_slot(slot)
    {
        for (int32_t i = 0; i <= registered.last_texture_index; ++i) {
            indices.emplace(registered.names[i], i);
            alphas.push_back(registered.alphas[i]);
            modes.push_back(registered.modes[i]);
        }
    }
    // Index of name, registered opaque and plain when it is not; -1 when full.
    int32_t find_or_add(const std::string& name)
    {
        const auto found = indices.find(name);
        if (found != indices.end())
            return found->second;
        if (alphas.size() == size_t(registry_capacity))
            return -1;
        alphas.push_back(alpha_opaque);
        modes.push_back(0);
        return indices[name] = int32_t(alphas.size() - 1);
    }
};

// What load_texture_archive's load mode asks of the picture beyond check_bmp: a
// caustic frame fills the next luminance table, an edge mask is square.
std::string check_load_mode(Registry& registry, int32_t index, int32_t width, int32_t height)
{
    int32_t& mode = registry.modes[size_t(index)];
    if (mode == registry_mode_edge_mask && width != height)
        return size_text(width, height) + ", not a square edge mask";
    if (mode != registry_mode_caustic_waiting)
        return "";
    if (registry.alphas[size_t(index)] != alpha_opaque) // its table would be taken before it is decoded
        return "a caustic frame registered with an alpha";
    if (width != caustic_side || height != caustic_side)
        return size_text(width, height) + ", not a 64 x 64 caustic frame";
    if (registry.next_slot >= luminance_slots)
        return "a caustic frame beyond the " + std::to_string(luminance_slots) + " luminance tables";
    mode = registry.next_slot++;
    return "";
}

std::string check_picture(Registry& registry, const Entry& entry, const Bytes& blob)
{
    const int32_t index = registry.find_or_add(entry.name);
    if (index < 0)
        return "a picture beyond the registry's " + std::to_string(registry_capacity);
    int32_t width = 0, height = 0;
    std::string misfit = check_bmp(blob, width, height);
    return misfit.empty() ? check_load_mode(registry, index, width, height) : misfit;
}

std::string entry_text(const char* resource, size_t k, const Entry& entry)
{
    return std::string(resource) + ", entry " + std::to_string(k) + " (" + entry.name + "): ";
}

// An archive as the loads walk it: its directory of at most capacity rows, then
// each entry's blob, back to back, as check_entry(entry, blob) finds it, to the end.
template <typename CheckEntry>
std::string check_archive(const ResourceBytes& resource, const char* what, size_t capacity, const char* rows,
                          CheckEntry check_entry)
{
    Bytes in{resource.data, resource.size};
    std::vector<Entry> entries;
    std::string misfit = read_directory(in, capacity, rows, entries);
    if (!misfit.empty())
        return std::string(what) + ": " + misfit;
    for (size_t k = 0; k < entries.size(); ++k) {
        Bytes blob{nullptr, 0};
        misfit = take_blob(in, entries[k], blob);
        if (misfit.empty())
            misfit = check_entry(entries[k], blob);
        if (!misfit.empty())
            return entry_text(what, k, entries[k]) + misfit;
    }
    misfit = trailing_bytes(in);
    return misfit.empty() ? "" : std::string(what) + ": " + misfit;
}

// The material groups as load_material_groups reads them: 1 … 200, the first at
// face 0 and each later one further on within the faces (the drawing walks them in
// step with the faces), every texture name in the registry.
std::string check_groups(Bytes& in, uint32_t face_count, Registry& registry)
{
    uint32_t count = 0, first_face = 0;
    if (!in.u16(count))
        return "cut short in its header";
    if (count == 0 || count > uint32_t(max_material_groups))
        return std::to_string(count) + " material groups, not 1 to " + std::to_string(max_material_groups);
    std::string name;
    for (uint32_t g = 0; g < count; ++g) {
        const std::string group = "group " + std::to_string(g) + ": ";
        const uint32_t previous = first_face;
        if (!in.u16(first_face) || !in.name(sizeof MaterialGroup::texture_name, name))
            return group + "cut short, or a texture name longer than 12 characters";
        if ((g == 0 && first_face != 0) || (g > 0 && first_face <= previous) || first_face >= face_count)
            return group + "starts at face " + std::to_string(first_face) + " of " + std::to_string(face_count) +
                   "; groups start at 0 and rise within the faces";
        if (registry.find_or_add(name) < 0)
            return group + "a texture beyond the registry's " + std::to_string(registry_capacity);
    }
    return "";
}

// Faces as compute_normals takes them: each index a vertex of the mesh, no vertex
// in more faces than its list of faces holds.
std::string check_faces(Bytes& in, uint32_t face_count, uint32_t vertex_count)
{
    std::vector<uint8_t> uses(vertex_count, 0);
    uint32_t v = 0;
    for (uint32_t f = 0; f < face_count; ++f)
        for (int k = 0; k < 3; ++k) {
            in.u16(v);
            if (v >= vertex_count)
                return "face " + std::to_string(f) + " names vertex " + std::to_string(v) + " of " +
                       std::to_string(vertex_count);
            if (++uses[v] > max_faces_per_vertex)
                return "vertex " + std::to_string(v) + " is in more than " + std::to_string(max_faces_per_vertex) +
                       " faces";
        }
    return "";
}

// One mesh as load_mesh reads it, exactly the blob.
std::string check_mesh(Bytes& blob, Registry& registry)
{
    uint32_t faces = 0, vertices = 0;
    if (!blob.u16(faces) || !blob.u16(vertices))
        return "cut short in its header";
    if (faces > uint32_t(max_normal_faces) || vertices > uint32_t(max_mesh_vertices))
        return std::to_string(faces) + " faces and " + std::to_string(vertices) + " vertices, more than " +
               std::to_string(max_normal_faces) + " and " + std::to_string(max_mesh_vertices);
    std::string misfit = check_groups(blob, faces, registry);
    if (!misfit.empty())
        return misfit;
    const size_t need = vertex_bytes * vertices + face_bytes * faces;
    if (blob.size - blob.at != need)
        return std::to_string(blob.size - blob.at) + " bytes of vertices and faces, not " + std::to_string(need);
    blob.skip(vertex_bytes * vertices);
    return check_faces(blob, faces, vertices);
}

} // namespace

std::string check_show_data(const ShowData& data, const TextureRegistry& registered, int32_t next_slot)
{
    int32_t width = 0, height = 0;
    std::string misfit = check_bmp(Bytes{data.loading_picture.data, data.loading_picture.size}, width, height);
    if (!misfit.empty())
        return "the loading picture: " + misfit;
    Registry registry(registered, next_slot);
    misfit = check_archive(data.texture_archive, "the texture archive", max_archive_entries, "pictures",
                           [&](const Entry& entry, Bytes& blob) { return check_picture(registry, entry, blob); });
    if (!misfit.empty())
        return misfit;
    return check_archive(data.mesh_archive, "the mesh archive", max_meshes, "meshes",
                         [&](const Entry&, Bytes& blob) { return check_mesh(blob, registry); });
}
