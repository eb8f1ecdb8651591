// The scenes of the first 105 seconds on a real context: every frame of their
// windows free of GL errors and balanced, and the edge cases of their timing
// checked through feedback mode and pixels read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <vector>

#include "gl_context.h"
#include "assets/meshes.h"
#include "assets/texture_registry.h"
#include "render/camera.h"
#include "scenes/scene_kit.h"
#include "scenes/scenes.h"
#include "show/frame_driver.h"
#include "show/timeline.h"
#include "show/transitions.h"
#include "state/frame_state.h"

namespace {

class Scenes : public ::testing::Test {
protected:
    void SetUp() override { ensure_show_loaded(); }

    // The frame the show presents at ms, read back whole.
    std::vector<uint8_t> frame_at(uint32_t ms)
    {
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        draw_frame(ms);
        std::vector<uint8_t> pixels(800 * 600 * 4);
        glReadPixels(0, 0, 800, 600, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
};

// A state of one value (never GL_VIEWPORT and the like, of four).
GLint integer(GLenum what)
{
    GLint v = 0;
    glGetIntegerv(what, &v);
    return v;
}

// Every quarter second of [from, to] and the first and last millisecond of every
// schedule window inside it: no GL error, and the frame gives back what it took.
void expect_clean_frames(uint32_t from, uint32_t to)
{
    std::vector<uint32_t> times;
    for (uint32_t ms = from; ms <= to; ms += 250)
        times.push_back(ms);
    for (const ScheduleEntry& e : scene_schedule)
        for (uint32_t ms : {e.first, e.last})
            if (from <= ms && ms <= to)
                times.push_back(ms);
    while (glGetError() != GL_NO_ERROR) {
    }
    for (uint32_t ms : times) {
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        draw_frame(ms);
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "show_ms " << ms;
        ASSERT_EQ(integer(GL_ATTRIB_STACK_DEPTH), 1) << ms;
        ASSERT_EQ(integer(GL_MODELVIEW_STACK_DEPTH), 1) << ms;
        ASSERT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0) << ms;
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        ASSERT_EQ(viewport[2], 800) << ms;
    }
}

// The whole show in eight stretches of about 50 s, each a test of its own so that
// they run side by side and each stays well inside its time limit.
struct Stretch {
    uint32_t from, to;
};
constexpr Stretch stretches[] = {
    {0, 53'000},         {53'000, 106'000},   {106'000, 156'000}, {156'000, 206'000},
    {206'000, 255'000},  {255'000, 304'000},  {304'000, 352'000}, {352'000, 400'001},
};

class SceneStretch : public Scenes, public ::testing::WithParamInterface<Stretch> {};

TEST_P(SceneStretch, DrawsWithoutError)
{
    expect_clean_frames(GetParam().from, GetParam().to);
}

INSTANTIATE_TEST_SUITE_P(WholeShow, SceneStretch, ::testing::ValuesIn(stretches),
                         [](const ::testing::TestParamInfo<Stretch>& info) {
                             return "from_" + std::to_string(info.param.from) + "_ms";
                         });

TEST(SceneKit, CausticAndLoopFramesStepAtTheirBoundaries)
{
    struct Case {
        int t, step, frames, frame;
    };
    const Case cases[] = {
        {39, 40, 32, 0},   {40, 40, 32, 1},   {1'199, 40, 32, 29}, {1'279, 40, 32, 31}, {1'280, 40, 32, 0},
        {1'279, 50, 32, 25}, {1'600, 40, 32, 8}, {1'600, 50, 32, 0},  {1'500, 40, 32, 5},  {1'500, 50, 32, 30},
        {1'500, 150, 8, 2}, {1'500, 100, 16, 15}, {0, 40, 32, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(loop_frame(c.t, c.step, c.frames), c.frame) << c.t << " / " << c.step;
}

TEST(SceneKit, CloudSheetBrightness)
{
    const std::pair<float, int> cases[] = {{-7.5f, 8}, {-0.5f, 120}, {0, 128}, {0.5f, 120}, {3, 80}, {7.9f, 2}};
    for (auto [e, b] : cases)
        EXPECT_EQ(cloud_sheet_brightness(e), b) << e;
}

// Polygons drawn by a scene, read back through feedback mode: each with the colour
// of its first vertex and its texture coordinates.
struct Polygon {
    float x, y; // window position of the first vertex
    float color[4];
    float s, t;
    float left, right, bottom, top; // window box of all its vertices
    bool operator==(const Polygon& o) const
    {
        return x == o.x && y == o.y && s == o.s && t == o.t && std::equal(color, color + 4, o.color);
    }
};

std::vector<Polygon> feedback_polygons(const std::function<void()>& draw)
{
    std::vector<GLfloat> buffer(4'000'000);
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint count = glRenderMode(GL_RENDER);
    EXPECT_GE(count, 0) << "feedback buffer too small";
    std::vector<Polygon> polygons;
    for (GLint i = 0; i < count;) {
        const GLint token = GLint(buffer[size_t(i++)]);
        if (token != GL_POLYGON_TOKEN) {
            ADD_FAILURE() << "unexpected feedback token " << token;
            break;
        }
        const GLint n = GLint(buffer[size_t(i++)]);
        Polygon p{};
        p.x = buffer[size_t(i)];
        p.y = buffer[size_t(i + 1)];
        std::copy_n(&buffer[size_t(i + 3)], 4, p.color);
        p.s = buffer[size_t(i + 7)];
        p.t = buffer[size_t(i + 8)];
        p.left = p.bottom = 1e9f;
        p.right = p.top = -1e9f;
        for (GLint v = 0; v < n; ++v) {
            const float vx = buffer[size_t(i + v * 11)], vy = buffer[size_t(i + v * 11 + 1)];
            p.left = std::min(p.left, vx);
            p.right = std::max(p.right, vx);
            p.bottom = std::min(p.bottom, vy);
            p.top = std::max(p.top, vy);
        }
        polygons.push_back(p);
        i += n * 11;
    }
    return polygons;
}

TEST_F(Scenes, SeaCaptionsFadeInHoldAndOut)
{
    struct Case {
        int t;
        bool caption;
        int row, alpha;
    };
    const Case cases[] = {
        {3'000, false, 0, 0},  {3'001, true, 0, 0},    {4'000, true, 0, 254},  {4'001, true, 0, 255},
        {7'001, true, 0, 255}, {8'000, true, 0, 1},    {8'001, true, 64, 0},   {12'001, true, 64, 255},
        {13'001, true, 128, 0}, {17'500, true, 128, 255},
    };
    for (const Case& c : cases) {
        begin_test_frame();
        const auto polygons = feedback_polygons([&] { scene_caustic_sea(c.t); });
        end_test_frame();
        ASSERT_FALSE(polygons.empty());
        const Polygon& last = polygons.back(); // the caption is drawn last, as a 2D strip
        const bool is_caption = last.color[0] == 1.0f && last.color[1] == 1.0f;
        EXPECT_EQ(is_caption, c.caption) << "t " << c.t;
        if (!c.caption)
            continue;
        EXPECT_NEAR(last.color[3] * 255, c.alpha, 0.01) << "t " << c.t;
        // Texture rows from the top: t = 1 − row / 512 at the band's top, 1 − (row + 64) / 512 below.
        const float top = 1 - c.row / 512.0f, bottom = 1 - (c.row + 64) / 512.0f;
        EXPECT_TRUE(std::abs(last.t - top) < 1e-5 || std::abs(last.t - bottom) < 1e-5) << "t " << c.t << ": " << last.t;
    }
}

TEST_F(Scenes, TwistingTunnelDrawsTheSheetsOfItsDepthWindow)
{
    begin_test_frame();
    const auto polygons = feedback_polygons([] { scene_twisting_cloud_tunnel(1'000); });
    end_test_frame();
    std::set<int> brightness;
    for (const Polygon& p : polygons)
        if (p.color[0] == p.color[1] && p.color[0] < 0.6f)
            brightness.insert(int(p.color[0] * 255 + 0.5f));
    // z0 = 3: sheets from e = 3 (n = 0, b = 80) through e = 0 (b = 128) to e = −7.5 (n = 21, b = 8).
    ASSERT_FALSE(brightness.empty());
    EXPECT_EQ(*brightness.begin(), 8);
    EXPECT_EQ(*brightness.rbegin(), 128);
    EXPECT_TRUE(brightness.count(80));
    for (int b : brightness)
        EXPECT_EQ(b % 8, 0) << b;
}

TEST_F(Scenes, RippleMovesEveryTwoMilliseconds)
{
    for (uint32_t ms : {54'000u, 57'772u}) {
        const auto even = frame_at(ms);
        const auto odd = frame_at(ms + 1);
        EXPECT_TRUE(even == odd) << ms;
        const auto next = frame_at(ms + 2);
        EXPECT_FALSE(even == next) << ms;
    }
}

std::vector<uint8_t> scene_pixels(const std::function<void()>& draw)
{
    begin_test_frame();
    draw();
    std::vector<uint8_t> pixels(800 * 600 * 4);
    glReadPixels(0, 0, 800, 600, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    end_test_frame();
    return pixels;
}

int differing_pixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int y_top, int y_bottom)
{
    int n = 0;
    for (int y = y_top; y <= y_bottom; ++y)
        for (int x = 0; x < 800; ++x) {
            const size_t i = size_t(4 * ((599 - y) * 800 + x));
            n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
        }
    return n;
}

TEST_F(Scenes, SculptureModeTiltsOnlyTheSculptureGroup)
{
    const auto mode1 = scene_pixels([] { scene_sculpture_on_rings(9'000, 1); });
    const auto mode2 = scene_pixels([] { scene_sculpture_on_rings(9'000, 2); });
    const auto mode0 = scene_pixels([] { scene_sculpture_on_rings(9'000, 0); });
    EXPECT_TRUE(mode2 == mode0); // any mode but 1 tilts the other way
    EXPECT_GT(differing_pixels(mode1, mode2, 0, 599), 10'000);
    // Drawn geometry: the backdrop sheet comes first and the caption last, the same
    // in both modes; only the group between them differs.
    begin_test_frame();
    const auto drawn1 = feedback_polygons([] { scene_sculpture_on_rings(9'000, 1); });
    const auto drawn2 = feedback_polygons([] { scene_sculpture_on_rings(9'000, 2); });
    end_test_frame();
    ASSERT_GT(drawn1.size(), 2'000u);
    ASSERT_GT(drawn2.size(), 2'000u);
    EXPECT_TRUE(std::equal(drawn1.begin(), drawn1.begin() + 2'000, drawn2.begin()));
    EXPECT_TRUE(std::equal(drawn1.end() - 4, drawn1.end(), drawn2.end() - 4));
    EXPECT_FALSE(std::equal(drawn1.begin(), drawn1.begin() + long(std::min(drawn1.size(), drawn2.size())), drawn2.begin()));
}

TEST_F(Scenes, ScreenObjectThrobsWithTheShakeFactorOverAFixedBackdrop)
{
    shake_factor = 1.0f;
    const auto calm = scene_pixels([] { scene_screen_object(1'188); });
    shake_factor = 1.39f;
    const auto shaken = scene_pixels([] { scene_screen_object(1'188); });
    shake_factor = 1.0f;
    EXPECT_GT(differing_pixels(calm, shaken, 0, 599), 5'000);
    // The backdrop's left part, far from the object, is untouched.
    for (int y = 0; y < 600; y += 50)
        for (int x = 0; x < 150; x += 10) {
            const size_t i = size_t(4 * ((599 - y) * 800 + x));
            ASSERT_EQ(calm[i], shaken[i]) << x << ", " << y;
        }
}

// The whole screen object stays in the frame as it turns: none of its polygons is
// cut by an edge of the frame (clipping puts a vertex on the edge), at every half
// second of its window. The backdrop before it is left out.
TEST_F(Scenes, ScreenObjectStaysWholeInTheFrame)
{
    begin_test_frame();
    const size_t backdrop = feedback_polygons([] { draw_picture_backdrop(texture_named("D_SCREEN.BMP"), false); }).size();
    end_test_frame();
    for (int t = 500; t <= 17'500; t += 500) {
        begin_test_frame();
        const auto polygons = feedback_polygons([&] { scene_screen_object(t); });
        end_test_frame();
        ASSERT_GT(polygons.size(), backdrop + 1'000) << "t " << t;
        int cut = 0;
        for (size_t i = backdrop; i < polygons.size(); ++i) {
            const Polygon& p = polygons[i];
            cut += p.left < 0.5f || p.right > 799.5f || p.bottom < 0.5f || p.top > 599.5f;
        }
        EXPECT_EQ(cut, 0) << "t " << t;
    }
}

} // namespace

namespace {

// The last polygon a scene drew, when it is a caption strip: its alpha and first row.
struct Strip {
    bool drawn;
    int alpha;
    float t_top;
};

Strip last_strip(const std::function<void()>& draw)
{
    begin_test_frame();
    const auto polygons = feedback_polygons(draw);
    end_test_frame();
    if (polygons.empty())
        return {false, 0, 0};
    const Polygon& last = polygons.back();
    const bool strip = last.color[0] == 1.0f && last.color[1] == 1.0f && last.color[2] == 1.0f && last.color[3] < 1.0f;
    return {strip, int(last.color[3] * 255 + 0.5f), last.t};
}

TEST_F(Scenes, PodsLabelFadesInHoldsAndFadesOut)
{
    struct Case {
        int t;
        bool drawn;
        int alpha;
    };
    const Case cases[] = {{3'000, false, 0}, {3'001, true, 0},   {3'999, true, 191}, {4'000, false, 0},
                          {4'001, true, 192}, {8'000, false, 0}, {8'001, true, 192}, {8'999, true, 1},
                          {9'000, false, 0}};
    for (const Case& c : cases) {
        const Strip s = last_strip([&] { scene_pods_text_ring(c.t); });
        EXPECT_EQ(s.drawn, c.drawn) << "t " << c.t;
        if (c.drawn) {
            EXPECT_EQ(s.alpha, c.alpha) << "t " << c.t;
        }
    }
}

TEST_F(Scenes, HeartSwarmShowsItsTextLinesInTurn)
{
    // n = t div 1 175: lines 0 … 10 from the left half, 11 … 21 from the right.
    struct Case {
        int t;
        float s0; // texture column of the half strip's left edge
        int row;
    };
    const Case cases[] = {{1, 0, 0}, {1'174, 0, 0}, {1'175, 0, 32}, {12'924, 0, 320}, {12'925, 0.5f, 0}, {24'249, 0.5f, 320}};
    for (const Case& c : cases) {
        begin_test_frame();
        const auto polygons = feedback_polygons([&] { scene_heart_swarm(c.t); });
        end_test_frame();
        ASSERT_FALSE(polygons.empty());
        // The half strip is the last quad; its corners carry s0 or s0 + 0.5 and rows row … row + 32.
        bool found = false;
        for (auto it = polygons.rbegin(); it != polygons.rend() && it != polygons.rbegin() + 4; ++it)
            found |= std::abs(it->s - c.s0) < 1e-6 && std::abs(it->t - (1 - c.row / 512.0f)) < 1e-5;
        EXPECT_TRUE(found) << "t " << c.t;
    }
}

TEST(SceneKit, TwistTurnsAboutYThenZThenX)
{
    const Point3 p = rotate_point_yzx(1, 0, 0, float(M_PI / 2));
    // About y: (1, 0, 0) → (0, 0, 1); about z: stays; about x: (0, 0, 1) → (0, −1, 0).
    EXPECT_NEAR(p.x, 0, 1e-6);
    EXPECT_NEAR(p.y, -1, 1e-6);
    EXPECT_NEAR(p.z, 0, 1e-6);
    const Point3 q = rotate_point_yzx(0.3f, -0.2f, 0.5f, 0);
    EXPECT_FLOAT_EQ(q.x, 0.3f);
    EXPECT_FLOAT_EQ(q.y, -0.2f);
    EXPECT_FLOAT_EQ(q.z, 0.5f);
}

TEST_F(Scenes, MonitorScreensSpellTheLettersInTurn)
{
    for (auto [t, letter] : {std::pair{1, 0}, {99, 0}, {100, 1}, {1'599, 15}, {1'600, 0}}) {
        begin_test_frame();
        scene_monitor_tower(t);
        end_test_frame();
        EXPECT_EQ(meshes[8].groups[4].texture_index, find_texture("8BUKV-01.BMP") + letter) << "t " << t;
    }
}

TEST_F(Scenes, ScrollerColumnStandsUpright)
{
    // The column's top edge starts 150 pixels above the screen and climbs 33 pixels a
    // second; its pictures show upright, texel for pixel: the top-left texel of the
    // picture at the column's top-left corner.
    begin_test_frame();
    const auto polygons = feedback_polygons([] { scene_amethyst_wave_scroller(1); });
    end_test_frame();
    ASSERT_GE(polygons.size(), 2u);
    // Where the left half of "T_00.BMP" meets the right half below it (window row
    // 238 at t = 1): the left half's bottom-left corner shows texel (0, 0) and the
    // right half's top-right corner texel (1, 1), as an upright picture does.
    auto corner_shows = [&](float x, float s, float t) {
        return std::any_of(polygons.begin(), polygons.end(), [&](const Polygon& p) {
            return std::abs(p.x - x) < 0.01f && std::abs(p.y - 238.03f) < 0.01f && p.s == s && p.t == t;
        });
    };
    const bool upright = corner_shows(48, 0, 0) && corner_shows(304, 1, 1);
    EXPECT_TRUE(upright);
}

} // namespace
