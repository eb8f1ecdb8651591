#include "view/view_control.h"

#include <algorithm>
#include <vector>

#include "platform/platform.h"
#include "show/timeline.h"
#include "state/frame_state.h"

namespace {

constexpr uint32_t escape = 27, tab = 9, space = ' ';

constexpr uint32_t key(PlatformKey k)
{
    return uint32_t(k);
}

using enum ViewAction;
using enum ShiftRule;

constexpr KeyBinding key_table[] = {
    // code                        shift   repeats action               keys           what
    {space,                        either, false,  toggle_pause,        "Space",       "pause / play"},
    {key(PlatformKey::left),       up,     true,   back_second,         "Left",        "back 1 s"},
    {key(PlatformKey::right),      up,     true,   forward_second,      "Right",       "forward 1 s"},
    {key(PlatformKey::left),       held,   true,   back_ten_seconds,    "Shift+Left",  "back 10 s"},
    {key(PlatformKey::right),      held,   true,   forward_ten_seconds, "Shift+Right", "forward 10 s"},
    {',',                          either, true,   step_back,           ",",           "one frame (16 ms) back, paused"},
    {'.',                          either, true,   step_forward,        ".",           "one frame (16 ms) forward, paused"},
    {key(PlatformKey::page_up),    either, false,  previous_scene,      "PgUp",        "start of this scene, again for the one before"},
    {key(PlatformKey::page_down),  either, false,  next_scene,          "PgDn",        "start of the next scene"},
    {key(PlatformKey::home),       either, false,  first_ms,            "Home",        "start of the show"},
    {key(PlatformKey::end),        either, false,  last_ms,             "End",         "end of the show"},
    {'l',                          either, false,  toggle_loop,         "L",           "loop this scene / end the loop"},
    {'s',                          either, false,  screenshot,          "S",           "save the frame as frame-MS.png"},
    {'f',                          either, false,  toggle_fullscreen,   "F",           "desktop fullscreen / window"},
    {tab,                          either, false,  toggle_overlay,      "Tab",         "show / hide the overlay"},
    {escape,                       either, false,  quit,                "Esc",         "quit"},
};

bool same_call(const SceneCall& a, const SceneCall& b)
{
    return a.scene == b.scene && a.scene_with_mode == b.scene_with_mode && a.offset == b.offset && a.mode == b.mode;
}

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
    static const std::vector<uint32_t> starts = collect_scene_starts();
    return starts;
}

ShowSpan scene_window_at(uint32_t ms)
{
    const auto starts = scene_starts();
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
    const auto at_or_after = std::lower_bound(starts.begin(), starts.end(), ms);
    return at_or_after == starts.begin() ? 0 : *(at_or_after - 1);
}

void seek(ViewClock& clock, int64_t ms, uint32_t tick)
{
    clock.show_ms = clamp_to_show(ms);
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
    const uint64_t ms = uint64_t(clock.anchor_ms) + uint32_t(tick - clock.anchor_tick);
    if (clock.loop && ms > clock.loop->last) {
        const uint64_t length = uint64_t(clock.loop->last) - clock.loop->first + 1;
        seek(clock, int64_t(clock.loop->first + (ms - clock.loop->first) % length), tick);
        return true;
    }
    if (ms >= show_end_ms) {
        seek(clock, show_end_ms, tick);
        return true;
    }
    clock.show_ms = uint32_t(ms);
    return false;
}

uint32_t event_wait_ms(const ViewClock& clock)
{
    constexpr uint32_t paused_wait_ms = 100;
    return clock.paused ? paused_wait_ms : 0;
}

bool apply_clock_action(ViewClock& clock, ViewAction action, uint32_t tick)
{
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
    case step_back:
    case step_forward:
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
        seek(clock, now, tick);
        return true;
    case none:
    case screenshot:
    case toggle_fullscreen:
    case toggle_overlay:
    case quit:
        return false;
    }
    return false;
}

std::span<const KeyBinding> key_bindings()
{
    return key_table;
}

ViewAction action_for_key(uint32_t code, bool shift, bool repeat)
{
    for (const KeyBinding& b : key_table) {
        if (b.code != code || (b.shift == held && !shift) || (b.shift == up && shift))
            continue;
        return repeat && !b.repeats ? none : b.action;
    }
    return none;
}

PixelRect fit_frame(int window_w, int window_h)
{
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
    return std::clamp((picture_h + show_height - 1) / show_height, 1, max_render_scale);
}
