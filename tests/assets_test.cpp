// Decoding, the texture registry and mesh building on small fixtures written here,
// uploaded to a real GL context where the result is a texture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "assets/meshes.h"
#include "assets/resources.h"
#include "assets/texture_registry.h"
#include "gl_context.h"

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

struct Rgb {
    uint8_t r, g, b;
};

// A BMP of the subset: rows bottom-up; pixels[0] is the bottom-left pixel.
std::vector<uint8_t> bmp(int w, int h, const std::vector<Rgb>& pixels, uint32_t file_size_extra = 0)
{
    std::vector<uint8_t> out = {'B', 'M'};
    put_u32(out, uint32_t(54 + 3 * w * h) + file_size_extra);
    put_u32(out, 0);
    put_u32(out, 54);
    put_u32(out, 40);
    put_u32(out, uint32_t(w));
    put_u32(out, uint32_t(h));
    put_u16(out, 1);
    put_u16(out, 24);
    for (int i = 0; i < 6; ++i)
        put_u32(out, 0);
    for (const Rgb& p : pixels) {
        out.push_back(p.b);
        out.push_back(p.g);
        out.push_back(p.r);
    }
    return out;
}

// The reader's view of a picture it accepts.
BmpView picture_of(const std::vector<uint8_t>& file)
{
    BmpView bmp;
    const ReadFault fault = read_bmp(whole({file.data(), file.size()}), bmp);
    EXPECT_FALSE(fault) << fault->describe();
    return bmp;
}

TEST(Decoding, BottomLeftPixelLandsAtTextureOrigin)
{
    std::vector<Rgb> pixels(16, Rgb{0, 0, 255});
    pixels[0] = {255, 0, 0}; // first stored row is the bottom row
    const auto file = bmp(4, 4, pixels);
    decode_bmp_rgb(picture_of(file));
    EXPECT_EQ(staging_width, 4);
    EXPECT_EQ(staging_height, 4);
    upload_texture_rgb(4000);
    uint8_t texels[4 * 4 * 3];
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels);
    EXPECT_EQ(texels[0], 255); // texture coordinate (0, 0): red
    EXPECT_EQ(texels[2], 0);
    EXPECT_EQ(texels[3 * 15 + 2], 255); // top right: blue
    GLint filter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    EXPECT_EQ(filter, GL_LINEAR);
}

TEST(Decoding, AlphaForms)
{
    const auto file = bmp(4, 1, {{0, 0, 0}, {0, 0, 1}, {255, 255, 255}, {1, 0, 0}});
    decode_bmp_rgba_keyed(picture_of(file));
    EXPECT_EQ(staging_pixels[3], 0);    // exact black: transparent
    EXPECT_EQ(staging_pixels[7], 255);  // (0, 0, 1) stays opaque
    EXPECT_EQ(staging_pixels[6], 1);
    EXPECT_EQ(staging_pixels[11], 255);
    EXPECT_EQ(staging_pixels[15], 255);
    decode_bmp_rgba_alpha(picture_of(file), 0x1234);
    for (int p = 0; p < 4; ++p)
        EXPECT_EQ(staging_pixels[4 * p + 3], 0x34);
}

// Keyed decoding goes four pixels at a time where the processor allows and one at a
// time for the rest: every width must give the same pixels, read no byte past the
// picture (the fixture ends there) and write no byte past the image.
TEST(Decoding, KeyedPicturesOfEveryLengthKeepOnlyExactBlackTransparent)
{
    const Rgb kinds[] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {255, 255, 255}, {0, 0, 0}, {12, 34, 56}};
    for (const auto& [w, h] : {std::pair{4, 1}, {8, 1}, {4, 3}, {12, 2}, {32, 5}}) {
        std::vector<Rgb> pixels;
        for (int p = 0; p < w * h; ++p)
            pixels.push_back(kinds[(p * 3 + p / 7) % 7]);
        auto file = bmp(w, h, pixels);
        file.shrink_to_fit(); // so that AddressSanitizer sees a read past the picture
        const BmpView picture = picture_of(file);
        std::fill_n(staging_pixels, 4 * w * h + 16, uint8_t(0xAB));
        decode_bmp_rgba_keyed(picture);
        for (int p = 0; p < w * h; ++p) {
            const Rgb& c = pixels[size_t(p)];
            const uint8_t alpha = c.r == 0 && c.g == 0 && c.b == 0 ? 0 : 255;
            const uint8_t expected[4] = {c.r, c.g, c.b, alpha};
            for (int k = 0; k < 4; ++k)
                ASSERT_EQ(staging_pixels[4 * p + k], expected[k]) << w << " x " << h << ", pixel " << p << " byte " << k;
        }
        for (int k = 4 * w * h; k < 4 * w * h + 16; ++k)
            ASSERT_EQ(staging_pixels[k], 0xAB) << w << " x " << h << ": byte " << k << " after the image";
    }
}

