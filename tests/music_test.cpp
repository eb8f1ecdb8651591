// The generated soundtrack: it decodes and plays, it is the same on every run, its
// loop joins without a click, and it is quiet exactly where the show is black.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

const fs::path music = HALVEKIN_MUSIC;

std::string output_of(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    std::array<char, 4096> buffer{};
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        out.append(buffer.data(), n);
    pclose(pipe);
    return out;
}

// The decoded track as 16-bit stereo at 44.1 kHz, as a player hears it.
const std::vector<int16_t>& decoded()
{
    static std::vector<int16_t> samples;
    if (samples.empty()) {
        const std::string raw =
            output_of("ffmpeg -loglevel error -i " + music.string() + " -f s16le -ac 2 -ar 44100 - 2>/dev/null");
        samples.resize(raw.size() / 2);
        std::memcpy(samples.data(), raw.data(), samples.size() * 2);
    }
    return samples;
}

double rms(double from_s, double to_s)
{
    const auto& s = decoded();
    const size_t a = size_t(from_s * 44'100) * 2, b = std::min(s.size(), size_t(to_s * 44'100) * 2);
    double sum = 0;
    for (size_t i = a; i < b; ++i)
        sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(std::max<size_t>(1, b - a))) / 32768;
}

TEST(Music, DecodesAsFourHundredSecondsOfStereoAt44100)
{
    const std::string info = output_of("ffprobe -v error -show_entries stream=sample_rate,channels:format=duration -of "
                                       "default=noprint_wrappers=1 " + music.string());
    EXPECT_NE(info.find("sample_rate=44100"), std::string::npos) << info;
    EXPECT_NE(info.find("channels=2"), std::string::npos) << info;
    const auto at = info.find("duration=");
    ASSERT_NE(at, std::string::npos) << info;
    EXPECT_GE(std::atof(info.c_str() + at + 9), 400.0) << info;
    EXPECT_GE(decoded().size() / 2, size_t(400 * 44'100));

    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const char* why = nullptr;
    EXPECT_TRUE(platform_music_open(music.c_str(), &why)) << (why ? why : "");
}

// The viewer loops the music by this length: it must be the length a player hears.
TEST(Music, TheMixerTellsTheTracksLength)
{
    const double heard_ms = double(decoded().size() / 2) * 1000 / 44'100;
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const char* why = nullptr;
    ASSERT_TRUE(platform_music_open(music.c_str(), &why)) << (why ? why : "");
    EXPECT_NEAR(double(platform_music_length_ms()), heard_ms, 30);
}

// The sound library's own complaints about a damaged track are dropped: the show
// says why in its one line instead.
TEST(Music, ACorruptTrackIsRefusedWithAReasonAndNothingElse)
{
    const fs::path corrupt = fs::temp_directory_path() / ("halvekin-corrupt-" + std::to_string(::getpid()) + ".mp3");
    const char garbage[] = "ID3\x03\0\0\0\0\0\0this is not an mp3 stream at all, just text pretending";
    std::ofstream(corrupt, std::ios::binary).write(garbage, sizeof garbage);
    testing::internal::CaptureStderr();
    const char* why = nullptr;
    const bool opened = platform_music_open(corrupt.c_str(), &why);
    const std::string err = testing::internal::GetCapturedStderr();
    fs::remove(corrupt);
    EXPECT_FALSE(opened);
    ASSERT_NE(why, nullptr);
    EXPECT_NE(std::string(why).find("not a playable MP3"), std::string::npos) << why;
    EXPECT_EQ(err, "");
}

// What is no track is refused for what it is, before any library opens it: a FIFO
// is never opened for reading (that waits for a writer). Each open runs in a
// separate thread, given a minute; one still waiting fails the case and is let go
// by opening the FIFO from the other end, as often as it is opened again (the sound
// library opens it after the check), at most a minute more.
TEST(Music, WhatIsNoTrackIsRefusedForWhatItIsWithoutWaiting)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const fs::path dir = fs::temp_directory_path() / ("halvekin-not-music-" + std::to_string(::getpid()));
    fs::create_directories(dir / "music.mp3");
    ASSERT_EQ(mkfifo((dir / "fifo.mp3").c_str(), 0600), 0);
    const struct {
        fs::path path;
        const char* reason;
    } cases[] = {
        {dir / "music.mp3", "is a directory"},
        {dir / "fifo.mp3", "is not a regular file"},
        {"/dev/zero", "is not a regular file"},
        {dir / "missing.mp3", "cannot be read from the working directory (No such file or directory)"},
    };
    for (const auto& c : cases) {
        auto opened = std::async(std::launch::async, [&] {
            const char* why = nullptr;
            return platform_music_open(c.path.c_str(), &why) ? std::string("opened") : std::string(why ? why : "");
        });
        if (opened.wait_for(std::chrono::seconds(60)) == std::future_status::timeout) {
            ADD_FAILURE() << c.path << ": still opening after 60 s";
            for (int i = 0; i < 600 && opened.wait_for(std::chrono::milliseconds(100)) == std::future_status::timeout;
                 ++i)
                close(open(c.path.c_str(), O_WRONLY | O_NONBLOCK));
        }
        if (opened.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            // The thread cannot be ended, and the future would wait for it on the way out.
            std::fprintf(stderr, "%s: still opening after 2 minutes; ending the test program\n", c.path.c_str());
            std::_Exit(1);
        }
        EXPECT_EQ(opened.get(), c.reason) << c.path;
    }
    fs::remove_all(dir);
}

// The composer run again with the given options into a scratch file; its bytes, or
// nothing when it failed.
std::string compose(const std::string& options)
{
    const fs::path out = fs::temp_directory_path() / ("halvekin-music-" + std::to_string(::getpid()) + ".mp3");
    const std::string command = std::string(HALVEKIN_COMPOSER) + " " + options + " " + out.string() + " 2>/dev/null";
    const int status = std::system(command.c_str());
    std::ifstream in(out, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    fs::remove(out);
    return status == 0 ? bytes : "";
}

// Every voice plays within the first 40 s (bass from 17.5 s, drums from 26.25 s, the
// lead from 35 s): an excerpt composed twice is the same bytes.
TEST(Music, AnExcerptIsTheSameBytesOnEveryRun)
{
    const std::string first = compose("--seconds 40"), second = compose("--seconds 40");
    EXPECT_GT(first.size(), 40u * 192'000 / 8 * 9 / 10);
    EXPECT_LT(first.size(), 41u * 192'000 / 8);
    EXPECT_TRUE(first == second);
}

// The whole track composed again is the built one, byte for byte (the slow check,
// run by its own CTest entry with the label "slow").
TEST(Music, TheWholeTrackIsTheSameBytesOnEveryRun)
{
    std::ifstream a(music, std::ios::binary);
    const std::string built((std::istreambuf_iterator<char>(a)), {}), again = compose("");
    EXPECT_GT(built.size(), 5'000'000u);
    EXPECT_TRUE(built == again);
}

TEST(Music, TheLoopJoinsWithoutAClick)
{
    // The last 10 ms followed by the first 10 ms, as the looping player plays them:
    // both ends near silence, and no step between neighbouring samples larger than
    // the music's own within those 20 ms.
    const auto& s = decoded();
    ASSERT_GT(s.size(), 44'100u);
    const size_t ten_ms = 441;
    std::vector<int> left;
    for (size_t i = s.size() / 2 - ten_ms; i < s.size() / 2; ++i)
        left.push_back(s[2 * i]);
    for (size_t i = 0; i < ten_ms; ++i)
        left.push_back(s[2 * i]);
    int largest_step = 0;
    for (size_t i = 1; i < left.size(); ++i)
        largest_step = std::max(largest_step, std::abs(left[i] - left[i - 1]));
    EXPECT_LT(largest_step, 330) << "a step of more than 1 % of full scale at the seam";
    EXPECT_LT(std::abs(left[ten_ms - 1]), 100); // the end
    EXPECT_LT(std::abs(left[ten_ms]), 100);     // the start
}

TEST(Music, QuietWhereTheShowIsBlackAndSoundingElsewhere)
{
    const double average = rms(0, 400);
    ASSERT_GT(average, 0.05);
    for (auto [from, to] : {std::pair{105.1, 106.4}, {201.4, 205.9}, {278.9, 283.6}})
        EXPECT_LT(rms(from, to), average * 0.02) << from << " … " << to;
    for (auto [from, to] : {std::pair{2.0, 15.0}, {30.0, 40.0}, {110.0, 120.0}, {210.0, 215.0}, {300.5, 310.0}, {370.0, 390.0}})
        EXPECT_GT(rms(from, to), average * 0.3) << from << " … " << to;
    EXPECT_LT(rms(399.5, 400.0), average * 0.1); // the final fade
}

} // namespace
