// Every frame a pure function of its show time, whatever was drawn before it: the
// capture tool draws its --at times in the order given and the viewer jumps
// anywhere, both promising the frame the show presents at that millisecond. The
// middle frame of every scene, drawn right after the middle frame of every other
// scene, must give the same bytes as drawn after a fixed start.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "gl_context.h"
#include "show/scene_middles.h"
#include "show/frame_driver.h"
#include "show/timeline.h"
#include "state/frame_state.h"

namespace {

using Frame = std::vector<uint8_t>; // RGB, bottom row first

// No scene: the edge overlay on black, as the show begins.
constexpr uint32_t fixed_start_ms = 0;

// Predecessors besides the scenes' middles: a crossfade (two scenes and the copy
// in one frame) and a glitch burst in its fading part (the one overlay that leaves
// a blend function of its own).
constexpr uint32_t transition_predecessors[] = {26'500, 234'201};

Frame frame_at(uint32_t ms)
{
    draw_frame(ms);
    Frame frame(size_t(show_width) * show_height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, show_width, show_height, GL_RGB, GL_UNSIGNED_BYTE, frame.data());
    return frame;
}

// How two frames differ: pixels that differ, and the largest channel difference
// with its pixel (from the left and from the top).
struct Difference {
    int pixels = 0, worst = 0, x = 0, y = 0;
};

Difference difference(const Frame& a, const Frame& b)
{
    Difference d;
    for (size_t p = 0; p < a.size() / 3; ++p) {
        int largest = 0;
        for (size_t c = 0; c < 3; ++c)
            largest = std::max(largest, std::abs(int(a[3 * p + c]) - int(b[3 * p + c])));
        if (largest == 0)
            continue;
        ++d.pixels;
        if (largest > d.worst) {
            d.worst = largest;
            d.x = int(p % show_width);
            d.y = show_height - 1 - int(p / show_width);
        }
    }
    return d;
}

std::string named(uint32_t ms)
{
    return std::to_string(ms) + " ms (" + schedule_label(ms) + ")";
}

// Every subject drawn after the fixed start, then right after each predecessor
// (but itself): a line for each frame that differs, naming both frames, how many
// pixels differ and the worst spot. The pairs follow one another, so state that
// one frame leaves and the next does not touch fails the pairs of both; the
// predecessor that fails with the most subjects is the one that leaves it.
std::string frames_that_depend_on_the_one_before(std::span<const uint32_t> subjects,
                                                 std::span<const uint32_t> predecessors)
{
    std::vector<Frame> after_fixed_start;
    for (uint32_t ms : subjects) {
        draw_frame(fixed_start_ms);
        after_fixed_start.push_back(frame_at(ms));
    }
    std::string failures;
    int differing = 0, compared = 0;
    for (size_t s = 0; s < subjects.size(); ++s)
        for (uint32_t before : predecessors) {
            if (before == subjects[s])
                continue;
            draw_frame(before);
            const Difference d = difference(frame_at(subjects[s]), after_fixed_start[s]);
            ++compared;
            if (d.pixels == 0)
                continue;
            ++differing;
            failures += "\n  " + named(subjects[s]) + " after " + named(before) + ": " + std::to_string(d.pixels) +
                        " pixels differ, up to " + std::to_string(d.worst) + " levels at pixel (" +
                        std::to_string(d.x) + ", " + std::to_string(d.y) + ")";
        }
    if (differing == 0)
        return {};
    return std::to_string(differing) + " of " + std::to_string(compared) +
           " frames differ from the same frame drawn after the fixed start (" + std::to_string(fixed_start_ms) +
           " ms):" + failures;
}

// The swarm once left unit 0 replacing instead of modulating: the tinted sea,
// cloud tunnel and ripple drawn after it came out white.
TEST(FrameOrder, NothingOfTheHeartSwarmReachesTheNextFrame)
{
    ensure_show_loaded();
    constexpr uint32_t heart_swarm[] = {230'000};
    constexpr uint32_t subjects[] = {10'000, 21'875, 57'000, 60'000};
    const std::string differing = frames_that_depend_on_the_one_before(subjects, heart_swarm);
    EXPECT_TRUE(differing.empty()) << differing;
}

// Slow: its own CTest entry.
TEST(FrameOrder, EveryMiddleFrameIsTheSameAfterAnyOtherFrame)
{
    ensure_show_loaded();
    const std::vector<uint32_t> subjects = scene_middle_times();
    std::vector<uint32_t> predecessors = subjects;
    predecessors.insert(predecessors.end(), std::begin(transition_predecessors), std::end(transition_predecessors));
    const std::string differing = frames_that_depend_on_the_one_before(subjects, predecessors);
    EXPECT_TRUE(differing.empty()) << differing;
}

} // namespace
