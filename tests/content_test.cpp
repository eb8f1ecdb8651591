// The generated content and the archive tool: exact formats, deterministic bytes,
// captions inside their bands, meshes wound as the show expects, and malformed
// input met with one clear error.
#include <gtest/gtest.h>

#include "run_command.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "archive/archive_format.h"
#include "caption_table.h"
#include "archive/show_names.h"

namespace fs = std::filesystem;
using namespace archive_format;

namespace {

std::vector<uint8_t> read_bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_bytes(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}


const fs::path content = HALVEKIN_CONTENT;
const std::string archive_tool = HALVEKIN_ARCHIVE_TOOL;

struct Scratch {
    fs::path dir;
    Scratch() : dir(fs::temp_directory_path() / ("halvekin-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++))) { fs::create_directories(dir); }
    ~Scratch() { fs::remove_all(dir); }
    static inline int counter = 0;
};

std::vector<Entry> entries_of(const fs::path& path)
{
    std::vector<Entry> entries;
    const auto error = read_archive(read_bytes(path), entries);
    EXPECT_FALSE(error) << (error ? error->describe() : "");
    return entries;
}

TEST(Content, ResourcesHaveTheExactSizesAndPassVerify)
{
    EXPECT_EQ(fs::file_size(content / "textures.bin"), 22'794'386u);
    EXPECT_EQ(fs::file_size(content / "meshes.bin"), 519'280u);
    EXPECT_EQ(fs::file_size(content / "loading.bmp"), 786'486u);
    EXPECT_EQ(directory_size(entries_of(content / "textures.bin")), 2'606u);
    EXPECT_EQ(directory_size(entries_of(content / "meshes.bin")), 277u);
    for (auto [file, kind] : {std::pair{"textures.bin", "textures"}, {"meshes.bin", "meshes"}, {"loading.bmp", "picture"}}) {
        const CommandResult r = run(archive_tool + " verify " + (content / file).string() + " --kind " + kind);
        EXPECT_EQ(r.status, 0) << r.output;
    }
}

TEST(Content, GeneratorWritesTheSameBytesOnEveryRun)
{
    Scratch scratch;
    const CommandResult r = run(std::string(HALVEKIN_GENERATOR) + " /usr/share/fonts/truetype " + scratch.dir.string());
    ASSERT_EQ(r.status, 0) << r.output;
    for (const char* file : {"textures.bin", "meshes.bin", "loading.bmp"})
        EXPECT_TRUE(read_bytes(scratch.dir / file) == read_bytes(content / file)) << file;
}

// Captions are keyed: black is transparent, so lettering must stay inside the rows
// a scene shows, and never be pure black itself.
TEST(Content, CaptionLetteringStaysInsideItsBands)
{
    struct Case {
        const char* name;
        int first_row, last_row; // rows some strip call shows, from the top
        std::vector<std::pair<int, int>> lettered; // bands that must carry lettering
    };
    const Case cases[] = {
        {"SCENE01.BMP", 0, 470, {{0, 63}, {64, 127}, {128, 191}, {311, 470}}},
        {"SCENE10.BMP", 0, 477, {{0, 107}, {108, 215}, {324, 400}, {401, 477}}},
        {"SCENE14.BMP", 0, 437, {{0, 81}, {164, 205}, {222, 293}}},
        {"SCENE22.BMP", 0, 511, {{0, 31}, {320, 351}, {393, 511}}},
        {"SCENE23.BMP", 0, 440, {{0, 101}, {102, 181}, {182, 260}, {261, 340}, {341, 440}}},
    };
    const auto entries = entries_of(content / "textures.bin");
    for (const Case& c : cases) {
        const auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.name == c.name; });
        ASSERT_NE(it, entries.end());
        Image image;
        ASSERT_FALSE(read_bmp(it->blob.data(), it->blob.size(), 0, image));
        auto lit = [&](int row) {
            int n = 0;
            for (int x = 0; x < image.width; ++x) {
                const uint8_t* p = &image.rgb[size_t(3 * (row * image.width + x))];
                n += (p[0] | p[1] | p[2]) != 0;
            }
            return n;
        };
        for (int row = 0; row < image.height; ++row)
            if (row < c.first_row || row > c.last_row) {
                EXPECT_EQ(lit(row), 0) << c.name << " row " << row;
            }
        for (auto [top, bottom] : c.lettered) {
            int n = 0;
            for (int row = top; row <= bottom; ++row)
                n += lit(row);
            EXPECT_GT(n, 200) << c.name << " rows " << top << " … " << bottom << " carry no lettering";
            // The band's first and last rows stay clear, so neighbouring bands never bleed.
            EXPECT_EQ(lit(top), 0) << c.name << " row " << top;
            EXPECT_EQ(lit(bottom), 0) << c.name << " row " << bottom;
        }
    }
}

// The screen box of a caption's lettering (any pixel that is not pure black) as its
// bands lay it; a caption that scrolls keeps its rows but may stand anywhere
// across. Empty (right < left) for a caption without lettering.
ScreenBox lettering_box(const Image& texture, const Caption& c)
{
    ScreenBox box = {1'000'000, 1'000'000, -1'000'000, -1'000'000};
    for (const Band& b : c.bands)
        for (int r = 0; r < b.height; ++r)
            for (int col = 0; col < b.width; ++col) {
                const uint8_t* p = &texture.rgb[size_t(3 * ((b.row + r) * texture.width + b.column + col))];
                if ((p[0] | p[1] | p[2]) == 0)
                    continue;
                const int x = caption_scrolls(c) ? 0 : b.x + col, y = b.y + r;
                box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                       std::max(box.bottom, y + 1)};
            }
    if (caption_scrolls(c) && box.right > box.left)
        box.right = 800;
    return box;
}

std::map<std::string, Image> caption_pictures()
{
    std::map<std::string, Image> pictures;
    for (const Entry& e : entries_of(content / "textures.bin"))
        if (e.name.rfind("SCENE", 0) == 0) {
            Image image;
            EXPECT_FALSE(read_bmp(e.blob.data(), e.blob.size(), 0, image)) << e.name;
            pictures[e.name] = image;
        }
    return pictures;
}

std::string describe(const Caption& c)
{
    return std::string(c.texture) + " row " + std::to_string(c.bands[0].row) + " (" + c.scene + ")";
}

// Lettering that stands still lies where the edge overlay darkens the frame by at
// most a tenth; a scrolling line passes through it, so its rows do.
TEST(Captions, LetteringAtRestStaysClearOfTheEdgeOverlay)
{
    const auto pictures = caption_pictures();
    for (const Caption& c : caption_table()) {
        const ScreenBox box = lettering_box(pictures.at(c.texture), c);
        ASSERT_LT(box.left, box.right) << describe(c) << " carries no lettering";
        EXPECT_GE(box.top, clear_of_edges.top) << describe(c);
        EXPECT_LE(box.bottom, clear_of_edges.bottom) << describe(c);
        if (!caption_scrolls(c)) {
            EXPECT_GE(box.left, clear_of_edges.left) << describe(c);
            EXPECT_LE(box.right, clear_of_edges.right) << describe(c);
        }
    }
}

// Two captions that one scene shows at the same moment never letter the same pixels
// of the screen (the heart swarm's title and its poem below it).
TEST(Captions, CaptionsShownTogetherNeverOverlap)
{
    const auto pictures = caption_pictures();
    const auto table = caption_table();
    int pairs = 0;
    for (size_t i = 0; i < table.size(); ++i)
        for (size_t j = i + 1; j < table.size(); ++j) {
            const Caption &a = table[i], &b = table[j];
            if (std::string(a.scene) != b.scene || a.last_ms < b.first_ms || b.last_ms < a.first_ms)
                continue;
            ++pairs;
            const ScreenBox p = lettering_box(pictures.at(a.texture), a), q = lettering_box(pictures.at(b.texture), b);
            const bool apart = p.right <= q.left || q.right <= p.left || p.bottom <= q.top || q.bottom <= p.top;
            EXPECT_TRUE(apart) << describe(a) << " and " << describe(b);
        }
    EXPECT_GT(pairs, 0);
}

// A scrolling line shows two or three of its bands at once: no two of them carry
// the same lettering (a ticker repeating its title side by side reads as a fault).
// Compared as ink masks over the screen rows both bands cover.
TEST(Captions, AScrollingLineNeverShowsTheSameWordsTwice)
{
    const auto pictures = caption_pictures();
    int compared = 0;
    for (const Caption& c : caption_table()) {
        if (!caption_scrolls(c))
            continue;
        const Image& image = pictures.at(c.texture);
        auto ink = [&](const Band& b, int col, int y) {
            const uint8_t* p = &image.rgb[size_t(3 * ((b.row + y - b.y) * image.width + b.column + col))];
            return std::max({p[0], p[1], p[2]}) > 128;
        };
        for (size_t i = 0; i < c.bands.size(); ++i)
            for (size_t j = i + 1; j < c.bands.size(); ++j) {
                const Band &a = c.bands[i], &b = c.bands[j];
                int both = 0, either = 0;
                for (int y = std::max(a.y, b.y); y < std::min(a.y + a.height, b.y + b.height); ++y)
                    for (int col = 0; col < std::min(a.width, b.width); ++col) {
                        both += ink(a, col, y) && ink(b, col, y);
                        either += ink(a, col, y) || ink(b, col, y);
                    }
                ASSERT_GT(either, 0) << describe(c);
                EXPECT_LT(double(both) / either, 0.5) << describe(c) << ": bands " << i << " and " << j;
                ++compared;
            }
    }
    EXPECT_GT(compared, 0);
}

// Every caption's lettering is as high as its kind is meant to be read at (not
// fitted to its whole band, not shrunk to a smudge; outline included), and its
// ink never touches the keyed black: an outline keeps it apart from any picture.
TEST(Captions, LetteringIsReadableAndOutlinedAllRound)
{
    struct Size {
        Lettering lettering;
        int lowest, highest; // screen pixels, outline included
    };
    constexpr Size sizes[] = {
        {Lettering::show_name, 36, 72},
        {Lettering::warm_title, 28, 60},
        {Lettering::cool_title, 28, 60},
        {Lettering::poem_line, 14, 30},
    };
    constexpr int outline_brightest = 40; // of 255: the near-black outline at full cover
    const auto pictures = caption_pictures();
    for (const Caption& c : caption_table()) {
        const ScreenBox box = lettering_box(pictures.at(c.texture), c);
        for (const Size& s : sizes)
            if (s.lettering == c.lettering) {
                EXPECT_GE(box.bottom - box.top, s.lowest) << describe(c);
                EXPECT_LE(box.bottom - box.top, s.highest) << describe(c);
            }
        const Image& image = pictures.at(c.texture);
        auto brightest = [&](int x, int y) {
            const uint8_t* p = &image.rgb[size_t(3 * (y * image.width + x))];
            return std::max({p[0], p[1], p[2]});
        };
        int bare = 0;
        for (const Band& b : c.bands)
            for (int y = b.row + 1; y < b.row + b.height - 1; ++y)
                for (int x = b.column + 1; x < b.column + b.width - 1; ++x) {
                    const bool touches_key = brightest(x - 1, y) == 0 || brightest(x + 1, y) == 0 ||
                                             brightest(x, y - 1) == 0 || brightest(x, y + 1) == 0;
                    bare += touches_key && brightest(x, y) > outline_brightest;
                }
        EXPECT_EQ(bare, 0) << describe(c) << ": ink pixels beside the transparent key";
    }
}

TEST(Content, MeshesMatchTheTableAndAreWoundClockwiseFromOutside)
{
    struct Row {
        int faces, vertices;
        double x, y, z;
        std::vector<int> first_faces;
    };
    const Row rows[21] = {
        {5880, 3028, 8.57, 3.42, 7.26, {0}},      {3756, 2912, 24.55, 26.07, 26.07, {0}},
        {1148, 1146, 12.83, 7.17, 12.69, {0, 398}}, {1260, 658, 7.91, 2.11, 6.67, {0, 36, 324}},
        {3666, 1901, 5.40, 3.11, 5.79, {0}},      {960, 490, 6.89, 0.33, 6.64, {0}},
        {20, 12, 1.07, 0.84, 0.53, {0}},          {1136, 756, 1.78, 2.52, 1.78, {0, 192, 512}},
        {288, 495, 1.06, 1.09, 1.19, {0, 12, 36, 132, 252}}, {1408, 928, 3.63, 0.43, 3.63, {0}},
        {896, 538, 7.37, 6.98, 7.18, {0, 432, 736}}, {500, 301, 1.50, 1.50, 1.50, {0}},
        {2136, 1106, 5.84, 3.85, 6.46, {0, 696, 1896}}, {2376, 1254, 3.19, 0.61, 2.68, {0, 288}},
        {3420, 1845, 10.02, 10.39, 9.80, {0}},    {80, 64, 0.58, 0.60, 0.60, {0}},
        {1088, 1549, 1.79, 2.72, 1.79, {0, 992}}, {80, 66, 0.41, 0.43, 0.43, {0}},
        {785, 659, 2.78, 2.19, 3.34, {0}},        {2304, 1434, 11.05, 6.54, 11.05, {0}},
        {1556, 997, 5.54, 3.21, 5.63, {0, 20, 1316, 1476}},
    };
    const auto entries = entries_of(content / "meshes.bin");
    ASSERT_EQ(entries.size(), 21u);
    for (size_t k = 0; k < 21; ++k) {
        Mesh mesh;
        ASSERT_FALSE(read_mesh(entries[k].blob.data(), entries[k].blob.size(), 0, mesh));
        const Row& row = rows[k];
        EXPECT_EQ(entries[k].name, show_names::mesh_archive()[k]);
        EXPECT_EQ(int(mesh.face_count()), row.faces) << entries[k].name;
        EXPECT_EQ(int(mesh.vertices.size()), row.vertices) << entries[k].name;
        ASSERT_EQ(mesh.groups.size(), row.first_faces.size()) << entries[k].name;
        for (size_t g = 0; g < mesh.groups.size(); ++g)
            EXPECT_EQ(mesh.groups[g].first_face, row.first_faces[g]) << entries[k].name;
        uint32_t lo[3] = {~0u, ~0u, ~0u}, hi[3] = {0, 0, 0};
        for (const Vertex& v : mesh.vertices) {
            const uint32_t c[3] = {v.x, v.y, v.z};
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], c[a]);
                hi[a] = std::max(hi[a], c[a]);
            }
        }
        const double extent[3] = {row.x, row.y, row.z};
        for (int a = 0; a < 3; ++a) {
            EXPECT_EQ(lo[a], 0u) << entries[k].name << " axis " << a;
            EXPECT_NEAR(hi[a] / 65535.0, extent[a], extent[a] * 0.01) << entries[k].name << " axis " << a;
        }
        // The show's face normal (P1 − P0) × (P1 − P2) points outwards for faces wound
        // clockwise seen from outside: the volume it encloses comes out positive.
        double volume = 0;
        for (size_t f = 0; f < mesh.face_count(); ++f) {
            double p[3][3];
            for (int i = 0; i < 3; ++i) {
                const Vertex& v = mesh.vertices[mesh.indices[3 * f + size_t(i)]];
                p[i][0] = v.x / 65535.0 - extent[0] / 2;
                p[i][1] = v.y / 65535.0 - extent[1] / 2;
                p[i][2] = v.z / 65535.0 - extent[2] / 2;
            }
            const double a[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
            const double b[3] = {p[1][0] - p[2][0], p[1][1] - p[2][1], p[1][2] - p[2][2]};
            const double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
            volume += (n[0] * (p[0][0] + p[1][0] + p[2][0]) + n[1] * (p[0][1] + p[1][1] + p[2][1]) +
                       n[2] * (p[0][2] + p[1][2] + p[2][2])) / 18;
        }
        EXPECT_GT(volume, 0) << entries[k].name << " is wound the wrong way";
    }
}

// The text ring scene draws the junk heap (mesh 19, centred) at 0.3 inside its ring
// of radius 0.8 from height −0.5 to 0.5: the heap stands inside the ring, the few
// pieces flung out beyond it lie below the ring, and inside it only a little of the
// heap (a few thin rods) rises to the ring's lettering, so that none of it hides it.
TEST(Content, JunkHeapStandsInsideTheTextRing)
{
    constexpr double heap_scale = 0.3, ring_radius = 0.8, ring_bottom = -0.5;
    Mesh mesh;
    const auto entries = entries_of(content / "meshes.bin");
    ASSERT_EQ(entries[19].name, "MUSORKA");
    ASSERT_FALSE(read_mesh(entries[19].blob.data(), entries[19].blob.size(), 0, mesh));
    uint32_t lo[3] = {~0u, ~0u, ~0u}, hi[3] = {0, 0, 0};
    for (const Vertex& v : mesh.vertices)
        for (int a = 0; a < 3; ++a) {
            const uint32_t c = a == 0 ? v.x : a == 1 ? v.y : v.z;
            lo[a] = std::min(lo[a], c);
            hi[a] = std::max(hi[a], c);
        }
    auto centred = [&](uint32_t c, int a) { return (double(c) - (lo[a] + hi[a]) / 2.0) / 65535.0 * heap_scale; };
    int inside = 0, outside_and_high = 0, at_the_lettering = 0;
    for (const Vertex& v : mesh.vertices) {
        const double x = centred(v.x, 0), y = centred(v.y, 1), z = centred(v.z, 2);
        if (std::hypot(x, z) < ring_radius)
            ++inside;
        else if (y > ring_bottom)
            ++outside_and_high;
        at_the_lettering += y > ring_bottom;
    }
    EXPECT_GE(inside, int(mesh.vertices.size()) * 4 / 5);
    EXPECT_EQ(outside_and_high, 0);
    EXPECT_LE(at_the_lettering, int(mesh.vertices.size()) / 10);
}

TEST(ArchiveTool, ExtractThenPackGivesBackTheSameBytes)
{
    for (const char* file : {"meshes.bin", "textures.bin"}) {
        Scratch scratch;
        const fs::path dir = scratch.dir / "entries", out = scratch.dir / "packed.bin";
        CommandResult r = run(archive_tool + " extract " + (content / file).string() + " " + dir.string());
        ASSERT_EQ(r.status, 0) << r.output;
        r = run(archive_tool + " pack " + dir.string() + " " + out.string());
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_TRUE(read_bytes(out) == read_bytes(content / file)) << file;
    }
}

TEST(ArchiveTool, ListAndSheet)
{
    CommandResult r = run(archive_tool + " list " + (content / "meshes.bin").string());
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("MONITOR        flag 1"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("mesh 288 faces, 495 vertices, 5 groups"), std::string::npos);
    Scratch scratch;
    r = run(archive_tool + " sheet " + (content / "textures.bin").string() + " " + (scratch.dir / "sheet.png").string());
    EXPECT_EQ(r.status, 0) << r.output;
    const auto png = read_bytes(scratch.dir / "sheet.png");
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png[1], 'P');
}

