// The start-up sequence on the embedded content: the registry table, the caustic
// luminance tables, the meshes, the random fields, the GL state it leaves, and the
// show starting without its music.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "archive/archive_format.h"
#include "archive/show_names.h"
#include "assets/meshes.h"
#include "assets/resources.h"
#include "assets/texture_registry.h"
#include "gl_context.h"
#include "host/start_show.h"
#include "platform/platform.h"
#include "render/mesh_drawing.h"
#include "show/frame_driver.h"
#include "state/frame_state.h"
#include "state/random_fields.h"

namespace fs = std::filesystem;

namespace {

class StartUp : public ::testing::Test {
protected:
    static void SetUpTestSuite() { stderr_text = start_show_in_scratch_directory(nullptr, 0); }
    static inline std::string stderr_text;
};

// The registry order: the 43 start-up registrations, then the archive's order.
std::vector<std::string> expected_registry()
{
    std::vector<std::string> names;
    for (int k = 0; k < 32; ++k) {
        char name[24]; // room for any int: the sanitizers' build cannot tell k's range
        std::snprintf(name, sizeof name, "CAUST%02d.BMP", k);
        names.push_back(name);
    }
    for (const char* n : {"EDGES.BMP", "SCENE01.BMP", "SCENE05.BMP", "SCENE10.BMP", "SCENE11.BMP", "SCENE13.BMP",
                          "SCENE14.BMP", "SCENE16.BMP", "SCENE17.BMP", "SCENE22.BMP", "SCENE23.BMP"})
        names.push_back(n);
    for (const auto& p : show_names::texture_archive())
        if (std::find(names.begin(), names.end(), p.name) == names.end())
            names.push_back(p.name);
    return names;
}

int side_of(const std::string& name)
{
    for (const auto& p : show_names::texture_archive())
        if (name == p.name)
            return p.side;
    return 0;
}

TEST_F(StartUp, RegistryHoldsTheWholeTableUploaded)
{
    const auto names = expected_registry();
    ASSERT_EQ(names.size(), 150u);
    EXPECT_EQ(texture_registry.last_texture_index, 149);
    for (int i = 0; i < 150; ++i) {
        EXPECT_EQ(find_texture(names[size_t(i)].c_str()), i) << names[size_t(i)];
        EXPECT_EQ(texture_registry.gl_names[i], 2000u + uint32_t(i));
        bind_texture(i);
        GLint width = 0, format = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        EXPECT_EQ(width, side_of(names[size_t(i)])) << names[size_t(i)];
        const bool rgba = i >= 32 && i <= 42; // the edge mask and the keyed captions
        EXPECT_EQ(format, rgba ? GL_RGBA : GL_RGB) << names[size_t(i)];
    }
    EXPECT_EQ(find_texture("8BUKV-01.BMP"), 83);
    EXPECT_EQ(find_texture("00_0001.BMP"), 103);
    EXPECT_EQ(find_texture("01_0001.BMP") + 15, find_texture("01_0016.BMP"));
    EXPECT_EQ(find_texture("CAUST00.BMP") + 31, find_texture("CAUST31.BMP"));
    EXPECT_TRUE(glIsTexture(5000));
    EXPECT_TRUE(glIsTexture(7770));
}

// The texels the load modes promise, read back from every texture of the registry
// and compared with the archive's pictures decoded by the archive tool's own reader:
// opaque pictures as they are, keyed captions transparent on exact black only, the
// edge mask black with the inverted brightness as alpha.
TEST_F(StartUp, EveryTextureHoldsItsPictureInItsLoadMode)
{
    size_t size = 0;
    const uint8_t* data = platform_resource(888, &size);
    std::vector<archive_format::Entry> entries;
    ASSERT_FALSE(archive_format::read_archive(std::vector<uint8_t>(data, data + size), entries));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (const archive_format::Entry& entry : entries) {
        const int32_t i = find_texture(entry.name.c_str());
        ASSERT_GE(i, 0) << entry.name;
        archive_format::Image image; // top row first
        ASSERT_FALSE(archive_format::read_bmp(entry.blob.data(), entry.blob.size(), 0, image)) << entry.name;
        const bool keyed = texture_registry.alphas[i] == alpha_keyed;
        const bool edge_mask = entry.name == "EDGES.BMP";
        bind_texture(i);
        std::vector<uint8_t> texels(size_t(4 * image.width * image.height));
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        for (int y = 0; y < image.height; ++y) // texel row 0 is the picture's bottom row
            for (int x = 0; x < image.width; ++x) {
                const uint8_t* p = &image.rgb[size_t(3 * ((image.height - 1 - y) * image.width + x))];
                const bool black = p[0] == 0 && p[1] == 0 && p[2] == 0;
                const uint8_t lum = uint8_t((p[0] + p[1] + p[2]) / 3);
                const std::array<uint8_t, 4> expected =
                    edge_mask ? std::array<uint8_t, 4>{0, 0, 0, uint8_t(255 - lum)}
                              : std::array<uint8_t, 4>{p[0], p[1], p[2], uint8_t(keyed && black ? 0 : 255)};
                const uint8_t* t = &texels[size_t(4 * (y * image.width + x))];
                ASSERT_EQ((std::array<uint8_t, 4>{t[0], t[1], t[2], t[3]}), expected)
                    << entry.name << " texel " << x << ", " << y;
            }
    }
}

TEST_F(StartUp, LuminanceSlot31BelongsToTheLastCausticFrame)
{
    EXPECT_EQ(texture_registry.modes[31], 31);
    EXPECT_EQ(next_luminance_slot, 32);
    size_t size = 0;
    const uint8_t* data = platform_resource(888, &size);
    std::vector<archive_format::Entry> entries;
    ASSERT_FALSE(archive_format::read_archive(std::vector<uint8_t>(data, data + size), entries));
    const auto it = std::find_if(entries.begin(), entries.end(), [](const auto& e) { return e.name == "CAUST31.BMP"; });
    ASSERT_NE(it, entries.end());
    archive_format::Image image; // top row first
    ASSERT_FALSE(archive_format::read_bmp(it->blob.data(), it->blob.size(), 0, image));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const uint8_t* p = &image.rgb[size_t(3 * ((63 - y) * 64 + x))];
            ASSERT_EQ(caustic_luminance[31 * 4096 + y * 64 + x], (p[0] + p[1] + p[2]) / 3) << x << ", " << y;
        }
}

