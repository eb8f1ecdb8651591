// halvekin-archive: lists, extracts, packs and verifies the show's resources (the
// texture archive, the mesh archive and the loading picture), and makes a contact
// sheet of them.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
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
#include "command_line.h"
#include "ending_signals.h"
#include "output_file.h"
#include "show_names.h"

#include <stb/stb_image_write.h>

namespace fs = std::filesystem;
using namespace archive_format;

namespace {

// The two options the tool knows. force is a bare flag with no value name, while kind takes a
// value. archive_main lets each option through only for the one command whose table row names it.
constexpr command_line::Option options[] = {
    {"kind", "KIND", "for verify: textures, meshes or picture"},
    {"force", nullptr, "for extract: replace files that already exist in DIR"},
};

// The description and command list here are the help text. Each command's own operand count and
// option are checked again in archive_main once parsing is done.
const command_line::Program program = {
    "halvekin-archive", "COMMAND ARGUMENT...",
    "Lists, extracts, packs and verifies the show's resources, and makes a contact sheet of them.", options, 1, 3,
    "Commands:\n"
    "  list FILE                 each entry: name, flag, size; pictures w x h, meshes faces/vertices/groups\n"
    "  extract FILE DIR          pictures as .bmp, meshes as Wavefront .obj + .mtl, and DIR/order.txt;\n"
    "                            files already in DIR are kept unless --force is given\n"
    "  pack DIR OUT              the inverse of extract: the entries named in DIR/order.txt, in that order\n"
    "  verify FILE --kind textures|meshes|picture\n"
    "                            checks a resource against the show's formats, names and capacities\n"
    "  sheet FILE OUT.png        a contact sheet of every picture in a texture archive (or the picture)\n"
    "OUT may be - for the standard output. Each file is written under a temporary name\n"
    "and renamed when complete; a signal that ends the run (Ctrl+C, SIGTERM, SIGHUP...)\n"
    "leaves the file being written as it was. Standard output that cannot be written\n"
    "exits 1 and leaves the files, which are complete by then, in place.\n"};

// Every refusal a command makes at run time returns through here, so the exit status of a failed
// command is whatever command_line::failure returns for this program.
int fail(const std::string& message)
{
    return command_line::failure(program, message);
}

// Inputs larger than this are refused before they are read: far beyond any .obj or
// order.txt that the format's limits of 20 000 vertices and faces and 500 entries allow.
constexpr size_t max_text_input = 64u << 20;

// The whole of a regular file no larger than max_size; a device, a directory or a
// larger file is refused before anything is read.
std::optional<std::vector<uint8_t>> read_input(const std::string& path, size_t max_size, std::string& why)
{
    // stat comes before any open. A FIFO, device or directory is refused without being read, and
    // the size is known before the buffer is allocated.
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        why = path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        why = path + (S_ISDIR(info.st_mode) ? ": is a directory, not a file" : ": is not a regular file");
        return std::nullopt;
    }
    // The signed st_size is compared as uint64_t, so the limit test cannot be skewed by sign. For
    // example, a 70 MiB .obj checked against max_text_input (64 MiB) is refused here.
    if (uint64_t(info.st_size) > max_size) {
        why = path + ": is " + std::to_string(info.st_size) + " bytes, more than the " + std::to_string(max_size) +
              " the format can hold";
        return std::nullopt;
    }
    // Exactly st_size bytes are read, and the next peek must then be end of file. A file that
    // shrank since stat fails the read, and one that grew fails the peek, so a file that changes
    // during the read is refused rather than cut.
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes(size_t(info.st_size));
    if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size())) ||
        in.peek() != std::char_traits<char>::eof()) {
        why = path + ": cannot be read whole";
        return std::nullopt;
    }
    return bytes;
}

// Where a command's summary goes: stderr when the output itself is on stdout.
// The summary of a file written whole: should stdout fail, the file stays and the
// message says it is complete.
FILE* summary_stream(const std::string& out)
{
    // The note is registered only when the output is a real file. With "-" the data itself is on
    // stdout, so the summary goes to stderr instead and never mixes into it.
    if (out != "-")
        command_line::note_outputs_complete(out + " complete; only the report was lost");
    return out == "-" ? stderr : stdout;
}

bool is_picture_name(const std::string& name)
{
    // The match is case-sensitive on ".BMP", and the name must be longer than the suffix.
    // "SKY.BMP" is a picture, while "sky.bmp" and ".BMP" are not, and callers read those as
    // meshes.
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".BMP") == 0;
}

