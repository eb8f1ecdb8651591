#include "assets/data_check.h"

#include <map>
#include <vector>

#include "assets/meshes.h"
#include "assets/resources.h"

namespace {

constexpr int32_t caustic_side = 64; // a luminance table's
static_assert(4 * max_picture_side * max_picture_side == staging_capacity);

std::string size_text(int64_t width, int64_t height)
{
    return std::to_string(width) + " x " + std::to_string(height) + " pixels";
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

std::string registry_full(const std::string& what)
{
    return what + " beyond the registry's " + std::to_string(registry_capacity);
}

// What load_texture_archive's load mode asks of the picture beyond the format: a
// caustic frame fills the next luminance table, an edge mask is square.
std::string check_load_mode(Registry& registry, int32_t index, const BmpView& bmp)
{
    int32_t& mode = registry.modes[size_t(index)];
    if (mode == registry_mode_edge_mask && bmp.width != bmp.height)
        return size_text(bmp.width, bmp.height) + ", not a square edge mask";
    if (mode != registry_mode_caustic_waiting)
        return "";
    if (registry.alphas[size_t(index)] != alpha_opaque) // its table would be taken before it is decoded
        return "a caustic frame registered with an alpha";
    if (bmp.width != caustic_side || bmp.height != caustic_side)
        return size_text(bmp.width, bmp.height) + ", not a 64 x 64 caustic frame";
    if (registry.next_slot >= luminance_slots)
        return "a caustic frame beyond the " + std::to_string(luminance_slots) + " luminance tables";
    mode = registry.next_slot++;
    return "";
}

ReadFault check_picture(Registry& registry, const Blob& row)
{
    const int32_t index = registry.find_or_add(row.name);
    if (index < 0)
        return ResourceFault{registry_full("a picture"), row.name, row.offset};
    BmpView bmp;
    if (ReadFault fault = read_bmp(row, bmp))
        return fault;
    const std::string misfit = check_load_mode(registry, index, bmp);
    if (!misfit.empty())
        return ResourceFault{misfit, row.name, row.offset + 18};
    return std::nullopt;
}

// Every group's texture name finds a place in the registry.
ReadFault check_mesh(Registry& registry, const Blob& row)
{
    MeshView mesh;
    if (ReadFault fault = read_mesh(row, show_mesh_limits, mesh))
        return fault;
    for (const GroupView& group : mesh.groups)
        if (registry.find_or_add(group.texture_name) < 0)
            return ResourceFault{registry_full("texture \"" + group.texture_name + "\""), row.name, row.offset};
    return std::nullopt;
}

// An archive as the loads walk it: its directory of at most capacity rows, then
// each entry as check_entry finds it.
template <typename CheckEntry>
std::string check_archive(ByteSpan archive, int id, size_t capacity, CheckEntry check_entry)
{
    std::vector<Blob> rows;
    ReadFault fault = read_directory(archive, capacity, rows);
    for (size_t k = 0; k < rows.size() && !fault; ++k)
        fault = check_entry(rows[k]);
    return fault ? fault_line(resource_name(id), *fault) : "";
}

} // namespace

std::string check_show_data(const ShowData& data, const TextureRegistry& registered, int32_t next_slot)
{
    BmpView bmp;
    if (ReadFault fault = read_bmp(whole(data.loading_picture), bmp))
        return fault_line(resource_name(loading_picture_id), *fault);
    Registry registry(registered, next_slot);
    std::string misfit = check_archive(data.texture_archive, texture_archive_id, max_archive_rows,
                                       [&](const Blob& row) { return check_picture(registry, row); });
    if (!misfit.empty())
        return misfit;
    return check_archive(data.mesh_archive, mesh_archive_id, size_t(max_meshes),
                         [&](const Blob& row) { return check_mesh(registry, row); });
}
