// The transitions and screen effects, drawn on a real context: pixels read back and
// the GL state each step leaves for the scenes.
#include <gtest/gtest.h>


#include <algorithm>
#include <cmath>
#include <vector>

#include "caption_table.h"
#include "gl_context.h"
#include "render/camera.h"
#include "show/frame_driver.h"
#include "show/timeline.h"
#include "show/transitions.h"
#include "state/frame_state.h"

namespace {

class Transitions : public ::testing::Test {
protected:
    void SetUp() override { ensure_show_loaded(); }
};

void fill(float r, float g, float b)
{
    glClearColor(r, g, b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// A full-viewport quad of one colour, untextured.
void paint_viewport(uint8_t r, uint8_t g, uint8_t b)
{
    set_ortho_2d();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glColor3ub(r, g, b);
    glBegin(GL_QUADS);
    glVertex2f(-1, -1);
    glVertex2f(-1, 1);
    glVertex2f(1, 1);
    glVertex2f(1, -1);
    glEnd();
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glColor3ub(255, 255, 255);
}

// A state of one value (never GL_VIEWPORT and the like, of four).
GLint integer(GLenum what)
{
    GLint v = 0;
    glGetIntegerv(what, &v);
    return v;
}

void expect_resting_state(const char* after)
{
    EXPECT_EQ(integer(GL_BLEND_SRC), GL_SRC_COLOR) << after;
    EXPECT_EQ(integer(GL_BLEND_DST), GL_DST_COLOR) << after;
    EXPECT_FALSE(glIsEnabled(GL_BLEND)) << after;
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST)) << after;
    EXPECT_EQ(integer(GL_DEPTH_WRITEMASK), 1) << after;
    EXPECT_EQ(integer(GL_ATTRIB_STACK_DEPTH), 1) << after;
    EXPECT_EQ(integer(GL_MATRIX_MODE), GL_MODELVIEW) << after;
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << after;
}

TEST_F(Transitions, BlackoutOpacityFollowsElapsedOverDuration)
{
    struct Case {
        int elapsed, duration;
        int expected; // of a 200 grey, after the black quad of opacity ⌊e × 255 / d⌋ / 255
    };
    const Case cases[] = {{0, 1500, 200}, {1500, 1500, 0}, {100, 100, 0}, {999, 1000, 1}, {1, 1000, 200}, {750, 1500, 100}};
    for (const Case& c : cases) {
        begin_test_frame();
        fill(200 / 255.0f, 200 / 255.0f, 200 / 255.0f);
        draw_blackout(c.elapsed, c.duration);
        EXPECT_NEAR(pixel_at(400, 300)[0], c.expected, 1) << c.elapsed << " / " << c.duration;
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
        expect_resting_state("draw_blackout");
        end_test_frame();
    }
}

TEST_F(Transitions, FadeScheduleDarkensTheFrame)
{
    // The fade-in after the first blackout gap: from 254/255 black to nothing.
    const std::pair<uint32_t, int> cases[] = {{106'501, 1}, {107'000, 100}, {107'500, 200}, {400'000, 0}};
    for (auto [ms, expected] : cases) {
        begin_test_frame();
        fill(200 / 255.0f, 200 / 255.0f, 200 / 255.0f);
        run_fade_schedule(ms);
        EXPECT_NEAR(pixel_at(400, 300)[0], expected, 1) << ms;
        end_test_frame();
    }
}

TEST_F(Transitions, CrossfadeLaysTheOutgoingPictureOverTheIncoming)
{
    for (int elapsed : {1, 250, 500}) {
        begin_test_frame();
        crossfade_begin();
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[0], 0);
        EXPECT_EQ(viewport[2], 512);
        paint_viewport(250, 0, 0); // the outgoing scene
        glEnable(GL_BLEND);       // an outgoing scene that leaves blending on
        crossfade_capture();
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[2], 800);
        EXPECT_EQ(viewport[3], 600);
        EXPECT_EQ(pixel_at(100, 500)[0], 0); // the frame was cleared
        glDisable(GL_BLEND);
        paint_viewport(0, 250, 0); // the incoming scene
        crossfade_blend(elapsed);
        const int a = 255 - elapsed * 255 / 500;
        for (auto [x, y] : {std::pair{400, 300}, {790, 10}, {5, 595}}) {
            const auto p = pixel_at(x, y);
            EXPECT_NEAR(p[0], 250 * a / 255, 2) << "elapsed " << elapsed;
            EXPECT_NEAR(p[1], 250 * (255 - a) / 255, 2) << "elapsed " << elapsed;
        }
        expect_resting_state("crossfade_blend");
        end_test_frame();
    }
}