// The file as entries: an archive's entries, or one entry for a bare picture.
// Refusals come back as one line naming the file.
std::optional<std::string> load(const std::string& path, std::vector<Entry>& entries, bool& bare_picture,
                                bool picture_expected = false)
{
    // Every input is capped at max_archive_size, the largest file the format's limits can
    // describe, whether it turns out to be an archive or a bare picture.
    std::string why;
    const auto data = read_input(path, max_archive_size, why);
    if (!data)
        return why;
    // A picture starts with "BM"; where only a picture will do, anything that is not
    // an archive is read as one, so that an empty or cut file is named a short picture.
    bare_picture = (data->size() >= 2 && (*data)[0] == 'B' && (*data)[1] == 'M') ||
                   (picture_expected && read_archive(*data, entries));
    // A non-empty optional from read_archive means the archive read failed. So with
    // picture_expected, a file that is not an archive falls through to read_bmp here, and its BMP
    // fault is the one reported.
    if (bare_picture) {
        Image image;
        if (auto e = read_bmp(data->data(), data->size(), 0, image))
            return path + ": " + e->describe();
        // entries is replaced whole, which discards anything a failed read_archive may have left
        // in it. The single entry takes the file's base name, flag 1 and the whole file as its
        // blob. Its offset stays 0, so blob faults point into the file itself.
        entries = {{fs::path(path).filename().string(), 1, *data}};
        return std::nullopt;
    }
    if (auto e = read_archive(*data, entries))
        return path + ": " + e->describe();
    return std::nullopt;
}

// Entries are printed one by one and fully decoded as they go. A damaged entry stops the listing
// with a failure after the earlier rows have been printed. Any entry whose name is not a picture
// name is decoded as a mesh.
int list(const std::string& path)
{
    std::vector<Entry> entries;
    bool bare = false;
    if (auto e = load(path, entries, bare))
        return fail(*e);
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        std::printf("%-14s flag %u  %9zu bytes  ", e.name.c_str(), e.flag, e.blob.size());
        if (is_picture_name(e.name) || bare) {
            Image image;
            if (auto err = read_bmp(e, image))
                return fail(path + ": " + err->describe());
            std::printf("picture %d x %d\n", image.width, image.height);
        } else {
            Mesh mesh;
            if (auto err = read_mesh(e, mesh))
                return fail(path + ": " + err->describe());
            std::printf("mesh %zu faces, %zu vertices, %zu groups\n", mesh.face_count(), mesh.vertices.size(),
                        mesh.groups.size());
        }
    }
    return 0;
}

// All positions are written first and then all texture coordinates, in the same vertex order.
// Vertex i therefore has index i+1 in both lists, which is why every face corner is written as
// "n/n". Group g covers faces from its first_face up to the next group's first_face, or up to
// face_count for the last group. For example, groups starting at 0 and 5 in an 8-face mesh cover
// faces 0–4 and 5–7. Faces before the first group's first_face are not written.
std::string mesh_to_obj(const Mesh& mesh, const std::string& name)
{
    std::ostringstream obj;
    obj << "# " << name << ": positions are the archive's fixed point / 65535, texture coordinates byte / 256\n";
    obj << "mtllib " << name << ".mtl\n";
    // The buffer comfortably fits three %.10g numbers plus the "v " prefix and newline.
    char line[96];
    for (const Vertex& v : mesh.vertices) {
        // The fixed-point value divided by 65535 is written with ten significant digits, so
        // obj_to_mesh recovers the exact integer. For example, 32768 is written as 0.5000076295,
        // and 0.5000076295 × 65535 rounds back to 32768.
        std::snprintf(line, sizeof line, "v %.10g %.10g %.10g\n", v.x / 65535.0, v.y / 65535.0, v.z / 65535.0);
        obj << line;
    }
    for (const Vertex& v : mesh.vertices) {
        // Bytes are divided by 256, so 128 becomes 0.5 and the largest byte, 255, becomes
        // 0.99609375.
        std::snprintf(line, sizeof line, "vt %.10g %.10g\n", v.u / 256.0, v.v / 256.0);
        obj << line;
    }
    for (size_t g = 0; g < mesh.groups.size(); ++g) {
        const size_t first = mesh.groups[g].first_face;
        const size_t last = g + 1 < mesh.groups.size() ? mesh.groups[g + 1].first_face : mesh.face_count();
        obj << "g group" << g << "\nusemtl " << mesh.groups[g].texture_name << "\n";
        for (size_t f = first; f < last; ++f) {
            const uint16_t* i = &mesh.indices[3 * f];
            // .obj indices start at 1. The additions happen in int, so the largest uint16_t index,
            // 65535, becomes 65536 without wrapping.
            obj << "f " << i[0] + 1 << '/' << i[0] + 1 << ' ' << i[1] + 1 << '/' << i[1] + 1 << ' ' << i[2] + 1 << '/'
                << i[2] + 1 << '\n';
        }
    }
    return obj.str();
}