TEST_F(StartUp, MeshesAreLoadedResolvedAndCentred)
{
    struct Row {
        int faces, vertices;
        std::vector<std::pair<int, const char*>> groups;
    };
    const Row rows[21] = {
        {5880, 3028, {{0, "-05.BMP"}}}, {3756, 2912, {{0, "-03.BMP"}}}, {1148, 1146, {{0, "HR_00.BMP"}, {398, "HR_01.BMP"}}},
        {1260, 658, {{0, "ODUV_01.BMP"}, {36, "ODUV_02.BMP"}, {324, "ODUV_03.BMP"}}}, {3666, 1901, {{0, "-02.BMP"}}},
        {960, 490, {{0, "VAU.BMP"}}}, {20, 12, {{0, "H_01.BMP"}}},
        {1136, 756, {{0, "T-00.BMP"}, {192, "T-01.BMP"}, {512, "T-02.BMP"}}},
        {288, 495, {{0, "HR_00.BMP"}, {12, "HR_04.BMP"}, {36, "HR_05.BMP"}, {132, "MON_01.BMP"}, {252, "8BUKV-01.BMP"}}},
        {1408, 928, {{0, "T-03.BMP"}}}, {896, 538, {{0, "MUH_00.BMP"}, {432, "MUH_01.BMP"}, {736, "MUH_02.BMP"}}},
        {500, 301, {{0, "0-0.BMP"}}}, {2136, 1106, {{0, "CV_00.BMP"}, {696, "CV_01.BMP"}, {1896, "T-01.BMP"}}},
        {2376, 1254, {{0, "GOLD_00.BMP"}, {288, "GOLD.BMP"}}}, {3420, 1845, {{0, "CTREM_00.BMP"}}},
        {80, 64, {{0, "ASTER.BMP"}}}, {1088, 1549, {{0, "SS_02.BMP"}, {992, "SS_03.BMP"}}}, {80, 66, {{0, "SPH_01.BMP"}}},
        {785, 659, {{0, "-04.BMP"}}}, {2304, 1434, {{0, "MUSOR.BMP"}}},
        {1556, 997, {{0, "KRD_00.BMP"}, {20, "GOLD_01.BMP"}, {1316, "KRD_03.BMP"}, {1476, "KRD_01.BMP"}}},
    };
    ASSERT_EQ(mesh_count, 21);
    for (int k = 0; k < 21; ++k) {
        const Mesh& m = meshes[k];
        EXPECT_EQ(m.face_count, rows[k].faces) << k;
        EXPECT_EQ(m.vertex_count, rows[k].vertices) << k;
        ASSERT_EQ(m.group_count, int(rows[k].groups.size())) << k;
        for (int g = 0; g < m.group_count; ++g) {
            EXPECT_EQ(m.groups[g].first_face, rows[k].groups[size_t(g)].first) << k;
            EXPECT_EQ(m.groups[g].texture_index, find_texture(rows[k].groups[size_t(g)].second)) << k;
            EXPECT_GE(m.groups[g].texture_index, 0) << k;
        }
        EXPECT_FLOAT_EQ(m.bounds[0], 0) << k; // bounds as loaded
        // Centred: the loaded middle now lies at the origin on every axis.
        float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
        for (int i = 0; i < m.vertex_count; ++i)
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], m.positions[i][a]);
                hi[a] = std::max(hi[a], m.positions[i][a]);
            }
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(lo[a] + hi[a], 0, 1e-5) << k << " axis " << a;
    }
}

