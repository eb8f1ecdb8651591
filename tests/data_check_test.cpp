// The check of downloaded data against the show's readers: the show's own content
// passes, and a table of damaged copies of it is refused, each with its line.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "assets/data_check.h"
#include "assets/resources.h"
#include "assets/texture_registry.h"
#include "platform/platform.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The three resources in the order that check hands them to check_show_data: the loading picture,
// then the texture archive, then the mesh archive.
struct Content {
    Bytes loading_picture, texture_archive, mesh_archive;
};

// Copies the platform resource into a vector the test owns, so a damage can edit, shorten or
// lengthen it without touching the embedded data.
Bytes embedded(int id)
{
    size_t size = 0;
    const uint8_t* data = platform_resource(id, &size);
    return Bytes(data, data + size);
}

Content show_content()
{
    return {embedded(loading_picture_id), embedded(texture_archive_id), embedded(mesh_archive_id)};
}

// Registers the show's textures before every check so that check_show_data has a filled registry
// to compare against; the line that comes back is empty when the content passes.
std::string check(const Content& c)
{
    register_show_textures();
    return check_show_data({{c.loading_picture.data(), c.loading_picture.size()},
                            {c.texture_archive.data(), c.texture_archive.size()},
                            {c.mesh_archive.data(), c.mesh_archive.size()}},
                           texture_registry, 0);
}

// Writes little-endian, low byte first: 0x1234 at offset 10 puts 0x34 at 10 and 0x12 at 11.
void put_u16(Bytes& out, size_t at, uint32_t v)
{
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
}

// Writes the low half first, then the high half, so the four bytes come out little-endian as a
// whole.
void put_u32(Bytes& out, size_t at, uint32_t v)
{
    put_u16(out, at, v & 0xFFFF);
    put_u16(out, at + 2, v >> 16);
}

// Where an archive's entry named name is: its directory row's size field, its blob
// and the blob's size in bytes.
struct Place {
    size_t size_field;
    size_t blob;
    uint32_t size;
};

// Retraces the directory layout: a two-byte count, then for each row a name, its zero, a two-byte
// flag and a four-byte size. For the first row "P0.BMP" the size field is at 2 + 6 + 1 + 2 = 11.
// When the name is missing, this returns zeros after the failure, so callers then patch offset 0.
Place place_of(const Bytes& archive, const std::string& name)
{
    std::vector<Blob> rows;
    EXPECT_FALSE(read_directory({archive.data(), archive.size()}, max_archive_rows, rows));
    size_t size_field = 2;
    for (const Blob& row : rows) {
        size_field += row.name.size() + 1 + 2; // the name, its zero and the flag
        if (row.name == name)
            return {size_field, row.offset, uint32_t(row.bytes.size)};
        size_field += 4;
    }
    ADD_FAILURE() << name << " is not in the archive";
    return {0, 0, 0};
}

// A texture archive of count pictures of 4 × 4 black pixels, named P0.BMP, P1.BMP, ...
Bytes small_pictures(size_t count)
{
    // A 14-byte file header and a 40-byte information header make 54 bytes, and 4 × 4 pixels at 3
    // bytes each add 48, for 102 bytes in all. The pixels stay zero, so every picture is black.
    Bytes picture(54 + 4 * 4 * 3, 0);
    picture[0] = 'B';
    picture[1] = 'M';
    put_u32(picture, 10, 54); // where the pixels start
    put_u32(picture, 14, 40); // the information header's size
    put_u32(picture, 18, 4);
    put_u32(picture, 22, 4);
    put_u16(picture, 28, 24); // bits per pixel
    Bytes archive(2);
    put_u16(archive, 0, uint32_t(count));
    for (size_t k = 0; k < count; ++k) {
        const std::string name = "P" + std::to_string(k) + ".BMP";
        archive.insert(archive.end(), name.begin(), name.end());
        // The zero ends the name, flag 1 follows as a two-byte value, and the four size bytes are
        // filled in by the next line. Each row here is 13 bytes, so two rows end at byte 28.
        archive.insert(archive.end(), {0, 1, 0, 0, 0, 0, 0});
        put_u32(archive, archive.size() - 4, uint32_t(picture.size()));
    }
    // The blobs follow the whole directory in row order: with two pictures they span bytes 28 …
    // 130 and 130 … 232.
    for (size_t k = 0; k < count; ++k)
        archive.insert(archive.end(), picture.begin(), picture.end());
    return archive;
}

// One edit to otherwise intact content, paired with text that the check's line must contain.
struct Damage {
    const char* what;
    std::function<void(Content&)> apply;
    const char* line; // what the check's line holds
};

