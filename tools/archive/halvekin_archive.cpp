// halvekin-archive: lists, extracts, packs, verifies and previews the show's
// resources (the texture archive, the mesh archive and the loading picture).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "archive_format.h"
#include "show_names.h"

#include <stb/stb_image_write.h>

namespace fs = std::filesystem;
using namespace archive_format;

namespace {

const char* const usage =
    "usage: halvekin-archive COMMAND ...\n"
    "  list FILE                 each entry: name, flag, size; pictures w x h, meshes faces/vertices/groups\n"
    "  extract FILE DIR          pictures as .bmp, meshes as Wavefront .obj + .mtl, and DIR/order.txt\n"
    "  pack DIR OUT              the inverse of extract: the entries named in DIR/order.txt, in that order\n"
    "  verify FILE --kind textures|meshes|picture\n"
    "                            checks a resource against the show's formats, names and capacities\n"
    "  sheet FILE OUT.png        a contact sheet of every picture in a texture archive (or the picture)\n";

int fail(const std::string& message)
{
    std::fprintf(stderr, "halvekin-archive: %s\n", message.c_str());
    return 1;
}

std::optional<std::vector<uint8_t>> read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Writes through a temporary name and renames at the end, so a failure leaves nothing.
bool write_file(const std::string& path, const std::string& bytes)
{
    const std::string temporary = path + ".part";
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.close();
    if (!out || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes)
{
    return write_file(path, std::string(bytes.begin(), bytes.end()));
}

bool is_picture_name(const std::string& name)
{
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".BMP") == 0;
}

// The file as entries: an archive's entries, or one entry for a bare picture.
std::optional<Error> load(const std::string& path, std::vector<Entry>& entries, bool& bare_picture)
{
    const auto data = read_file(path);
    if (!data)
        return Error{"cannot read the file", "", 0};
    bare_picture = data->size() >= 2 && (*data)[0] == 'B' && (*data)[1] == 'M';
    if (bare_picture) {
        Image image;
        if (auto e = read_bmp(data->data(), data->size(), 0, image))
            return e;
        entries = {{fs::path(path).filename().string(), 1, *data}};
        return std::nullopt;
    }
    return read_archive(*data, entries);
}

// Offset of each entry's blob in its file, for error messages.
std::vector<size_t> blob_offsets(const std::vector<Entry>& entries, bool bare_picture)
{
    std::vector<size_t> offsets;
    size_t at = bare_picture ? 0 : directory_size(entries);
    for (const Entry& e : entries) {
        offsets.push_back(at);
        at += e.blob.size();
    }
    return offsets;
}

std::optional<Error> with_entry(std::optional<Error> e, const std::string& name)
{
    if (e)
        e->entry = name;
    return e;
}

int list(const std::string& path)
{
    std::vector<Entry> entries;
    bool bare = false;
    if (auto e = load(path, entries, bare))
        return fail(path + ": " + e->describe());
    const auto offsets = blob_offsets(entries, bare);
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        std::printf("%-14s flag %u  %9zu bytes  ", e.name.c_str(), e.flag, e.blob.size());
        if (is_picture_name(e.name) || bare) {
            Image image;
            if (auto err = with_entry(read_bmp(e.blob.data(), e.blob.size(), offsets[i], image), e.name))
                return fail(path + ": " + err->describe());
            std::printf("picture %d x %d\n", image.width, image.height);
        } else {
            Mesh mesh;
            if (auto err = with_entry(read_mesh(e.blob.data(), e.blob.size(), offsets[i], mesh), e.name))
                return fail(path + ": " + err->describe());
            std::printf("mesh %zu faces, %zu vertices, %zu groups\n", mesh.face_count(), mesh.vertices.size(),
                        mesh.groups.size());
        }
    }
    return 0;
}

