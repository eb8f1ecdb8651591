// halvekin-capture end to end: frame-exact PNGs, a short MP4 with and without
// music, and bad input met with one line, a non-zero exit and no output.
#include <gtest/gtest.h>

#include "run_command.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <stb/stb_image.h>

namespace fs = std::filesystem;

namespace {

// Path of the capture tool, taken from the build's HALVEKIN_CAPTURE_TOOL define; every test runs
// this binary through the shell.
const std::string capture = HALVEKIN_CAPTURE_TOOL;


// Each test gets its own empty working directory, which is created before the test and removed
// with everything in it afterwards, so outputs of one test never meet another's.
class Capture : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override
    {
        // The process id and the test's name together keep directories apart between tests and
        // between test processes running at the same time.
        dir = fs::temp_directory_path() / ("halvekin-capture-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Runs the tool from inside the test directory, so relative --out paths such as "a/" or
    // "clip.mp4" land there; args go to the shell unquoted and are split as typed.
    CommandResult in_dir(const std::string& args) { return run("cd " + dir.string() + " && " + capture + " " + args); }
};

// Whole file as raw bytes; a file that cannot be opened reads as an empty vector.
std::vector<uint8_t> bytes_of(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Largest value of any colour channel over the whole frame, so 0 means every pixel is pure black;
// also checks the frame is the show's 800 x 600.
int brightest(const fs::path& png)
{
    int w = 0, h = 0, n = 0;
    // Asking for 3 components makes stb_image return packed RGB whatever the PNG stores, so n is
    // not needed afterwards.
    unsigned char* pixels = stbi_load(png.c_str(), &w, &h, &n, 3);
    EXPECT_NE(pixels, nullptr) << png;
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    int most = 0;
    // The pixels check stops the loop from reading a failed load, in which case the result is 0
    // and the EXPECT above reports the failure.
    for (int i = 0; pixels && i < w * h * 3; ++i)
        most = std::max(most, int(pixels[i]));
    stbi_image_free(pixels);
    return most;
}

TEST_F(Capture, TheSameMillisecondGivesTheSameBytes)
{
    // Three --at values in one run, given out of order, write three PNGs; the second run captures
    // 20000 alone using the "=" spelling, and both files must match byte for byte.
    ASSERT_EQ(in_dir("--at 20000 --at 0 --at 400000 --out a/").status, 0);
    const CommandResult r = in_dir("--at=20000 --out b/");
    ASSERT_EQ(r.status, 0) << r.output;
    // The tool's output names each PNG it wrote, with the directory as given to --out.
    EXPECT_NE(r.output.find("b/frame-0020000.png"), std::string::npos) << r.output;
    EXPECT_EQ(bytes_of(dir / "a/frame-0020000.png"), bytes_of(dir / "b/frame-0020000.png"));
    // The last frame is faded fully to black; the first shows the black edge frame over black.
    EXPECT_EQ(brightest(dir / "a/frame-0400000.png"), 0);
    EXPECT_EQ(brightest(dir / "a/frame-0000000.png"), 0);
}

// ffprobe decodes every stream to count its frames and prints compact "key=value|key=value" lines,
// so the tests look for substrings such as "codec_type=video|nb_read_frames=25".
std::string probe(const fs::path& video)
{
    return run("ffprobe -v error -count_frames -show_entries stream=codec_type,nb_read_frames:format=duration -of "
               "compact " + video.string())
        .output;
}

TEST_F(Capture, AShortVideoWithItsMusic)
{
    // A 3 s stereo 44.1 kHz 330 Hz tone written as music.mp3 into the test directory before
    // capturing.
    ASSERT_EQ(run("ffmpeg -loglevel error -f lavfi -i sine=frequency=330:duration=3 -ac 2 -ar 44100 -c:a libmp3lame " +
                  (dir / "music.mp3").string()).status, 0);
    // 1000 ... 2000 ms at 25 fps: ceil(1000 × 25 / 1000) = 25 frames, lasting 1.0 s.
    const CommandResult r = in_dir("--from 1000 --to 2000 --fps 25 --out clip.mp4");
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string info = probe(dir / "clip.mp4");
    EXPECT_NE(info.find("codec_type=video|nb_read_frames=25"), std::string::npos) << info;
    EXPECT_NE(info.find("codec_type=audio"), std::string::npos) << info;
    EXPECT_NE(info.find("duration=1.0"), std::string::npos) << info;
    // A successful run leaves no intermediate "clip.mp4.part.mp4" file behind.
    EXPECT_FALSE(fs::exists(dir / "clip.mp4.part.mp4"));
}

TEST_F(Capture, WithoutMusicTheVideoIsSilentAndSaysSo)
{
    // A copy outside the build tree, which would give it the tree's music.
    const CommandResult r = run("cd " + dir.string() + " && cp " + capture + " capture && ./capture --from 0 --to 500 "
                                "--fps 10 --out clip.mp4 --timing");
    // Besides the silence notice, --timing prints one line whose pieces are checked one by one
    // below.
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("the video is silent"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("timing: 5 frames rendered and read back in "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("; ffmpeg used "), std::string::npos) << r.output;
    // 0 ... 500 ms is half a second of show, which at 10 fps is the 5 frames counted here and in
    // the probe.
    EXPECT_NE(r.output.find(" for 0.50 s of show: "), std::string::npos) << r.output;
    const std::string info = probe(dir / "clip.mp4");
    EXPECT_NE(info.find("codec_type=video|nb_read_frames=5"), std::string::npos) << info;
    EXPECT_EQ(info.find("codec_type=audio"), std::string::npos) << info;
}

TEST_F(Capture, APngSequenceNamesFramesByShowTime)
{
    // 100 ... 200 ms at 30 fps: ceil(100 × 30 / 1000) = 3 frames.
    const CommandResult r = in_dir("--from 100 --to 200 --fps 30 --out seq/ --timing");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("timing: 3 frames rendered and read back in "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("; the PNG threads used "), std::string::npos) << r.output;
    // 100 + floor(k × 1000 / 30): 100, 133, 166, 200 is past the end.
    for (const char* name : {"frame-0000100.png", "frame-0000133.png", "frame-0000166.png"})
        EXPECT_TRUE(fs::exists(dir / "seq" / name)) << name;
    // Exactly three entries in the directory: no extra frame and no leftover temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "seq"), fs::directory_iterator{}), 3);
}

// Packed RGB bytes of a PNG without its size; an unreadable file gives an empty vector.
std::vector<uint8_t> pixels_of(const fs::path& png)
{
    int w = 0, h = 0, n = 0;
    unsigned char* pixels = stbi_load(png.c_str(), &w, &h, &n, 3);
    EXPECT_NE(pixels, nullptr) << png;
    // The length is zero on a failed load, so the vector is built from an empty range rather than
    // from the null pointer.
    std::vector<uint8_t> rgb(pixels, pixels + (pixels ? size_t(w) * size_t(h) * 3 : 0));
    stbi_image_free(pixels);
    return rgb;
}

// At 20 fps, 1000 ... 1100 ms holds two frames, 1000 and 1050; their PNG pixels, laid end to end,
// are what each lossless video must decode to.
TEST_F(Capture, ALosslessVideoHoldsExactlyThePixelsOfThePngs)
{
    ASSERT_EQ(in_dir("--from 1000 --to 1100 --fps 20 --out seq/").status, 0);
    std::vector<uint8_t> expected = pixels_of(dir / "seq/frame-0001000.png");
    const std::vector<uint8_t> second = pixels_of(dir / "seq/frame-0001050.png");
    expected.insert(expected.end(), second.begin(), second.end());
    for (const char* video : {"clip.mkv", "clip.mp4"}) {
        const CommandResult r = in_dir(std::string("--from 1000 --to 1100 --fps 20 --lossless --out ") + video);
        ASSERT_EQ(r.status, 0) << r.output;
        const fs::path raw = dir / (std::string(video) + ".rgb");
        // ffmpeg decodes every frame of the video into one headerless rgb24 file, the same layout
        // as the concatenated PNG pixels.
        ASSERT_EQ(run("ffmpeg -loglevel error -i " + (dir / video).string() + " -f rawvideo -pix_fmt rgb24 " +
                      raw.string()).status, 0);
        // Comparing with == inside EXPECT_TRUE keeps a failure to the one message given here
        // rather than printing both byte vectors.
        EXPECT_TRUE(bytes_of(raw) == expected) << video << ": the decoded frames differ from the PNGs";
    }
}

TEST_F(Capture, BadInputIsRefusedWithOneLineAndNoOutput)
{
    struct Case {
        const char* args;
        const char* message;
    };
    // Each case pairs command-line arguments with a substring that the single error line must
    // contain.
    const Case cases[] = {
        {"--frobnicate", "unknown option --frobnicate"},
        {"--at 400002 --out out/", "--at expects a whole number from 0 to 400001"},
        {"--at -1 --out out/", "--at expects a whole number"},
        {"--at 12x --out out/", "--at expects a whole number"},
        {"--at 5 --at 12x --out out/", "--at expects a whole number"},
        {"--from 2000 --to 1000 --out out.mp4", "--to must be after --from"},
        {"--from 0 --to 1000 --fps 0 --out out.mp4", "--fps expects a whole number from 1 to 240"},
        {"--from 0 --to 1000 --fps 241 --out out.mp4", "--fps expects a whole number from 1 to 240"},
        {"--from 0 --to 1000", "needs --out"},
        {"--at 5", "--at needs --out DIR/"},
        {"--at 5 --out out", "--out out: give a directory (existing, or ending in '/') for PNGs"},
        {"--from 0 --to 1000 --out out.avi", "--out out.avi: give a directory"},
        {"--at 5 --out out.mp4", "--at writes PNGs"},
        {"--at 5 --out /proc/halvekin/out/", "cannot write into /proc/halvekin/out/"},
        {"--from 0 --to 100 --crf 20 --out out/", "--crf applies to a video"},
        {"--from 0 --to 100 --crf 52 --out out.mp4", "--crf expects a whole number from 0 to 51"},
        {"--from 0 --to 100 --preset turbo --out out.mp4", "--preset must be one of x264's"},
        {"--from 0 --to 100 --lossless --crf 0 --out out.mp4", "--lossless takes no --crf"},
        {"--from 0 --to 100 --lossless --preset fast --out out.mkv", "--preset applies to H.264"},
        {"--json out.json", "--json goes with --bench"},
        {"--from 0 --to 100 --out /proc/halvekin.mp4", "cannot write /proc/halvekin.mp4"},
        {"--bench --out x", "--bench takes"},
        {"--bench --stats", "--bench takes"},
        {"--stats --from 0 --to 100 --out out.mp4", "--stats writes PNGs, not a video"},
        {"--at 100 --out out/ --timing", "--timing goes with a stretch"},
        {"--stats --from 0 --to 100 --timing", "--timing times a stretch written to --out"},
        {"--bench --timing", "--bench takes"},
        {"--at 5 --scale 5 --out out/", "--scale expects a whole number from 1 to 4"},
        {"--at 5 --scale 0 --out out/", "--scale expects a whole number from 1 to 4"},
        {"--at 5 --size 800 --out out/", "--size takes WxH"},
        {"--at 5 --size 1x600 --out out/", "--size takes WxH"},
        {"--at 5 --size 800x600x2 --out out/", "--size takes WxH"},
        {"--at 5 --stats --size 800x600", "--size applies to what --out writes"},
        {"--bench --size 800x600", "--bench takes"},
    };
    for (const Case& c : cases) {
        const CommandResult r = in_dir(c.args);
        EXPECT_NE(r.status, 0) << c.args;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.args << ": " << r.output;
        // The output must be exactly one line: the error message and nothing else.
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << c.args << ": " << r.output;
        // A refused command must create neither the PNG directory nor the video that its --out
        // named.
        EXPECT_FALSE(fs::exists(dir / "out")) << c.args;
        EXPECT_FALSE(fs::exists(dir / "out.mp4")) << c.args;
    }
    // --help succeeds and mentions every option listed below.
    const CommandResult help = in_dir("--help");
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"--at", "--from", "--to", "--fps", "--out", "--bench", "--json", "--stats", "--crf",
                               "--preset", "--lossless", "--timing", "--scale", "--size"})
        EXPECT_NE(help.output.find(option), std::string::npos) << option;
}

// The contact sheet's frames: one per scene's middle, in schedule order, each row of
// --stats naming its scene, and a PNG of each.
TEST_F(Capture, MiddlesCaptureEveryScenesMiddleAndNameIt)
{
    const CommandResult r = in_dir("--middles --stats --out frames/");
    ASSERT_EQ(r.status, 0) << r.output;
    std::vector<std::string> scenes;
    std::istringstream rows(r.output);
    // Rows of --stats read as "milliseconds clipped luma scene"; a line that does not parse into
    // all four fields is skipped.
    for (std::string line; std::getline(rows, line);) {
        unsigned ms = 0;
        float clipped = 0, luma = 0;
        char name[64] = {};
        // %63s leaves room for the terminating zero in the 64-byte name buffer.
        if (std::sscanf(line.c_str(), "%u %f %f %63s", &ms, &clipped, &luma, name) == 4) {
            scenes.push_back(name);
            // PNG names pad the millisecond to 7 digits: 26500 becomes "frame-0026500.png".
            EXPECT_TRUE(fs::exists(dir / "frames" / ("frame-" + std::string(7 - std::to_string(ms).size(), '0') +
                                                     std::to_string(ms) + ".png")))
                << ms;
        }
    }
    ASSERT_EQ(scenes.size(), 26u) << r.output; // the 25 scenes, the sculpture in both its modes
    EXPECT_EQ(scenes.front(), "caustic_sea");
    EXPECT_EQ(scenes[2], "sculpture_on_rings");
    EXPECT_EQ(scenes.back(), "amethyst_wave_scroller");
}

TEST_F(Capture, BenchPrintsARowPerScheduleEntry)
{
    // A one-second stretch at 20 fps, timed per schedule entry, with the results also written as
    // JSON to bench.json.
    const CommandResult r = in_dir("--bench --from 26000 --to 27000 --fps 20 --json bench.json");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("empty frame (clear + finish)"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("twisting_cloud_tunnel "), std::string::npos) << r.output;
    // A crossfade between two scenes gets its own row, named after both.
    EXPECT_NE(r.output.find("crossfade twisting_cloud_tunnel -> sculpture_on_rings (mode 1)"), std::string::npos);
    const auto json = bytes_of(dir / "bench.json");
    const std::string text(json.begin(), json.end());
    EXPECT_NE(text.find("\"median_ms\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"frames\": 10"), std::string::npos) << text; // 26 500 … 26 750 at 20 fps
    EXPECT_NE(r.output.find("cpu worst/median"), std::string::npos) << r.output;
    EXPECT_NE(text.find("\"cpu_median_ms\": "), std::string::npos) << text;
    EXPECT_EQ(text.find("\"cpu_median_ms\": 0.0000"), std::string::npos) << text; // every row measured
}

// A frame of the rippled tunnel (the middle of the frame copied and laid again):
// a part of the drawing left at 1 x would move it.
constexpr const char* scaled_time = "--at 266000";

// A decoded PNG: its size and its pixels as packed RGB rows of width × 3 bytes.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

// Unlike pixels_of, keeps the width and height; on a failed load rgb stays empty and the size is
// whatever stb_image left.
Picture picture_of(const fs::path& png)
{
    Picture p;
    int n = 0;
    unsigned char* pixels = stbi_load(png.c_str(), &p.width, &p.height, &n, 3);
    EXPECT_NE(pixels, nullptr) << png;
    if (pixels)
        p.rgb.assign(pixels, pixels + size_t(p.width) * size_t(p.height) * 3);
    stbi_image_free(pixels);
    return p;
}

// Mean absolute difference on a 0 ... 1 scale between the 800 x 600 frame and the
// same size window of picture whose left edge is column x.
double difference_at(const Picture& picture, int x, const Picture& frame)
{
    // The frame is read as 800 × 600 with a row stride of 2400 bytes, while the picture's rows use
    // its own width; the picture must therefore be at least x + 800 columns wide and 600 rows
    // tall.
    double total = 0;
    for (int row = 0; row < 600; ++row)
        for (int i = 0; i < 800 * 3; ++i)
            total += std::abs(int(picture.rgb[(size_t(row) * size_t(picture.width) + size_t(x)) * 3 + size_t(i)]) -
                              int(frame.rgb[size_t(row) * 2400 + size_t(i)]));
    // Summed over 800 × 600 × 3 samples and divided by their count and by 255, so identical pixels
    // give 0 and black against white gives 1.
    return total / (800.0 * 600 * 3) / 255;
}

// True when every channel of every row is zero in the half-open column range [first, last).
bool columns_black(const Picture& p, int first, int last)
{
    for (int row = 0; row < p.height; ++row)
        for (int x = first; x < last; ++x)
            for (int c = 0; c < 3; ++c)
                if (p.rgb[(size_t(row) * size_t(p.width) + size_t(x)) * 3 + size_t(c)] != 0)
                    return false;
    return true;
}

TEST_F(Capture, ScaleDrawsLargerAndSizeFitsTheFrameWithBars)
{
    for (const char* args : {" --out one/", " --scale 2 --out two/", " --scale 4 --size 800x600 --out fitted/",
                             " --scale 2 --size 1000x600 --out bars/"}) {
        // Every run captures the same rippled-tunnel millisecond, differing only in scale, size
        // and output directory.
        const CommandResult r = in_dir(scaled_time + std::string(args));
        ASSERT_EQ(r.status, 0) << args << ": " << r.output;
    }
    const Picture one = picture_of(dir / "one/frame-0266000.png");
    const Picture two = picture_of(dir / "two/frame-0266000.png");
    EXPECT_EQ(two.width, 1600);
    EXPECT_EQ(two.height, 1200);
    // Drawn at 4 x and brought down to the show's size: the same picture, smoother.
    const Picture fitted = picture_of(dir / "fitted/frame-0266000.png");
    ASSERT_EQ(fitted.width, 800);
    ASSERT_EQ(fitted.height, 600);
    // The 4 x frame brought down to 800 x 600 stays within 1.5% of the 1 x frame on average, yet
    // must not be identical to it.
    EXPECT_LE(difference_at(fitted, 0, one), 0.015);
    EXPECT_GT(difference_at(fitted, 0, one), 0.0) << "--size 800x600 after --scale 4 gave the 1 x frame";
    // 1600 x 1200 into 1000 x 600: an 800 x 600 picture between bars of 100 columns.
    const Picture bars = picture_of(dir / "bars/frame-0266000.png");
    ASSERT_EQ(bars.width, 1000);
    ASSERT_EQ(bars.height, 600);
    // Halving 1600 x 1200 fits 600 rows exactly and gives 800 columns, leaving 200 of the 1000 for
    // bars: columns 0 ... 99 and 900 ... 999.
    EXPECT_TRUE(columns_black(bars, 0, 100) && columns_black(bars, 900, 1000));
    // The picture between the bars starts at column 100 and is compared to the 1 x frame from
    // there.
    EXPECT_LE(difference_at(bars, 100, one), 0.015);
}

TEST_F(Capture, SizeFitsAVideoAndBenchNamesItsScale)
{
    const CommandResult v = in_dir("--from 1000 --to 1100 --fps 20 --size 640x360 --out clip.mp4");
    ASSERT_EQ(v.status, 0) << v.output;
    const CommandResult size = run("ffprobe -v error -select_streams v -show_entries stream=width,height -of csv=p=0 " +
                                   (dir / "clip.mp4").string());
    // With csv=p=0, ffprobe prints just "width,height" and a newline for the video stream.
    EXPECT_EQ(size.output, "640,360\n");
    const CommandResult b = in_dir("--bench --from 26000 --to 26200 --fps 10 --scale 2 --json bench.json");
    ASSERT_EQ(b.status, 0) << b.output;
    // Scale 2 doubles the show's 800 x 600 to 1600 x 1200, and the bench reports that size.
    EXPECT_NE(b.output.find("render scale 2: frames of 1600 x 1200"), std::string::npos) << b.output;
    const auto json = bytes_of(dir / "bench.json");
    EXPECT_NE(std::string(json.begin(), json.end()).find("\"render_scale\": 2,"), std::string::npos);
}

} // namespace
