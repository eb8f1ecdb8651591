// Pinned pictures: one frame from the middle of every scene and a few of the
// transitions, kept as 80 × 60 thumbnails (each pixel the mean of a 10 × 10 block)
// in tests/golden/. A frame passes when no thumbnail pixel moved by more than a few
// levels: Mesa's rounding passes, a changed constant in a scene does not.
//
// After changing what the show draws on purpose, write them anew with
//   HALVEKIN_REGENERATE_GOLDEN=1 build/tests/gl_tests --gtest_filter='GoldenFrames.*'
// and look at the new thumbnails before committing them.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include "gl_context.h"
#include "show/scene_middles.h"
#include "platform/platform.h"
#include "show/frame_driver.h"
#include "show/timeline.h"
#include "state/frame_state.h"

namespace {

constexpr int block = 10; // frame pixels a side per thumbnail pixel
constexpr int thumb_width = 800 / block, thumb_height = 600 / block;
// Largest change of one thumbnail channel that rounding may cause, and of the mean
// over the whole thumbnail.
constexpr int max_level_change = 8;
constexpr double max_mean_change = 0.5;

// Show times beyond the middle of every scene: a crossfade, fades to black of
// three shapes, the first shake window (no edge frame) and a glitch burst.
constexpr uint32_t transition_times[] = {26'500, 16'750, 89'000, 107'000, 197'000, 234'000};

std::vector<uint32_t> golden_times()
{
    std::vector<uint32_t> times = scene_middle_times();
    times.insert(times.end(), std::begin(transition_times), std::end(transition_times));
    return times;
}

// The frame at ms reduced to its thumbnail, top row first, RGB.
std::vector<uint8_t> thumbnail_at(uint32_t ms)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    draw_frame(ms);
    std::vector<uint8_t> frame(800 * 600 * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 800, 600, GL_RGB, GL_UNSIGNED_BYTE, frame.data());
    std::vector<uint8_t> thumb(size_t(thumb_width) * thumb_height * 3);
    for (int ty = 0; ty < thumb_height; ++ty)
        for (int tx = 0; tx < thumb_width; ++tx)
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int y = 0; y < block; ++y)
                    for (int x = 0; x < block; ++x)
                        sum += frame[(size_t(599 - (ty * block + y)) * 800 + size_t(tx * block + x)) * 3 + size_t(c)];
                thumb[(size_t(ty) * thumb_width + size_t(tx)) * 3 + size_t(c)] = uint8_t((sum + block * block / 2) / (block * block));
            }
    return thumb;
}

std::string golden_path(uint32_t ms)
{
    char name[48];
    std::snprintf(name, sizeof name, "/frame-%07u.png", ms);
    return std::string(HALVEKIN_GOLDEN_DIR) + name;
}

TEST(GoldenFrames, EveryPinnedFrameLooksAsItDid)
{
    ensure_show_loaded();
    const bool regenerate = std::getenv("HALVEKIN_REGENERATE_GOLDEN") != nullptr;
    for (uint32_t ms : golden_times()) {
        const std::vector<uint8_t> thumb = thumbnail_at(ms);
        const std::string path = golden_path(ms);
        if (regenerate) {
            ASSERT_TRUE(stbi_write_png(path.c_str(), thumb_width, thumb_height, 3, thumb.data(), thumb_width * 3))
                << path;
            continue;
        }
        int w = 0, h = 0, channels = 0;
        uint8_t* pinned = stbi_load(path.c_str(), &w, &h, &channels, 3);
        ASSERT_NE(pinned, nullptr) << "no golden frame " << path << " (see the top of this file to make it)";
        ASSERT_EQ(w, thumb_width);
        ASSERT_EQ(h, thumb_height);
        int worst = 0, worst_x = 0, worst_y = 0;
        double total = 0;
        for (size_t i = 0; i < thumb.size(); ++i) {
            const int d = std::abs(int(thumb[i]) - int(pinned[i]));
            total += d;
            if (d > worst) {
                worst = d;
                worst_x = int(i / 3 % thumb_width) * block;
                worst_y = int(i / 3 / thumb_width) * block;
            }
        }
        stbi_image_free(pinned);
        const double mean = total / double(thumb.size());
        EXPECT_TRUE(worst <= max_level_change && mean <= max_mean_change)
            << "the frame at show_ms " << ms << " (" << schedule_label(ms) << ") changed: up to " << worst
            << " levels near pixel (" << worst_x << ", " << worst_y << "), " << mean << " on average; golden "
            << path;
    }
}