// One material is written per group, named after its texture and mapping that texture as the
// diffuse map. Groups that share a texture name produce repeated newmtl blocks with the same name.
std::string mesh_to_mtl(const Mesh& mesh)
{
    std::ostringstream mtl;
    for (const Group& g : mesh.groups)
        mtl << "newmtl " << g.texture_name << "\nKd 1 1 1\nmap_Kd " << g.texture_name << "\n\n";
    return mtl.str();
}

// Reads an .obj written by extract back into a mesh; positions and texture
// coordinates return to their exact fixed-point and byte values. Everything the
// mesh format cannot hold (more than 20 000 vertices or faces, more than 200
// groups, a group without faces) is refused with its line.
std::optional<std::string> obj_to_mesh(const std::string& text, Mesh& mesh)
{
    // The mesh is reset first, so a refusal leaves at most what this call read, never an earlier
    // mesh's contents.
    mesh = Mesh{};
    // Texture coordinates are collected apart from the vertices because vt lines need not sit next
    // to their v lines. After the last line they are paired with vertices by order of appearance.
    std::vector<std::pair<double, double>> uvs;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    int last_usemtl = 0;
    // The lambda checks the value after scaling by 65535. Its upper bound, 65535 × 65535, still
    // fits in uint32_t, so coordinates from 0 to 65535 are accepted.
    auto fixed = [](double v) { return v >= 0 && v <= 65535.0 * 65535.0; };
    const std::string limit = std::to_string(max_mesh_elements);
    while (std::getline(in, line)) {
        ++number;
        std::istringstream l(line);
        std::string kind;
        // Lines whose first word matches none of the branches below are skipped without error.
        // This covers blank lines, "#" comments, mtllib and g lines.
        l >> kind;
        const std::string where = "line " + std::to_string(number) + ": ";
        if (kind == "v") {
            double x, y, z;
            if (!(l >> x >> y >> z) || !fixed(x * 65535) || !fixed(y * 65535) || !fixed(z * 65535))
                return where + "a vertex needs three coordinates from 0 to 65535";
            if (mesh.vertices.size() == max_mesh_elements)
                return where + "more than " + limit + " vertices, the most a mesh holds";
            // llround(x × 65535) turns the written fraction back into the fixed-point integer. For
            // example, 1 becomes 65535 and 2 becomes 131070.
            mesh.vertices.push_back({uint32_t(std::llround(x * 65535)), uint32_t(std::llround(y * 65535)),
                                     uint32_t(std::llround(z * 65535)), 0, 0});
        } else if (kind == "vt") {
            double u, v;
            // Any value above 255.5 once scaled would round to 256 and overflow the byte, so it is
            // refused. For example, 0.998 scales to 255.488 and is taken as 255, while 0.999
            // scales to 255.744 and is refused.
            if (!(l >> u >> v) || u < 0 || v < 0 || u * 256 > 255.5 || v * 256 > 255.5)
                return where + "a texture coordinate needs u and v from 0 to 255/256";
            if (uvs.size() == max_mesh_elements)
                return where + "more than " + limit + " texture coordinates, the most a mesh holds";
            uvs.push_back({u, v});
        } else if (kind == "usemtl") {
            std::string name;
            l >> name;
            // Only the first whitespace-separated word after usemtl is taken as the name. It must
            // be non-empty and no longer than max_group_name_length.
            if (name.empty() || name.size() > max_group_name_length)
                return where + "a material name of 1 to 12 characters is needed";
            // If the last group has not received a face yet, its first_face still equals
            // face_count. A second usemtl at that point would leave a group with no faces, so it
            // is refused.
            if (!mesh.groups.empty() && mesh.groups.back().first_face == mesh.face_count())
                return where + "a usemtl line right after another, from line " + std::to_string(last_usemtl) +
                       ": every group needs a face";
            if (mesh.groups.size() == max_groups)
                return where + "more than " + std::to_string(max_groups) + " groups, the most a mesh holds";
            // A group begins at the current face count. The face cap checked on each "f" line
            // keeps that count within max_mesh_elements.
            mesh.groups.push_back({uint16_t(mesh.face_count()), name});
            last_usemtl = number;
        } else if (kind == "f") {
            // The cap is tested before any corner is appended, so the face count never goes past
            // max_mesh_elements.
            if (mesh.face_count() == max_mesh_elements)
                return where + "more than " + limit + " faces, the most a mesh holds";
            for (int k = 0; k < 3; ++k) {
                std::string corner;
                l >> corner;
                const auto slash = corner.find('/');
                // strtol reads the leading digits of each side of the slash. "3/3" gives 3 and 3,
                // and a bare "3" uses 3 for both. "3/4", "3//3" (the texture side parses as 0),
                // negative relative indices and a missing corner (which parses as 0) are all
                // refused.
                const long vi = std::strtol(corner.c_str(), nullptr, 10);
                const long ti = slash == std::string::npos ? vi : std::strtol(corner.c_str() + slash + 1, nullptr, 10);
                if (vi < 1 || vi != ti)
                    return where + "faces are triangles whose corners use one index for position and texture";
                // This bounds the index before the cast to uint16_t. Whether the index names an
                // existing vertex is checked only after every line is read, because vertices may
                // follow the faces that use them.
                if (vi > long(max_mesh_elements))
                    return where + "index beyond " + limit;
                mesh.indices.push_back(uint16_t(vi - 1));
            }
            std::string extra;
            // Any fourth corner, as in a quad, is refused, because faces must be triangles.
            if (l >> extra)
                return where + "faces are triangles";
        }
    }
    // Positions and texture coordinates must match one for one, since each face corner uses the
    // same index for both.
    if (uvs.size() != mesh.vertices.size())
        return std::string("needs exactly one texture coordinate per vertex");
    for (size_t i = 0; i < uvs.size(); ++i) {
        // Multiplying by 256 and rounding restores the byte that extract divided out. For example,
        // 0.5 becomes 128.
        mesh.vertices[i].u = uint8_t(std::lround(uvs[i].first * 256));
        mesh.vertices[i].v = uint8_t(std::lround(uvs[i].second * 256));
    }
    // Index checks wait until the vertex count is final.
    for (uint16_t i : mesh.indices)
        if (i >= mesh.vertices.size())
            return std::string("a face uses a vertex that does not exist");
    // An empty file, or faces that come before any usemtl line, leaves the first group missing or
    // starting after face 0. Both are refused.
    if (mesh.groups.empty() || mesh.groups.front().first_face != 0)
        return std::string("the first face must follow a usemtl line");
    // The check inside the loop only sees usemtl lines that are followed by another usemtl. This
    // catches a trailing usemtl with nothing after it.
    if (mesh.groups.back().first_face == mesh.face_count())
        return "line " + std::to_string(last_usemtl) + ": a usemtl line with no face after it";
    return std::nullopt;
}

