// The viewer without a window: its clock under seeks, steps, scene jumps, loops and
// playing on; its key table; its command line; where the frame sits in a window;
// what its overlay reads from the timeline.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// Kept apart from the tick 1000 that clock_at seeks at, so the anchor_tick check in the action
// test can tell an action that re-anchored the clock (5000) from one that left the seek's anchor
// in place (1000).
constexpr uint32_t tick = 5'000; // the platform tick when the action comes

// Sets paused and loop, then seeks at platform tick 1000. The tests count later ticks from that
// 1000, so advance(clock, 1'000 + 16) means 16 ticks of playing after the seek.
ViewClock clock_at(uint32_t ms, bool paused, std::optional<ShowSpan> loop = std::nullopt)
{
    ViewClock c;
    c.paused = paused;
    c.loop = loop;
    seek(c, ms, 1'000);
    return c;
}

// One row of the action table: the clock before, the action, the clock wanted after, and
// music_follows, the value apply_clock_action must return.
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

// An empty loop, named so the table's columns read alike.
const std::optional<ShowSpan> no_loop;
// 43751 to 52500 is the scene window that toggle_loop gives at 50000. next_scene from inside it
// lands on 52501, the window's last plus one, and previous_scene from 50000 lands on 43751, its
// first.
constexpr ShowSpan liquid_sprites{43'751, 52'500}; // crossfade in included
// The window scene_window_at gives at 100000, so toggle_loop there loops 87501 to 106500.
constexpr ShowSpan screen_object{87'501, 106'500}; // the gap after it included
// From the last scene start to the show's end; last_ms inside this loop keeps looping instead of
// pausing.
constexpr ShowSpan last_scene{363'626, 400'000};

TEST(ViewClock, ActionsMoveTheClockAsTheKeysSay)
{
    // The rules the rows pin down: seeks clamp to 0 and to 400000, and reaching 400000 pauses. A
    // paused step moves 16 ms, and a step while playing does nothing and returns false.
    // toggle_pause at the paused end restarts from 0 and plays. A seek that lands outside the loop
    // ends it, and one inside keeps it: forward_second from 52000 to 53000 drops liquid_sprites,
    // previous_scene to 43751 keeps it. ab_loop, mute, screenshot and quit return false.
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
        {50'000,    true,   no_loop,         forward_minute,      110'000, true,   no_loop,         true},
        {110'000,   false,  no_loop,         back_minute,         50'000,  false,  no_loop,         true},
        {30'000,    false,  no_loop,         back_minute,         0,       false,  no_loop,         true},
        {350'000,   false,  no_loop,         forward_minute,      400'000, true,   no_loop,         true},
        {50'000,    false,  liquid_sprites,  forward_minute,      110'000, false,  no_loop,         true},
        {50'000,    false,  no_loop,         slower,              50'000,  false,  no_loop,         true},
        {50'000,    false,  liquid_sprites,  ab_loop,             50'000,  false,  no_loop,         false}, // l ends any loop
        {50'000,    false,  no_loop,         toggle_mute,         50'000,  false,  no_loop,         false},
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
    // Each row starts from a fresh clock built at tick 1000, so no row leaks state into the next.
    for (const ActionCase& c : cases) {
        ViewClock clock = clock_at(c.ms, c.paused, c.loop);
        const bool follows = apply_clock_action(clock, c.action, tick);
        // The action goes into the message as its enum number, the only text the enum offers here.
        const std::string where = "action " + std::to_string(int(c.action)) + " at " + std::to_string(c.ms);
        EXPECT_EQ(clock.show_ms, c.want_ms) << where;
        EXPECT_EQ(clock.paused, c.want_paused) << where;
        EXPECT_EQ(clock.loop, c.want_loop) << where;
        EXPECT_EQ(follows, c.music_follows) << where;
        // Playing on counts from the moment of the action.
        EXPECT_EQ(clock.anchor_ms, clock.show_ms) << where;
        // Actions that return false keep the anchor tick from clock_at's seek, 1000. Those that
        // return true re-anchor at tick 5000 even when the show time is unchanged, as toggle_pause
        // shows, so later playing counts from the key press.
        EXPECT_EQ(clock.anchor_tick, c.music_follows ? tick : 1'000u) << where;
    }
}

// ticks_later counts from clock_at's tick 1000, and jumped is advance's return: true on a loop
// wrap or on reaching the end.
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
    // Both ends are inside the loop, so its length is 1999 - 1000 + 1 = 1000. From 1500, 499 ticks
    // reach 1999 with no wrap. 500 reach 2000 and wrap to 1000. 2750 reach 4250, and 1000 + (4250
    // - 1000) % 1000 = 1250.
    constexpr ShowSpan short_loop{1'000, 1'999}; // 1000 ms long
    // The last three rows show that 399999 is still plain playing, while landing exactly on
    // 400000, or overshooting it, clamps there, pauses and counts as a jump.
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
    // Unsigned subtraction gives 0x10 - 0xFFFFFFF0 = 0x20 = 32 ticks across the wrap, so 10000
    // becomes 10032 rather than a huge or negative step.
    seek(clock, 10'000, 0xFFFF'FFF0u);
    advance(clock, 0x10);
    EXPECT_EQ(clock.show_ms, 10'032u);
}

TEST(ViewClock, SceneWindowsCoverTheShowOncePerScene)
{
    // One start per scene window in show order, including the crossfades and the sculpture's two
    // modes.
    const auto starts = scene_starts();
    // 25 scenes; the sculpture runs twice, in two modes.
    ASSERT_EQ(starts.size(), 26u);
    EXPECT_EQ(starts[0], 0u);
    EXPECT_EQ(starts[1], 17'501u);
    EXPECT_EQ(starts[2], 26'251u); // its crossfade in
    EXPECT_EQ(starts[3], 35'001u); // the sculpture's second mode
    EXPECT_EQ(starts.back(), 363'626u);
    uint32_t next_first = 0;
    // The windows must tile the show: each begins one millisecond after the previous one's last.
    // Looking up a window at its own last millisecond must give the same window, so either end of
    // a span finds it.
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
    // The tiling ends exactly at show_end_ms, so the last window's last is the show's final
    // millisecond.
    EXPECT_EQ(next_first, show_end_ms + 1);
}

// repeat marks an auto-repeated key event, and shift whether Shift is held.
struct KeyCase {
    uint32_t code;
    bool shift, repeat;
    ViewAction want;
};

// Turns a platform key into the same code space as the character codes the table passes, such as '
// ' and 27.
constexpr uint32_t key(PlatformKey k)
{
    return uint32_t(k);
}

TEST(ViewKeys, EachKeyAsksForItsAction)
{
    // Toggles (Space, S, Q, M, L) answer a repeated event with none, while seeks and steps keep
    // acting when held. Shift turns the one-second arrows into ten-second seeks and L into the
    // scene loop. Page Down gives next_scene with Shift as well. '/' acts only with Shift, and 27
    // and 8 are Escape and Backspace.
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
        {'q', false, false, quit},
        {'q', false, true, none},
        {key(PlatformKey::up), false, false, forward_minute},
        {key(PlatformKey::up), false, true, forward_minute}, // held: seeks on
        {key(PlatformKey::down), true, false, back_minute},
        {'l', false, false, ab_loop},
        {'l', false, true, none},
        {'[', false, true, slower},
        {']', false, false, faster},
        {8, false, false, normal_speed}, // Backspace
        {'m', false, false, toggle_mute},
        {'m', false, true, none},
        {'9', false, true, volume_down},
        {'0', false, false, volume_up},
        {'/', true, false, toggle_keys}, // ? on the keyboards that type it with Shift
        {'/', false, false, none},
        {'x', false, false, none},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(action_for_key(c.code, c.shift, c.repeat), c.want) << c.code << (c.shift ? " with Shift" : "");
    // One row per action and key: no key asks for two things.
    const auto table = key_bindings();
    // Every unordered pair of rows is compared once. A pair clashes when the code matches and
    // either the shift rules match or one row takes either state of Shift.
    for (size_t a = 0; a < table.size(); ++a)
        for (size_t b = a + 1; b < table.size(); ++b)
            EXPECT_FALSE(table[a].code == table[b].code && (table[a].shift == table[b].shift ||
                                                            table[a].shift == ShiftRule::either ||
                                                            table[b].shift == ShiftRule::either))
                << table[a].keys << " and " << table[b].keys;
}

// All actions are applied at tick 1000, right after clock_at's seek, and the clock then plays for
// ticks_later at the resulting speed.
struct SpeedCase {
    std::vector<ViewAction> actions; // at tick 1000
    uint32_t ticks_later;
    double want_speed;
    uint32_t want_ms;
};

TEST(ViewClock, SpeedScalesTheShowTimeFromTheMomentItChanges)
{
    // Each faster multiplies the speed by 1.1 and each slower divides by it, within 0.1 to 10.
    // Forty slowers would give about 0.022 and stop at 0.1, so 1000 ticks move 100 ms. Forty
    // fasters would give about 45 and stop at 10, giving 10000 ms. One slower over 1100 ticks
    // gives 1100 / 1.1 = 1000 ms.
    const SpeedCase cases[] = {
        // actions                                 later   speed    want ms (from 50000)
        {{},                                       1'000,  1.0,     51'000},
        {{faster},                                 1'000,  1.1,     51'100},
        {{faster, faster},                         1'000,  1.21,    51'210},
        {{slower},                                 1'100,  1 / 1.1, 51'000},
        {{slower, slower, normal_speed},           1'000,  1.0,     51'000},
        {{std::vector<ViewAction>(40, slower)},    1'000,  0.1,     50'100}, // the slowest
        {{std::vector<ViewAction>(40, faster)},    1'000,  10.0,    60'000}, // the fastest
    };
    for (const SpeedCase& c : cases) {
        ViewClock clock = clock_at(50'000, false);
        for (ViewAction a : c.actions)
            EXPECT_TRUE(apply_clock_action(clock, a, 1'000)); // the music follows: it waits away from 1x
        // The tolerance allows floating-point drift in repeated multiplication, as in 1.1 × 1.1
        // against 1.21.
        EXPECT_NEAR(clock.speed, c.want_speed, 1e-9) << c.actions.size();
        advance(clock, 1'000 + c.ticks_later);
        // A 1 ms tolerance, because scaled ticks need not land on a whole millisecond.
        EXPECT_NEAR(double(clock.show_ms), double(c.want_ms), 1.0) << c.actions.size() << " actions";
    }
    // A change of speed counts from its moment: 2 s at 1x, then 1 s at 2x... (1.1^7 = 1.95)
    ViewClock clock = clock_at(10'000, false);
    // Seeked at tick 1000, the clock plays 2000 ticks at 1x and reaches 12000.
    advance(clock, 3'000);
    EXPECT_EQ(clock.show_ms, 12'000u);
    apply_clock_action(clock, faster, 3'000);
    advance(clock, 4'000);
    // faster at tick 3000 re-anchors at 12000 with speed 1.1, so the next 1000 ticks add 1100,
    // giving 13100. The 2 s before it are not rescaled.
    EXPECT_EQ(clock.show_ms, 13'100u);
    // A loop wraps at any speed.
    ViewClock looping = clock_at(1'500, false, ShowSpan{1'000, 1'999});
    // normal_speed first, so the eight fasters start from exactly 1.0 and reach 1.1^8, about
    // 2.1436.
    apply_clock_action(looping, normal_speed, 1'000);
    for (int k = 0; k < 8; ++k)
        apply_clock_action(looping, faster, 1'000);
    EXPECT_TRUE(advance(looping, 1'000 + 500)); // 500 ms at 2.14x: 1070 ms on, past 1999
    // The expected value truncates 500 × 1.1^8, about 1071.8, to 1071. 1500 + 1071 = 2571 lies
    // past 1999 and wraps once to 1000 + 1571 % 1000 = 1571, so the clock must land on that same
    // whole millisecond.
    EXPECT_EQ(looping.show_ms, 1'000u + (500u + uint32_t(500 * std::pow(1.1, 8))) % 1'000u);
}

// want_a is the pending A mark, set while no loop exists yet. want_loop is the loop after the
// step.
struct AbStep {
    ViewAction action; // applied at the step's show time
    uint32_t at_ms;
    std::optional<uint32_t> want_a;
    std::optional<ShowSpan> want_loop;
};

TEST(ViewClock, AnABLoopIsSetWhileWatching)
{
    // Rules shown: the first ab_loop stores A, and the second makes the loop from the earlier to
    // the later of the two marks. A third ab_loop with a loop running ends it. toggle_loop drops a
    // pending A and loops the current scene window instead.
    const std::vector<std::vector<AbStep>> sequences = {
        // l at 10 s sets A, l at 15 s sets B: the loop; l again ends it.
        {{ab_loop, 10'000, 10'000, no_loop},
         {ab_loop, 15'000, std::nullopt, ShowSpan{10'000, 15'000}},
         {ab_loop, 12'000, std::nullopt, no_loop}},
        // B before A (a seek back in between): the loop runs from the earlier.
        {{ab_loop, 30'000, 30'000, no_loop}, {ab_loop, 20'000, std::nullopt, ShowSpan{20'000, 30'000}}},
        // A waits through seeks; the scene loop (Shift+L) forgets it.
        {{ab_loop, 30'000, 30'000, no_loop}, {toggle_loop, 50'000, std::nullopt, liquid_sprites}},
    };
    for (size_t k = 0; k < sequences.size(); ++k) {
        ViewClock clock = clock_at(0, false);
        for (const AbStep& step : sequences[k]) {
            // The seek puts the clock at the step's time first, so ab_loop marks that time, as a
            // key pressed after seeking would.
            seek(clock, step.at_ms, 2'000);
            apply_clock_action(clock, step.action, 2'000);
            EXPECT_EQ(clock.loop_a, step.want_a) << "sequence " << k << " at " << step.at_ms;
            EXPECT_EQ(clock.loop, step.want_loop) << "sequence " << k << " at " << step.at_ms;
        }
    }
    // Set at B while playing, the loop plays on past B back to A.
    ViewClock clock = clock_at(10'000, false);
    // A is marked at 10000 on tick 1000; two seconds of playing then bring the clock to 12000,
    // where the second press sets B.
    apply_clock_action(clock, ab_loop, 1'000);
    advance(clock, 3'000);
    apply_clock_action(clock, ab_loop, 3'000);
    ASSERT_EQ(clock.loop, (ShowSpan{10'000, 12'000}));
    // 101 more ticks reach 12101, past B. The loop holds 12000 - 10000 + 1 = 2001 ms, so 10000 +
    // 2101 % 2001 = 10100.
    EXPECT_TRUE(advance(clock, 3'101));
    EXPECT_EQ(clock.show_ms, 10'100u);
}

// changed is apply_sound_action's return, and level is sound_level, the level actually played.
struct SoundCase {
    ViewSound from;
    ViewAction action;
    ViewSound want;
    bool changed;
    int level;
};

TEST(ViewSound, MuteAndVolumeAsAPlayerKeepsThem)
{
    // Volume moves in steps of 2 within 0 to 100. changed is false at a limit and for actions that
    // are not about sound. Mute keeps the stored volume and only zeroes the level, so a volume
    // step while muted changes the volume but the level stays 0 until unmuted.
    const SoundCase cases[] = {
        // from          action        want          changed level
        {{100, false},   volume_down,  {98, false},  true,   98},
        {{100, false},   volume_up,    {100, false}, false,  100}, // at full already
        {{1, false},     volume_down,  {0, false},   true,   0},
        {{50, false},    toggle_mute,  {50, true},   true,   0},
        {{50, true},     toggle_mute,  {50, false},  true,   50},
        {{50, true},     volume_up,    {52, true},   true,   0}, // muted stays muted
        {{50, false},    forward_second, {50, false}, false, 50},
    };
    for (const SoundCase& c : cases) {
        ViewSound sound = c.from;
        EXPECT_EQ(apply_sound_action(sound, c.action), c.changed) << int(c.action);
        EXPECT_EQ(sound, c.want) << int(c.action);
        EXPECT_EQ(sound_level(sound), c.level) << int(c.action);
    }
}

struct PointerCase {
    const char* what;
    std::vector<PointerEvent> events;
    bool bar_shown;
    std::vector<PointerResult> want; // one per event
};

TEST(ViewPointer, TheBarSeeksUnderAClickOrADragAndADoubleClickGoesFullscreen)
{
    using Kind = PointerEvent::Kind;
    // In an 800 x 600 window the bar runs from x 8 to 791 (784 columns), y 582 to 591.
    const int mark = progress_bar_x(17'501, 800, 600);
    // none neither seeks nor asks for fullscreen, and fullscreen asks for fullscreen without a
    // seek.
    const PointerResult none{}, fullscreen{std::nullopt, true};
    const auto to = [](uint32_t ms) { return PointerResult{ms, false}; };
    // Columns 8 to 791 map 0 to 400000 over 783 steps: x 400 gives 392 × 400000 / 783 = 200255.4,
    // or 200255, and x 300 gives 149169.9, or 149170. Once pressed on the bar, a drag seeks even
    // off it vertically and clamps past its end. Motion after the release does nothing. The fourth
    // field is the click count: a second click gives fullscreen on the picture or where the bar is
    // hidden, but seeks on a shown bar.
    const PointerCase cases[] = {
        {"a click at the bar's left end", {{Kind::press, 8, 586}, {Kind::release, 8, 586}}, true, {to(0), to(0)}},
        {"a click at its right end", {{Kind::press, 791, 586}, {Kind::release, 791, 586}}, true,
         {to(400'000), to(400'000)}},
        {"a click in its middle", {{Kind::press, 400, 586}}, true, {to(200'255)}},
        {"a click a few pixels above it", {{Kind::press, 400, 577}}, true, {to(200'255)}},
        {"a click on a scene's mark", {{Kind::press, mark, 590}}, true, {to(17'501)}},
        {"a drag along and past its end, then a move after the release",
         {{Kind::press, 100, 586}, {Kind::motion, 300, 500}, {Kind::motion, 900, 586}, {Kind::release, 900, 586},
          {Kind::motion, 100, 586}},
         true, {to(progress_bar_ms(100, 800, 600)), to(149'170), to(400'000), to(400'000), none}},
        {"a click on the picture", {{Kind::press, 400, 300}, {Kind::release, 400, 300}}, true, {none, none}},
        {"a double click on the picture", {{Kind::press, 400, 300, 1}, {Kind::release, 400, 300},
                                          {Kind::press, 400, 300, 2}}, true, {none, none, fullscreen}},
        {"a double click on the bar seeks", {{Kind::press, 400, 586, 1}, {Kind::press, 400, 586, 2}}, true,
         {to(200'255), to(200'255)}},
        {"a double click where the hidden bar is", {{Kind::press, 400, 586, 2}}, false, {fullscreen}},
        {"a move with the button held from the picture", {{Kind::press, 400, 300}, {Kind::motion, 400, 586}}, true,
         {none, none}},
    };
    for (const PointerCase& c : cases) {
        // A fresh pointer state per case, so no press or drag carries over from the case before.
        PointerState state;
        // Each event needs one wanted result; an assertion, since the loop below indexes both
        // vectors.
        ASSERT_EQ(c.events.size(), c.want.size()) << c.what;
        for (size_t k = 0; k < c.events.size(); ++k)
            EXPECT_EQ(apply_pointer(state, c.events[k], 800, 600, c.bar_shown), c.want[k]) << c.what << ", event " << k;
    }
}

struct BarCase {
    int window_w, window_h;
    PixelRect bar;
};

TEST(ViewPointer, TheBarSpansTheWindowAndItsMarksAreTheScenes)
{
    // The rows agree with a bar 8 pixels in from each side, 10 high, with its top 18 above the
    // window's bottom. A window too small for it gives an empty rect.
    const BarCase cases[] = {
        {800, 600, {8, 582, 784, 10}},
        {1280, 800, {8, 782, 1264, 10}},
        {1000, 500, {8, 482, 984, 10}},
        {10, 600, {}}, // too narrow for a bar
        {800, 20, {}}, // too low
    };
    for (const BarCase& c : cases) {
        EXPECT_EQ(progress_bar(c.window_w, c.window_h), c.bar) << c.window_w << " x " << c.window_h;
        // With no bar, nothing is on it, even where a bar would sit.
        if (c.bar.w == 0) {
            EXPECT_FALSE(on_progress_bar(c.window_w / 2, c.window_h - 10, c.window_w, c.window_h));
            continue;
        }
        // The bar's first column is time 0, and its last, x + w - 1, is show_end_ms.
        EXPECT_EQ(progress_bar_x(0, c.window_w, c.window_h), c.bar.x);
        EXPECT_EQ(progress_bar_x(show_end_ms, c.window_w, c.window_h), c.bar.x + c.bar.w - 1);
        // Every column's time lies within half a column of it, and each scene's mark
        // leads to the scene's start exactly.
        const double column_ms = double(show_end_ms) / (c.bar.w - 1);
        // Every 37th column is sampled. A column's time must map back to the very same column, a
        // tolerance of 0, so seeking by a click never moves the mark off the clicked pixel.
        for (int x = c.bar.x; x < c.bar.x + c.bar.w; x += 37)
            EXPECT_NEAR(progress_bar_x(progress_bar_ms(x, c.window_w, c.window_h), c.window_w, c.window_h), x, 0)
                << x;
        for (uint32_t start : scene_starts()) {
            // A scene start sent to its column and back must come within one column's time of the
            // start.
            const uint32_t ms = progress_bar_ms(progress_bar_x(start, c.window_w, c.window_h), c.window_w, c.window_h);
            EXPECT_LE(std::abs(double(ms) - double(start)), column_ms) << start;
            // Marks closer than a column share one: the first scene of the column wins.
            if (ms != start) {
                // When the round trip lands elsewhere, it must at least share the start's column,
                // so the seek went to another scene's start in that column.
                EXPECT_EQ(progress_bar_x(ms, c.window_w, c.window_h), progress_bar_x(start, c.window_w, c.window_h));
            }
        }
        // The hit area includes the bar's first column and top row, but not the column before it,
        // the column just past its width, or a row seven above its top.
        EXPECT_TRUE(on_progress_bar(c.bar.x, c.bar.y, c.window_w, c.window_h));
        EXPECT_FALSE(on_progress_bar(c.bar.x - 1, c.bar.y, c.window_w, c.window_h));
        EXPECT_FALSE(on_progress_bar(c.bar.x, c.bar.y - 7, c.window_w, c.window_h));
        EXPECT_FALSE(on_progress_bar(c.bar.x + c.bar.w, c.bar.y, c.window_w, c.window_h));
    }
}

// One key press. shift defaults to false, so most presses can be written as just a code.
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
    // Starts at 1000 to match the tick clock_at seeks at, so the first advance plays gap_ms and no
    // more.
    uint32_t now = 1'000;
    for (const Press& p : c.keys) {
        // The clock plays on up to the key's tick before the action, as the viewer's loop does.
        // With gap 0 the advance adds nothing and the keys act at the same tick.
        now += gap_ms;
        advance(clock, now);
        // Never a repeat: each press here is a fresh key-down.
        apply_clock_action(clock, action_for_key(p.code, p.shift, false), now);
    }
    return clock;
}

TEST(ViewKeys, TheSameKeysGiveTheSameStateHoweverFastTheyCome)
{
    const Press home{key(PlatformKey::home)}, end{key(PlatformKey::end)}, space{' '},
        right{key(PlatformKey::right)}, shift_right{key(PlatformKey::right), true}, next{key(PlatformKey::page_down)},
        back{key(PlatformKey::left)}, step{'.'};
    // End always pauses at 400000. Home from that pause stays paused at 0, and Space from it plays
    // from 0. Left seeks back a second but stays paused. A step does not move past the end. So
    // each row ends in a state that playing between the keys cannot change.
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
    // gap 0 is both keys in one tick, and 3000 lets the clock play three seconds between them.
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
    // The frame keeps 4:3 and is centred: in 1920 × 1080 the height limits it to 1440 wide, at x
    // (1920 - 1440) / 2 = 240. In 1000 × 400 the width is 400 × 4 / 3 = 533, truncated, at x 233.
    // A 1 × 1 window gives width 1 and height 0, and a zero-width window gives an empty rect.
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
    // Ticks between the two passes, the action and advance both happening at the second pass's
    // tick.
    uint32_t later_ms;          // ticks from the first pass to the second
    ViewAction action;          // between them
    int window_w = 800;         // at the second pass
    // Whether the second screen differs from the first, standing for whether the viewer presents
    // again.
    bool presents;
};

TEST(ViewPresentation, WhileNothingChangesTheViewerWaitsAndPresentsNothing)
{
    // A screenshot and a mute change nothing on the screen, so a paused viewer need not present.
    // Hiding the overlay does, because the second pass is built without it, and a new window width
    // does too.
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
        {"paused, an A-B loop's A set",          true,   5'000,  ab_loop,         800,    true},
        {"paused, the music muted",              true,   5'000,  toggle_mute,     800,    false},
        {"paused, the window resized",           true,   5'000,  none,            1024,   true},
    };
    for (const PassCase& c : cases) {
        // The last frame drawn 2 s before the first pass: the frame rate already reads 0.
        RateMeter meter;
        // One frame of 12.5 ms at tick 1000; by the first pass at 3000 the meter already reads 0.
        meter.drew(1'000, 12.5);
        ViewClock clock = clock_at(50'000, c.paused);
        uint32_t tick = 3'000;
        const ViewScreen first = view_screen(clock, true, meter.at(tick), 800, 600);
        // A paused viewer may wait up to 100 ms for events, while a playing one must not wait at
        // all.
        EXPECT_EQ(event_wait_ms(clock), c.paused ? 100u : 0u) << c.what;
        tick += c.later_ms;
        apply_clock_action(clock, c.action, tick);
        advance(clock, tick);
        // The overlay flag for the second pass, false only when the action toggles it off.
        const bool overlay = c.action != toggle_overlay;
        const ViewScreen second = view_screen(clock, overlay, meter.at(tick), c.window_w, 600);
        // A screen that compares equal to the first needs no new present, so the loop can wait.
        EXPECT_EQ(second != first, c.presents) << c.what;
    }
    // Within a second of the last frame drawn the frame rate still falls: the loop
    // presents until it reads 0, then waits.
    RateMeter meter;
    meter.drew(1'000, 12.5);
    const ViewClock paused = clock_at(50'000, true);
    // Half a second after the last frame the meter still shows a rate, so this screen differs from
    // later ones.
    const ViewScreen one_fps = view_screen(paused, true, meter.at(1'500), 800, 600);
    const ViewScreen none = view_screen(paused, true, meter.at(2'001), 800, 600);
    EXPECT_NE(one_fps, none);
    // Once the rate reads 0 the screen is equal at 2001 and at 9000, so a paused viewer stops
    // presenting.
    EXPECT_EQ(none, view_screen(paused, true, meter.at(9'000), 800, 600));
}

struct AutoScaleCase {
    int w, h;
    int want;
};

TEST(ViewPresentation, AutoRenderScaleIsTheFirstFrameAsTallAsThePicture)
{
    // The scale is the smallest multiple of the 600-row frame at least as tall as the fitted
    // picture, at most 4. 900 × 700 fits to 900 × 675, which needs 2. 1600 × 2000 fits to 1600 ×
    // 1200, also 2. 2560 × 1440 needs 3, 3840 × 2160 needs 4. An empty window gives 1.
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
    // args is taken by value, so the program name can be inserted as argv[0] and the strings live
    // until the parser returns.
    args.insert(args.begin(), "halvekin-view");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    // The vector ends with a null pointer, as argv does, while argc counts only the strings.
    argv.push_back(nullptr);
    return parse_view_options(int(args.size()), argv.data(), error);
}

TEST(ViewOptions, GoodCommandLines)
{
    std::string error;
    // With no arguments the defaults are start 0 and scale 1.
    auto o = parse({}, error);
    ASSERT_TRUE(o);
    EXPECT_EQ(start_ms(*o), 0u);
    EXPECT_EQ(o->scale, 1);

    // Flags without values and options given as two arguments, with the loop's A and B both inside
    // the show.
    o = parse({"--loop", "43751:52500", "--paused", "--mute", "--scale", "2", "--fullscreen"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->loop, (ShowSpan{43'751, 52'500}));
    EXPECT_EQ(start_ms(*o), 43'751u); // a loop alone starts at its beginning
    EXPECT_TRUE(o->paused && o->mute && o->fullscreen);
    EXPECT_EQ(o->scale, 2);

    // The option=value form works too, and an explicit start inside the loop overrides the loop's
    // beginning.
    o = parse({"--start=50000", "--loop=43751:52500"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(start_ms(*o), 50'000u);
    EXPECT_EQ(o->frame_log, "");

    o = parse({"--frame-log", "times.tsv"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->frame_log, "times.tsv");
    // render_scale 0 stands for auto, the value the auto_render_scale rule decides at run time.
    EXPECT_EQ(o->render_scale, 0); // auto

    // auto parses to 0 and digits to their value, for both ends of 1 to 4.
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
    // Numbers must be plain digits with no sign, space, suffix or decimal point. A loop needs A
    // below B and both within 0 to 400000, and a start must fall inside any loop. render_scale
    // takes lower-case auto or 1 to 4, frame-log a non-empty name. Unknown options and bare
    // arguments are rejected by name.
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
        // The first argument identifies the failing case in the message.
        EXPECT_FALSE(parse(c.args, error)) << c.args[0];
        // A substring match, so each row checks only the part of the message that names its fault.
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        // Every message must fit on one line.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

struct OverlayCase {
    uint32_t ms;
    std::vector<std::string> lines; // after the clock line, before the frame rate
};

TEST(ViewOverlay, ReadsTheScheduleAndTheEffectsAtTheShowTime)
{
    // Scene times count from a scene's start: 89000 lies 1500 ms into the screen object starting
    // at 87501, and 26500 is 250 ms into a crossfade that begins at 26251. The fade's 127 matches
    // ⌊750 × 255 / 1500⌋. 105500 falls in the gap after the screen object, with no scene. The
    // glitch burst whose lines first show at 233501 is 100 ms old at 233600.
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
        // A paused clock, so the first line must end in "paused".
        ViewClock clock = clock_at(c.ms, true);
        // The pair is the frame time in ms and the frame rate, which make up the last line.
        auto lines = overlay_lines(clock, {12.5, 60});
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines.front(), "show " + std::to_string(c.ms) + " ms, paused");
        EXPECT_EQ(lines.back(), "frame 12.5 ms, 60.0 fps");
        // Only the lines between the clock line and the frame-rate line are compared with the
        // case.
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end() - 1), c.lines) << c.ms;
    }
    ViewClock looping = clock_at(50'000, false, liquid_sprites);
    // Without a sound argument the title shows no volume, but the running loop and the scene.
    EXPECT_EQ(view_title(looping), "halvekin-view | 50000 ms | playing | loop 43751-52500 | liquid_sprites");
    ViewClock marked = clock_at(50'000, true);
    apply_clock_action(marked, ab_loop, 1'000);
    apply_clock_action(marked, faster, 1'000);
    // A pending A mark and the speed show in the title. Muted replaces the volume figure while the
    // stored 80 stays in the sound state.
    EXPECT_EQ(view_title(marked, {80, false}),
              "halvekin-view | 50000 ms | paused | A 50000 | speed 1.10 | volume 80 | liquid_sprites");
    EXPECT_EQ(view_title(marked, {80, true}),
              "halvekin-view | 50000 ms | paused | A 50000 | speed 1.10 | muted | liquid_sprites");
    // ? lists every key the table holds, and the mouse.
    const std::vector<std::string> keys = key_lines();
    // Two lines beyond the table's rows; each binding's line must begin with its keys and a space
    // and end with its description.
    EXPECT_EQ(keys.size(), key_bindings().size() + 2);
    for (const KeyBinding& b : key_bindings())
        EXPECT_NE(std::find_if(keys.begin(), keys.end(),
                               [&](const std::string& line) { return line.starts_with(std::string(b.keys) + " ") &&
                                                                     line.ends_with(b.what); }),
                  keys.end())
            << b.keys;
}

TEST(FrameTimes, RowsFollowTheScheduleAndTheWorstFrameStandsOut)
{
    std::vector<FrameTimeRow> rows;
    // Sorted 5, 6, 6, 7, 30: median 6, worst 30, worst to median 5.
    const double sea[] = {5, 7, 6, 30, 6};
    for (size_t k = 0; k < std::size(sea); ++k)
        add_frame_time(rows, "caustic_sea", uint32_t(100 * k), sea[k]);
    add_frame_time(rows, "crossfade a -> b", 500, 12);
    // Another entry came in between, so the same name opens a third row rather than extending the
    // first.
    add_frame_time(rows, "caustic_sea", 600, 6); // a later stretch of the same entry is a row of its own
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].first_ms, 0u);
    EXPECT_EQ(rows[0].last_ms, 400u);
    const FrameTimeSummary s = summarise(rows[0]);
    EXPECT_EQ(s.median_ms, 6);
    EXPECT_EQ(s.worst_ms, 30);
    EXPECT_EQ(s.worst_to_median, 5);
    // A row of one frame has its only frame as both median and worst, so the ratio is 1.
    EXPECT_EQ(summarise(rows[1]).worst_to_median, 1);
    const std::string table = frame_time_table(rows);
    EXPECT_NE(table.find("caustic_sea"), std::string::npos);
    EXPECT_NE(table.find("0-400"), std::string::npos);
    EXPECT_NE(table.find("30.000"), std::string::npos);
    // With no processor times, the ratio ends the line, printed with two decimals.
    EXPECT_NE(table.find("5.00\n"), std::string::npos) << table;
    // An empty row gives zero figures rather than dividing by zero.
    EXPECT_EQ(summarise(FrameTimeRow{}).worst_ms, 0); // no frames: no figures, no division by zero
    EXPECT_EQ(table.find("cpu"), std::string::npos); // no processor times, no columns for them
}

// A fade darkening the frame makes a row of its own, scene or none, from its first
// millisecond to its last.
TEST(FrameTimes, FadesMakeRowsOfTheirOwn)
{
    // The name gains " + fade to black" while a fade darkens the frame, whether or not a scene
    // runs. Times outside every entry read "(no scene)", even at 400000, one past the schedule.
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
    // Wall times sorted 10, 10, 10, 11, 30 give median 10, worst 30, ratio 3. Processor times
    // sorted 20, 20, 20, 21, 60 give median 20, worst 60, ratio 3. The slow wall frame (k = 2)
    // used ordinary processor time; the slow processor frame (k = 3) took ordinary wall time.
    const double wall[] = {10, 10, 30, 10, 11}, cpu[] = {20, 21, 20, 60, 20};
    for (size_t k = 0; k < std::size(wall); ++k)
        add_frame_time(rows, "asteroid_field", uint32_t(100 * k), wall[k], cpu[k]);
    ASSERT_EQ(rows.size(), 1u);
    const FrameTimeSummary s = summarise(rows[0]);
    EXPECT_EQ(s.worst_to_median, 3);
    EXPECT_EQ(s.cpu_median_ms, 20);
    EXPECT_EQ(s.cpu_worst_to_median, 3);
    const std::string table = frame_time_table(rows);
    // Given processor times, the table adds these columns at the end of the header.
    EXPECT_NE(table.find("cpu median ms cpu worst/median\n"), std::string::npos) << table;
    // The row's tail: the wall ratio, the processor median to three decimals and the processor
    // ratio to two, right-aligned in their columns.
    EXPECT_NE(table.find("        3.00        20.000             3.00\n"), std::string::npos) << table;
}

} // namespace
