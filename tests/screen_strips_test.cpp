// Screen strips, checked by the pixels they cover.
#include <gtest/gtest.h>

#include "gl_context.h"
#include "render/screen_strips.h"

namespace {

bool lit(int x, int y)
{
    const auto p = pixel_at(x, y);
    return p[0] > 0 || p[1] > 0 || p[2] > 0;
}

// The first and last lit column of row y, and of column x the first and last lit row.
struct Extent {
    int left = -1, right = -1, top = -1, bottom = -1;
};

Extent extent_through(int x, int y)
{
    std::vector<uint8_t> frame(800 * 600 * 4);
    glReadPixels(0, 0, 800, 600, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
    auto on = [&](int px, int py) {
        const uint8_t* p = &frame[size_t(4 * ((599 - py) * 800 + px))];
        return p[0] || p[1] || p[2];
    };
    Extent e;
    for (int px = 0; px < 800; ++px)
        if (on(px, y)) {
            if (e.left < 0)
                e.left = px;
            e.right = px;
        }
    for (int py = 0; py < 600; ++py)
        if (on(x, py)) {
            if (e.top < 0)
                e.top = py;
            e.bottom = py;
        }
    return e;
}

TEST(ScreenStrips, StripCoversItsPixelsExactly)
{
    const int32_t t = make_test_texture("WHITE.BMP", {255, 255, 255, 255}, {255, 255, 255, 255});
    begin_test_frame();
    draw_screen_strip(144, 460, 393, 119, t, 255);
    const Extent e = extent_through(300, 500);
    EXPECT_EQ(e.left, 144);
    EXPECT_EQ(e.right, 655);
    EXPECT_EQ(e.top, 460);
    EXPECT_EQ(e.bottom, 578);
    // The state a strip leaves: identity modelview, blending off, depth on, white.
    GLint depth_test = 0, blend = 0, depth_mask = 0, depth = 0;
    glGetIntegerv(GL_DEPTH_TEST, &depth_test);
    glGetIntegerv(GL_BLEND, &blend);
    glGetIntegerv(GL_DEPTH_WRITEMASK, &depth_mask);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth_test, 1);
    EXPECT_EQ(blend, 0);
    EXPECT_EQ(depth_mask, 1);
    EXPECT_EQ(depth, 2);
    GLint dst = 0;
    glGetIntegerv(GL_BLEND_DST, &dst);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
    end_test_frame();
}

TEST(ScreenStrips, AlphaZeroHidesWithAlphaBlendingButNotWhenAdded)
{
    const int32_t t = make_test_texture("WHITE.BMP", {200, 200, 200, 255}, {200, 200, 200, 255});
    begin_test_frame();
    draw_screen_strip(0, 0, 0, 100, t, 0);
    EXPECT_FALSE(lit(100, 50));
    draw_screen_strip_add(0, 200, 0, 100, t, 0);
    EXPECT_EQ(pixel_at(100, 250)[0], 200);
    draw_screen_strip(0, 400, 0, 100, t, 255);
    EXPECT_EQ(pixel_at(100, 450)[0], 200);
    end_test_frame();
}

TEST(ScreenStrips, KeyedTexelsStayTransparent)
{
    const int32_t t = make_test_texture("KEYED.BMP", {0, 0, 0, 0}, {90, 0, 0, 255});
    begin_test_frame();
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    draw_screen_strip(0, 0, 0, 64, t, 255);
    EXPECT_EQ(pixel_at(100, 30)[2], 255); // the background shows through the key
    EXPECT_EQ(pixel_at(400, 30)[0], 90);
    end_test_frame();
}

TEST(ScreenStrips, HalfStripsShowTheirHalf)
{
    const int32_t t = make_test_texture("HALVES.BMP", {255, 0, 0, 255}, {0, 255, 0, 255});
    for (int half : {0, 1}) {
        begin_test_frame();
        draw_screen_half_strip(272, 530, 0, 32, t, 255, half);
        const Extent e = extent_through(300, 540);
        EXPECT_EQ(e.left, 272);
        EXPECT_EQ(e.right, 527);
        EXPECT_EQ(e.top, 530);
        EXPECT_EQ(e.bottom, 561);
        const auto p = pixel_at(400, 540);
        EXPECT_EQ(p[0], half == 0 ? 255 : 0) << "half " << half;
        EXPECT_EQ(p[1], half == 0 ? 0 : 255) << "half " << half;
        end_test_frame();
    }
}

TEST(ScreenStrips, ShiftsSnapToWholePixelsOnRequest)
{
    const int32_t t = make_test_texture("WHITE.BMP", {255, 255, 255, 255}, {255, 255, 255, 255});
    struct Case {
        float shift;
        uint8_t snap_left, snap_right;
        int left, right;
    };
    const Case cases[] = {
        {0.004375f, 1, 1, 101, 612},  // 1.75 pixels snaps to 1 on both edges
        {0.004375f, 0, 0, 102, 613},  // unsnapped edges land at 101.75 and 613.75
        {0.004375f, 0, 1, 102, 612},  // each edge on its own
        {-0.00375f, 1, 1, 99, 610},   // -1.5 pixels truncates toward zero: -1
        {0.001875f, 1, 0, 100, 612},  // 0.75 pixels: the snapped edge stays, the other moves
        {0.5f, 1, 1, 300, 799},       // 200 pixels to the right, past the edge
    };
    for (const Case& c : cases) {
        begin_test_frame();
        draw_screen_strip_shifted(c.shift, 100, 100, 0, 50, t, 255, c.snap_left, c.snap_right);
        const Extent e = extent_through(400, 120);
        EXPECT_EQ(e.left, c.left) << c.shift << " snap " << int(c.snap_left);
        EXPECT_EQ(e.right, c.right) << c.shift << " snap " << int(c.snap_right);
        end_test_frame();
    }
    // Two bands side by side with the same shift meet without a gap or overlap.
    begin_test_frame();
    const int32_t half = make_test_texture("GREY.BMP", {100, 100, 100, 255}, {100, 100, 100, 255});
    glEnable(GL_BLEND);
    draw_screen_strip_shifted_add(-0.3f + 0.00123f, 0, 100, 0, 50, half, 255, 0, 1);
    draw_screen_strip_shifted_add(-0.3f + 0.00123f, 512, 100, 0, 50, half, 255, 1, 0);
    // Added together, a gap would show 0 and an overlap 200 where they meet (x 394).
    for (int x = 0; x < 800; ++x)
        ASSERT_EQ(pixel_at(x, 120)[0], 100) << x;
    end_test_frame();
}

} // namespace
