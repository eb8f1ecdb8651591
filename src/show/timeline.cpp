/*
 * Holds the show's schedules as constant tables, checked at compile time by static_asserts, and
 * exposes them to the rest of the program as spans. Each frame, run_scene_schedule scans the scene
 * table for the window holding show_ms and runs its scene, with the scene time counted from that
 * call's offset. A crossfade row runs four steps in a fixed order around its two scenes.
 * run_fade_schedule then darkens the frame for each fade window holding the same time, and
 * schedule_label turns a lookup into text for tools.
 */
#include "show/timeline.h"

#include <iterator>
#include <span>

#include "scenes/scenes.h"
#include "show/transitions.h"

namespace {

// Shorthands that keep each schedule row on one line.
constexpr SceneCall none{};
using S = SceneCall;

// Rows are scanned in order and the first window holding show_ms wins; times in no window draw no
// scene. Example: at 26 500 the crossfade row runs scene_twisting_cloud_tunnel at 26 500 − 17 500
// = 9 000 and scene_sculpture_on_rings at 250.
constexpr ScheduleEntry schedule_rows[] = {
    // first     last       outgoing (crossfades only)                    incoming, or the scene alone
    {1,         17'500,    none,                                          S{scene_caustic_sea, 0}},
    {17'501,    26'250,    none,                                          S{scene_twisting_cloud_tunnel, 17'500}},
    {26'251,    26'750,    S{scene_twisting_cloud_tunnel, 17'500},        S{scene_sculpture_on_rings, 26'250, 1}},
    {26'751,    35'000,    none,                                          S{scene_sculpture_on_rings, 26'250, 1}},
    {35'001,    43'750,    none,                                          S{scene_sculpture_on_rings, 26'250, 2}},
    {43'751,    44'250,    S{scene_sculpture_on_rings, 26'250, 2},        S{scene_liquid_sprites, 43'750}},
    {44'251,    52'500,    none,                                          S{scene_liquid_sprites, 43'750}},
    {52'501,    53'000,    S{scene_liquid_sprites, 43'750},               S{scene_cloud_tunnel_ripple, 52'500}},
    {53'001,    61'250,    none,                                          S{scene_cloud_tunnel_ripple, 52'500}},
    {61'251,    61'750,    S{scene_cloud_tunnel_ripple, 52'500},          S{scene_caustic_layers, 61'250}},
    {61'751,    78'750,    none,                                          S{scene_caustic_layers, 61'250}},
    {78'751,    79'250,    S{scene_caustic_layers, 61'250},               S{scene_cloud_spin, 78'750}},
    {79'251,    87'500,    none,                                          S{scene_cloud_spin, 78'750}},
    {87'501,    88'000,    S{scene_cloud_spin, 78'750},                   S{scene_screen_object, 87'500}},
    {88'001,    105'000,   none,                                          S{scene_screen_object, 87'500}},
    // 105 001 … 106 500: no scene
    {106'501,   123'500,   none,                                          S{scene_sea_tunnel, 106'500}},
    {123'501,   124'000,   S{scene_sea_tunnel, 106'500},                  S{scene_spark_spin, 122'500}},
    {124'001,   132'250,   none,                                          S{scene_spark_spin, 122'500}},
    {132'251,   132'750,   S{scene_spark_spin, 122'500},                  S{scene_sea_starfield, 131'250}},
    {132'751,   148'750,   none,                                          S{scene_sea_starfield, 131'250}},
    {148'751,   149'250,   S{scene_sea_starfield, 131'250},               S{scene_circle_stars, 148'750}},
    {149'251,   166'250,   none,                                          S{scene_circle_stars, 148'750}},
    {166'251,   166'750,   S{scene_circle_stars, 148'750},                S{scene_asteroid_field, 166'250}},
    {166'751,   183'750,   none,                                          S{scene_asteroid_field, 166'250}},
    {183'751,   184'250,   S{scene_asteroid_field, 166'250},              S{scene_monitor_tower, 183'750}},
    {184'251,   201'250,   none,                                          S{scene_monitor_tower, 183'750}},
    // 201 251 … 206 000: no scene. From here on, windows that meet leave their shared
    // millisecond without a scene.
    {206'001,   218'124,   none,                                          S{scene_rippling_sea, 206'000}},
    {218'126,   242'374,   none,                                          S{scene_heart_swarm, 218'125}},
    {242'376,   242'875,   S{scene_heart_swarm, 218'125},                 S{scene_leaf_tube, 242'375}},
    {242'876,   254'499,   none,                                          S{scene_leaf_tube, 242'375}},
    {254'501,   255'000,   S{scene_leaf_tube, 242'375},                   S{scene_rippled_tunnel_asteroids, 254'500}},
    {255'001,   278'749,   none,                                          S{scene_rippled_tunnel_asteroids, 254'500}},
    // 278 750 … 283 750: no scene
    {283'751,   302'999,   none,                                          S{scene_fog_tunnel_twist, 283'750}},
    {303'001,   303'500,   S{scene_fog_tunnel_twist, 283'750},            S{scene_gold_over_pyrite, 303'000}},
    {303'501,   315'124,   none,                                          S{scene_gold_over_pyrite, 303'000}},
    {315'126,   315'625,   S{scene_gold_over_pyrite, 303'000},            S{scene_flower_tufts, 315'125}},
    {315'626,   327'249,   none,                                          S{scene_flower_tufts, 315'125}},
    {327'251,   327'750,   S{scene_flower_tufts, 315'125},                S{scene_azurite_clouds, 327'250}},
    {327'751,   339'374,   none,                                          S{scene_azurite_clouds, 327'250}},
    {339'376,   339'875,   S{scene_azurite_clouds, 327'250},              S{scene_text_ring, 339'375}},
    {339'876,   350'499,   none,                                          S{scene_text_ring, 339'375}},
    {350'501,   351'000,   S{scene_text_ring, 339'375},                   S{scene_pods_text_ring, 350'500}},
    {351'001,   363'624,   none,                                          S{scene_pods_text_ring, 350'500}},
    {363'626,   364'125,   S{scene_pods_text_ring, 350'500},              S{scene_amethyst_wave_scroller, 363'625}},
    {364'126,   399'999,   none,                                          S{scene_amethyst_wave_scroller, 363'625}},
    // from 400 000: no scene
};
// Pins the row count, so adding or dropping a row fails to compile until the count changes with
// it.
static_assert(std::size(schedule_rows) == 45);

using enum FadeShape;

// A fade_out row starts near clear and ends opaque: at 16 001 the alpha is 1 × 255 / 1500 = 0, at
// 17 500 it is 1500 × 255 / 1500 = 255. A black row passes its duration as the elapsed time too,
// so its alpha is always 255 and the duration acts only as the divisor.
constexpr FadeEntry fade_rows[] = {
    // first     last       shape      origin    duration
    {16'001,    17'500,    fade_out,  16'000,   1500}, // the first scene fades to black
    {102'001,   105'000,   fade_out,  102'000,  3000},
    {106'501,   107'500,   fade_in,   107'500,  1000}, // opacity falls from 254/255 to 0
    {195'001,   202'000,   fade_out,  195'000,  7000}, // the scene ends at 6250/7000
    {278'001,   279'500,   fade_out,  278'000,  1500}, // the scene ends half faded
    {299'001,   299'300,   fade_out,  299'000,  300},
    {299'301,   300'000,   black,     0,        100},
    {300'001,   300'300,   fade_out,  300'000,  300},
    {300'301,   301'000,   black,     0,        100},
    {319'001,   319'300,   fade_out,  319'000,  300},
    {319'301,   320'000,   black,     0,        100},
    {321'001,   321'300,   fade_out,  321'000,  300},
    {321'301,   321'500,   black,     0,        100},
    {322'001,   322'300,   fade_out,  322'000,  300},
    {322'301,   322'500,   black,     0,        100},
    {398'001,   400'000,   fade_out,  398'000,  2000}, // final fade to black
};
// Pins the fade row count the same way as the scene table.
static_assert(std::size(fade_rows) == 16);

// A burst holds for show times start + 1 … start + 799, as glitch_burst_elapsed tests with two
// strict comparisons.
constexpr uint32_t glitch_starts[] = {
    233'500, 239'000, 244'500, 250'000, 256'000, 261'000, 267'000, 272'500, 283'500, 289'000,
    295'000, 306'000, 311'500, 317'000, 348'500, 351'000, 355'500, 361'500, 367'500,
};
static_assert(std::size(glitch_starts) == 19, "nineteen bursts of glitch lines");
// Bursts never meet, so at most one runs at any show time.
constexpr bool bursts_apart()
{
    // Each start must come at least glitch_burst_ms after the one before, which also forces
    // ascending order; for example, 233 500 and 239 000 are 5 500 apart.
    for (size_t k = 1; k < std::size(glitch_starts); ++k)
        if (glitch_starts[k] < glitch_starts[k - 1] + glitch_burst_ms)
            return false;
    return true;
}
// A start moved within 800 ms of its neighbour stops the build.
static_assert(bursts_apart());

// The edge overlay is absent from 88 000 to 105 000 ms, both included.
constexpr uint32_t edge_overlay_gap_first = 88'000;
constexpr uint32_t edge_overlay_gap_last = 105'000;

} // namespace

// Each span views an array of static storage, so it stays valid for the whole run.
const std::span<const ScheduleEntry> scene_schedule{schedule_rows};
const std::span<const FadeEntry> fade_schedule{fade_rows};
const std::span<const uint32_t> glitch_line_starts{glitch_starts};

bool in_window(uint32_t first, uint32_t last, uint32_t show_ms)
{
    // Example with first 1 and last 17 500: 0 fails, 1 and 17 500 pass, 17 501 fails. Every first
    // in these tables is at least 1, so first − 1 does not wrap.
    return first - 1 < show_ms && show_ms < last + 1;
}

const ScheduleEntry* schedule_entry_at(uint32_t show_ms)
{
    // Linear scan; it returns a pointer into the static table, never a copy.
    for (const ScheduleEntry& entry : scene_schedule)
        if (in_window(entry.first, entry.last, show_ms))
            return &entry;
    return nullptr;
}

bool is_crossfade(const ScheduleEntry& entry)
{
    // Crossfade rows set the outgoing call through a constructor, while the none shorthand leaves
    // both pointers null.
    return entry.outgoing.scene || entry.outgoing.scene_with_mode;
}

int scene_time(const SceneCall& call, uint32_t show_ms)
{
    // The unsigned difference becomes a negative int when show_ms lies before the offset. Example:
    // scene_spark_spin starts its window at 123 501 with offset 122 500, so its first scene time
    // is 1 001.
    return int(show_ms - call.offset);
}

int crossfade_elapsed(const ScheduleEntry& entry, uint32_t show_ms)
{
    // Example for the window opening at 26 251: 26 251 gives 1 and 26 750 gives 500.
    // crossfade_blend then goes from alpha 255 − 1 × 255 / 500 = 255 down to 0.
    return int(show_ms - (entry.first - 1));
}

int fade_elapsed(const FadeEntry& fade, uint32_t show_ms)
{
    // fade_out counts up from its origin and fade_in counts down to its origin. For black, elapsed
    // equals the duration.
    switch (fade.shape) {
    case FadeShape::fade_out:
        return int(show_ms - fade.origin);
    case FadeShape::fade_in:
        return int(fade.origin - show_ms);
    case FadeShape::black:
        return fade.duration;
    }
    // Reached only when shape holds none of the three enumerators.
    return 0;
}

void run_scene_call(const SceneCall& call, uint32_t show_ms)
{
    // The mode pointer is tried first, and only the mode constructor sets it.
    if (call.scene_with_mode)
        call.scene_with_mode(scene_time(call, show_ms), call.mode);
    else
        call.scene(scene_time(call, show_ms));
}

void run_scene_schedule(uint32_t show_ms)
{
    // No entry means the frame keeps just its clear, apart from the fades and overlays drawn
    // after.
    const ScheduleEntry* entry = schedule_entry_at(show_ms);
    if (!entry)
        return;
    if (!is_crossfade(*entry)) {
        run_scene_call(entry->incoming, show_ms);
        return;
    }
    // The order is needed: the outgoing scene draws into the 512-pixel viewport, capture copies
    // that corner to crossfade_texture and restores the full viewport and a cleared frame, the
    // incoming scene draws, and blend lays the copy over it with falling alpha.
    crossfade_begin();
    run_scene_call(entry->outgoing, show_ms);
    crossfade_capture();
    run_scene_call(entry->incoming, show_ms);
    crossfade_blend(crossfade_elapsed(*entry, show_ms));
}

void run_fade_schedule(uint32_t show_ms)
{
    // No early exit, so each fade window holding show_ms draws its own blackout.
    for (const FadeEntry& fade : fade_schedule)
        if (in_window(fade.first, fade.last, show_ms))
            draw_blackout(fade_elapsed(fade, show_ms), fade.duration);
}

bool edge_overlay_shown(uint32_t show_ms)
{
    // Both gap ends, 88 000 and 105 000, count as inside the gap.
    return show_ms < edge_overlay_gap_first || show_ms > edge_overlay_gap_last;
}

namespace {

std::string call_label(const SceneCall& call)
{
    // Mode calls get their mode after the name, as in "scene (mode 2)".
    if (call.scene_with_mode)
        return std::string(scene_name(call.scene_with_mode)) + " (mode " + std::to_string(call.mode) + ")";
    const char* name = scene_name(call.scene);
    // Plain calls fall back to "?" when scene_name returns null.
    return name ? name : "?";
}

} // namespace

std::string schedule_label(uint32_t show_ms)
{
    // Uses the same lookup as run_scene_schedule, so the label matches what the frame at show_ms
    // draws.
    const ScheduleEntry* e = schedule_entry_at(show_ms);
    if (!e)
        return "(no scene)";
    if (is_crossfade(*e))
        return "crossfade " + call_label(e->outgoing) + " -> " + call_label(e->incoming);
    return call_label(e->incoming);
}
