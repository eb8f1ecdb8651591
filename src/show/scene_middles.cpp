/*
 * Picks one show time per long scene window: its midpoint, pushed on in 500 ms steps until no fade
 * window holds it.
 */
#include "show/scene_middles.h"

#include "show/timeline.h"

namespace {

bool under_a_fade(uint32_t ms)
{
    for (const FadeEntry& f : fade_schedule)
        if (in_window(f.first, f.last, ms))
            return true;
    return false;
}

} // namespace

std::vector<uint32_t> scene_middle_times()
{
    std::vector<uint32_t> times;
    for (const ScheduleEntry& e : scene_schedule) {
        if (is_crossfade(e) || e.last - e.first <= 1000)
            continue;
        // Example: the window 1 … 17 500 gives 1 + 17 499 / 2 = 8 750.
        uint32_t ms = e.first + (e.last - e.first) / 2;
        while (under_a_fade(ms)) // the scene itself, not a fade over it
            ms += 500;
        times.push_back(ms);
    }
    return times;
}
