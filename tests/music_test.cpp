// The generated soundtrack: it decodes and plays, it is the same on every run, its
// loop joins without a click, and it is quiet exactly where the show is black. Its
// score: in key with its chords, its bar lines on the picture's scene changes; its
// sound: notes that start without a click, fades under the picture's, the loudness of
// a released track with a shape.
#include <gtest/gtest.h>

#include <algorithm>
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

#include "mix.h"
#include "platform/platform.h"
#include "score.h"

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
// lead from 35 s; the hits only later, on the same synthesiser): an excerpt composed
// twice is the same bytes.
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

// The largest sample of either channel in a stretch, in full scale.
double peak(double from_s, double to_s)
{
    const auto& s = decoded();
    const size_t a = size_t(from_s * 44'100) * 2, b = std::min(s.size(), size_t(to_s * 44'100) * 2);
    int largest = 0;
    for (size_t i = a; i < b; ++i)
        largest = std::max(largest, std::abs(int(s[i])));
    return largest / 32768.0;
}

TEST(Music, QuietWhereTheShowIsBlackAndSoundingElsewhere)
{
    const double average = rms(0, 400);
    ASSERT_GT(average, 0.05);
    for (auto [from, to] : {std::pair{105.1, 106.4}, {201.4, 205.9}, {278.9, 283.6}})
        EXPECT_LT(rms(from, to), average * 0.02) << from << " … " << to;
    // Below −60 dBFS in each black, but for an MP3 frame (26 ms) at either end, over
    // which the encoder spreads the sound beside it.
    for (const Span& black : timeline_cues().blacks)
        EXPECT_LT(peak(black.start + 0.026, black.end - 0.026), 0.001) << black.start << " … " << black.end;
    for (auto [from, to] : {std::pair{2.0, 15.0}, {30.0, 40.0}, {110.0, 120.0}, {210.0, 215.0}, {300.5, 310.0}, {370.0, 390.0}})
        EXPECT_GT(rms(from, to), average * 0.3) << from << " … " << to;
    EXPECT_LT(rms(399.5, 400.0), average * 0.1); // the final fade
}

const Score& score()
{
    static const Score s = compose_score(timeline_cues());
    return s;
}

// A semitone (or a major seventh) apart, in any octaves.
bool semitone_apart(int key, int pitch_class)
{
    const int interval = ((key - pitch_class) % 12 + 12) % 12;
    return interval == 1 || interval == 11;
}

// Lead notes a semitone from a tone of a chord sounding with them: fewer than 5 %. A
// passing tone is at most an eighth long and starts off the beat.
TEST(Score, TheLeadIsInKeyWithTheChords)
{
    int lead = 0, clashes = 0;
    for (const Note& n : score().notes) {
        if (n.voice != Voice::lead)
            continue;
        ++lead;
        bool clash = false;
        for (const ChordSpan& c : score().chords)
            if (c.start < n.end && n.start < c.end)
                for (int pc : c.tones)
                    clash = clash || semitone_apart(n.key, pc);
        clashes += clash;
        if (n.passing) {
            const TimedSection* s = nullptr;
            for (const TimedSection& t : score().sections)
                if (n.start >= t.start - 1e-9)
                    s = &t;
            ASSERT_NE(s, nullptr);
            const double beats = (n.start - s->start) / (s->bar_s() / 4);
            EXPECT_GT(std::abs(beats - std::round(beats)), 0.2) << "a passing tone on the beat at " << n.start << " s";
            EXPECT_LE(n.end - n.start, s->bar_s() / 8 + 1e-6) << "a long passing tone at " << n.start << " s";
        }
    }
    ASSERT_GT(lead, 200);
    EXPECT_LT(clashes * 100, lead * 5) << clashes << " of " << lead << " lead notes clash with their chords";
}

// Every scene change of the show falls on a bar line, within 10 ms, at a tempo
// between 100 and 130 beats a minute (four beats a bar).
TEST(Score, EverySceneChangeFallsOnABarLine)
{
    std::vector<double> bar_lines;
    for (const TimedSection& s : score().sections) {
        EXPECT_GE(60 / (s.bar_s() / 4), 100.0) << "at " << s.start << " s";
        EXPECT_LE(60 / (s.bar_s() / 4), 130.0) << "at " << s.start << " s";
        for (int bar = 0; bar <= s.bars; ++bar)
            bar_lines.push_back(s.start + bar * s.bar_s());
    }
    const std::vector<double> changes = timeline_cues().scene_changes;
    ASSERT_EQ(changes.size(), 26u);
    for (double change : changes) {
        double nearest = 1e9;
        for (double line : bar_lines)
            nearest = std::min(nearest, std::abs(line - change));
        EXPECT_LT(nearest, 0.010) << "the scene change at " << change << " s is " << nearest * 1000
                                  << " ms from a bar line";
    }
}