TEST_F(Transitions, ShakeFactorWindows)
{
    auto expected = [](uint32_t ms, uint32_t start, float amplitude, float decay) {
        const double e = double(ms - start);
        return float(1 + std::sin(e * double(0.008333334f)) * (double(amplitude) - e * double(decay)));
    };
    struct Case {
        uint32_t ms;
        float value;
    };
    const Case cases[] = {
        {0, 1.0f},
        {88'500, 1.0f},
        {88'501, expected(88'501, 88'500, 0.45f, 0.0003f)},
        {89'000, expected(89'000, 88'500, 0.45f, 0.0003f)},
        {90'000, expected(90'000, 88'500, 0.45f, 0.0003f)},
        {90'001, 1.0f},
        {107'001, expected(107'001, 107'000, 0.45f, 0.0003f)},
        {108'499, expected(108'499, 107'000, 0.45f, 0.0003f)},
        {108'500, 1.0f},
        {162'499, expected(162'499, 161'000, 0.45f, 0.0003f)},
        {162'500, 1.0f},
        {179'500, expected(179'500, 179'000, 0.4f, 0.0004f)},
        {179'999, expected(179'999, 179'000, 0.4f, 0.0004f)},
        {180'000, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shake_factor_at(c.ms), c.value) << c.ms;
    EXPECT_GT(shake_factor_at(88'688), 1.3f); // the crest of the first swing, a quarter period in
    for (uint32_t last : {90'000u, 108'499u, 162'499u, 179'999u})
        EXPECT_NEAR(shake_factor_at(last), 1.0f, 0.001f) << last; // the amplitude has died away
}

int dark_pixels()
{
    std::vector<uint8_t> frame(800 * 600 * 4);
    glReadPixels(0, 0, 800, 600, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
    int n = 0;
    for (size_t i = 0; i < frame.size(); i += 4)
        n += frame[i] < 100;
    return n;
}

TEST_F(Transitions, GlitchBurstsAreOpaqueThenFadeBackIn)
{
    struct Case {
        uint32_t show_ms;
        bool lines;   // some pixels darkened
        bool blended; // the blend function left by the burst
    };
    const Case cases[] = {
        {233'500, false, false}, {233'501, true, false}, {234'100, true, false}, // e = 600: opaque
        {234'101, false, true},  {234'299, true, true},  {234'300, false, false}, // e = 601, 799, 800
        {367'501, true, false},
    };
    for (const Case& c : cases) {
        begin_test_frame();
        fill(1, 1, 1);
        glBlendFunc(GL_SRC_COLOR, GL_DST_COLOR);
        show_ms = c.show_ms;
        draw_glitch_lines();
        const int dark = dark_pixels();
        if (c.lines) {
            EXPECT_GT(dark, 20'000) << c.show_ms; // 600 lines of 40 … 120 pixels
        } else {
            EXPECT_EQ(dark, 0) << c.show_ms;
        }
        EXPECT_EQ(integer(GL_BLEND_SRC), c.blended ? GL_SRC_ALPHA : GL_SRC_COLOR) << c.show_ms;
        EXPECT_FALSE(glIsEnabled(GL_BLEND)) << c.show_ms;
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
        end_test_frame();
    }
}

TEST_F(Transitions, EdgeOverlayFramesTheScreenAndLeavesTheMiddle)
{
    begin_test_frame();
    fill(1, 1, 1);
    glTexCoord2f(0.5f, 0.5f); // a leftover coordinate from some earlier drawing
    draw_edge_overlay();
    for (auto [x, y] : {std::pair{400, 300}, {100, 100}, {700, 500}, {200, 400}})
        EXPECT_EQ(pixel_at(x, y)[0], 255) << x << ", " << y;
    // The outer tenth of the mask on the outer tenth of the screen: dark at every
    // border, whatever texture coordinates the previous drawing left current.
    for (auto [x, y] : {std::pair{1, 300}, {798, 300}, {400, 1}, {400, 598}, {1, 1}, {798, 598}})
        EXPECT_LT(pixel_at(x, y)[0], 40) << x << ", " << y;
    // And darker towards the edge than nearer the middle of the band.
    EXPECT_LT(pixel_at(2, 300)[0], pixel_at(70, 300)[0]);
    expect_resting_state("draw_edge_overlay");
    end_test_frame();
}

// The captions rest inside the box where the overlay darkens the frame by at most a
// tenth: measured on white, the box holds no darker pixel, and the first row or
// column outside it on each side is darker.
TEST_F(Transitions, EdgeOverlayLeavesTheCaptionsClearAreaAlmostUntouched)
{
    begin_test_frame();
    fill(1, 1, 1);
    draw_edge_overlay();
    std::vector<uint8_t> frame(800 * 600 * 4);
    glReadPixels(0, 0, 800, 600, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
    auto red = [&](int x, int y) { return int(frame[size_t(4 * ((599 - y) * 800 + x))]); };
    constexpr int at_most_a_tenth_darker = 230; // of 255
    const ScreenBox box = clear_of_edges;
    int darkest = 255;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            darkest = std::min(darkest, red(x, y));
    EXPECT_GE(darkest, at_most_a_tenth_darker);
    EXPECT_LT(red(box.left - 1, 300), at_most_a_tenth_darker);
    EXPECT_LT(red(box.right, 300), at_most_a_tenth_darker);
    EXPECT_LT(red(400, box.top - 1), at_most_a_tenth_darker);
    EXPECT_LT(red(400, box.bottom), at_most_a_tenth_darker);
    end_test_frame();
}

} // namespace