// An entry name that extract may turn into a file: one plain name, which stays in
// DIR on every system (no separator, no drive, no "..", no control character).
bool is_plain_name(const std::string& name)
{
    // Any ".." substring is refused, not only a whole ".." component, so "A..B" is rejected too.
    // Each char is widened through uint8_t before iscntrl, so bytes above 0x7F are passed as valid
    // non-negative values.
    return !name.empty() && name != "." && name.find("..") == std::string::npos &&
           std::none_of(name.begin(), name.end(),
                        [](char c) { return c == '/' || c == '\\' || c == ':' || std::iscntrl(uint8_t(c)); });
}

// Offset of each entry's name in the archive's directory, for error messages.
std::vector<size_t> name_offsets(const std::vector<Entry>& entries)
{
    // Rows begin after the first 2 bytes, and each row takes the name's length plus 7 bytes. This
    // is the same per-row count that max_archive_size uses. For example, names "A.BMP" and "B"
    // start at offsets 2 and 14.
    std::vector<size_t> offsets;
    size_t at = 2;
    for (const Entry& e : entries) {
        offsets.push_back(at);
        at += e.name.size() + 1 + 2 + 4;
    }
    return offsets;
}

// The files extract writes for one entry.
std::vector<std::string> files_of(const Entry& e, bool bare)
{
    // A picture is written as its own bytes under its own name, while a mesh becomes an .obj file
    // and an .mtl file.
    if (is_picture_name(e.name) || bare)
        return {e.name};
    return {e.name + ".obj", e.name + ".mtl"};
}

// Every name plain and every target free (or, with force, a regular file to
// replace), checked before anything is written.
std::optional<std::string> check_targets(const std::string& path, const std::vector<Entry>& entries, bool bare,
                                         const fs::path& dir, bool force)
{
    // A bare picture has no directory, so its name fault points at offset 0 instead of into
    // name_offsets.
    const auto offsets = name_offsets(entries);
    std::vector<std::string> targets;
    // order.txt is a target like any other, so an existing order.txt is guarded the same way as
    // the entry files.
    if (!bare)
        targets.push_back("order.txt");
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!is_plain_name(entries[i].name))
            return path + ": " + Error{"is not a plain file name; it would be written outside " + dir.string(),
                                       entries[i].name, bare ? 0 : offsets[i]}
                                     .describe();
        for (const std::string& f : files_of(entries[i], bare))
            targets.push_back(f);
    }
    std::vector<std::string> sorted = targets;
    // After sorting, any two identical target names sit next to each other. For example, two
    // entries both named "SKY.BMP" are caught before anything is written.
    std::sort(sorted.begin(), sorted.end());
    if (const auto twice = std::adjacent_find(sorted.begin(), sorted.end()); twice != sorted.end())
        return path + ": two entries would both be written to " + (dir / *twice).string();
    for (const std::string& t : targets) {
        std::error_code ec;
        // symlink_status does not follow links. A symbolic link at a target is therefore seen as
        // not a regular file and is refused even with --force, rather than written through.
        const fs::file_status status = fs::symlink_status(dir / t, ec);
        if (!fs::exists(status))
            continue;
        if (!fs::is_regular_file(status))
            return (dir / t).string() + ": exists and is not a regular file; not replaced";
        if (!force)
            return (dir / t).string() + ": exists; give --force to replace it";
    }
    return std::nullopt;
}