// Where a note starts, the track has no one-sample jump more than 0.05 of full scale
// larger than the sound's own largest one in the 20 ms after (the synthesiser starts
// notes on its 64-frame blocks: up to 1.5 ms late). Every pitched voice and the kick;
// not within 25 ms of a snare or hat, nor while a crash rings: their own sound is
// noise with jumps as large as a click (which the encoder spreads a little ahead).
TEST(Music, NotesStartWithoutAClick)
{
    const auto& s = decoded();
    auto largest_step = [&](double from_s, double to_s) {
        int largest = 0;
        for (size_t i = size_t(from_s * 44'100); i < size_t(to_s * 44'100) && 2 * i + 3 < s.size(); ++i)
            for (size_t c = 0; c < 2; ++c)
                largest = std::max(largest, std::abs(s[2 * i + 2 + c] - s[2 * i + c]));
        return largest / 32768.0;
    };
    const std::vector<float> gain = picture_gain(timeline_cues(), 400 * 44'100);
    constexpr int kick = 36, crash = 49; // General MIDI percussion keys
    std::vector<Span> noisy;
    std::vector<double> onsets;
    for (const Note& n : score().notes)
        if (n.voice == Voice::drums && n.key != kick)
            noisy.push_back({n.start - 0.025, n.key == crash ? n.end : n.start + 0.025});
    auto near_noise = [&](double t) {
        return std::any_of(noisy.begin(), noisy.end(), [t](const Span& s) { return s.start < t && t < s.end; });
    };
    for (const Note& n : score().notes)
        if (n.start > 0.1 && n.start < 399 && gain[size_t(n.start * 44'100)] > 0.5 && !near_noise(n.start))
            onsets.push_back(n.start);
    onsets.erase(std::unique(onsets.begin(), onsets.end()), onsets.end());
    ASSERT_GT(onsets.size(), 500u);
    std::vector<double> excess;
    std::string clicks;
    for (double t : onsets) {
        excess.push_back(largest_step(t - 0.001, t + 0.003) - largest_step(t + 0.003, t + 0.020));
        if (excess.back() > 0.05)
            clicks += " " + std::to_string(t);
    }
    std::sort(excess.begin(), excess.end());
    EXPECT_EQ(clicks, "") << "of " << onsets.size() << " onsets; the largest jump beyond the sound's own "
                          << excess.back() << ", the median " << excess[excess.size() / 2];
}

// Under each slow fade of the picture to black the music fades too: in the last
// 0.3 s before the picture is black (or cuts to black) it is at most 1.5 times the
// picture's brightness there, against the second before the fade.
TEST(Music, FadesUnderThePicturesFades)
{
    const Cues cues = timeline_cues();
    ASSERT_GE(cues.fades.size(), 5u);
    for (const Fade& f : cues.fades) {
        if (f.in)
            continue;
        double end = f.last;
        for (const Span& black : cues.blacks)
            if (black.start > f.first && black.start < end)
                end = black.start;
        for (double change : cues.scene_changes)
            if (change > f.first && change < end)
                end = change;
        const double brightness = 1 - (end - 0.3 - f.origin) / f.duration;
        const double before = rms(f.first - 1, f.first), under = rms(end - 0.3, end);
        EXPECT_LT(under, before * brightness * 1.5)
            << "the fade from " << f.first << " s: " << 20 * std::log10(under / before) << " dB at its end, the picture at "
            << 20 * std::log10(brightness) << " dB";
    }
}

// The loudness of a released track (−14 LUFS ± 1 integrated, true peak at most −1
// dBTP), with a shape: quiet openings and breaks against the climaxes, a loudness
// range of at least 10 LU.
TEST(Music, LoudnessOfAReleasedTrackWithAShape)
{
    const std::string report =
        output_of("ffmpeg -nostats -i " + music.string() + " -af ebur128=peak=true -f null - 2>&1");
    auto figure = [&](const std::string& label) {
        const auto at = report.rfind(label);
        return at == std::string::npos ? NAN : std::atof(report.c_str() + at + label.size());
    };
    const double integrated = figure("I:"), range = figure("LRA:"), true_peak = figure("Peak:");
    const std::string summary = report.substr(std::min(report.size(), report.rfind("Summary")));
    EXPECT_NEAR(integrated, -14.0, 1.0) << summary;
    EXPECT_LE(true_peak, -1.0) << summary;
    EXPECT_GE(range, 10.0) << summary;
}

} // namespace