TEST_F(StartUp, RandomFieldsFollowTheOneGenerator)
{
    EXPECT_FLOAT_EQ(point_field[0][0], 41.0f / 16384 - 1);
    EXPECT_FLOAT_EQ(point_field[0][1], 18467.0f / 16384 - 1);
    EXPECT_FLOAT_EQ(point_field[0][2], 6334.0f / 8192);
    random_seed = 1;
    EXPECT_EQ(random_next(), 41);
    EXPECT_EQ(random_next(), 18467);
    EXPECT_EQ(random_next(), 6334);
    EXPECT_EQ(random_next(), 26500);
    // The glitch lines follow the 30 000 draws of the point field.
    random_seed = 1;
    for (int i = 0; i < 30'000; ++i)
        random_next();
    const float y = float(random_next()) / 16384 - 1, x = float(random_next()) / 16384 - 1;
    EXPECT_EQ(glitch_lines[0][0], y);
    EXPECT_EQ(glitch_lines[0][1], x);
    for (const auto& line : glitch_lines) {
        EXPECT_GE(line[2], 0.1f);
        EXPECT_LT(line[2], 0.3f);
        EXPECT_TRUE(line[3] == 1.0f || line[3] == -1.0f);
    }
}

TEST(RandomFields, DirectionThreshold)
{
    EXPECT_EQ(glitch_direction(0), -1.0f);
    EXPECT_EQ(glitch_direction(16384), -1.0f); // exactly one half is not above it
    EXPECT_EQ(glitch_direction(16385), 1.0f);
    EXPECT_EQ(glitch_direction(32767), 1.0f);
}

TEST_F(StartUp, LeavesTheRestingState)
{
    GLint value = 0;
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &value);
    EXPECT_EQ(value, 1);
    glGetIntegerv(GL_BLEND_SRC, &value);
    EXPECT_EQ(value, GL_SRC_COLOR);
    glGetIntegerv(GL_BLEND_DST, &value);
    EXPECT_EQ(value, GL_DST_COLOR);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    glGetIntegerv(GL_MATRIX_MODE, &value);
    EXPECT_EQ(value, GL_MODELVIEW);
    // The saved texture state: unit 0, 2D texturing on, the crossfade texture, modulate.
    glPopAttrib();
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    EXPECT_EQ(value, 5000);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    glGetIntegerv(GL_ACTIVE_TEXTURE, &value);
    EXPECT_EQ(value, GL_TEXTURE0);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &value);
    EXPECT_EQ(value, GL_MODULATE);
    glPushAttrib(GL_TEXTURE_BIT);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // Without music.mp3 the show starts all the same, saying so once.
    EXPECT_NE(stderr_text.find("playing without music: music.mp3"), std::string::npos) << stderr_text;
    EXPECT_EQ(std::count(stderr_text.begin(), stderr_text.end(), '\n'), 1) << stderr_text;
}

} // namespace