// Malformed input of every kind: one line naming the entry and offset, a non-zero
// exit, and nothing written.
TEST(ArchiveTool, MalformedInputGivesOneClearError)
{
    const auto meshes = read_bytes(content / "meshes.bin");
    Scratch scratch;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    auto with = [&](size_t at, std::vector<uint8_t> patch) {
        auto b = meshes;
        std::copy(patch.begin(), patch.end(), b.begin() + long(at));
        return b;
    };
    const std::vector<uint8_t> truncated(meshes.begin(), meshes.end() - 10);
    std::vector<uint8_t> trailing = meshes;
    trailing.push_back(0);
    const Case cases[] = {
        {"empty", {}, "too short for an entry count"},
        {"cut in the directory", std::vector<uint8_t>(meshes.begin(), meshes.begin() + 20), "at byte offset"},
        {"cut in the last blob", truncated, "entry \"KORONA\": blob of 23353 bytes runs past the end"},
        {"extra bytes", trailing, "1 bytes follow the last blob"},
        {"name without an end", with(2, std::vector<uint8_t>(300, 'A')), "longer than 99 characters"},
        {"vertex index out of range", with(277 + 6 + 10 + 14 * 3028, {0xFF, 0xFF}), "entry \"NOTHING\": vertex index 65535"},
        {"group count 0", with(277 + 4, {0, 0}), "group count 0"},
    };
    for (const Case& c : cases) {
        const fs::path bad = scratch.dir / "bad.bin";
        write_bytes(bad, c.bytes);
        for (const char* command : {" list ", " verify "}) {
            const std::string tail = std::string(command) == " verify " ? " --kind meshes" : "";
            const CommandResult r = run(archive_tool + command + bad.string() + tail);
            EXPECT_EQ(r.status, 1) << c.what;
            EXPECT_NE(r.output.find(c.message), std::string::npos) << c.what << ": " << r.output;
            EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << c.what << ": " << r.output;
        }
        const fs::path dir = scratch.dir / "out";
        EXPECT_EQ(run(archive_tool + " extract " + bad.string() + " " + dir.string()).status, 1);
        EXPECT_FALSE(fs::exists(dir / "order.txt")) << c.what;
    }
}

