/*
 * Turns viewer input into changes of a show clock and a sound setting, and places the fixed-aspect
 * frame and a progress bar in window pixels. Key codes go through the key table to a ViewAction,
 * which apply_clock_action or apply_sound_action carries out; pointer events go through
 * apply_pointer to a seek time or a fullscreen toggle. Every jump in show time runs through seek,
 * which clamps it, re-anchors the clock at the given tick and ends the loop or pauses as needed.
 * advance then derives the playing time from that anchor. Scene starts are gathered once from the
 * scene schedule on first use and shared by the scene jumps, the scene loop and the bar's
 * snapping.
 */
#include "view/view_control.h"

#include <algorithm>
#include <vector>

#include "platform/platform.h"
#include "show/timeline.h"
#include "state/frame_state.h"

namespace {

constexpr uint32_t escape = 27, tab = 9, space = ' ', backspace = 8;

constexpr uint32_t key(PlatformKey k)
{
    return uint32_t(k);
}

using enum ViewAction;
using enum ShiftRule;

// action_for_key takes the first row that matches, so rows sharing a code must differ in their
// shift rule; '/' with Shift held is the "?" key.
constexpr KeyBinding key_table[] = {
    // code                        shift   repeats action               keys           what
    {space,                        either, false,  toggle_pause,        "Space",       "pause / play"},
    {key(PlatformKey::left),       up,     true,   back_second,         "Left",        "back 1 s"},
    {key(PlatformKey::right),      up,     true,   forward_second,      "Right",       "forward 1 s"},
    {key(PlatformKey::left),       held,   true,   back_ten_seconds,    "Shift+Left",  "back 10 s"},
    {key(PlatformKey::right),      held,   true,   forward_ten_seconds, "Shift+Right", "forward 10 s"},
    {key(PlatformKey::down),       either, true,   back_minute,         "Down",        "back 1 min"},
    {key(PlatformKey::up),         either, true,   forward_minute,      "Up",          "forward 1 min"},
    {',',                          either, true,   step_back,           ",",           "one frame (16 ms) back, paused"},
    {'.',                          either, true,   step_forward,        ".",           "one frame (16 ms) forward, paused"},
    {key(PlatformKey::page_up),    either, false,  previous_scene,      "PgUp",        "start of this scene, again for the one before"},
    {key(PlatformKey::page_down),  either, false,  next_scene,          "PgDn",        "start of the next scene"},
    {key(PlatformKey::home),       either, false,  first_ms,            "Home",        "start of the show"},
    {key(PlatformKey::end),        either, false,  last_ms,             "End",         "end of the show"},
    {'l',                          up,     false,  ab_loop,             "l",           "A-B loop: set A, then B; again to end it"},
    {'l',                          held,   false,  toggle_loop,         "Shift+L",     "loop this scene / end the loop"},
    {'[',                          either, true,   slower,              "[",           "slower (speed / 1.1)"},
    {']',                          either, true,   faster,              "]",           "faster (speed x 1.1)"},
    {backspace,                    either, false,  normal_speed,        "Backspace",   "normal speed"},
    {'m',                          either, false,  toggle_mute,         "M",           "mute / unmute the music"},
    {'9',                          either, true,   volume_down,         "9",           "music volume down"},
    {'0',                          either, true,   volume_up,           "0",           "music volume up"},
    {'s',                          either, false,  screenshot,          "S",           "save the frame as frame-MS.png"},
    {'f',                          either, false,  toggle_fullscreen,   "F",           "desktop fullscreen / window (or double-click)"},
    {tab,                          either, false,  toggle_overlay,      "Tab",         "show / hide the overlay and the progress bar"},
    {'/',                          held,   false,  toggle_keys,         "?",           "show / hide these keys"},
    {'q',                          either, false,  quit,                "Q",           "quit"},
    {escape,                       either, false,  quit,                "Esc",         "quit"},
};

bool same_call(const SceneCall& a, const SceneCall& b)
{
    return a.scene == b.scene && a.scene_with_mode == b.scene_with_mode && a.offset == b.offset && a.mode == b.mode;
}

// A new scene starts where an entry's incoming call differs from the previous entry's; repeated
// calls add no start. 0 always leads, so the first entry's own start is never pushed, and the
// binary searches below rely on this list rising.
std::vector<uint32_t> collect_scene_starts()
{
    std::vector<uint32_t> starts = {0};
    const SceneCall* previous = nullptr;
    for (const ScheduleEntry& entry : scene_schedule) {
        if (previous && !same_call(*previous, entry.incoming))
            starts.push_back(entry.first);
        previous = &entry.incoming;
    }
    return starts;
}

uint32_t clamp_to_show(int64_t ms)
{
    return uint32_t(std::clamp<int64_t>(ms, 0, show_end_ms));
}

} // namespace

