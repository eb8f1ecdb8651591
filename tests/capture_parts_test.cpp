// A capture split into parts: which frames the whole has and which each part
// draws (every split of every stretch tiles it, at every frame rate the capture
// takes), and the manifests the parts leave for the join.
#include <gtest/gtest.h>

#include <string>

#include "capture/capture_parts.h"

namespace {

struct StretchCase {
    Stretch stretch;
    uint64_t frames;    // worked out by hand: ceil((to - from) * fps / 1000)
    uint32_t last_time; // the show time of the last frame
};

// Rates whose frames fall between milliseconds (7, 24, 30, 60, 240) and one that
// does not (25); stretches that end just after a frame, on one and just before one;
// and the whole show, whose last frame is the faded-out 400 000.
constexpr StretchCase stretches[] = {
    {{1000, 2000, 7}, 7, 1857},       {{1000, 2000, 24}, 24, 1958},     {{1000, 2000, 25}, 25, 1960},
    {{1000, 2000, 30}, 30, 1966},     {{1000, 2000, 60}, 60, 1983},     {{1000, 2000, 240}, 240, 1995},
    {{22033, 22034, 30}, 1, 22033},   {{22033, 22067, 30}, 2, 22066},   {{22033, 22066, 30}, 1, 22033},
    {{0, 400001, 7}, 2801, 400000},   {{0, 400001, 24}, 9601, 400000},  {{0, 400001, 25}, 10001, 400000},
    {{0, 400001, 30}, 12001, 400000}, {{0, 400001, 60}, 24001, 400000}, {{0, 400001, 240}, 96001, 400000},
};

TEST(CaptureParts, AStretchHasItsFramesAtFromPlusFloorOfJTimesAThousandOverFps)
{
    for (const StretchCase& c : stretches) {
        const Stretch& s = c.stretch;
        SCOPED_TRACE(std::to_string(s.from) + " ... " + std::to_string(s.to) + " at " + std::to_string(s.fps));
        EXPECT_EQ(frame_count(s), c.frames);
        EXPECT_EQ(frame_time(s, c.frames - 1), c.last_time);
        EXPECT_LT(frame_time(s, c.frames - 1), s.to);
        EXPECT_GE(frame_time(s, c.frames), s.to) << "a frame left out at the end";
    }
}

// Every split into 1 ... F parts of the short stretches (and a few of the whole
// show): the parts follow on from frame 0 to F - 1, none is empty, and their sizes
// differ by one at most.
TEST(CaptureParts, EverySplitTilesTheWholeStretch)
{
    for (const StretchCase& c : stretches) {
        const uint64_t f = c.frames;
        const bool whole_show = c.stretch.to == 400001;
        for (uint64_t n = 1; n <= f; n = whole_show ? n * 3 + 1 : n + 1) {
            SCOPED_TRACE(std::to_string(c.stretch.fps) + " fps, " + std::to_string(f) + " frames in " +
                         std::to_string(n) + " parts");
            uint64_t next = 0, smallest = f, largest = 0;
            for (uint64_t k = 0; k < n; ++k) {
                const FrameRange r = part_frames(f, {k, n});
                ASSERT_EQ(r.first, next);
                smallest = std::min(smallest, r.count);
                largest = std::max(largest, r.count);
                next += r.count;
            }
            EXPECT_EQ(next, f);
            EXPECT_GE(smallest, 1u);
            EXPECT_LE(largest - smallest, 1u);
        }
    }
    // The last part of the show ends on its last frame.
    const FrameRange last = part_frames(24001, {7, 8});
    EXPECT_EQ(frame_time({0, 400001, 60}, last.first + last.count - 1), 400000u);
}

// A part boundary between milliseconds: the part's frames are the whole's, where
// a stretch of its own from the boundary's millisecond would draw others.
TEST(CaptureParts, APartDrawsTheWholesFramesWhereItsStartFallsBetweenMilliseconds)
{
    const Stretch whole{1000, 1400, 30}; // 12 frames; the second of 3 parts starts at frame 4, 1133.3 ms
    const auto all = frame_times(whole, {0, 12});
    const auto second = frame_times(whole, part_frames(12, {1, 3}));
    EXPECT_EQ(second, std::vector<uint32_t>(all.begin() + 4, all.begin() + 8));
    EXPECT_EQ(second, (std::vector<uint32_t>{1133, 1166, 1200, 1233}));
    EXPECT_NE(second, frame_times({1133, 1266, 30}, {0, 4})) << "1133, 1166, 1199, 1233 from its own start";
}

TEST(CaptureParts, PartIndicesAreKOfNCountedFromZero)
{
    struct Case {
        const char* text;
        bool valid;
        PartIndex part;
    };
    constexpr Case cases[] = {
        {"0/1", true, {0, 1}},  {"2/3", true, {2, 3}}, {"11/12", true, {11, 12}}, {"3/3", false, {}},
        {"0/0", false, {}},     {"1", false, {}},      {"-1/3", false, {}},       {"1/3x", false, {}},
        {"/3", false, {}},      {"1/", false, {}},     {" 1/3", false, {}},       {"1/99999999999999999999", false, {}},
    };
    for (const Case& c : cases) {
        const auto parsed = parse_part(c.text);
        EXPECT_EQ(parsed.has_value(), c.valid) << c.text;
        if (parsed && c.valid) {
            EXPECT_EQ(*parsed, c.part) << c.text;
        }
    }
    EXPECT_EQ(part_name({3, 12}), "part-03-of-12");
    EXPECT_EQ(part_name({0, 1}), "part-0-of-1");
    EXPECT_EQ(part_name({7, 100}), "part-007-of-100");
}

PartManifest sample_manifest()
{
    return {{"1.2.3", {1000, 1400, 30}, 2, "1920x1080", 20, "fast", false}, {1, 3}, {4, 4}, "part-1-of-3.mkv"};
}

TEST(CaptureParts, AManifestReadsBackAsWritten)
{
    const PartManifest m = sample_manifest();
    std::string error;
    const auto back = parse_manifest(manifest_text(m), error);
    ASSERT_TRUE(back) << error << "\n" << manifest_text(m);
    EXPECT_EQ(manifest_text(*back), manifest_text(m));
    EXPECT_EQ(back->part, m.part);
    EXPECT_EQ(back->frames.first, 4u);
    EXPECT_EQ(back->frames.count, 4u);
    EXPECT_FALSE(settings_difference(back->settings, m.settings));
}

TEST(CaptureParts, AManifestOfAnotherKindOrDamagedIsRefused)
{
    const std::string good = manifest_text(sample_manifest());
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const std::string cases[] = {
        "",
        "a text file\n",
        replaced("halvekin-capture part 1", "halvekin-capture part 2"),
        replaced("fps 30\n", ""),
        replaced("fps 30", "fps thirty"),
        replaced("lossless no", "lossless maybe"),
        replaced("part 1/3", "part 3/3"),
        replaced("frames 4\n", "frames 0\n"),
        replaced("video part-1-of-3.mkv", "video ../elsewhere.mkv"),
        good + "fps 25\n",
        good + "colour blue\n",
    };
    for (const std::string& text : cases) {
        std::string error;
        EXPECT_FALSE(parse_manifest(text, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(CaptureParts, SettingsDifferenceNamesTheFirstOptionThatDiffers)
{
    PartSettings a = sample_manifest().settings, b = a;
    b.stretch.fps = 25;
    b.preset = "slow";
    EXPECT_EQ(settings_difference(b, a).value_or(""), "--fps 25 against 30");
    b = a;
    b.version = "1.2.4";
    EXPECT_EQ(settings_difference(b, a).value_or(""), "version 1.2.4 against 1.2.3");
    b = a;
    b.lossless = true;
    EXPECT_EQ(settings_difference(b, a).value_or(""), "--lossless yes against no");
}

} // namespace
