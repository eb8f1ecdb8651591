// The viewer without a window: its clock under seeks, steps, scene jumps, loops and
// playing on; its key table; its command line; where the frame sits in a window;
// what its overlay reads from the timeline.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/frame_times.h"
#include "platform/platform.h"
#include "show/timeline.h"
#include "view/view_control.h"
#include "view/view_options.h"
#include "view/view_overlay.h"

namespace {

using enum ViewAction;

constexpr uint32_t tick = 5'000; // the platform tick when the action comes

ViewClock clock_at(uint32_t ms, bool paused, std::optional<ShowSpan> loop = std::nullopt)
{
    ViewClock c;
    c.paused = paused;
    c.loop = loop;
    seek(c, ms, 1'000);
    return c;
}

struct ActionCase {
    uint32_t ms;
    bool paused;
    std::optional<ShowSpan> loop;
    ViewAction action;
    uint32_t want_ms;
    bool want_paused;
    std::optional<ShowSpan> want_loop;
    bool music_follows;
};

const std::optional<ShowSpan> no_loop;
constexpr ShowSpan liquid_sprites{43'751, 52'500}; // crossfade in included
constexpr ShowSpan screen_object{87'501, 106'500}; // the gap after it included
constexpr ShowSpan last_scene{363'626, 400'000};

TEST(ViewClock, ActionsMoveTheClockAsTheKeysSay)
{
    const ActionCase cases[] = {
        // ms       paused  loop             action               want ms  paused  loop             music
        {50'000,    false,  no_loop,         forward_second,      51'000,  false,  no_loop,         true},
        {50'000,    true,   no_loop,         back_second,         49'000,  true,   no_loop,         true},
        {500,       false,  no_loop,         back_second,         0,       false,  no_loop,         true},
        {399'500,   false,  no_loop,         forward_second,      400'000, true,   no_loop,         true}, // the end pauses
        {50'000,    false,  no_loop,         forward_ten_seconds, 60'000,  false,  no_loop,         true},
        {5'000,     false,  no_loop,         back_ten_seconds,    0,       false,  no_loop,         true},
        {50'000,    true,   no_loop,         step_forward,        50'016,  true,   no_loop,         true},
        {50'000,    true,   no_loop,         step_back,           49'984,  true,   no_loop,         true},
        {10,        true,   no_loop,         step_back,           0,       true,    no_loop,         true},
        {50'000,    false,  no_loop,         step_forward,        50'000,  false,  no_loop,         false},
        {50'000,    false,  no_loop,         toggle_pause,        50'000,  true,   no_loop,         true},
        {50'000,    true,   no_loop,         toggle_pause,        50'000,  false,  no_loop,         true},
        {400'000,   true,   no_loop,         toggle_pause,        0,       false,  no_loop,         true},
        {50'000,    false,  no_loop,         next_scene,          52'501,  false,  no_loop,         true},
        {50'000,    false,  no_loop,         previous_scene,      43'751,  false,  no_loop,         true},
        {43'751,    false,  no_loop,         previous_scene,      35'001,  false,  no_loop,         true},
        {0,         false,  no_loop,         previous_scene,      0,       false,  no_loop,         true},
        {370'000,   false,  no_loop,         next_scene,          400'000, true,   no_loop,         true},
        {50'000,    false,  no_loop,         first_ms,            0,       false,  no_loop,         true},
        {50'000,    false,  no_loop,         last_ms,             400'000, true,   no_loop,         true},
        {380'000,   false,  last_scene,      last_ms,             400'000, false,  last_scene,      true}, // loops on
        {50'000,    true,   no_loop,         toggle_loop,         50'000,  true,   liquid_sprites,  true},
        {100'000,   false,  no_loop,         toggle_loop,         100'000, false,  screen_object,   true},
        {50'000,    false,  liquid_sprites,  toggle_loop,         50'000,  false,  no_loop,         true},
        {50'000,    false,  liquid_sprites,  forward_second,      51'000,  false,  liquid_sprites,  true},
        {52'000,    false,  liquid_sprites,  forward_second,      53'000,  false,  no_loop,         true},
        {50'000,    false,  liquid_sprites,  next_scene,          52'501,  false,  no_loop,         true},
        {50'000,    false,  liquid_sprites,  previous_scene,      43'751,  false,  liquid_sprites,  true},
        {50'000,    false,  no_loop,         screenshot,          50'000,  false,  no_loop,         false},
        {50'000,    false,  no_loop,         quit,                50'000,  false,  no_loop,         false},
    };
    for (const ActionCase& c : cases) {
        ViewClock clock = clock_at(c.ms, c.paused, c.loop);
        const bool follows = apply_clock_action(clock, c.action, tick);
        const std::string where = "action " + std::to_string(int(c.action)) + " at " + std::to_string(c.ms);
        EXPECT_EQ(clock.show_ms, c.want_ms) << where;
        EXPECT_EQ(clock.paused, c.want_paused) << where;
        EXPECT_EQ(clock.loop, c.want_loop) << where;
        EXPECT_EQ(follows, c.music_follows) << where;
        // Playing on counts from the moment of the action.
        EXPECT_EQ(clock.anchor_ms, clock.show_ms) << where;
        EXPECT_EQ(clock.anchor_tick, c.music_follows ? tick : 1'000u) << where;
    }
}

struct AdvanceCase {
    uint32_t ms;
    bool paused;
    std::optional<ShowSpan> loop;
    uint32_t ticks_later;
    uint32_t want_ms;
    bool want_paused;
    bool jumped;
};

TEST(ViewClock, PlayingOnWrapsInTheLoopAndStopsAtTheEnd)
{
    constexpr ShowSpan short_loop{1'000, 1'999}; // 1000 ms long
    const AdvanceCase cases[] = {
        // ms       paused  loop        later    want ms  paused  jumped
        {50'000,    false,  no_loop,    16,      50'016,  false,  false},
        {50'000,    true,   no_loop,    5'000,   50'000,  true,   false},
        {1'500,     false,  short_loop, 499,     1'999,   false,  false},
        {1'500,     false,  short_loop, 500,     1'000,   false,  true},
        {1'500,     false,  short_loop, 2'750,   1'250,   false,  true}, // two wraps in one long frame
        {399'990,   false,  no_loop,    9,       399'999, false,  false},
        {399'990,   false,  no_loop,    10,      400'000, true,   true},
        {399'990,   false,  no_loop,    11,      400'000, true,   true},
    };
    for (const AdvanceCase& c : cases) {
        ViewClock clock = clock_at(c.ms, c.paused, c.loop);
        const bool jumped = advance(clock, 1'000 + c.ticks_later);
        EXPECT_EQ(clock.show_ms, c.want_ms) << c.ms << " + " << c.ticks_later;
        EXPECT_EQ(clock.paused, c.want_paused) << c.ms << " + " << c.ticks_later;
        EXPECT_EQ(jumped, c.jumped) << c.ms << " + " << c.ticks_later;
    }
    // The platform tick wraps modulo 2^32; the show time goes on.
    ViewClock clock;
    seek(clock, 10'000, 0xFFFF'FFF0u);
    advance(clock, 0x10);
    EXPECT_EQ(clock.show_ms, 10'032u);
}

TEST(ViewClock, SceneWindowsCoverTheShowOncePerScene)
{
    const auto starts = scene_starts();
    // 25 scenes; the sculpture runs twice, in two modes.
    ASSERT_EQ(starts.size(), 26u);
    EXPECT_EQ(starts[0], 0u);
    EXPECT_EQ(starts[1], 17'501u);
    EXPECT_EQ(starts[2], 26'251u); // its crossfade in
    EXPECT_EQ(starts[3], 35'001u); // the sculpture's second mode
    EXPECT_EQ(starts.back(), 363'626u);
    uint32_t next_first = 0;
    for (uint32_t s : starts) {
        const ShowSpan window = scene_window_at(s);
        EXPECT_EQ(window.first, next_first);
        EXPECT_EQ(scene_window_at(window.last), window);
        next_first = window.last + 1;
        // Each window brings one scene in, which runs at its first millisecond
        // (the caustic sea from 1 ms).
        const ScheduleEntry* entry = schedule_entry_at(std::max(s, 1u));
        ASSERT_NE(entry, nullptr) << s;
        EXPECT_EQ(entry->first, std::max(s, 1u));
    }
    EXPECT_EQ(next_first, show_end_ms + 1);
}

struct KeyCase {
    uint32_t code;
    bool shift, repeat;
    ViewAction want;
};

constexpr uint32_t key(PlatformKey k)
{
    return uint32_t(k);
}

TEST(ViewKeys, EachKeyAsksForItsAction)
{
    const KeyCase cases[] = {
        {' ', false, false, toggle_pause},
        {' ', false, true, none}, // a held Space does not flicker
        {key(PlatformKey::left), false, false, back_second},
        {key(PlatformKey::left), false, true, back_second}, // held: seeks on
        {key(PlatformKey::left), true, false, back_ten_seconds},
        {key(PlatformKey::right), false, false, forward_second},
        {key(PlatformKey::right), true, true, forward_ten_seconds},
        {',', false, true, step_back},
        {'.', false, false, step_forward},
        {key(PlatformKey::page_up), false, false, previous_scene},
        {key(PlatformKey::page_down), true, false, next_scene},
        {key(PlatformKey::home), false, false, first_ms},
        {key(PlatformKey::end), false, false, last_ms},
        {'l', true, false, toggle_loop},
        {'s', false, false, screenshot},
        {'s', false, true, none},
        {'f', false, false, toggle_fullscreen},
        {'\t', false, false, toggle_overlay},
        {27, false, false, quit},
        {'q', false, false, none},
        {key(PlatformKey::up), false, false, none},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(action_for_key(c.code, c.shift, c.repeat), c.want) << c.code << (c.shift ? " with Shift" : "");
    // One row per action and key: no key asks for two things.
    const auto table = key_bindings();
    for (size_t a = 0; a < table.size(); ++a)
        for (size_t b = a + 1; b < table.size(); ++b)
            EXPECT_FALSE(table[a].code == table[b].code && (table[a].shift == table[b].shift ||
                                                            table[a].shift == ShiftRule::either ||
                                                            table[b].shift == ShiftRule::either))
                << table[a].keys << " and " << table[b].keys;
}

struct Press {
    uint32_t code;
    bool shift = false;
};

struct SequenceCase {
    uint32_t ms;
    bool paused;
    std::vector<Press> keys;
    uint32_t want_ms;
    bool want_paused;
};

// The keys applied as the viewer's loop applies them, gap_ms of playing between
// one key and the next; the state right after the last.
ViewClock after_keys(const SequenceCase& c, uint32_t gap_ms)
{
    ViewClock clock = clock_at(c.ms, c.paused);
    uint32_t now = 1'000;
    for (const Press& p : c.keys) {
        now += gap_ms;
        advance(clock, now);
        apply_clock_action(clock, action_for_key(p.code, p.shift, false), now);
    }
    return clock;
}

TEST(ViewKeys, TheSameKeysGiveTheSameStateHoweverFastTheyCome)
{
    const Press home{key(PlatformKey::home)}, end{key(PlatformKey::end)}, space{' '},
        right{key(PlatformKey::right)}, shift_right{key(PlatformKey::right), true}, next{key(PlatformKey::page_down)},
        back{key(PlatformKey::left)}, step{'.'};
    const SequenceCase cases[] = {
        // ms       paused  keys                      want ms  paused
        {50'000,    false,  {end, home},              0,       true},
        {50'000,    true,   {end, home},              0,       true},
        {50'000,    false,  {end, space},             0,       false}, // at the end Space plays from the start
        {50'000,    false,  {end, back},              399'000, true},
        {50'000,    false,  {end, step},              400'000, true},
        {370'000,   false,  {next, home},             0,       true},  // the last scene's next is the end
        {399'500,   false,  {right, home},            0,       true},
        {395'000,   false,  {shift_right, space},     0,       false},
        {50'000,    false,  {home, end},              400'000, true},
    };
    constexpr uint32_t gaps_ms[] = {0, 1, 16, 500, 3'000}; // typed at once … a user's pause
    for (const SequenceCase& c : cases)
        for (uint32_t gap : gaps_ms) {
            const ViewClock clock = after_keys(c, gap);
            const std::string where = "from " + std::to_string(c.ms) + ", " + std::to_string(c.keys.size()) +
                                      " keys " + std::to_string(gap) + " ms apart";
            EXPECT_EQ(clock.show_ms, c.want_ms) << where;
            EXPECT_EQ(clock.paused, c.want_paused) << where;
        }
}

struct FitCase {
    int w, h;
    PixelRect want;
};

TEST(ViewPresentation, TheFrameKeepsItsAspectInAnyWindow)
{
    const FitCase cases[] = {
        {800, 600, {0, 0, 800, 600}},
        {1600, 1200, {0, 0, 1600, 1200}},
        {1920, 1080, {240, 0, 1440, 1080}}, // bars left and right
        {800, 800, {0, 100, 800, 600}},     // bars above and below
        {1000, 400, {233, 0, 533, 400}},
        {1, 1, {0, 0, 1, 0}},
        {0, 600, {0, 0, 0, 0}},
    };
    for (const FitCase& c : cases)
        EXPECT_EQ(fit_frame(c.w, c.h), c.want) << c.w << " x " << c.h;
}

// The viewer's loop between two passes: what changed, and whether the window
// then shows something else (and is presented again) or the loop may wait.
struct PassCase {
    const char* what;
    bool paused;
    uint32_t later_ms;          // ticks from the first pass to the second
    ViewAction action;          // between them
    int window_w = 800;         // at the second pass
    bool presents;
};

TEST(ViewPresentation, WhileNothingChangesTheViewerWaitsAndPresentsNothing)
{
    const PassCase cases[] = {
        // what                                  paused  later   action           window  presents
        {"paused, nothing happens for 5 s",      true,   5'000,  none,            800,    false},
        {"paused, a minute later",               true,   60'000, none,            800,    false},
        {"paused, the frame saved (S)",          true,   5'000,  screenshot,      800,    false},
        {"playing, one frame later",             false,  16,     none,            800,    true},
        {"paused, a frame forward",              true,   5'000,  step_forward,    800,    true},
        {"paused, a seek",                       true,   5'000,  forward_second,  800,    true},
        {"paused, the loop set",                 true,   5'000,  toggle_loop,     800,    true},
        {"paused, played",                       true,   5'000,  toggle_pause,    800,    true},
        {"paused, the overlay hidden",           true,   5'000,  toggle_overlay,  800,    true},
        {"paused, the window resized",           true,   5'000,  none,            1024,   true},
    };
    for (const PassCase& c : cases) {
        // The last frame drawn 2 s before the first pass: the frame rate already reads 0.
        RateMeter meter;
        meter.drew(1'000, 12.5);
        ViewClock clock = clock_at(50'000, c.paused);
        uint32_t tick = 3'000;
        const ViewScreen first = view_screen(clock, true, meter.at(tick), 800, 600);
        EXPECT_EQ(event_wait_ms(clock), c.paused ? 100u : 0u) << c.what;
        tick += c.later_ms;
        apply_clock_action(clock, c.action, tick);
        advance(clock, tick);
        const bool overlay = c.action != toggle_overlay;
        const ViewScreen second = view_screen(clock, overlay, meter.at(tick), c.window_w, 600);
        EXPECT_EQ(second != first, c.presents) << c.what;
    }
    // Within a second of the last frame drawn the frame rate still falls: the loop
    // presents until it reads 0, then waits.
    RateMeter meter;
    meter.drew(1'000, 12.5);
    const ViewClock paused = clock_at(50'000, true);
    const ViewScreen one_fps = view_screen(paused, true, meter.at(1'500), 800, 600);
    const ViewScreen none = view_screen(paused, true, meter.at(2'001), 800, 600);
    EXPECT_NE(one_fps, none);
    EXPECT_EQ(none, view_screen(paused, true, meter.at(9'000), 800, 600));
}

struct AutoScaleCase {
    int w, h;
    int want;
};

TEST(ViewPresentation, AutoRenderScaleIsTheFirstFrameAsTallAsThePicture)
{
    const AutoScaleCase cases[] = {
        {800, 600, 1},   {1000, 500, 1}, {900, 700, 2},  {1920, 1080, 2}, // 1440 x 1080
        {2560, 1440, 3}, {1920, 1440, 3}, {3840, 2160, 4}, {7680, 4320, 4}, // beyond 4: 4
        {2560, 1200, 2}, {1600, 2000, 2}, // the picture's height, not the window's
        {0, 0, 1},
    };
    for (const AutoScaleCase& c : cases)
        EXPECT_EQ(auto_render_scale(c.w, c.h), c.want) << c.w << " x " << c.h;
}

std::optional<ViewOptions> parse(std::vector<std::string> args, std::string& error)
{
    args.insert(args.begin(), "halvekin-view");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return parse_view_options(int(args.size()), argv.data(), error);
}

TEST(ViewOptions, GoodCommandLines)
{
    std::string error;
    auto o = parse({}, error);
    ASSERT_TRUE(o);
    EXPECT_EQ(start_ms(*o), 0u);
    EXPECT_EQ(o->scale, 1);

    o = parse({"--loop", "43751:52500", "--paused", "--mute", "--scale", "2", "--fullscreen"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->loop, (ShowSpan{43'751, 52'500}));
    EXPECT_EQ(start_ms(*o), 43'751u); // a loop alone starts at its beginning
    EXPECT_TRUE(o->paused && o->mute && o->fullscreen);
    EXPECT_EQ(o->scale, 2);

    o = parse({"--start=50000", "--loop=43751:52500"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(start_ms(*o), 50'000u);
    EXPECT_EQ(o->frame_log, "");

    o = parse({"--frame-log", "times.tsv"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->frame_log, "times.tsv");
    EXPECT_EQ(o->render_scale, 0); // auto

    for (const auto& [text, n] : {std::pair{"auto", 0}, {"1", 1}, {"4", 4}}) {
        o = parse({"--render-scale", text}, error);
        ASSERT_TRUE(o) << error;
        EXPECT_EQ(o->render_scale, n) << text;
    }
}

struct BadLine {
    std::vector<std::string> args;
    const char* says;
};

TEST(ViewOptions, BadCommandLinesSayWhatIsWrong)
{
    const BadLine cases[] = {
        {{"--start", "400001"}, "--start needs a show time from 0 to 400000 ms, not \"400001\""},
        {{"--start", "-5"}, "--start needs a show time"},
        {{"--start", "12ms"}, "not \"12ms\""},
        {{"--start"}, "--start needs a value"},
        {{"--loop", "5000"}, "--loop needs A:B"},
        {{"--loop", "6000:5000"}, "not \"6000:5000\""},
        {{"--loop", "5000:5000"}, "--loop needs A:B"},
        {{"--loop", "0:400001"}, "--loop needs A:B"},
        {{"--loop", "1000:2000", "--start", "3000"}, "--start must lie inside --loop"},
        {{"--scale", "0"}, "--scale needs a whole number from 1 to 8, not \"0\""},
        {{"--scale", "1.5"}, "--scale needs a whole number"},
        {{"--scale", " 2"}, "--scale needs a whole number"},
        {{"--scale", "+2"}, "--scale needs a whole number"},
        {{"--loop", "1000: 2000"}, "--loop needs A:B"},
        {{"--frame-log"}, "--frame-log needs a value"},
        {{"--render-scale", "5"}, "--render-scale needs auto or a whole number from 1 to 4, not \"5\""},
        {{"--render-scale", "0"}, "--render-scale needs auto"},
        {{"--render-scale", "Auto"}, "--render-scale needs auto"},
        {{"--frame-log="}, "--frame-log needs a file name"},
        {{"--speed", "2"}, "unknown option \"--speed\""},
        {{"movie.mp4"}, "unexpected argument \"movie.mp4\""},
    };
    for (const BadLine& c : cases) {
        std::string error;
        EXPECT_FALSE(parse(c.args, error)) << c.args[0];
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

struct OverlayCase {
    uint32_t ms;
    std::vector<std::string> lines; // after the clock line, before the frame rate
};

TEST(ViewOverlay, ReadsTheScheduleAndTheEffectsAtTheShowTime)
{
    const OverlayCase cases[] = {
        {10'000, {"caustic_sea", "scene time 10000 ms"}},
        {16'750, {"caustic_sea", "scene time 16750 ms", "fade to black, opacity 127/255"}},
        {26'500, {"crossfade twisting_cloud_tunnel -> sculpture_on_rings (mode 1)", "scene time 250 ms, crossfade 250 ms in"}},
        // 1 + sin(500 ms × 0.008333 rad/ms) × (0.45 − 500 ms × 0.0003)
        {89'000, {"screen_object", "scene time 1500 ms", "shake factor 0.744"}},
        {105'500, {"no scene"}},
        {233'600, {"heart_swarm", "scene time 15475 ms", "glitch lines, 100 ms into the burst"}},
    };
    for (const OverlayCase& c : cases) {
        ViewClock clock = clock_at(c.ms, true);
        auto lines = overlay_lines(clock, {12.5, 60});
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines.front(), "show " + std::to_string(c.ms) + " ms, paused");
        EXPECT_EQ(lines.back(), "frame 12.5 ms, 60.0 fps");
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end() - 1), c.lines) << c.ms;
    }
    ViewClock looping = clock_at(50'000, false, liquid_sprites);
    EXPECT_EQ(view_title(looping), "halvekin-view | 50000 ms | playing | loop 43751-52500 | liquid_sprites");
}

TEST(FrameTimes, RowsFollowTheScheduleAndTheWorstFrameStandsOut)
{
    std::vector<FrameTimeRow> rows;
    const double sea[] = {5, 7, 6, 30, 6};
    for (size_t k = 0; k < std::size(sea); ++k)
        add_frame_time(rows, "caustic_sea", uint32_t(100 * k), sea[k]);
    add_frame_time(rows, "crossfade a -> b", 500, 12);
    add_frame_time(rows, "caustic_sea", 600, 6); // a later stretch of the same entry is a row of its own
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].first_ms, 0u);
    EXPECT_EQ(rows[0].last_ms, 400u);
    const FrameTimeSummary s = summarise(rows[0]);
    EXPECT_EQ(s.median_ms, 6);
    EXPECT_EQ(s.worst_ms, 30);
    EXPECT_EQ(s.worst_to_median, 5);
    EXPECT_EQ(summarise(rows[1]).worst_to_median, 1);
    const std::string table = frame_time_table(rows);
    EXPECT_NE(table.find("caustic_sea"), std::string::npos);
    EXPECT_NE(table.find("0-400"), std::string::npos);
    EXPECT_NE(table.find("30.000"), std::string::npos);
    EXPECT_NE(table.find("5.00\n"), std::string::npos) << table;
    EXPECT_EQ(summarise(FrameTimeRow{}).worst_ms, 0); // no frames: no figures, no division by zero
    EXPECT_EQ(table.find("cpu"), std::string::npos); // no processor times, no columns for them
}

// A fade darkening the frame makes a row of its own, scene or none, from its first
// millisecond to its last.
TEST(FrameTimes, FadesMakeRowsOfTheirOwn)
{
    const struct {
        uint32_t show_ms;
        const char* entry;
    } cases[] = {
        {16'000, "caustic_sea"},
        {16'001, "caustic_sea + fade to black"},
        {17'500, "caustic_sea + fade to black"},
        {17'501, "twisting_cloud_tunnel"},
        {106'500, "(no scene)"},
        {106'501, "sea_tunnel + fade to black"}, // fading in
        {107'501, "sea_tunnel"},
        {201'300, "(no scene) + fade to black"},
        {202'001, "(no scene)"},
        {299'500, "fog_tunnel_twist + fade to black"}, // held black
        {399'999, "amethyst_wave_scroller + fade to black"},
        {400'000, "(no scene) + fade to black"}, // the last fade outlasts the schedule by 1 ms
    };
    for (const auto& c : cases)
        EXPECT_EQ(frame_time_entry(c.show_ms), c.entry) << c.show_ms;
}

// A frame that only waited is slow in time but not in processor time; one that
// worked more is slow in both.
TEST(FrameTimes, ProcessorTimesTellWaitingFromWorking)
{
    std::vector<FrameTimeRow> rows;
    const double wall[] = {10, 10, 30, 10, 11}, cpu[] = {20, 21, 20, 60, 20};
    for (size_t k = 0; k < std::size(wall); ++k)
        add_frame_time(rows, "asteroid_field", uint32_t(100 * k), wall[k], cpu[k]);
    ASSERT_EQ(rows.size(), 1u);
    const FrameTimeSummary s = summarise(rows[0]);
    EXPECT_EQ(s.worst_to_median, 3);
    EXPECT_EQ(s.cpu_median_ms, 20);
    EXPECT_EQ(s.cpu_worst_to_median, 3);
    const std::string table = frame_time_table(rows);
    EXPECT_NE(table.find("cpu median ms cpu worst/median\n"), std::string::npos) << table;
    EXPECT_NE(table.find("        3.00        20.000             3.00\n"), std::string::npos) << table;
}

} // namespace