std::span<const uint32_t> scene_starts()
{
    // Built once on first call; later calls share the same vector.
    static const std::vector<uint32_t> starts = collect_scene_starts();
    return starts;
}

ShowSpan scene_window_at(uint32_t ms)
{
    const auto starts = scene_starts();
    // starts[0] is 0, so next is never begin() and next - 1 is valid; with starts {0, 5000,
    // 12000}, ms 7000 gives {5000, 11999} and ms 12000 gives {12000, show_end_ms}.
    const auto next = std::upper_bound(starts.begin(), starts.end(), ms);
    return {*(next - 1), next == starts.end() ? show_end_ms : *next - 1};
}

uint32_t next_scene_start(uint32_t ms)
{
    const auto starts = scene_starts();
    const auto next = std::upper_bound(starts.begin(), starts.end(), ms);
    return next == starts.end() ? show_end_ms : *next;
}

uint32_t previous_scene_start(uint32_t ms)
{
    const auto starts = scene_starts();
    // lower_bound finds the first start at or after ms, so inside a scene this is that scene's
    // start, while on a start it is the one before: with {0, 5000, 12000}, 7000 gives 5000, 5000
    // gives 0 and 0 gives 0.
    const auto at_or_after = std::lower_bound(starts.begin(), starts.end(), ms);
    return at_or_after == starts.begin() ? 0 : *(at_or_after - 1);
}

void seek(ViewClock& clock, int64_t ms, uint32_t tick)
{
    clock.show_ms = clamp_to_show(ms);
    // Re-anchoring makes advance count ticks from this moment, so time already played is not added
    // again.
    clock.anchor_ms = clock.show_ms;
    clock.anchor_tick = tick;
    if (clock.loop && (clock.show_ms < clock.loop->first || clock.show_ms > clock.loop->last))
        clock.loop.reset();
    // At the end the show stops: at once, not on the next frame, so that the keys
    // after End find it paused however soon they come.
    if (clock.show_ms == show_end_ms && !clock.loop)
        clock.paused = true;
}

bool advance(ViewClock& clock, uint32_t tick)
{
    if (clock.paused)
        return false;
    // The unsigned subtraction stays correct when the 32-bit tick wraps. For example, anchor_ms
    // 1000, 500 ticks later at speed 2.0, gives 2000.
    const uint64_t ms = uint64_t(clock.anchor_ms) + uint64_t(double(uint32_t(tick - clock.anchor_tick)) * clock.speed);
    if (clock.loop && ms > clock.loop->last) {
        // With loop {1000, 1999} the length is 1000, so ms 2300 wraps to 1000 + 1300 % 1000 =
        // 1300. The seek re-anchors there at this tick.
        const uint64_t length = uint64_t(clock.loop->last) - clock.loop->first + 1;
        seek(clock, int64_t(clock.loop->first + (ms - clock.loop->first) % length), tick);
        return true;
    }
    // Checked after the loop, so a loop ending at show_end_ms wraps instead of stopping. Outside a
    // loop, seek pauses the clock here.
    if (ms >= show_end_ms) {
        seek(clock, show_end_ms, tick);
        return true;
    }
    // The anchor is kept, so later calls still measure from it and rounding does not pile up.
    clock.show_ms = uint32_t(ms);
    return false;
}

uint32_t event_wait_ms(const ViewClock& clock)
{
    constexpr uint32_t paused_wait_ms = 100;
    return clock.paused ? paused_wait_ms : 0;
}