// Work happens in three steps: targets are checked, then every entry is decoded into memory, and
// only then is anything written to DIR.
int extract(const std::string& path, const std::string& dir, bool force)
{
    std::vector<Entry> entries;
    bool bare = false;
    if (auto e = load(path, entries, bare))
        return fail(*e);
    if (auto e = check_targets(path, entries, bare, dir, force))
        return fail(*e);
    // Every entry read before the first file is written: a damaged one refuses the
    // archive with nothing written.
    std::vector<std::pair<std::string, std::string>> files; // name in dir, bytes
    // order.txt lists the entry names one per line in archive order. pack reads this file back to
    // rebuild the same sequence.
    std::string order;
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        order += e.name + "\n";
        if (is_picture_name(e.name) || bare) {
            Image image;
            if (auto err = read_bmp(e, image))
                return fail(path + ": " + err->describe());
            files.emplace_back(e.name, std::string(e.blob.begin(), e.blob.end()));
        } else {
            Mesh mesh;
            if (auto err = read_mesh(e, mesh))
                return fail(path + ": " + err->describe());
            files.emplace_back(e.name + ".obj", mesh_to_obj(mesh, e.name));
            files.emplace_back(e.name + ".mtl", mesh_to_mtl(mesh));
        }
    }
    if (!bare)
        files.emplace_back("order.txt", order);
    std::error_code ec;
    // The result of create_directories is not trusted on its own. Success is judged by
    // is_directory afterwards, so a DIR that already exists is accepted.
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir))
        return fail("cannot make the directory " + dir + (ec ? ": " + ec.message() : ""));
    // Files are written one at a time. If a write fails partway, the files already written stay in
    // DIR.
    for (const auto& [name, bytes] : files)
        if (auto err = write_whole_output((fs::path(dir) / name).string(), bytes))
            return fail(*err);
    // The completion note is registered only once every file is written, so a stdout failure after
    // this point leaves a complete extraction in place.
    command_line::note_outputs_complete(std::to_string(entries.size()) + " entries extracted into " + dir +
                                        ", complete; only the report was lost");
    std::printf("%zu entries extracted into %s\n", entries.size(), dir.c_str());
    return 0;
}

// A name of order.txt in quotes, control characters (a carriage return, a tab) written
// as \r, \t or \xNN so that a message shows them.
std::string quoted_name(const std::string& name)
{
    // Bytes from 0x80 up pass through unchanged. snprintf writes the four characters of "\xNN",
    // and its return value is the length appended. For example, a name "SKY" followed by a
    // carriage return shows as "SKY\r" inside quotes.
    std::string text = "\"";
    for (const unsigned char c : name) {
        char escaped[8];
        if (c == '\r' || c == '\t')
            text += c == '\r' ? "\\r" : "\\t";
        else if (c < 0x20 || c == 0x7F)
            text.append(escaped, size_t(std::snprintf(escaped, sizeof escaped, "\\x%02X", c)));
        else
            text += char(c);
    }
    return text + "\"";
}

// One entry of DIR/order.txt (named at line) read, checked and made into an entry.
std::optional<std::string> pack_entry(const fs::path& dir, const std::string& name, int line, Entry& entry)
{
    // Every message about this line starts with order.txt's path and the line number, which counts
    // blank lines too.
    const std::string where = (dir / "order.txt").string() + ": line " + std::to_string(line) + ": ";
    // Length is tested before plain-ness, so an overlong name gets the length message even if it
    // is also not plain.
    if (name.size() > max_name_length)
        return where + "the name " + quoted_name(name) + " is longer than 99 characters";
    if (!is_plain_name(name))
        return where + quoted_name(name) + " is not a plain file name in " + dir.string();
    std::string why;
    // Picture names are read from DIR/NAME, capped at max_bmp_size, checked with read_bmp and then
    // taken byte for byte. Any other name is read from NAME.obj. The .mtl that extract wrote is
    // never read: group textures come from the .obj's usemtl lines alone.
    if (is_picture_name(name)) {
        const auto bytes = read_input((dir / name).string(), max_bmp_size, why);
        if (!bytes)
            return where + quoted_name(name) + ": " + why;
        Image image;
        if (auto err = read_bmp(bytes->data(), bytes->size(), 0, image))
            return (dir / name).string() + ": " + err->describe();
        entry = {name, 1, *bytes};
        return std::nullopt;
    }
    const std::string obj = (dir / (name + ".obj")).string();
    const auto text = read_input(obj, max_text_input, why);
    if (!text)
        return where + quoted_name(name) + ": " + why;
    Mesh mesh;
    if (auto err = obj_to_mesh(std::string(text->begin(), text->end()), mesh))
        return obj + ": " + *err;
    // Every packed entry gets flag 1, because order.txt holds names only.
    entry = {name, 1, write_mesh(mesh)};
    // The same reader list and the show use: what pack writes, they accept.
    Mesh again;
    // The blob is read back with the format's default limits before it is accepted.
    if (auto err = read_mesh(entry.blob.data(), entry.blob.size(), 0, again))
        return obj + ": does not make a valid mesh: " + err->describe();
    return std::nullopt;
}

