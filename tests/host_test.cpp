// The host's start, loop and shutdown, driven by the scripted platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "fake_platform.h"
#include "host/host.h"
#include "show/frame_driver.h"

namespace {

constexpr uint32_t escape = 27;

class Host : public ::testing::Test {
protected:
    void SetUp() override { reset_fake_platform(); }
    int frames() const { return int(fake.presented_show_ms.size()); }
};

TEST_F(Host, EscapeDuringStartUpTakesEffectAfterOneFrame)
{
    // Pass 0 runs start_show and the first frame; a key pressed meanwhile waits in
    // the system's queue for pass 1.
    fake.events.push_back({1, character_event(escape)});
    EXPECT_EQ(host_main(), 0);
    EXPECT_EQ(fake.loading_swaps, 1);
    EXPECT_EQ(fake.music_plays, 1);
    EXPECT_EQ(frames(), 1);
    EXPECT_EQ(fake.contexts_deleted, 1);
    EXPECT_GE(fake.music_stops, 1);
    EXPECT_EQ(fake.restores, 1);
}

TEST_F(Host, OnlyTheEscapeCharacterCloses)
{
    for (uint32_t code : {uint32_t('a'), uint32_t('q'), uint32_t(13), uint32_t(0x11B) /* high byte set, low 27 */})
        fake.events.push_back({1, character_event(code)});
    fake.events.push_back({5, character_event(escape)});
    EXPECT_EQ(host_main(), 0);
    // 0x11B closes at pass 1: the handler looks at the low byte only.
    EXPECT_EQ(frames(), 1);

    reset_fake_platform();
    for (uint32_t code : {uint32_t('a'), uint32_t('q'), uint32_t(13), uint32_t(28)})
        fake.events.push_back({1, character_event(code)});
    fake.events.push_back({5, character_event(escape)});
    EXPECT_EQ(host_main(), 0);
    EXPECT_EQ(frames(), 5);
}

TEST_F(Host, KeyEventsLeaveTheShowToItsCharacters)
{
    // The backend reports Escape both as a character and as a key: only the
    // character closes, so the key alone leaves the show running.
    PlatformEvent escape_key;
    escape_key.kind = PlatformEventKind::key;
    escape_key.code = escape;
    fake.events.push_back({1, escape_key});
    fake.events.push_back({4, character_event(escape)});
    EXPECT_EQ(host_main(), 0);
    EXPECT_EQ(frames(), 4);
}

TEST_F(Host, SystemCloseRunsTheSameShutdown)
{
    fake.events.push_back({3, close_event()});
    EXPECT_EQ(host_main(), 0);
    EXPECT_EQ(frames(), 3);
    EXPECT_EQ(fake.contexts_deleted, 1);
    EXPECT_EQ(fake.restores, 1);
    EXPECT_GE(fake.music_stops, 1);
}

TEST_F(Host, DisplayModeSwitchOnlyWhenNotAlready800By600)
{
    struct Case {
        DisplayMode desktop;
        int switches;
    };
    const Case cases[] = {
        {{800, 600, 16, 75}, 0},  // already there, any depth and refresh
        {{800, 768, 32, 60}, 1},  // the width alone is not the mode
        {{1024, 600, 32, 60}, 1}, // nor the height alone
        {{1920, 1080, 32, 60}, 1},
    };
    for (const Case& c : cases) {
        reset_fake_platform();
        fake.display = c.desktop;
        fake.events.push_back({2, character_event(escape)});
        EXPECT_EQ(host_main(), 0);
        EXPECT_EQ(fake.switches, c.switches) << c.desktop.width << " x " << c.desktop.height;
        EXPECT_EQ(fake.contexts_created, 1);
        EXPECT_EQ(frames(), 2);
        // The mode read at start is applied again at the end.
        EXPECT_EQ(fake.restores, 1);
        EXPECT_EQ(fake.restored_mode.width, c.desktop.width);
        EXPECT_EQ(fake.restored_mode.height, c.desktop.height);
        EXPECT_EQ(fake.restored_mode.refresh_hz, c.desktop.refresh_hz);
    }
}

TEST_F(Host, RefusedModeSwitchPlaysInTheDesktopMode)
{
    fake.display = {1280, 1024, 32, 60};
    fake.accepts_switch = false;
    fake.events.push_back({2, character_event(escape)});
    testing::internal::CaptureStderr();
    EXPECT_EQ(host_main(), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("refused the 800 x 600 mode"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    EXPECT_EQ(frames(), 2);
    EXPECT_EQ(fake.restores, 1);
}

// A display that calls the switch done and then reports its old mode again (wine's
// virtual desktop, now and then) leaves no change to 800 x 600 to wait for: the show
// plays as after a refused switch, and the mode read at start is put back.
TEST_F(Host, ASwitchTheDisplayWentBackFromPlaysInTheDesktopMode)
{
    fake.display = {1280, 1024, 32, 60};
    fake.switch_keeps_desktop = true;
    fake.events.push_back({5, character_event(escape)});
    testing::internal::CaptureStderr();
    EXPECT_EQ(host_main(), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("went back from the 800 x 600 mode"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    EXPECT_EQ(fake.contexts_created, 1);
    EXPECT_GT(frames(), 0);
    EXPECT_EQ(fake.restores, 1);
    EXPECT_EQ(fake.restored_mode.width, 1280);
}

TEST_F(Host, WithoutMusicTheShowPlaysSilentAndSaysWhyOnce)
{
    fake.music_fails = true;
    fake.events.push_back({3, character_event(escape)});
    testing::internal::CaptureStderr();
    EXPECT_EQ(host_main(), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("playing without music: music.mp3: no sound device in this test"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    EXPECT_EQ(fake.music_plays, 0);
    EXPECT_EQ(frames(), 3);
}

// HALVEKIN_REHEARSAL takes skip or every_state; anything else is said, in one
// line, to be ignored, and the show goes on as without it.
TEST_F(Host, AnUnknownRehearsalSettingIsSaidToBeIgnored)
{
    const struct {
        const char* value; // null: unset
        const char* line;  // "" for none
    } cases[] = {
        {nullptr, ""},
        {"skip", ""},
        {"every_state", ""},
        {"bogus", "halvekin: HALVEKIN_REHEARSAL=bogus ignored (it takes skip or every_state); rehearsing every state\n"},
        {"", "halvekin: HALVEKIN_REHEARSAL= ignored (it takes skip or every_state); rehearsing every state\n"},
    };
    for (const auto& c : cases) {
        reset_fake_platform();
        fake.events.push_back({2, character_event(escape)});
        if (c.value)
            setenv("HALVEKIN_REHEARSAL", c.value, 1);
        testing::internal::CaptureStderr();
        EXPECT_EQ(host_main(), 0);
        const std::string err = testing::internal::GetCapturedStderr();
        unsetenv("HALVEKIN_REHEARSAL");
        EXPECT_EQ(err, c.line) << (c.value ? c.value : "unset");
        EXPECT_EQ(frames(), 2);
    }
}

TEST_F(Host, ExactlyOneFramePast400000)
{
    fake.display = {800, 600, 32, 60};
    fake.tick = 0xFFFF0000u; // the system tick wraps during the show
    fake.tick_step = 997;
    EXPECT_EQ(host_main(), 0);
    ASSERT_FALSE(fake.presented_show_ms.empty());
    const auto past_end = std::count_if(fake.presented_show_ms.begin(), fake.presented_show_ms.end(),
                                        [](uint32_t ms) { return ms > 400'000; });
    EXPECT_EQ(past_end, 1);
    EXPECT_GT(fake.presented_show_ms.back(), 400'000u);
    EXPECT_LT(fake.presented_show_ms.back(), 400'000u + 997u);
    EXPECT_TRUE(std::is_sorted(fake.presented_show_ms.begin(), fake.presented_show_ms.end()));
    EXPECT_EQ(fake.restores, 1);
}

TEST_F(Host, TitleStartsAsTheShowNameThenCountsFrames)
{
    fake.display = {800, 600, 32, 60};
    fake.tick_step = 100; // one read per frame: 10 frames a second
    fake.events.push_back({25, character_event(escape)});
    EXPECT_EQ(host_main(), 0);
    ASSERT_GE(fake.titles.size(), 3u);
    EXPECT_EQ(fake.titles[0], "halvekin engine");
    // The clock's start takes one read and frame 1 the next; the title follows once
    // 1000 ms have gathered, at frame 10.
    EXPECT_EQ(fake.titles[1], "10");
    EXPECT_EQ(fake.titles[2], "10");
}

TEST_F(Host, StartUpFailuresExitNonZeroWithOneLine)
{
    struct Case {
        bool window_fails;
        const char* pixel_format_failure;
        bool context_fails;
        const char* message;
    };
    const Case cases[] = {
        {true, nullptr, false, "cannot open the window"},
        {false, "ChoosePixelFormat failed", false, "ChoosePixelFormat failed"},
        {false, "SetPixelFormat failed", false, "SetPixelFormat failed"},
        {false, nullptr, true, "cannot create the OpenGL context"},
    };
    for (const Case& c : cases) {
        reset_fake_platform();
        fake.display = {800, 600, 32, 60};
        fake.window_fails = c.window_fails;
        fake.pixel_format_failure = c.pixel_format_failure;
        fake.context_fails = c.context_fails;
        testing::internal::CaptureStderr();
        EXPECT_NE(host_main(), 0) << c.message;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(frames(), 0) << c.message; // start_show never runs
    }
}

} // namespace