std::string mesh_to_obj(const Mesh& mesh, const std::string& name)
{
    std::ostringstream obj;
    obj << "# " << name << ": positions are the archive's fixed point / 65535, texture coordinates byte / 256\n";
    obj << "mtllib " << name << ".mtl\n";
    char line[96];
    for (const Vertex& v : mesh.vertices) {
        std::snprintf(line, sizeof line, "v %.10g %.10g %.10g\n", v.x / 65535.0, v.y / 65535.0, v.z / 65535.0);
        obj << line;
    }
    for (const Vertex& v : mesh.vertices) {
        std::snprintf(line, sizeof line, "vt %.10g %.10g\n", v.u / 256.0, v.v / 256.0);
        obj << line;
    }
    for (size_t g = 0; g < mesh.groups.size(); ++g) {
        const size_t first = mesh.groups[g].first_face;
        const size_t last = g + 1 < mesh.groups.size() ? mesh.groups[g + 1].first_face : mesh.face_count();
        obj << "g group" << g << "\nusemtl " << mesh.groups[g].texture_name << "\n";
        for (size_t f = first; f < last; ++f) {
            const uint16_t* i = &mesh.indices[3 * f];
            obj << "f " << i[0] + 1 << '/' << i[0] + 1 << ' ' << i[1] + 1 << '/' << i[1] + 1 << ' ' << i[2] + 1 << '/'
                << i[2] + 1 << '\n';
        }
    }
    return obj.str();
}

std::string mesh_to_mtl(const Mesh& mesh)
{
    std::ostringstream mtl;
    for (const Group& g : mesh.groups)
        mtl << "newmtl " << g.texture_name << "\nKd 1 1 1\nmap_Kd " << g.texture_name << "\n\n";
    return mtl.str();
}

// Reads an .obj written by extract back into a mesh; positions and texture
// coordinates return to their exact fixed-point and byte values.
std::optional<std::string> obj_to_mesh(const std::string& text, Mesh& mesh)
{
    mesh = Mesh{};
    std::vector<std::pair<double, double>> uvs;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    auto fixed = [](double v) { return v >= 0 && v <= 65535.0 * 65535.0; };
    while (std::getline(in, line)) {
        ++number;
        std::istringstream l(line);
        std::string kind;
        l >> kind;
        const std::string where = "line " + std::to_string(number) + ": ";
        if (kind == "v") {
            double x, y, z;
            if (!(l >> x >> y >> z) || !fixed(x * 65535) || !fixed(y * 65535) || !fixed(z * 65535))
                return where + "a vertex needs three coordinates from 0 to 65535";
            mesh.vertices.push_back({uint32_t(std::llround(x * 65535)), uint32_t(std::llround(y * 65535)),
                                     uint32_t(std::llround(z * 65535)), 0, 0});
        } else if (kind == "vt") {
            double u, v;
            if (!(l >> u >> v) || u < 0 || v < 0 || u * 256 > 255.5 || v * 256 > 255.5)
                return where + "a texture coordinate needs u and v from 0 to 255/256";
            uvs.push_back({u, v});
        } else if (kind == "usemtl") {
            std::string name;
            l >> name;
            if (name.empty() || name.size() > max_group_name_length)
                return where + "a material name of 1 to 12 characters is needed";
            mesh.groups.push_back({uint16_t(mesh.face_count()), name});
        } else if (kind == "f") {
            for (int k = 0; k < 3; ++k) {
                std::string corner;
                l >> corner;
                const auto slash = corner.find('/');
                const long vi = std::strtol(corner.c_str(), nullptr, 10);
                const long ti = slash == std::string::npos ? vi : std::strtol(corner.c_str() + slash + 1, nullptr, 10);
                if (vi < 1 || vi != ti)
                    return where + "faces are triangles whose corners use one index for position and texture";
                mesh.indices.push_back(uint16_t(vi - 1));
                if (vi > 65535)
                    return where + "index beyond 65535";
            }
            std::string extra;
            if (l >> extra)
                return where + "faces are triangles";
        }
    }
    if (uvs.size() != mesh.vertices.size())
        return std::string("needs exactly one texture coordinate per vertex");
    for (size_t i = 0; i < uvs.size(); ++i) {
        mesh.vertices[i].u = uint8_t(std::lround(uvs[i].first * 256));
        mesh.vertices[i].v = uint8_t(std::lround(uvs[i].second * 256));
    }
    for (uint16_t i : mesh.indices)
        if (i >= mesh.vertices.size())
            return std::string("a face uses a vertex that does not exist");
    if (mesh.groups.empty() || mesh.groups.front().first_face != 0)
        return std::string("the first face must follow a usemtl line");
    return std::nullopt;
}