int pack(const std::string& dir, const std::string& out)
{
    std::string why;
    // Everything pack does starts from order.txt; a missing order.txt is reported with a reminder
    // of what the file holds.
    const auto order = read_input((fs::path(dir) / "order.txt").string(), max_text_input, why);
    if (!order)
        return fail(why + " (order.txt names one entry a line, in archive order)");
    std::vector<Entry> entries;
    std::istringstream names(std::string(order->begin(), order->end()));
    std::string name;
    int line = 0;
    while (std::getline(names, name)) {
        ++line;
        // A line ending in carriage return then newline would otherwise keep the carriage return
        // as part of the name.
        if (name.ends_with('\r')) // written on Windows
            name.pop_back();
        // Blank lines are skipped, but they are still counted in line, so later messages name the
        // right line.
        if (name.empty())
            continue;
        // The count is checked before the next entry's files are read. A 501st name is refused
        // without touching its file.
        if (entries.size() == max_entries)
            return fail((fs::path(dir) / "order.txt").string() + ": line " + std::to_string(line) +
                        ": more than 500 entries");
        Entry entry;
        if (auto err = pack_entry(dir, name, line, entry))
            return fail(*err);
        entries.push_back(std::move(entry));
    }
    if (entries.empty())
        return fail((fs::path(dir) / "order.txt").string() + ": names no entry; 1 to 500 are needed");
    // The whole archive is built in memory and read back before anything is written, so an archive
    // that read_archive would refuse never reaches OUT.
    const std::vector<uint8_t> archive = write_archive(entries);
    std::vector<Entry> again;
    if (auto err = read_archive(archive, again))
        return fail(out + ": would not be a valid archive: " + err->describe());
    if (auto err = write_whole_output(out, archive))
        return fail(*err);
    std::fprintf(summary_stream(out), "%zu entries packed into %s\n", entries.size(), out.c_str());
    return 0;
}

std::optional<std::string> verify_textures(const std::vector<Entry>& entries)
{
    // The archive must hold exactly show_names::texture_archive's entries, with the same names in
    // the same order.
    const auto& expected = show_names::texture_archive();
    if (entries.size() != expected.size())
        return "holds " + std::to_string(entries.size()) + " entries; the show needs " + std::to_string(expected.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        if (e.name != expected[i].name)
            return "entry " + std::to_string(i) + " is \"" + e.name + "\"; the show needs \"" + expected[i].name +
                   "\" there (at byte offset " + std::to_string(e.offset) + ")";
        Image image;
        if (auto err = read_bmp(e, image))
            return err->describe();
        const int side = image.width;
        // side & (side − 1) is zero only for powers of two. For example, 64 & 63 = 0 passes, while
        // 48 & 47 = 32 is refused. This test sets only the lower bound of 4; no upper bound is
        // checked here.
        const bool power = side >= 4 && (side & (side - 1)) == 0;
        // Offset 18 into the blob is the width field of a BMP with the usual 14-byte file header,
        // so the message points at the field in question.
        if (image.width != image.height || !power)
            return Error{"is " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                             "; pictures are square with a power-of-two side from 4 to 512",
                         e.name, e.offset + 18}
                .describe();
        // A required side of 0 means the show asks for no particular size for that name.
        const int required = show_names::required_side(e.name);
        if (required != 0 && side != required)
            return Error{"must be " + std::to_string(required) + " x " + std::to_string(required), e.name,
                         e.offset + 18}
                .describe();
    }
    return std::nullopt;
}

