// The viewer's clock and keys, free of any window: where the show time goes on a
// seek, a step, a scene jump or a loop, which key asks for what, and where the
// 800 × 600 frame sits in a window of any size.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

// A stretch of show time in milliseconds, first and last included.
struct ShowSpan {
    uint32_t first = 0;
    uint32_t last = 0;
    bool operator==(const ShowSpan&) const = default;
};

// The show clock the viewer owns. While playing, the show time is anchor_ms plus the
// ticks since anchor_tick; paused, it stays at show_ms.
struct ViewClock {
    uint32_t show_ms = 0;     // show time of the frame on screen, 0 … show_end_ms
    uint32_t anchor_ms = 0;   // show time at anchor_tick
    uint32_t anchor_tick = 0; // platform tick in ms
    bool paused = false;
    std::optional<ShowSpan> loop;   // show_ms stays inside it while set
    std::optional<uint32_t> loop_a; // an A-B loop's first point, set while its B is awaited
    double speed = 1.0;             // show milliseconds per platform millisecond, min_speed … max_speed
};

// The speeds `[` and `]` reach, each press a factor of speed_step, as a player's.
constexpr double speed_step = 1.1;
constexpr double min_speed = 0.1;
constexpr double max_speed = 10.0;

// How long the viewer's loop may wait for an event before its next pass, in ms:
// not at all while the clock plays; paused, long enough to leave the processor
// idle, short enough that the overlay's frame rate falls to 0 within a second of
// the last frame drawn, as it does while playing.
uint32_t event_wait_ms(const ViewClock& clock);

// One show frame in show time: the step of `,` and `.`.
constexpr uint32_t frame_step_ms = 16;

// The show cut into the windows of its scenes: each begins where the scene schedule
// brings a scene in (its crossfade included) and lasts until the next begins, gaps
// without a scene included; the first begins at 0, the last ends at show_end_ms.
std::span<const uint32_t> scene_starts();
ShowSpan scene_window_at(uint32_t ms);
// The first scene start after ms, or show_end_ms after the last.
uint32_t next_scene_start(uint32_t ms);
// The last scene start before ms, or 0 at the first.
uint32_t previous_scene_start(uint32_t ms);

// Sets the show time to ms clamped to 0 … show_end_ms, anchored at tick. A time
// outside the loop ends the loop; show_end_ms outside a loop pauses the clock.
void seek(ViewClock& clock, int64_t ms, uint32_t tick);
// Moves the clock on to tick while it plays. Past the loop's last millisecond it
// wraps to the loop's first; at show_end_ms it stops there and pauses. True when
// it jumped or paused so (the music follows such a change).
bool advance(ViewClock& clock, uint32_t tick);

enum class ViewAction {
    none,
    toggle_pause,
    back_second,
    forward_second,
    back_ten_seconds,
    forward_ten_seconds,
    step_back,     // paused only
    step_forward,  // paused only
    previous_scene,
    next_scene,
    first_ms,
    last_ms,
    back_minute,
    forward_minute,
    toggle_loop, // loops the window of the scene on screen, or ends the loop
    ab_loop,     // sets the loop's first point, then its last; a third press ends the loop
    slower,
    faster,
    normal_speed,
    screenshot,
    toggle_fullscreen,
    toggle_overlay,
    toggle_keys, // the key table in place of the overlay's lines
    toggle_mute,
    volume_down,
    volume_up,
    quit,
};

// Applies an action that moves the clock; the others leave it as it is. True when
// the show time or the pause changed, so the music follows.
bool apply_clock_action(ViewClock& clock, ViewAction action, uint32_t tick);

// The music's loudness the viewer sets: a percentage of full, and the mute.
struct ViewSound {
    int volume = 100; // 0 … 100
    bool muted = false;
    bool operator==(const ViewSound&) const = default;
};
// One press of `9` or `0`, in percent.
constexpr int volume_step = 2;
// Applies an action on the sound; true when it changed.
bool apply_sound_action(ViewSound& sound, ViewAction action);
// What the music plays at: 0 muted, else the volume.
int sound_level(const ViewSound& sound);

// One row of the key table: a key event code (platform.h), whether Shift must be
// held, and whether holding the key repeats the action.
enum class ShiftRule { either, up, held };
struct KeyBinding {
    uint32_t code;
    ShiftRule shift;
    bool repeats;
    ViewAction action;
    const char* keys; // as --help and the README name them
    const char* what; // what the key does, for --help
};
std::span<const KeyBinding> key_bindings();
// The action of a key event; none for keys the table does not hold and for the
// system's repeats of keys that do not repeat.
ViewAction action_for_key(uint32_t code, bool shift, bool repeat);

// The window pixels the 800 × 600 frame fills in a window of w × h: as large as
// fits with its aspect kept, centred, bars left and right or above and below.
// x and y from the bottom left, as OpenGL counts.
struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const PixelRect&) const = default;
};
PixelRect fit_frame(int window_w, int window_h);
// --render-scale auto: the smallest render scale whose frame is at least as tall
// as the picture fitted into the window (a 1440-pixel-high picture: 3), 1 … 4.
int auto_render_scale(int window_w, int window_h);

// The progress bar along the window's bottom, in window pixels from the top left
// (as the pointer counts): the show's 0 … show_end_ms from its left edge to its
// right. A press a few pixels above or below it still takes it.
PixelRect progress_bar(int window_w, int window_h);
bool on_progress_bar(int x, int y, int window_w, int window_h);
// The show time under window column x, clamped to the bar's ends.
uint32_t progress_bar_ms(int x, int window_w, int window_h);
// The window column of show time ms on the bar.
int progress_bar_x(uint32_t ms, int window_w, int window_h);

// The left mouse button on the window: a press on the bar seeks there and drags
// the time along while held; a double click elsewhere toggles fullscreen.
struct PointerEvent {
    enum class Kind { press, release, motion } kind = Kind::press;
    int x = 0, y = 0; // window pixels from the top left
    int clicks = 1;   // presses in a row: 2 for a double click
};
struct PointerState {
    bool dragging = false; // pressed on the bar and held
};
struct PointerResult {
    std::optional<uint32_t> seek_ms;
    bool toggle_fullscreen = false;
    bool operator==(const PointerResult&) const = default;
};
// bar_shown: whether the bar is drawn (it is hidden with the overlay).
PointerResult apply_pointer(PointerState& state, const PointerEvent& event, int window_w, int window_h, bool bar_shown);