// --- the frame drawn at a render scale ---------------------------------------

// Mean absolute difference, on a 0 … 1 scale, that a frame drawn at N × and box
// filtered down to 800 × 600 may keep from the 1 × frame: finer edges and texture
// sampling pass; a viewport or a copy of the frame left at 1 × moves or blurs a
// whole layer and does not.
constexpr double max_scaled_error = 0.015;
// The times also drawn at 4 ×: the crossfade, the glitch burst, two fades, and
// the two scenes that copy part of the frame into a texture (the cloud tunnel's
// lower-left square, the rippled tunnel's middle).
constexpr uint32_t four_times_times[] = {26'500, 234'000, 16'750, 197'000, 57'000, 266'000};

// The frame at ms drawn at render scale n on a surface of its size, box filtered
// to 800 × 600 (each pixel the mean of an n × n block), bottom row first, RGB. The
// context is back on the 800 × 600 window at scale 1 afterwards.
std::vector<uint8_t> frame_at_scale(uint32_t ms, int n)
{
    const int w = 800 * n, h = 600 * n;
    render_scale = n;
    if (n > 1)
        platform_use_frame_surface(true);
    glViewport(0, 0, w, h); // as the show's window keeps it between frames
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    draw_frame(ms);
    std::vector<uint8_t> big(size_t(w) * size_t(h) * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, big.data());
    platform_use_frame_surface(false);
    render_scale = 1;
    glViewport(0, 0, 800, 600);
    std::vector<uint8_t> frame(800 * 600 * 3);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int by = 0; by < n; ++by)
                    for (int bx = 0; bx < n; ++bx)
                        sum += big[(size_t(y * n + by) * size_t(w) + size_t(x * n + bx)) * 3 + size_t(c)];
                frame[(size_t(y) * 800 + size_t(x)) * 3 + size_t(c)] = uint8_t((sum + n * n / 2) / (n * n));
            }
    return frame;
}

double mean_absolute_error(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    double total = 0;
    for (size_t i = 0; i < a.size(); ++i)
        total += std::abs(int(a[i]) - int(b[i]));
    return total / double(a.size()) / 255.0;
}

// Each time drawn at 1 x and at scale, compared; each failure names its frame.
void expect_same_picture_at_scale(int scale, const std::vector<uint32_t>& times)
{
    ensure_show_loaded();
    const char* why = nullptr;
    ASSERT_TRUE(platform_create_frame_surface(800 * scale, 600 * scale, &why)) << why;
    for (uint32_t ms : times) {
        // A first frame takes up what the frame before it left in the GL state
        // (the crossfade at 26 500 after a heart swarm frame differs by 0.09),
        // so that both frames compared start from the same state.
        frame_at_scale(ms, 1);
        const std::vector<uint8_t> one = frame_at_scale(ms, 1);
        const double error = mean_absolute_error(frame_at_scale(ms, scale), one);
        EXPECT_LE(error, max_scaled_error) << "the frame at show_ms " << ms << " (" << schedule_label(ms)
                                           << ") drawn at " << scale << " x, box filtered to 800 x 600";
    }
}

TEST(RenderScale, EveryPinnedFrameKeepsItsPictureAtTwiceTheSize)
{
    expect_same_picture_at_scale(2, golden_times());
}

TEST(RenderScale, TransitionsAndCopiesKeepTheirPictureAtFourTimesTheSize)
{
    expect_same_picture_at_scale(4, std::vector<uint32_t>(std::begin(four_times_times), std::end(four_times_times)));
}

} // namespace