// A corpus of corrupted archives: every reader returns an error or a result, never
// a crash or a read out of bounds (the test build runs under AddressSanitizer where
// available).
TEST(ArchiveFormat, SurvivesACorpusOfCorruptions)
{
    const auto meshes = read_bytes(content / "meshes.bin");
    std::vector<uint8_t> small(meshes.begin(), meshes.begin() + 277 + 6000);
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    int rejected = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        std::vector<uint8_t> bytes = trial % 2 ? meshes : small;
        const int edits = 1 + int(next() % 4);
        for (int e = 0; e < edits; ++e) {
            const size_t at = next() % bytes.size();
            switch (next() % 3) {
            case 0: bytes[at] = uint8_t(next()); break;
            case 1: bytes.resize(at); break;
            default: bytes.insert(bytes.begin() + long(at), uint8_t(next())); break;
            }
            if (bytes.empty())
                break;
        }
        std::vector<Entry> entries;
        if (read_archive(bytes, entries)) {
            ++rejected;
            continue;
        }
        for (const Entry& entry : entries) {
            Mesh mesh;
            Image image;
            read_mesh(entry.blob.data(), entry.blob.size(), 0, mesh);
            read_bmp(entry.blob.data(), entry.blob.size(), 0, image);
        }
    }
    EXPECT_GT(rejected, 1000);
}

} // namespace