std::optional<std::string> verify_meshes(const std::vector<Entry>& entries)
{
    const auto& expected = show_names::mesh_archive();
    if (entries.size() != expected.size())
        return "holds " + std::to_string(entries.size()) + " entries; the show needs " + std::to_string(expected.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        if (e.name != expected[i])
            return "entry " + std::to_string(i) + " is \"" + e.name + "\"; the show needs \"" + expected[i] + "\" there";
        Mesh mesh;
        // Meshes are read against show_mesh_limits, the show's own reader limits, rather than the
        // format's defaults.
        if (auto err = read_mesh(e, mesh, show_mesh_limits))
            return err->describe();
        // Every group's texture must name an entry of the texture archive. The fault is placed at
        // the start of the mesh's blob.
        for (const Group& g : mesh.groups) {
            const auto& pictures = show_names::texture_archive();
            if (std::none_of(pictures.begin(), pictures.end(), [&](const auto& p) { return g.texture_name == p.name; }))
                return Error{"group texture \"" + g.texture_name + "\" is not in the texture archive", e.name,
                             e.offset}
                    .describe();
        }
    }
    return std::nullopt;
}

int verify(const std::string& path, const std::string& kind)
{
    // The kind is checked before the file is opened, so a wrong --kind is a usage error whatever
    // FILE holds.
    if (kind != "textures" && kind != "meshes" && kind != "picture")
        return command_line::usage_error(program, "--kind must be textures, meshes or picture, not '" + kind + "'");
    std::vector<Entry> entries;
    bool bare = false;
    // With kind picture, a file that is not an archive is read as a picture, so a damaged file is
    // reported as a bad picture.
    if (auto e = load(path, entries, bare, kind == "picture"))
        return fail(*e);
    // The kind must agree with what load found. A bare picture given as textures, or an archive
    // given as picture, is refused.
    if ((kind == "picture") != bare)
        return fail(path + ": " + (bare ? "is a bare picture, not an archive" : "is an archive, not a bare picture"));
    std::optional<std::string> problem;
    if (kind == "picture") {
        Image image;
        // The result is not checked because load has already read these same bytes with read_bmp
        // and refused them on any fault.
        read_bmp(entries[0].blob.data(), entries[0].blob.size(), 0, image);
        if (image.width != 512 || image.height != 512)
            problem = "the loading picture must be 512 x 512 (at byte offset 18)";
    } else if (kind == "textures") {
        problem = verify_textures(entries);
    } else {
        problem = verify_meshes(entries);
    }
    if (problem)
        return fail(path + ": " + *problem);
    std::printf("%s: a valid %s resource\n", path.c_str(), kind.c_str());
    return 0;
}

