// The show's timeline: which entry runs at each boundary millisecond, the fades,
// the edge-overlay window, the clock and the frame-rate title.
#include <gtest/gtest.h>

#include <vector>

#include "fake_platform.h"
#include "host/show_clock.h"
#include "scenes/scenes.h"
#include "show/timeline.h"

namespace {

using Plain = void (*)(int);
using Moded = void (*)(int, int);

// An expected scene call: exactly one of the two pointers is set for a running scene, and both
// null mean no call; t is the scene's own time, mode only matters for the two-argument form.
struct Call {
    Plain scene = nullptr;
    Moded moded = nullptr;
    int t = 0;
    int mode = 0;
};

// Each overload leaves the other pointer null, so expect_call can compare both pointers directly.
Call call(Plain f, int t) { return {f, nullptr, t, 0}; }
Call call(Moded f, int t, int mode) { return {nullptr, f, t, mode}; }

// blend is the expected crossfade_elapsed value, checked only when outgoing is set.
struct Expected {
    uint32_t show_ms;
    Call outgoing; // empty unless the entry is a crossfade
    Call incoming; // empty where no scene runs
    int blend = 0;
};

// Compares the pointer of each form, the scene time that scene_time derives from the entry at ms,
// and the mode, tagging failures with which side and the millisecond.
void expect_call(const SceneCall& actual, const Call& wanted, uint32_t ms, const char* which)
{
    EXPECT_EQ(actual.scene, wanted.scene) << which << " at " << ms;
    EXPECT_EQ(actual.scene_with_mode, wanted.moded) << which << " at " << ms;
    EXPECT_EQ(scene_time(actual, ms), wanted.t) << which << " at " << ms;
    EXPECT_EQ(actual.mode, wanted.mode) << which << " at " << ms;
}

// Both pointers null: stands for "not a crossfade" as outgoing and for "no scene" as incoming.
const Call nothing{};

// Cases sit on window edges; at 26'251, the first millisecond of a crossfade, the outgoing tunnel
// is at 8'751 (26'251 − 17'500), the incoming scene at 1 and the blend at 1, reaching 500 at
// 26'750, the window's last millisecond.
TEST(Timeline, EachBoundaryDrawsExactlyItsEntry)
{
    const Expected cases[] = {
        {0, nothing, nothing},
        {1, nothing, call(scene_caustic_sea, 1)},
        {17'500, nothing, call(scene_caustic_sea, 17'500)},
        {17'501, nothing, call(scene_twisting_cloud_tunnel, 1)},
        {26'250, nothing, call(scene_twisting_cloud_tunnel, 8'750)},
        {26'251, call(scene_twisting_cloud_tunnel, 8'751), call(scene_sculpture_on_rings, 1, 1), 1},
        {26'750, call(scene_twisting_cloud_tunnel, 9'250), call(scene_sculpture_on_rings, 500, 1), 500},
        {26'751, nothing, call(scene_sculpture_on_rings, 501, 1)},
        {35'000, nothing, call(scene_sculpture_on_rings, 8'750, 1)},
        {35'001, nothing, call(scene_sculpture_on_rings, 8'751, 2)},
        {43'751, call(scene_sculpture_on_rings, 17'501, 2), call(scene_liquid_sprites, 1), 1},
        {52'501, call(scene_liquid_sprites, 8'751), call(scene_cloud_tunnel_ripple, 1), 1},
        {61'750, call(scene_cloud_tunnel_ripple, 9'250), call(scene_caustic_layers, 500), 500},
        {78'751, call(scene_caustic_layers, 17'501), call(scene_cloud_spin, 1), 1},
        {87'501, call(scene_cloud_spin, 8'751), call(scene_screen_object, 1), 1},
        {105'000, nothing, call(scene_screen_object, 17'500)},
        {105'001, nothing, nothing},
        {106'500, nothing, nothing},
        {106'501, nothing, call(scene_sea_tunnel, 1)},
        {123'501, call(scene_sea_tunnel, 17'001), call(scene_spark_spin, 1'001), 1},
        {124'001, nothing, call(scene_spark_spin, 1'501)},
        {132'251, call(scene_spark_spin, 9'751), call(scene_sea_starfield, 1'001), 1},
        {148'751, call(scene_sea_starfield, 17'501), call(scene_circle_stars, 1), 1},
        {166'251, call(scene_circle_stars, 17'501), call(scene_asteroid_field, 1), 1},
        {183'751, call(scene_asteroid_field, 17'501), call(scene_monitor_tower, 1), 1},
        {201'250, nothing, call(scene_monitor_tower, 17'500)},
        {201'251, nothing, nothing},
        {206'000, nothing, nothing},
        {206'001, nothing, call(scene_rippling_sea, 1)},
        {218'124, nothing, call(scene_rippling_sea, 12'124)},
        {218'125, nothing, nothing},
        {218'126, nothing, call(scene_heart_swarm, 1)},
        {242'375, nothing, nothing},
        {242'376, call(scene_heart_swarm, 24'251), call(scene_leaf_tube, 1), 1},
        {254'500, nothing, nothing},
        {254'501, call(scene_leaf_tube, 12'126), call(scene_rippled_tunnel_asteroids, 1), 1},
        {278'749, nothing, call(scene_rippled_tunnel_asteroids, 24'249)},
        {278'750, nothing, nothing},
        {283'750, nothing, nothing},
        {283'751, nothing, call(scene_fog_tunnel_twist, 1)},
        {303'000, nothing, nothing},
        {303'001, call(scene_fog_tunnel_twist, 19'251), call(scene_gold_over_pyrite, 1), 1},
        {315'125, nothing, nothing},
        {315'126, call(scene_gold_over_pyrite, 12'126), call(scene_flower_tufts, 1), 1},
        {327'250, nothing, nothing},
        {327'251, call(scene_flower_tufts, 12'126), call(scene_azurite_clouds, 1), 1},
        {339'375, nothing, nothing},
        {339'376, call(scene_azurite_clouds, 12'126), call(scene_text_ring, 1), 1},
        {350'500, nothing, nothing},
        {350'501, call(scene_text_ring, 11'126), call(scene_pods_text_ring, 1), 1},
        {363'625, nothing, nothing},
        {363'626, call(scene_pods_text_ring, 13'126), call(scene_amethyst_wave_scroller, 1), 1},
        {364'125, call(scene_pods_text_ring, 13'625), call(scene_amethyst_wave_scroller, 500), 500},
        {364'126, nothing, call(scene_amethyst_wave_scroller, 501)},
        {399'999, nothing, call(scene_amethyst_wave_scroller, 36'374)},
        {400'000, nothing, nothing},
        {400'001, nothing, nothing},
        {0xFFFF'FFFFu, nothing, nothing},
    };
    // An empty incoming call means schedule_entry_at must return null; otherwise the entry must
    // exist and is a crossfade exactly when an outgoing call is expected.
    for (const Expected& c : cases) {
        const ScheduleEntry* entry = schedule_entry_at(c.show_ms);
        if (!c.incoming.scene && !c.incoming.moded) {
            EXPECT_EQ(entry, nullptr) << "no scene expected at " << c.show_ms;
            continue;
        }
        // ASSERT stops the test here, so the dereferences below never see a null entry.
        ASSERT_NE(entry, nullptr) << c.show_ms;
        expect_call(entry->incoming, c.incoming, c.show_ms, "incoming");
        const bool crossfade = c.outgoing.scene || c.outgoing.moded;
        EXPECT_EQ(is_crossfade(*entry), crossfade) << c.show_ms;
        if (crossfade) {
            expect_call(entry->outgoing, c.outgoing, c.show_ms, "outgoing");
            // The blend is checked only for crossfades, since plain entries carry none.
            EXPECT_EQ(crossfade_elapsed(*entry, c.show_ms), c.blend) << c.show_ms;
        }
    }
}

// Windows are inclusive, so a 500 ms crossfade spans first..first+499, as 26'251..26'750; each
// window must start after the previous one's last millisecond, which also keeps the table sorted.
TEST(Timeline, WindowsNeverOverlapAndEveryCrossfadeLasts500Ms)
{
    for (size_t i = 0; i < scene_schedule.size(); ++i) {
        const ScheduleEntry& e = scene_schedule[i];
        EXPECT_LE(e.first, e.last);
        if (i > 0) {
            EXPECT_GT(e.first, scene_schedule[i - 1].last) << "row " << i;
        }
        if (is_crossfade(e)) {
            EXPECT_EQ(e.last - e.first + 1, 500u) << "row " << i;
        }
    }
}

// One fade-to-black active at a millisecond: its elapsed time and its full duration.
struct Blackout {
    int elapsed;
    int duration;
};

// Collects every fade whose window holds ms, in fade_schedule order; several can overlap, hence a
// vector rather than one entry.
std::vector<Blackout> blackouts_at(uint32_t ms)
{
    std::vector<Blackout> found;
    for (const FadeEntry& f : fade_schedule)
        if (in_window(f.first, f.last, ms))
            found.push_back({fade_elapsed(f, ms), f.duration});
    return found;
}

// At 106'501 elapsed is 999 of 1000 and at 107'500 it is 0, so this fade counts down; 299'300 and
// 299'301 belong to different fades, one ending at 300 of 300 and the next at 100 of 100.
TEST(Timeline, FadeToBlackSchedule)
{
    struct Case {
        uint32_t show_ms;
        std::vector<Blackout> blackouts;
    };
    const Case cases[] = {
        {16'000, {}},
        {16'001, {{1, 1500}}},
        {17'500, {{1500, 1500}}},
        {17'501, {}},
        {102'001, {{1, 3000}}},
        {105'000, {{3000, 3000}}},
        {106'500, {}},
        {106'501, {{999, 1000}}}, // the fade in starts at 254/255
        {107'500, {{0, 1000}}},
        {107'501, {}},
        {201'250, {{6250, 7000}}},
        {202'000, {{7000, 7000}}},
        {278'749, {{749, 1500}}},
        {299'300, {{300, 300}}},
        {299'301, {{100, 100}}},
        {300'000, {{100, 100}}},
        {300'001, {{1, 300}}},
        {321'500, {{100, 100}}},
        {321'501, {}},
        {322'500, {{100, 100}}},
        {398'000, {}},
        {400'000, {{2000, 2000}}},
        {400'001, {}},
    };
    for (const Case& c : cases) {
        const auto found = blackouts_at(c.show_ms);
        // The sizes are asserted first so the indexed comparisons below stay within both vectors.
        ASSERT_EQ(found.size(), c.blackouts.size()) << c.show_ms;
        for (size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].elapsed, c.blackouts[i].elapsed) << c.show_ms;
            EXPECT_EQ(found[i].duration, c.blackouts[i].duration) << c.show_ms;
        }
    }
}

// Only each window's first and last milliseconds are checked; elapsed must lie in 0..duration at
// both.
TEST(Timeline, FadeWindowsKeepElapsedWithinDuration)
{
    for (const FadeEntry& f : fade_schedule)
        for (uint32_t ms : {f.first, f.last}) {
            EXPECT_GE(fade_elapsed(f, ms), 0) << ms;
            EXPECT_LE(fade_elapsed(f, ms), f.duration) << ms;
        }
}

// The overlay is off over 88'000..105'000 inclusive and on at either side, including after the
// show's end at 400'001.
TEST(Timeline, EdgeOverlayIsAbsentFrom88000To105000)
{
    const std::pair<uint32_t, bool> cases[] = {
        {0, true}, {87'999, true}, {88'000, false}, {100'000, false}, {105'000, false}, {105'001, true}, {400'001, true},
    };
    for (auto [ms, shown] : cases)
        EXPECT_EQ(edge_overlay_shown(ms), shown) << ms;
}

// Tools label what the show draws by the schedule: every scene has its name.
TEST(Timeline, EveryScheduledSceneHasAName)
{
    for (const ScheduleEntry& e : scene_schedule) {
        // A '?' in a label is taken here as a scene left without a name; each window is probed at
        // its first millisecond.
        const std::string label = schedule_label(e.first);
        EXPECT_EQ(label.find('?'), std::string::npos) << e.first << ": " << label;
    }
    EXPECT_EQ(schedule_label(0), "(no scene)");
    // A crossfade label names both scenes in order and, for the two-argument form, the incoming
    // mode.
    EXPECT_EQ(schedule_label(26'500), "crossfade twisting_cloud_tunnel -> sculpture_on_rings (mode 1)");
    EXPECT_EQ(schedule_label(300'000), "fog_tunnel_twist");
}

// The show clock reads the fake platform's tick, which the test sets by hand.
void set_tick(uint32_t ms)
{
    fake.tick = ms;
    fake.tick_step = 0;
}

// The tick wraps between start and advance; unsigned subtraction still yields the true interval,
// 0x100 past 0xFFFF'FF00 being 256 + 256 = 512 ms.
TEST(ShowClock, AWrapOfTheTickChangesNothing)
{
    reset_fake_platform();
    set_tick(0xFFFF'FF00u);
    start_show_clock();
    set_tick(0x0000'0100u); // 512 ms later, past the wrap
    EXPECT_EQ(advance_show_clock(), 512u);
    EXPECT_EQ(fps_accum_ms, 512);
    // 0x164 is 100 ms after 0x100, so the clock reads 512 + 100 = 612 and fps_accum_ms follows it.
    set_tick(0x0000'0164u);
    EXPECT_EQ(advance_show_clock(), 612u);
    EXPECT_EQ(fps_accum_ms, 612);
}

// The title period is 1000 ms: a 1500 ms frame emits a title and keeps the 500 ms excess instead
// of dropping it.
TEST(ShowClock, FrameRateCarriesTheExcessOver)
{
    reset_fake_platform();
    set_tick(0);
    start_show_clock();
    set_tick(1500); // one slow frame of 1500 ms
    advance_show_clock();
    count_frame_for_title();
    EXPECT_EQ(fps_accum_ms, 500);
    EXPECT_EQ(fps_frames, 0);
    // Accumulated 999 ms is below the period, so the frame is only counted.
    set_tick(1999); // 499 ms more: not yet
    advance_show_clock();
    count_frame_for_title();
    EXPECT_EQ(fps_frames, 1);
    // 1 more ms makes 1000: the title is emitted and both counters restart at 0.
    set_tick(2000); // the next title follows one frame later
    advance_show_clock();
    count_frame_for_title();
    EXPECT_EQ(fps_frames, 0);
    EXPECT_EQ(fps_accum_ms, 0);
}

} // namespace
