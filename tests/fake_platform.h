// A scripted platform for the host's tests: a display that reports what the test
// says, events delivered on chosen passes of the loop, a clock that advances by a
// fixed step on every read, and a record of what the host asked for.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

struct ScheduledEvent {
    int pass; // the loop pass (0 = first) whose message handling takes the event
    PlatformEvent event;
};

struct FakePlatform {
    // Script
    DisplayMode display{1024, 768, 32, 60};
    bool accepts_switch = true;
    bool switch_keeps_desktop = false; // the switch said done, the display stays as it was
    bool window_fails = false;
    const char* pixel_format_failure = nullptr;
    bool context_fails = false;
    bool music_fails = false;
    std::vector<ScheduledEvent> events;
    uint32_t tick = 1000;
    uint32_t tick_step = 10; // ms added after every read

    // Record
    int pass = 0; // passes whose events were taken so far
    int switches = 0;
    int restores = 0;
    int contexts_created = 0;
    int contexts_deleted = 0;
    int music_stops = 0;
    int music_plays = 0;
    int loading_swaps = 0;
    std::vector<uint32_t> presented_show_ms; // show_ms of each swapped frame
    std::vector<std::string> titles;
    DisplayMode restored_mode;
};

extern FakePlatform fake;

void reset_fake_platform();
PlatformEvent character_event(uint32_t code);
PlatformEvent close_event();
