// The show's timeline: which scene runs at each millisecond, the crossfades between
// scenes, the fades to black, the glitch bursts and the window of the edge overlay.
// The soundtrack's composer reads the same tables.
#pragma once

#include <cstdint>
#include <string>
#include <span>

// One scene call: the scene function and the offset its scene time counts from.
// One scene takes a mode as its second argument.
struct SceneCall {
    void (*scene)(int t) = nullptr;
    void (*scene_with_mode)(int t, int mode) = nullptr;
    uint32_t offset = 0; // show_ms at which the scene time is 0
    int mode = 0;

    constexpr SceneCall() = default;
    constexpr SceneCall(void (*f)(int), uint32_t off) : scene(f), offset(off) {}
    constexpr SceneCall(void (*f)(int, int), uint32_t off, int m) : scene_with_mode(f), offset(off), mode(m) {}
};

// A window of the scene schedule, first and last millisecond of show_ms included.
// Without an outgoing scene the incoming one runs alone; with one, the entry is a
// crossfade and the blend gets the milliseconds since the window opened.
struct ScheduleEntry {
    uint32_t first;
    uint32_t last;
    SceneCall outgoing;
    SceneCall incoming;
};

enum class FadeShape {
    fade_out, // draw_blackout(show_ms - origin, duration)
    fade_in,  // draw_blackout(origin - show_ms, duration)
    black,    // draw_blackout(duration, duration)
};

// A window of the fade-to-black schedule, first and last millisecond included.
struct FadeEntry {
    uint32_t first;
    uint32_t last;
    FadeShape shape;
    uint32_t origin; // ms; unused for black
    int duration;    // ms
};

// Both tables in the order the frame driver tests them.
extern const std::span<const ScheduleEntry> scene_schedule;
extern const std::span<const FadeEntry> fade_schedule;
// Show times at which an 800 ms burst of glitch lines starts, in order.
extern const std::span<const uint32_t> glitch_line_starts;
constexpr uint32_t glitch_burst_ms = 800;

// After this show_ms the show closes itself.
constexpr uint32_t show_end_ms = 400'000;

// first - 1 < show_ms < last + 1: two strict comparisons on the unsigned clock.
bool in_window(uint32_t first, uint32_t last, uint32_t show_ms);
// The entry whose window holds show_ms, or null where no scene runs.
const ScheduleEntry* schedule_entry_at(uint32_t show_ms);
bool is_crossfade(const ScheduleEntry& entry);
// What the schedule draws at show_ms, for tools: a scene's name (with its mode
// where it takes one), "crossfade A -> B", or "(no scene)".
std::string schedule_label(uint32_t show_ms);
// Signed scene time: show_ms minus the call's offset.
int scene_time(const SceneCall& call, uint32_t show_ms);
// Milliseconds since a crossfade's window opened: 1 … 500.
int crossfade_elapsed(const ScheduleEntry& entry, uint32_t show_ms);
int fade_elapsed(const FadeEntry& fade, uint32_t show_ms);

void run_scene_call(const SceneCall& call, uint32_t show_ms);
// Runs the entry whose window holds show_ms, a crossfade with its three steps.
void run_scene_schedule(uint32_t show_ms);
// Darkens the frame for every fade whose window holds show_ms.
void run_fade_schedule(uint32_t show_ms);
// The edge overlay frames every frame but those of 88 000 … 105 000 ms.
bool edge_overlay_shown(uint32_t show_ms);