TEST(Decoding, AFileSizeTwoLargerChangesNothingAndBlobsFollowEachOther)
{
    // An archive of two pictures, the first with a file-size field 2 too large.
    const auto first = bmp(4, 1, {{10, 20, 30}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, 2);
    const auto second = bmp(4, 1, {{40, 50, 60}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
    std::vector<uint8_t> archive;
    put_u16(archive, 2);
    for (const char* name : {"A.BMP", "B.BMP"}) {
        archive.insert(archive.end(), name, name + 6);
        put_u16(archive, 1);
        put_u32(archive, uint32_t(first.size()));
    }
    archive.insert(archive.end(), first.begin(), first.end());
    archive.insert(archive.end(), second.begin(), second.end());
    std::vector<Blob> rows;
    ASSERT_FALSE(read_directory({archive.data(), archive.size()}, max_archive_rows, rows));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].name, "B.BMP");
    EXPECT_EQ(rows[0].bytes.size, first.size());
    EXPECT_EQ(rows[1].bytes.data, rows[0].bytes.data + first.size());
    for (const auto& [row, red] : {std::pair{0, 10}, {1, 40}}) {
        BmpView bmp;
        ASSERT_FALSE(read_bmp(rows[size_t(row)], bmp));
        decode_bmp_rgb(bmp);
        EXPECT_EQ(staging_pixels[0], red);
    }

    const std::vector<uint8_t> empty = {0, 0};
    EXPECT_FALSE(read_directory({empty.data(), empty.size()}, max_archive_rows, rows));
    EXPECT_TRUE(rows.empty());
}

TEST(Registry, RegistersOnceAndFindsByExactName)
{
    reset_texture_registry();
    EXPECT_EQ(find_texture("ANY.BMP"), -1);
    register_texture("A.BMP", alpha_opaque, 0);
    register_texture("B.BMP", alpha_keyed, 0);
    register_texture("A.BMP", 0, mode_caustic); // ignored: the first registration holds
    EXPECT_EQ(texture_registry.last_texture_index, 1);
    EXPECT_EQ(find_texture("A.BMP"), 0);
    EXPECT_EQ(find_texture("B.BMP"), 1);
    EXPECT_EQ(find_texture("a.bmp"), -1);
    EXPECT_EQ(texture_registry.modes[0], 0);
    EXPECT_EQ(texture_registry.gl_names[1], 2001u);
    EXPECT_EQ(texture_registry.alphas[1], 255);
    register_texture("C.BMP", 0, mode_caustic);
    register_texture("D.BMP", 0, mode_edge_mask);
    register_texture("E.BMP", 0, 7);
    EXPECT_EQ(texture_registry.modes[2], -1);
    EXPECT_EQ(texture_registry.modes[3], -266);
    EXPECT_EQ(texture_registry.modes[4], 0);
}

// find_texture's -1 for a name never loaded, or an index past the last registered
// one, binds the default texture instead of reading outside the registry.
TEST(Registry, IndicesOutsideTheRegistryBindTheDefaultTexture)
{
    for (const char* name : {"OLD1.BMP", "OLD2.BMP", "OLD3.BMP"}) // leaves a stale third row
        register_texture(name, alpha_opaque, 0);
    reset_texture_registry();
    register_texture("A.BMP", alpha_keyed, 0);
    register_texture("B.BMP", alpha_opaque, 0);
    const struct {
        int32_t index;
        GLint bound;
    } cases[] = {
        {0, 2000}, {1, 2001}, {find_texture("NOT_LOADED.BMP"), 0}, {2, 0}, {registry_capacity, 0},
    };
    for (const auto& c : cases) {
        glBindTexture(GL_TEXTURE_2D, 1234);
        bind_texture(c.index);
        GLint bound = -1;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(bound, c.bound) << "index " << c.index;
    }
}

TEST(Registry, CausticLuminanceAndEdgeMask)
{
    std::vector<Rgb> pixels(64 * 64, Rgb{0, 0, 0});
    pixels[0] = {10, 20, 31};
    pixels[64 * 2 + 5] = {255, 255, 254}; // row 2 from the bottom, column 5
    const auto caustic = bmp(64, 64, pixels);
    reset_texture_registry();
    register_texture("CAUST.BMP", 0, mode_caustic);
    next_luminance_slot = 31;
    decode_bmp_rgb(picture_of(caustic));
    keep_caustic_luminance(0);
    EXPECT_EQ(caustic_luminance[31 * 4096 + 0], 20);
    EXPECT_EQ(caustic_luminance[31 * 4096 + 2 * 64 + 5], 254);
    EXPECT_EQ(texture_registry.modes[0], 31);
    EXPECT_EQ(next_luminance_slot, 32);
    next_luminance_slot = 0;

    const auto edges = bmp(4, 4, {{255, 255, 255}, {0, 0, 0}, {90, 90, 91}, {200, 100, 0}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}});
    decode_bmp_rgb(picture_of(edges));
    make_edge_mask();
    const uint8_t expected[4][4] = {{0, 0, 0, 0}, {0, 0, 0, 255}, {0, 0, 0, 165}, {0, 0, 0, 155}};
    for (int p = 0; p < 4; ++p)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(staging_pixels[4 * p + c], expected[p][c]) << "pixel " << p << " channel " << c;
    EXPECT_EQ(staging_pixels[4 * 15 + 3], 255);
}