namespace {

std::vector<uint8_t> frame_at(uint32_t ms)
{
    draw_frame(ms);
    std::vector<uint8_t> rgb(800 * 600 * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 800, 600, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

struct StateProbe {
    GLint attrib_depth, matrix_mode, active_unit, texture, depth_test, blend, blend_src, blend_dst, scissor_test;
    std::array<GLint, 4> scissor_box, viewport;
    std::array<GLfloat, 16> modelview, projection;
    uint32_t clock;
    float shake;
    bool operator==(const StateProbe&) const = default;
};

StateProbe probe_state()
{
    StateProbe p{};
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &p.attrib_depth);
    glGetIntegerv(GL_MATRIX_MODE, &p.matrix_mode);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &p.active_unit);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &p.texture);
    p.depth_test = glIsEnabled(GL_DEPTH_TEST);
    p.blend = glIsEnabled(GL_BLEND);
    glGetIntegerv(GL_BLEND_SRC, &p.blend_src);
    glGetIntegerv(GL_BLEND_DST, &p.blend_dst);
    p.scissor_test = glIsEnabled(GL_SCISSOR_TEST);
    glGetIntegerv(GL_SCISSOR_BOX, p.scissor_box.data());
    glGetIntegerv(GL_VIEWPORT, p.viewport.data());
    glGetFloatv(GL_MODELVIEW_MATRIX, p.modelview.data());
    glGetFloatv(GL_PROJECTION_MATRIX, p.projection.data());
    p.clock = show_ms;
    p.shake = shake_factor;
    return p;
}

} // namespace

// The rehearsal draws behind the loading picture and leaves nothing behind: the
// state as it found it, a cleared back buffer, and the same frames afterwards (the
// first one, a crossfade, a fade over a shaking scene, a glitch burst), each after
// the same frame (the last of a first pass) on both sides.
TEST_F(StartUp, TheRehearsalLeavesTheStateAndTheFramesAsTheyWere)
{
    constexpr uint32_t times[] = {1, 26'300, 107'200, 233'900};
    for (uint32_t ms : times)
        frame_at(ms);
    std::vector<std::vector<uint8_t>> before;
    for (uint32_t ms : times)
        before.push_back(frame_at(ms));
    show_ms = 12'345;
    shake_factor = 0.5f;
    glScissor(3, 5, 7, 11); // the rehearsal draws through a scissor of its own
    const StateProbe state = probe_state();
    rehearse_every_state();
    EXPECT_TRUE(probe_state() == state);
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_FALSE(first_primitive_only);
    EXPECT_EQ(pixel_at(400, 300), (std::array<uint8_t, 4>{0, 0, 0, pixel_at(400, 300)[3]}));
    EXPECT_EQ(pixel_at(10, 10), (std::array<uint8_t, 4>{0, 0, 0, pixel_at(10, 10)[3]}));
    for (size_t k = 0; k < std::size(times); ++k)
        EXPECT_TRUE(frame_at(times[k]) == before[k]) << "frame at " << times[k] << " ms";
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The show's first presented frame is its first frame: drawn after a start-up
// with the rehearsal (a scissored pass over every schedule window, copies into the
// crossfade's and the scenes' textures, the heap readied) it is byte for byte the
// frame drawn after a start-up without it.
TEST_F(StartUp, TheFirstFrameAfterTheRehearsalIsTheFrameWithoutIt)
{
    // Frames start from what the frame before left: both follow the same one.
    start_show_in_scratch_directory(nullptr, 0, Rehearsal::skip);
    frame_at(1);
    start_show_in_scratch_directory(nullptr, 0, Rehearsal::skip);
    const std::vector<uint8_t> alone = frame_at(1);
    start_show_in_scratch_directory(nullptr, 0, Rehearsal::every_state);
    const std::vector<uint8_t> rehearsed = frame_at(1);
    const auto lit = std::count_if(alone.begin(), alone.end(), [](uint8_t c) { return c > 16; });
    EXPECT_GT(lit, std::ptrdiff_t(alone.size() / 4)) << "the first frame shows the scene, not black";
    EXPECT_TRUE(rehearsed == alone);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