namespace {

// l: A where nothing loops, then B (the loop from the earlier to the later, which
// plays on to its end and wraps), then no loop. Whatever loops, l ends it.
void set_ab_point(ViewClock& clock)
{
    // Whatever the state, three presses cycle back to no loop and no pending A.
    if (clock.loop) {
        clock.loop.reset();
        clock.loop_a.reset();
    } else if (clock.loop_a) {
        // min and max let B lie before A: A at 8000 and B at 3000 loop {3000, 8000}.
        clock.loop = ShowSpan{std::min(*clock.loop_a, clock.show_ms), std::max(*clock.loop_a, clock.show_ms)};
        clock.loop_a.reset();
    } else {
        clock.loop_a = clock.show_ms;
    }
}

void set_speed(ViewClock& clock, double speed, uint32_t tick)
{
    clock.speed = std::clamp(speed, min_speed, max_speed);
    // Seeking to the current time re-anchors the clock, so ticks played at the old speed are not
    // rescaled by the new one.
    seek(clock, clock.show_ms, tick); // the new speed counts from now
}

} // namespace

bool apply_clock_action(ViewClock& clock, ViewAction action, uint32_t tick)
{
    // Signed, so the backward jumps can go below 0 before seek clamps them.
    const int64_t now = clock.show_ms;
    switch (action) {
    case toggle_pause:
        clock.paused = !clock.paused;
        // Playing on from the end starts the show again.
        seek(clock, !clock.paused && now == show_end_ms && !clock.loop ? 0 : now, tick);
        return true;
    case back_second:
        seek(clock, now - 1000, tick);
        return true;
    case forward_second:
        seek(clock, now + 1000, tick);
        return true;
    case back_ten_seconds:
        seek(clock, now - 10'000, tick);
        return true;
    case forward_ten_seconds:
        seek(clock, now + 10'000, tick);
        return true;
    case back_minute:
        seek(clock, now - 60'000, tick);
        return true;
    case forward_minute:
        seek(clock, now + 60'000, tick);
        return true;
    case slower:
        set_speed(clock, clock.speed / speed_step, tick);
        return true;
    case faster:
        set_speed(clock, clock.speed * speed_step, tick);
        return true;
    case normal_speed:
        set_speed(clock, 1.0, tick);
        return true;
    case ab_loop:
        set_ab_point(clock);
        // The show time and pause stay as they are, so the music needs no change.
        return false;
    case step_back:
    case step_forward:
        // While playing, a step is ignored and reports no change.
        if (!clock.paused)
            return false;
        seek(clock, action == step_back ? now - int64_t(frame_step_ms) : now + frame_step_ms, tick);
        return true;
    case previous_scene:
        seek(clock, previous_scene_start(clock.show_ms), tick);
        return true;
    case next_scene:
        seek(clock, next_scene_start(clock.show_ms), tick);
        return true;
    case first_ms:
        seek(clock, 0, tick);
        return true;
    case last_ms:
        seek(clock, show_end_ms, tick);
        return true;
    case toggle_loop:
        if (clock.loop)
            clock.loop.reset();
        else
            clock.loop = scene_window_at(clock.show_ms);
        // Either way a pending A point is dropped. The seek then re-anchors, and ending a loop at
        // show_end_ms lets it pause.
        clock.loop_a.reset();
        seek(clock, now, tick);
        return true;
    case none:
    case screenshot:
    case toggle_fullscreen:
    case toggle_overlay:
    case toggle_keys:
    case toggle_mute:
    case volume_down:
    case volume_up:
    case quit:
        return false;
    }
    // Reached only for a value outside the enumerators.
    return false;
}

bool apply_sound_action(ViewSound& sound, ViewAction action)
{
    // The copy lets a change be detected: volume_up at 100 clamps back to 100 and reports false,
    // as do actions that do not touch the sound.
    const ViewSound before = sound;
    if (action == toggle_mute)
        sound.muted = !sound.muted;
    else if (action == volume_down || action == volume_up)
        sound.volume = std::clamp(sound.volume + (action == volume_up ? volume_step : -volume_step), 0, 100);
    return sound != before;
}

int sound_level(const ViewSound& sound)
{
    return sound.muted ? 0 : sound.volume;
}

std::span<const KeyBinding> key_bindings()
{
    return key_table;
}

ViewAction action_for_key(uint32_t code, bool shift, bool repeat)
{
    for (const KeyBinding& b : key_table) {
        // An either row matches both shift states, an up row only without Shift, and a held row
        // only with it.
        if (b.code != code || (b.shift == held && !shift) || (b.shift == up && shift))
            continue;
        // A repeat of a non-repeating key returns none at once rather than searching later rows.
        return repeat && !b.repeats ? none : b.action;
    }
    return none;
}

PixelRect fit_frame(int window_w, int window_h)
{
    // A zero or negative size gives an empty rect.
    if (window_w <= 0 || window_h <= 0)
        return {};
    // Wider than 4:3: full height, bars left and right; otherwise full width.
    if (int64_t(window_w) * show_height >= int64_t(window_h) * show_width) {
        const int w = int(int64_t(window_h) * show_width / show_height);
        return {(window_w - w) / 2, 0, w, window_h};
    }
    const int h = int(int64_t(window_w) * show_height / show_width);
    return {0, (window_h - h) / 2, window_w, h};
}

int auto_render_scale(int window_w, int window_h)
{
    const int picture_h = fit_frame(window_w, window_h).h;
    // A ceiling division of the fitted height. An empty window gives 0, which the clamp lifts to
    // 1.
    return std::clamp((picture_h + show_height - 1) / show_height, 1, max_render_scale);
}

namespace {

constexpr int bar_margin = 8; // window pixels between the bar and the window's edges
constexpr int bar_height = 10;
constexpr int bar_slack = 6;  // window pixels above and below the bar that still take a press

} // namespace

PixelRect progress_bar(int window_w, int window_h)
{
    const int w = window_w - 2 * bar_margin;
    // Requiring w of at least 2 keeps bar.w - 1, the divisor in progress_bar_ms, nonzero. A window
    // of 1000 × 700 gives {8, 682, 984, 10}.
    if (w < 2 || window_h < bar_height + 2 * bar_margin)
        return {};
    return {bar_margin, window_h - bar_margin - bar_height, w, bar_height};
}

bool on_progress_bar(int x, int y, int window_w, int window_h)
{
    const PixelRect bar = progress_bar(window_w, window_h);
    // The empty bar of a small window never takes a press. The slack widens the bar only
    // vertically.
    return bar.w > 0 && x >= bar.x && x < bar.x + bar.w && y >= bar.y - bar_slack && y < bar.y + bar.h + bar_slack;
}

int progress_bar_x(uint32_t ms, int window_w, int window_h)
{
    const PixelRect bar = progress_bar(window_w, window_h);
    // Rounds to the nearest column, so 0 maps to bar.x and show_end_ms to the last column, bar.x +
    // bar.w - 1.
    return bar.x + int((int64_t(std::min(ms, show_end_ms)) * (bar.w - 1) + show_end_ms / 2) / show_end_ms);
}

// A press on a scene's mark lands on the scene's first millisecond.
uint32_t progress_bar_ms(int x, int window_w, int window_h)
{
    const PixelRect bar = progress_bar(window_w, window_h);
    if (bar.w == 0)
        return 0;
    const int column = std::clamp(x - bar.x, 0, bar.w - 1);
    // Scene starts win over the plain inverse, so a column holding a start's mark returns that
    // exact start even where rounding would miss it.
    for (uint32_t start : scene_starts())
        if (progress_bar_x(start, window_w, window_h) == bar.x + column)
            return start;
    // The inverse of progress_bar_x, rounded to the nearest millisecond.
    return uint32_t((int64_t(column) * show_end_ms + (bar.w - 1) / 2) / (bar.w - 1));
}

PointerResult apply_pointer(PointerState& state, const PointerEvent& event, int window_w, int window_h, bool bar_shown)
{
    using Kind = PointerEvent::Kind;
    PointerResult result;
    // A hidden bar takes no press, so a press over it counts as a press elsewhere.
    if (event.kind == Kind::press && bar_shown && on_progress_bar(event.x, event.y, window_w, window_h))
        state.dragging = true;
    else if (event.kind == Kind::press)
        result.toggle_fullscreen = event.clicks == 2;
    // The starting press, each motion and the release all seek while dragging. The release seeks
    // before the drag ends, and motion without a drag returns an empty result.
    if (state.dragging)
        result.seek_ms = progress_bar_ms(event.x, window_w, window_h);
    if (event.kind == Kind::release)
        state.dragging = false;
    return result;
}
