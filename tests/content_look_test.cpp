// How the default pictures look once the scenes stack them: frames sampled through
// every scene body, measured by halvekin-capture --stats, must keep their
// highlights (little clipped to white) and must not sink to black; and the
// measurement itself on frames made by hand.
#include <gtest/gtest.h>

#include "capture/frame_stats.h"
#include "run_command.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Frames of 8 × 6 pixels with a 4 × 2 window in the middle (x 2 … 5, y 2 … 3).
std::vector<uint8_t> frame_of(uint8_t outside, uint8_t inside)
{
    std::vector<uint8_t> rgb(8 * 6 * 3, outside);
    for (int y = 2; y < 4; ++y)
        for (int x = 2; x < 6; ++x)
            for (int c = 0; c < 3; ++c)
                rgb[size_t((y * 8 + x) * 3 + c)] = inside;
    return rgb;
}

TEST(FrameStats, CountsTheCentredWindowOnly)
{
    struct Case {
        uint8_t outside, inside;
        double clipped, luma;
    };
    const Case cases[] = {
        {0, 255, 1, 1},          // white window in a black frame
        {255, 0, 0, 0},          // black window in a white frame
        {255, 248, 1, 248 / 255.0}, // 97.3 %: clipped
        {255, 247, 0, 247 / 255.0}, // 96.9 %: not clipped
    };
    for (const Case& c : cases) {
        const FrameStats s = frame_stats(frame_of(c.outside, c.inside), 8, 6, 4, 2);
        EXPECT_DOUBLE_EQ(s.clipped, c.clipped) << int(c.inside);
        EXPECT_NEAR(s.mean_luma, c.luma, 1e-9) << int(c.inside);
    }
}

TEST(FrameStats, WeighsGreenMostAndBlueLeast)
{
    std::vector<uint8_t> frame(8 * 6 * 3, 0);
    for (size_t i = 1; i < frame.size(); i += 3)
        frame[i] = 255; // pure green
    EXPECT_NEAR(frame_stats(frame, 8, 6, 8, 6).mean_luma, 0.587, 1e-9);
    EXPECT_GT(luma(0, 255, 0), luma(255, 0, 0));
    EXPECT_GT(luma(255, 0, 0), luma(0, 0, 255));
}

TEST(FrameStats, SummarisesByLabelInOrderOfAppearance)
{
    const LabelledStats frames[] = {
        {"b", {0.10, 0.5}}, {"a", {0.30, 0.2}}, {"b", {0.20, 0.7}}, {"b", {0.60, 0.3}},
    };
    const std::vector<StatsSummary> rows = summarise(frames);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].label, "b");
    EXPECT_EQ(rows[0].frames, 3u);
    EXPECT_DOUBLE_EQ(rows[0].median_clipped, 0.20);
    EXPECT_DOUBLE_EQ(rows[0].max_clipped, 0.60);
    EXPECT_DOUBLE_EQ(rows[0].min_luma, 0.3);
    EXPECT_DOUBLE_EQ(rows[0].max_luma, 0.7);
    EXPECT_EQ(rows[1].label, "a");
    EXPECT_DOUBLE_EQ(median({0.4, 0.1, 0.3, 0.2}), 0.25);
}

// Show times where a scene is seen on its own, in full: after any crossfade or
// fade in, before any fade out, outside the black stretches (ms, both included).
struct Body {
    uint32_t first, last;
};
constexpr Body scene_bodies[] = {
    {1'000, 16'000},    {17'501, 26'250},   {26'751, 35'000},   {35'001, 43'750},   {44'251, 52'500},
    {53'001, 61'250},   {61'751, 78'750},   {79'251, 87'500},   {88'001, 102'000},  {107'501, 123'500},
    {124'001, 132'250}, {132'751, 148'750}, {149'251, 166'250}, {166'751, 183'750}, {184'251, 195'000},
    {206'001, 218'124}, {218'126, 242'374}, {242'876, 254'499}, {255'001, 278'000}, {283'751, 299'000},
    {303'501, 315'124}, {315'626, 319'000}, {322'501, 327'249}, {327'751, 339'374}, {339'876, 350'499},
    {351'001, 363'624}, {364'126, 398'000},
};
// Starts of the 800 ms bursts of black glitch lines.
constexpr uint32_t glitch_starts[] = {
    233'500, 239'000, 244'500, 250'000, 256'000, 261'000, 267'000, 272'500, 283'500, 289'000,
    295'000, 306'000, 311'500, 317'000, 348'500, 351'000, 355'500, 361'500, 367'500,
};
constexpr uint32_t sample_step_ms = 3'000;

std::vector<uint32_t> sample_times()
{
    std::vector<uint32_t> times;
    for (const Body& b : scene_bodies)
        for (uint32_t t = b.first + 500; t + 500 <= b.last; t += sample_step_ms) {
            const bool in_glitch = std::any_of(std::begin(glitch_starts), std::end(glitch_starts),
                                               [t](uint32_t g) { return g <= t + 100 && t <= g + 900; });
            if (!in_glitch)
                times.push_back(t);
        }
    return times;
}

struct Measured {
    uint32_t ms;
    double clipped, luma; // per cent
    std::string entry;
};

// The per-frame rows of --stats: show ms, clipped %, luma %, schedule entry.
std::vector<Measured> parse_rows(const std::string& output)
{
    std::vector<Measured> rows;
    size_t start = 0;
    while (start < output.size()) {
        const size_t end = std::min(output.find('\n', start), output.size());
        const std::string line = output.substr(start, end - start);
        start = end + 1;
        Measured m{};
        int label_at = 0;
        if (std::sscanf(line.c_str(), "%u %lf %lf %n", &m.ms, &m.clipped, &m.luma, &label_at) == 3 && label_at > 0) {
            m.entry = line.substr(size_t(label_at));
            rows.push_back(m);
        }
    }
    return rows;
}

TEST(DefaultContentLook, ScenesKeepTheirHighlightsAndStayVisible)
{
    constexpr double most_clipped = 20, most_median_clipped = 8; // per cent of the central 640 × 480
    constexpr double brightest = 75, darkest = 5;                // mean luma, per cent
    const std::vector<uint32_t> times = sample_times();
    std::string command = std::string(HALVEKIN_CAPTURE_TOOL) + " --stats";
    for (uint32_t t : times)
        command += " --at " + std::to_string(t);
    const CommandResult r = run(command);
    ASSERT_EQ(r.status, 0) << r.output;
    const std::vector<Measured> rows = parse_rows(r.output);
    ASSERT_EQ(rows.size(), times.size()) << r.output;

    std::vector<double> clipped;
    for (const Measured& m : rows) {
        EXPECT_NE(m.entry.find("crossfade"), 0u) << m.ms;
        EXPECT_LE(m.clipped, most_clipped) << m.ms << " ms, " << m.entry;
        EXPECT_LE(m.luma, brightest) << m.ms << " ms, " << m.entry;
        EXPECT_GE(m.luma, darkest) << m.ms << " ms, " << m.entry;
        clipped.push_back(m.clipped / 100);
    }
    EXPECT_LE(100 * median(clipped), most_median_clipped);
}

} // namespace