int extract(const std::string& path, const std::string& dir)
{
    std::vector<Entry> entries;
    bool bare = false;
    if (auto e = load(path, entries, bare))
        return fail(path + ": " + e->describe());
    const auto offsets = blob_offsets(entries, bare);
    std::error_code ec;
    fs::create_directories(dir, ec);
    std::string order;
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        order += e.name + "\n";
        const std::string base = (fs::path(dir) / e.name).string();
        if (is_picture_name(e.name) || bare) {
            Image image;
            if (auto err = with_entry(read_bmp(e.blob.data(), e.blob.size(), offsets[i], image), e.name))
                return fail(path + ": " + err->describe());
            if (!write_file(base, e.blob))
                return fail("cannot write " + base);
        } else {
            Mesh mesh;
            if (auto err = with_entry(read_mesh(e.blob.data(), e.blob.size(), offsets[i], mesh), e.name))
                return fail(path + ": " + err->describe());
            if (!write_file(base + ".obj", mesh_to_obj(mesh, e.name)) || !write_file(base + ".mtl", mesh_to_mtl(mesh)))
                return fail("cannot write " + base + ".obj");
        }
    }
    if (!bare && !write_file((fs::path(dir) / "order.txt").string(), order))
        return fail("cannot write the order file in " + dir);
    std::printf("%zu entries extracted into %s\n", entries.size(), dir.c_str());
    return 0;
}

int pack(const std::string& dir, const std::string& out)
{
    const auto order = read_file((fs::path(dir) / "order.txt").string());
    if (!order)
        return fail(dir + ": no order.txt (one entry name a line, in archive order)");
    std::vector<Entry> entries;
    std::istringstream names(std::string(order->begin(), order->end()));
    std::string name;
    while (std::getline(names, name)) {
        if (name.empty())
            continue;
        if (name.size() > max_name_length)
            return fail("order.txt: the name \"" + name + "\" is longer than 99 characters");
        if (is_picture_name(name)) {
            const auto bytes = read_file((fs::path(dir) / name).string());
            if (!bytes)
                return fail("cannot read " + name + " in " + dir);
            Image image;
            if (auto err = read_bmp(bytes->data(), bytes->size(), 0, image))
                return fail((fs::path(dir) / name).string() + ": " + err->describe());
            entries.push_back({name, 1, *bytes});
        } else {
            const auto text = read_file((fs::path(dir) / (name + ".obj")).string());
            if (!text)
                return fail("cannot read " + name + ".obj in " + dir);
            Mesh mesh;
            if (auto err = obj_to_mesh(std::string(text->begin(), text->end()), mesh))
                return fail(name + ".obj: " + *err);
            entries.push_back({name, 1, write_mesh(mesh)});
        }
    }
    if (entries.empty() || entries.size() > max_entries)
        return fail("order.txt: 1 to 500 entries are needed");
    if (!write_file(out, write_archive(entries)))
        return fail("cannot write " + out);
    std::printf("%zu entries packed into %s\n", entries.size(), out.c_str());
    return 0;
}

std::optional<std::string> verify_textures(const std::vector<Entry>& entries, const std::vector<size_t>& offsets)
{
    const auto& expected = show_names::texture_archive();
    if (entries.size() != expected.size())
        return "holds " + std::to_string(entries.size()) + " entries; the show needs " + std::to_string(expected.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        if (e.name != expected[i].name)
            return "entry " + std::to_string(i) + " is \"" + e.name + "\"; the show needs \"" + expected[i].name +
                   "\" there (at byte offset " + std::to_string(offsets[i]) + ")";
        Image image;
        if (auto err = with_entry(read_bmp(e.blob.data(), e.blob.size(), offsets[i], image), e.name))
            return err->describe();
        const int side = image.width;
        const bool power = side >= 4 && (side & (side - 1)) == 0;
        if (image.width != image.height || !power)
            return Error{"is " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                             "; pictures are square with a power-of-two side from 4 to 512",
                         e.name, offsets[i] + 18}
                .describe();
        const int required = show_names::required_side(e.name);
        if (required != 0 && side != required)
            return Error{"must be " + std::to_string(required) + " x " + std::to_string(required), e.name,
                         offsets[i] + 18}
                .describe();
    }
    return std::nullopt;
}