// Labels in a small 5 × 7 pixel font of the characters resource names use.
const std::map<char, const char*>& label_font()
{
    // Each glyph is 35 characters, read by draw_label as 7 rows of 5 with '1' for a lit pixel.
    // Characters missing from the map draw nothing.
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

// The PNG encoder's output, collected for one checked write.
void append_bytes(void* context, void* data, int size)
{
    // stbi_write_png_to_func may call this more than once, and each call appends its chunk, so the
    // vector ends up holding the whole PNG.
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// Draws name under the cell at (x0, y0) in the label font, in capitals, cut at the cell's edge.
void draw_label(std::vector<uint8_t>& pixels, int width, int x0, int y0, int cell, const std::string& name)
{
    // The pen starts 2 pixels in and moves 6 pixels per character (5 plus a gap), even for
    // characters with no glyph. Columns at or past the cell's right edge are dropped, so a
    // 128-pixel cell shows 21 whole characters. The rows land in the label band below the cell,
    // and lit pixels are grey 230 on the 24 background.
    int pen = x0 + 2;
    for (char c : name) {
        const auto g = label_font().find(char(std::toupper(uint8_t(c))));
        if (g != label_font().end())
            for (int gy = 0; gy < 7; ++gy)
                for (int gx = 0; gx < 5; ++gx)
                    if (g->second[gy * 5 + gx] == '1' && pen + gx < x0 + cell)
                        std::memset(&pixels[(size_t(y0 + cell + 2 + gy) * size_t(width) + size_t(pen + gx)) * 3],
                                    230, 3);
        pen += 6;
    }
}

int sheet(const std::string& path, const std::string& out)
{
    std::vector<Entry> entries;
    bool bare = false;
    if (auto e = load(path, entries, bare))
        return fail(*e);
    if (entries.empty())
        return fail(path + ": holds no pictures; no sheet to make");
    // Cells of 128 pixels and a label line, ten a row; fewer pictures, fewer columns.
    constexpr int cell = 128, label = 12, max_columns = 10;
    // There are at most ten columns, and rows are found by rounding up. For example, 23 pictures
    // give 10 columns and 3 rows, a 1280 × 420 sheet.
    const int columns = int(std::min<size_t>(max_columns, entries.size()));
    const int rows = int((entries.size() + size_t(columns) - 1) / size_t(columns));
    const int width = columns * cell, height = rows * (cell + label);
    // Every byte starts at 24, so the borders and unused cells are dark grey.
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 3, 24);
    for (size_t i = 0; i < entries.size(); ++i) {
        Image image;
        // Each entry is checked as it is drawn. A mesh or damaged picture stops the run before
        // anything is encoded or written.
        if (!is_picture_name(entries[i].name) && !bare)
            return fail(path + ": entry \"" + entries[i].name + "\" is not a picture");
        if (auto err = read_bmp(entries[i], image))
            return fail(path + ": " + err->describe());
        const int x0 = int(i % size_t(columns)) * cell, y0 = int(i / size_t(columns)) * (cell + label);
        for (int y = 0; y < cell - 4; ++y)
            for (int x = 0; x < cell - 4; ++x) {
                // Each picture is scaled by nearest neighbour into the 124 × 124 area inside a
                // 2-pixel border. For example, with a 64-wide picture, x = 123 reads column 123 ×
                // 64 / 124 = 63. rgb holds the top row first, so rows map straight across.
                const int sx = x * image.width / (cell - 4), sy = y * image.height / (cell - 4);
                std::memcpy(&pixels[(size_t(y0 + y + 2) * size_t(width) + size_t(x0 + x + 2)) * 3],
                            &image.rgb[(size_t(sy) * size_t(image.width) + size_t(sx)) * 3], 3);
            }
        draw_label(pixels, width, x0, y0, cell, entries[i].name);
    }
    std::vector<uint8_t> png;
    // The row stride is width × 3, because the pixel buffer is packed RGB with no padding.
    if (!stbi_write_png_to_func(append_bytes, &png, width, height, 3, pixels.data(), width * 3))
        return fail("cannot encode " + out);
    if (auto err = write_whole_output(out, png))
        return fail(*err);
    std::fprintf(summary_stream(out), "%zu pictures on %s\n", entries.size(), out.c_str());
    return 0;
}

// One command: its name, its operands after the name, the one option it takes, and
// what runs it with its operands.
using Args = std::vector<std::string>;
// operands is used only to build usage messages. operand_count, which excludes the command name
// itself, is what archive_main actually checks.
struct Command {
    const char* name;
    const char* operands;
    size_t operand_count;
    const char* option; // the option this command takes, or null
    bool option_required;
    int (*run)(const Args& a, const command_line::Parsed& parsed);
};

// The lambdas capture nothing, so they convert to plain function pointers, which keeps the table
// constexpr. verify counts one operand, since --kind is an option rather than an operand.
constexpr Command commands[] = {
    {"list", "FILE", 1, nullptr, false, [](const Args& a, const command_line::Parsed&) { return list(a[0]); }},
    {"extract", "FILE DIR", 2, "force", false,
     [](const Args& a, const command_line::Parsed& p) { return extract(a[0], a[1], p.has("force")); }},
    {"pack", "DIR OUT", 2, nullptr, false, [](const Args& a, const command_line::Parsed&) { return pack(a[0], a[1]); }},
    {"verify", "FILE --kind KIND", 1, "kind", true,
     [](const Args& a, const command_line::Parsed& p) { return verify(a[0], p.value("kind")); }},
    {"sheet", "FILE OUT.png", 2, nullptr, false,
     [](const Args& a, const command_line::Parsed&) { return sheet(a[0], a[1]); }},
};

int archive_main(int argc, char** argv)
{
    // When parse reports an exit status, it is returned at once and no command runs.
    const command_line::Parsed parsed = command_line::parse(program, argc, argv);
    if (parsed.exit_status)
        return *parsed.exit_status;
    // Ending signals are caught only after parsing succeeds, before any command starts writing.
    catch_ending_signals();
    // operands[0] is taken as the command name, and the remaining operands are that command's own.
    const std::string& name = parsed.operands[0];
    const auto c = std::find_if(std::begin(commands), std::end(commands), [&](const Command& c) { return name == c.name; });
    if (c == std::end(commands))
        return command_line::usage_error(program, "unknown command '" + name + "'");
    const std::vector<std::string> args(parsed.operands.begin() + 1, parsed.operands.end());
    const std::string synopsis = name + " " + c->operands;
    // Too many operands are reported by naming the first extra one. For example, "extract a.dat
    // out x" is refused for 'x'.
    if (args.size() > c->operand_count)
        return command_line::usage_error(program, "unexpected argument '" + args[c->operand_count] + "' to " + synopsis);
    if (args.size() < c->operand_count)
        return command_line::usage_error(program, "missing operand: " + synopsis);
    // Any option given on the command line that is not this command's own is refused, such as
    // --force with list.
    for (const auto& [option, value] : parsed.values)
        if (!c->option || option != c->option)
            return command_line::usage_error(program, "--" + option + " does not apply to " + name);
    if (c->option_required && !parsed.has(c->option))
        return command_line::usage_error(program, "missing --" + std::string(c->option) + ": " + synopsis);
    return c->run(args, parsed);
}

} // namespace

// All the work runs inside command_line::guarded_main, with archive_main as its body.
int main(int argc, char** argv)
{
    return command_line::guarded_main(program, archive_main, argc, argv);
}