// A mesh payload; positions in units, written as fixed point x, z, y.
struct MeshFixture {
    std::vector<uint8_t> bytes;
    MeshFixture(const std::vector<std::array<uint32_t, 3>>& fixed_xyz, const std::vector<std::array<uint16_t, 3>>& faces)
    {
        put_u16(bytes, uint32_t(faces.size()));
        put_u16(bytes, uint32_t(fixed_xyz.size()));
        put_u16(bytes, 2);
        put_u16(bytes, 0);
        for (char c : std::string("ONE.BMP"))
            bytes.push_back(uint8_t(c));
        bytes.push_back(0);
        put_u16(bytes, 1);
        for (char c : std::string("TWO.BMP"))
            bytes.push_back(uint8_t(c));
        bytes.push_back(0);
        for (const auto& p : fixed_xyz) {
            put_u32(bytes, p[0]);
            put_u32(bytes, p[2]);
            put_u32(bytes, p[1]);
            bytes.push_back(255);
            bytes.push_back(0);
        }
        for (const auto& f : faces)
            for (uint16_t i : f)
                put_u16(bytes, i);
    }
};

constexpr uint32_t one = 65535;

// The reader's view of a mesh it accepts within the show's limits.
MeshView mesh_of(const MeshFixture& fixture)
{
    MeshView mesh;
    const ReadFault fault = read_mesh(whole({fixture.bytes.data(), fixture.bytes.size()}), show_mesh_limits, mesh);
    EXPECT_FALSE(fault) << fault->describe();
    return mesh;
}