std::optional<std::string> verify_meshes(const std::vector<Entry>& entries, const std::vector<size_t>& offsets)
{
    const auto& expected = show_names::mesh_archive();
    if (entries.size() != expected.size())
        return "holds " + std::to_string(entries.size()) + " entries; the show needs " + std::to_string(expected.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        if (e.name != expected[i])
            return "entry " + std::to_string(i) + " is \"" + e.name + "\"; the show needs \"" + expected[i] + "\" there";
        Mesh mesh;
        if (auto err = with_entry(read_mesh(e.blob.data(), e.blob.size(), offsets[i], mesh), e.name))
            return err->describe();
        // The loader averages face normals over at most 29 faces a vertex and 9 999 faces a mesh.
        if (mesh.face_count() > 9'999)
            return Error{"more than 9 999 faces", e.name, offsets[i]}.describe();
        std::vector<int> uses(mesh.vertices.size(), 0);
        for (uint16_t v : mesh.indices)
            if (++uses[v] > 29)
                return Error{"vertex " + std::to_string(v) + " belongs to more than 29 faces", e.name, offsets[i]}
                    .describe();
        for (const Group& g : mesh.groups) {
            const auto& pictures = show_names::texture_archive();
            if (std::none_of(pictures.begin(), pictures.end(), [&](const auto& p) { return g.texture_name == p.name; }))
                return Error{"group texture \"" + g.texture_name + "\" is not in the texture archive", e.name,
                             offsets[i]}
                    .describe();
        }
    }
    return std::nullopt;
}

int verify(const std::string& path, const std::string& kind)
{
    if (kind != "textures" && kind != "meshes" && kind != "picture")
        return fail("--kind must be textures, meshes or picture");
    std::vector<Entry> entries;
    bool bare = false;
    if (auto e = load(path, entries, bare))
        return fail(path + ": " + e->describe());
    if ((kind == "picture") != bare)
        return fail(path + ": " + (bare ? "is a bare picture, not an archive" : "is an archive, not a bare picture"));
    const auto offsets = blob_offsets(entries, bare);
    std::optional<std::string> problem;
    if (kind == "picture") {
        Image image;
        read_bmp(entries[0].blob.data(), entries[0].blob.size(), 0, image);
        if (image.width != 512 || image.height != 512)
            problem = "the loading picture must be 512 x 512 (at byte offset 18)";
    } else if (kind == "textures") {
        problem = verify_textures(entries, offsets);
    } else {
        problem = verify_meshes(entries, offsets);
    }
    if (problem)
        return fail(path + ": " + *problem);
    std::printf("%s: a valid %s resource\n", path.c_str(), kind.c_str());
    return 0;
}

// Labels in a small 5 × 7 pixel font of the characters resource names use.
const std::map<char, const char*>& label_font()
{
    static const std::map<char, const char*> glyphs = {
        {'A', "01110100011000111111100011000110001"}, {'B', "11110100011000111110100011000111110"},
        {'C', "01110100011000010000100001000101110"}, {'D', "11110100011000110001100011000111110"},
        {'E', "11111100001000011110100001000011111"}, {'F', "11111100001000011110100001000010000"},
        {'G', "01110100011000010111100011000101111"}, {'H', "10001100011000111111100011000110001"},
        {'I', "01110001000010000100001000010001110"}, {'J', "00111000100001000010000101001001100"},
        {'K', "10001100101010011000101001001010001"}, {'L', "10000100001000010000100001000011111"},
        {'M', "10001110111010110101100011000110001"}, {'N', "10001110011010110011100011000110001"},
        {'O', "01110100011000110001100011000101110"}, {'P', "11110100011000111110100001000010000"},
        {'Q', "01110100011000110001101011001001101"}, {'R', "11110100011000111110101001001010001"},
        {'S', "01111100001000001110000010000111110"}, {'T', "11111001000010000100001000010000100"},
        {'U', "10001100011000110001100011000101110"}, {'V', "10001100011000110001100010101000100"},
        {'W', "10001100011000110101101011010101010"}, {'X', "10001100010101000100010101000110001"},
        {'Y', "10001100010101000100001000010000100"}, {'Z', "11111000010001000100010001000011111"},
        {'0', "01110100011001110101110011000101110"}, {'1', "00100011000010000100001000010001110"},
        {'2', "01110100010000100010001000100011111"}, {'3', "11111000100010000010000011000101110"},
        {'4', "00010001100101010010111110001000010"}, {'5', "11111100001111000001000011000101110"},
        {'6', "00110010001000011110100011000101110"}, {'7', "11111000010001000100010000100001000"},
        {'8', "01110100011000101110100011000101110"}, {'9', "01110100011000101111000010001001100"},
        {'-', "00000000000000011111000000000000000"}, {'_', "00000000000000000000000000000011111"},
        {'.', "00000000000000000000000000110001100"},
    };
    return glyphs;
}

int sheet(const std::string& path, const std::string& out)
{
    std::vector<Entry> entries;
    bool bare = false;
    if (auto e = load(path, entries, bare))
        return fail(path + ": " + e->describe());
    const auto offsets = blob_offsets(entries, bare);
    constexpr int cell = 128, label = 12, columns = 10;
    const int rows = int((entries.size() + columns - 1) / columns);
    const int width = columns * cell, height = rows * (cell + label);
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 3, 24);
    for (size_t i = 0; i < entries.size(); ++i) {
        Image image;
        if (!is_picture_name(entries[i].name) && !bare)
            return fail(path + ": entry \"" + entries[i].name + "\" is not a picture");
        if (auto err = with_entry(read_bmp(entries[i].blob.data(), entries[i].blob.size(), offsets[i], image),
                                  entries[i].name))
            return fail(path + ": " + err->describe());
        const int x0 = int(i % columns) * cell, y0 = int(i / columns) * (cell + label);
        for (int y = 0; y < cell - 4; ++y)
            for (int x = 0; x < cell - 4; ++x) {
                const int sx = x * image.width / (cell - 4), sy = y * image.height / (cell - 4);
                std::memcpy(&pixels[(size_t(y0 + y + 2) * size_t(width) + size_t(x0 + x + 2)) * 3],
                            &image.rgb[(size_t(sy) * size_t(image.width) + size_t(sx)) * 3], 3);
            }
        int pen = x0 + 2;
        for (char c : entries[i].name) {
            const auto g = label_font().find(c);
            if (g != label_font().end())
                for (int gy = 0; gy < 7; ++gy)
                    for (int gx = 0; gx < 5; ++gx)
                        if (g->second[gy * 5 + gx] == '1' && pen + gx < x0 + cell)
                            std::memset(&pixels[(size_t(y0 + cell + 2 + gy) * size_t(width) + size_t(pen + gx)) * 3],
                                        230, 3);
            pen += 6;
        }
    }
    const std::string temporary = out + ".part";
    if (!stbi_write_png(temporary.c_str(), width, height, 3, pixels.data(), width * 3) ||
        std::rename(temporary.c_str(), out.c_str()) != 0) {
        std::remove(temporary.c_str());
        return fail("cannot write " + out);
    }
    std::printf("%zu pictures on %s\n", entries.size(), out.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        std::fputs(usage, args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }
    const std::string& command = args[0];
    if (command == "list" && args.size() == 2)
        return list(args[1]);
    if (command == "extract" && args.size() == 3)
        return extract(args[1], args[2]);
    if (command == "pack" && args.size() == 3)
        return pack(args[1], args[2]);
    if (command == "verify" && args.size() == 4 && args[2] == "--kind")
        return verify(args[1], args[3]);
    if (command == "sheet" && args.size() == 3)
        return sheet(args[1], args[2]);
    std::fputs(usage, stderr);
    return 2;
}
