// Every frame a pure function of its show time, whatever was drawn before it: the
// capture tool draws its --at times in the order given and the viewer jumps
// anywhere, both promising the frame the show presents at that millisecond. The
// middle frame of every scene, drawn right after the middle frame of every other
// scene, must give the same bytes as drawn after a fixed start.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <utility>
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
    if (a == b) // nearly every pair: compared whole at once
        return d;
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

// Each subject right after each predecessor (but itself): the show times to draw
// one after another, predecessor then subject.
std::vector<uint32_t> each_after_each(std::span<const uint32_t> subjects, std::span<const uint32_t> predecessors)
{
    std::vector<uint32_t> order;
    for (uint32_t ms : subjects)
        for (uint32_t before : predecessors)
            if (before != ms)
                order.insert(order.end(), {before, ms});
    return order;
}

// The subjects in an order in which each one comes right after each other one
// exactly once: a closed walk over every ordered pair (the complete directed graph
// has one, every subject having as many pairs in as out), so that every frame drawn
// is both a subject compared and the predecessor of the next, and the n × (n − 1)
// pairs take that many draws and one, not twice as many. Hierholzer's construction.
std::vector<uint32_t> each_after_every_other(std::span<const uint32_t> subjects)
{
    const size_t n = subjects.size();
    std::vector<std::vector<size_t>> not_yet_next(n); // for each subject, those not yet drawn right after it
    for (size_t a = 0; a < n; ++a)
        for (size_t b = 0; b < n; ++b)
            if (b != a)
                not_yet_next[a].push_back(b);
    std::vector<size_t> path{0}, walk;
    while (!path.empty()) {
        const size_t at = path.back();
        if (not_yet_next[at].empty()) {
            walk.push_back(at);
            path.pop_back();
        } else {
            path.push_back(not_yet_next[at].back());
            not_yet_next[at].pop_back();
        }
    }
    std::vector<uint32_t> order;
    for (auto s = walk.rbegin(); s != walk.rend(); ++s)
        order.push_back(subjects[*s]);
    return order;
}

// How many different (frame before, frame) pairs an order draws.
size_t distinct_pairs(std::span<const uint32_t> order)
{
    std::set<std::pair<uint32_t, uint32_t>> pairs;
    for (size_t i = 1; i < order.size(); ++i)
        pairs.emplace(order[i - 1], order[i]);
    return pairs.size();
}

// Every subject drawn after the fixed start; then the show times of the order drawn
// one after another, each subject in it (but the first) compared with its frame
// after the fixed start: a line for each frame that differs, naming it and the frame
// before it, how many pixels differ and the worst spot. State that one frame leaves
// and the next does not touch fails the pairs of both; the predecessor that fails
// with the most subjects is the one that leaves it.
std::string frames_that_depend_on_the_one_before(std::span<const uint32_t> subjects, std::span<const uint32_t> order)
{
    std::map<uint32_t, Frame> after_fixed_start;
    for (uint32_t ms : subjects) {
        draw_frame(fixed_start_ms);
        after_fixed_start[ms] = frame_at(ms);
    }
    std::string failures;
    int differing = 0, compared = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        const auto expected = after_fixed_start.find(order[i]);
        if (i == 0 || expected == after_fixed_start.end() || order[i - 1] == order[i]) {
            draw_frame(order[i]);
            continue;
        }
        const Difference d = difference(frame_at(order[i]), expected->second);
        ++compared;
        if (d.pixels == 0)
            continue;
        ++differing;
        failures += "\n  " + named(order[i]) + " after " + named(order[i - 1]) + ": " + std::to_string(d.pixels) +
                    " pixels differ, up to " + std::to_string(d.worst) + " levels at pixel (" + std::to_string(d.x) +
                    ", " + std::to_string(d.y) + ")";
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
    const std::string differing =
        frames_that_depend_on_the_one_before(subjects, each_after_each(subjects, heart_swarm));
    EXPECT_TRUE(differing.empty()) << differing;
}

// Slow: its own CTest entry.
TEST(FrameOrder, EveryMiddleFrameIsTheSameAfterAnyOtherFrame)
{
    ensure_show_loaded();
    const std::vector<uint32_t> subjects = scene_middle_times();
    std::vector<uint32_t> order = each_after_every_other(subjects);
    ASSERT_EQ(distinct_pairs(order), subjects.size() * (subjects.size() - 1)) << "the order misses a pair of middle frames";
    const std::vector<uint32_t> after_transitions = each_after_each(subjects, transition_predecessors);
    order.insert(order.end(), after_transitions.begin(), after_transitions.end());
    const std::string differing = frames_that_depend_on_the_one_before(subjects, order);
    EXPECT_TRUE(differing.empty()) << differing;
}

} // namespace