TEST(Meshes, FixedPointNormalsBoundsAndGroups)
{
    reset_texture_registry();
    // Vertex 0 is stored as (65535, 131070, 0): x 1, z 2, y 0. Vertex 3 joins no face.
    const MeshFixture fixture({{one, 0, 2 * one}, {0, 0, 0}, {0, 0, one}, {0, one, 0}, {one, 0, 0}},
                              {{1, 2, 3}, {1, 4, 2}, {1, 1, 2}});
    load_mesh(0, mesh_of(fixture), 1.0f);
    const Mesh& m = meshes[0];
    EXPECT_EQ(m.face_count, 3);
    EXPECT_EQ(m.vertex_count, 5);
    EXPECT_FLOAT_EQ(m.positions[0][0], 1);
    EXPECT_FLOAT_EQ(m.positions[0][1], 0);
    EXPECT_FLOAT_EQ(m.positions[0][2], 2);
    EXPECT_FLOAT_EQ(m.tex_coords[0][0], 255.0f / 256);
    EXPECT_FLOAT_EQ(m.tex_coords[0][1], 0);
    ASSERT_EQ(m.group_count, 2);
    EXPECT_EQ(m.groups[1].first_face, 1);
    EXPECT_STREQ(m.groups[1].texture_name, "TWO.BMP");
    EXPECT_EQ(m.groups[2].first_face, 0); // the terminating entry
    EXPECT_EQ(find_texture("TWO.BMP"), 1); // group names are registered

    const float face1[3] = {face_normals[1][0], face_normals[1][1], face_normals[1][2]};
    EXPECT_FLOAT_EQ(face1[0], 1); // (P1 - P0) x (P1 - P2) of (0,0,0), (0,0,1), (0,1,0)
    EXPECT_FLOAT_EQ(face_normals[2][1], 1);
    // A degenerate face (two equal vertices) gets (0, 0, 1).
    EXPECT_FLOAT_EQ(face_normals[3][0], 0);
    EXPECT_FLOAT_EQ(face_normals[3][2], 1);
    // Vertex 3 is in face 1 alone; vertex 2 in faces 1, 2, 3; vertex 1 twice in face 3,
    // so the degenerate normal counts twice for it.
    EXPECT_NEAR(m.vertex_normals[3][0], 1, 1e-6);
    const double third = 1 / std::sqrt(3.0), sixth = 1 / std::sqrt(6.0);
    EXPECT_NEAR(m.vertex_normals[2][0], third, 1e-6);
    EXPECT_NEAR(m.vertex_normals[2][2], third, 1e-6);
    EXPECT_NEAR(m.vertex_normals[1][1], sixth, 1e-6);
    EXPECT_NEAR(m.vertex_normals[1][2], 2 * sixth, 1e-6);
    EXPECT_FLOAT_EQ(m.vertex_normals[0][2], 1); // in no face
    EXPECT_FLOAT_EQ(m.bounds[1], 1);
    EXPECT_FLOAT_EQ(m.bounds[5], 2);
}

TEST(Meshes, SharedVertexNormalIsTheNormalisedAverage)
{
    // Faces with normals (1, 0, 0) and (0, 1, 0) sharing vertex 0.
    const MeshFixture fixture({{0, 0, 0}, {0, 0, one}, {0, one, 0}, {one, 0, 0}}, {{0, 1, 2}, {0, 3, 1}});
    load_mesh(1, mesh_of(fixture), 1.0f);
    const float r = float(1 / std::sqrt(2.0));
    EXPECT_NEAR(meshes[1].vertex_normals[0][0], r, 1e-7);
    EXPECT_NEAR(meshes[1].vertex_normals[0][1], r, 1e-7);
    EXPECT_NEAR(meshes[1].vertex_normals[0][2], 0, 1e-7);
}

TEST(Meshes, CentringMovesOnlyTheAxesFlaggedExactlyOne)
{
    const MeshFixture fixture({{0, 0, 0}, {2 * one, 4 * one, 6 * one}, {one, one, one}}, {{0, 1, 2}, {0, 1, 2}});
    load_mesh(2, mesh_of(fixture), 1.0f);
    center_mesh(2, 2, 1, 1);
    EXPECT_FLOAT_EQ(meshes[2].positions[1][0], 2); // x: flag 2 does nothing
    EXPECT_FLOAT_EQ(meshes[2].positions[1][1], 2);
    EXPECT_FLOAT_EQ(meshes[2].positions[1][2], 3);
    EXPECT_FLOAT_EQ(meshes[2].bounds[3], 4); // bounds keep the loaded values
    center_mesh(2, 1, 0, 0);
    EXPECT_FLOAT_EQ(meshes[2].positions[1][0], 1);
    EXPECT_FLOAT_EQ(meshes[2].positions[0][0], -1);
}

} // namespace