const Damage damages[] = {
    {"loading picture cut short", [](Content& c) { c.loading_picture.pop_back(); },
     "the loading picture: holds 786431 pixel bytes, not 786432"},
    {"loading picture wider than the staging image",
     [](Content& c) { put_u32(c.loading_picture, 18, 0x7FFFFFFC); },
     "the loading picture: 2147483644 x 512 pixels, not 4 … 512 a side"},
    {"picture size past the archive's end",
     [](Content& c) { put_u32(c.texture_archive, place_of(c.texture_archive, "EDGES.BMP").size_field, 0xFFFFFFF0); },
     "the texture archive: entry \"EDGES.BMP\": blob of 4294967280 bytes runs past the end"},
    {"picture taller than the staging image",
     [](Content& c) { put_u32(c.texture_archive, place_of(c.texture_archive, "SCENE01.BMP").blob + 22, 1024); },
     "the texture archive: entry \"SCENE01.BMP\": 512 x 1024 pixels, not 4 … 512 a side"},
    {"caustic frame of 64 x 64 pixels' bytes but 32 x 128",
     [](Content& c) {
         // Width 32 and height 128 give 4096 pixels, the same as 64 × 64, so the pixel bytes still
         // fit and only the shape is refused.
         const size_t blob = place_of(c.texture_archive, "CAUST07.BMP").blob;
         put_u32(c.texture_archive, blob + 18, 32);
         put_u32(c.texture_archive, blob + 22, 128);
     },
     "the texture archive: entry \"CAUST07.BMP\": 32 x 128 pixels, not a 64 x 64 caustic frame"},
    {"more pictures than the registry holds", [](Content& c) { c.texture_archive = small_pictures(458); },
     "the texture archive: entry \"P457.BMP\": a picture beyond the registry's 500"},
    {"more pictures than the directory holds", [](Content& c) { put_u16(c.texture_archive, 0, 501); },
     "the texture archive: entry count 501 exceeds 500"},
    {"more meshes than the show holds", [](Content& c) { put_u16(c.mesh_archive, 0, 22); },
     "the mesh archive: entry count 22 exceeds 21"},
    {"mesh over 20 000 vertices",
     [](Content& c) { put_u16(c.mesh_archive, place_of(c.mesh_archive, "HEART").blob + 2, 20'001); },
     "the mesh archive: entry \"HEART\": 20001 vertices, more than 20000"},
    {"mesh with 201 material groups",
     [](Content& c) { put_u16(c.mesh_archive, place_of(c.mesh_archive, "HEART").blob + 4, 201); },
     "the mesh archive: entry \"HEART\": group count 201 is not 1 … 200"},
    {"face naming a vertex past the mesh's",
     [](Content& c) {
         const Place heart = place_of(c.mesh_archive, "HEART");
         put_u16(c.mesh_archive, heart.blob + heart.size - 2, 0xFFFF); // the last face's last vertex
     },
     "the mesh archive: entry \"HEART\": vertex index 65535 is not below the vertex count"},
    {"a byte after the last mesh", [](Content& c) { c.mesh_archive.push_back(0); },
     "the mesh archive: 1 bytes follow the last blob"},
};

class DataCheck : public ::testing::TestWithParam<Damage> {};

TEST(DataCheckContent, TheShowsOwnContentPasses)
{
    EXPECT_EQ(check(show_content()), "");
}

TEST_P(DataCheck, RefusesDamageWithItsLine)
{
    // Every row starts from a fresh copy, so no damage carries over into another row's check.
    Content content = show_content();
    GetParam().apply(content);
    const std::string line = check(content);
    // The line only has to contain the expected text, not equal it.
    EXPECT_NE(line.find(GetParam().line), std::string::npos) << GetParam().what << ": the check says \"" << line << '"';
}

INSTANTIATE_TEST_SUITE_P(Damages, DataCheck, ::testing::ValuesIn(damages));

// The texture archive of two pictures cut at every length: the cuts from up to to
// fall in the same place, and the line names the resource, the entry and what no
// longer fits. The show's loading stops with the same line.
struct Cut {
    // Lengths from `from` up to but not including `to` all give the same line.
    size_t from, to;
    const char* line;
};

const Cut cuts[] = {
    {0, 2, "the texture archive: too short for an entry count"},
    {2, 9, "the texture archive: entry \"#0\": name runs past the end of the data"},
    {9, 15, "the texture archive: entry \"P0.BMP\": directory entry cut short"},
    {15, 22, "the texture archive: entry \"#1\": name runs past the end of the data"},
    {22, 28, "the texture archive: entry \"P1.BMP\": directory entry cut short"},
    {28, 130, "the texture archive: entry \"P0.BMP\": blob of 102 bytes runs past the end of the file"},
    {130, 232, "the texture archive: entry \"P1.BMP\": blob of 102 bytes runs past the end of the file"},
};

TEST(DataCheckCuts, EveryCutOfAnArchiveIsNamedWhereItFalls)
{
    // The show's own loading picture and meshes are kept and only the texture archive is replaced,
    // so any refusal comes from the cut archive alone.
    Content content = show_content();
    const Bytes whole = small_pictures(2);
    ASSERT_EQ(whole.size(), 232u);
    content.texture_archive = whole;
    ASSERT_EQ(check(content), "");
    for (const Cut& cut : cuts)
        for (size_t n = cut.from; n < cut.to; ++n) {
            content.texture_archive.assign(whole.begin(), whole.begin() + std::ptrdiff_t(n));
            // rfind with position 0 returns 0 only when the line starts with the expected text.
            EXPECT_EQ(check(content).rfind(cut.line, 0), 0u) << n << " bytes: " << check(content);
        }
}

TEST(DataCheckCuts, TheLoadingStopsWithTheLine)
{
    const Bytes whole = small_pictures(2);
    for (const Cut& cut : cuts)
        EXPECT_DEATH(load_texture_archive({whole.data(), cut.from}), "halvekin: " + std::string(cut.line));
}

} // namespace
