// Show times in the middle of every scene of the schedule, for the rendering tests
// that draw each scene once and for the contact sheet of the show.
#pragma once

#include <cstdint>
#include <vector>

// For every entry of the scene schedule that runs one scene for over a second, the
// show time halfway through it, moved on by 500 ms steps out from under a fade to
// black; in schedule order.
std::vector<uint32_t> scene_middle_times();
