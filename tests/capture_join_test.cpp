// halvekin-capture --part and --join, run as a user runs them: a stretch rendered
// whole and as parts whose boundaries fall between milliseconds gives the same
// frames and the same music once joined; lossy parts join on their keyframes; and
// parts that do not belong together are refused with one line and nothing written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "run_command.h"
#include "scratch_dir.h"

namespace fs = std::filesystem;

namespace {

const std::string capture = HALVEKIN_CAPTURE_TOOL;

// 1000 ... 1400 ms at 30 fps: 12 frames, and in 3 parts the second and third start
// at frames 4 and 8, 1133.3 and 1266.7 ms of the whole.
constexpr const char* stretch = "--from 1000 --to 1400 --fps 30";

class Join : public ::testing::Test {
protected:
    Scratch scratch;
    CommandResult in_dir(const std::string& command) { return run("cd '" + scratch.dir.string() + "' && " + command); }
    CommandResult tool(const std::string& args) { return in_dir(capture + " " + args); }
    // A stretch's parts into parts/, every one of them.
    void render_parts(const std::string& args, int n, const std::string& dir = "parts/")
    {
        for (int k = 0; k < n; ++k) {
            const CommandResult r = tool(args + " --part " + std::to_string(k) + "/" + std::to_string(n) + " --out " + dir);
            ASSERT_EQ(r.status, 0) << "part " << k << ": " << r.output;
        }
    }
    void make_music()
    {
        ASSERT_EQ(in_dir("ffmpeg -loglevel error -f lavfi -i sine=frequency=330:duration=3 -ac 2 -ar 44100 "
                         "-c:a libmp3lame music.mp3").status, 0);
    }
};

// The hash of each frame decoded to RGB, in order.
std::vector<std::string> frame_hashes(const fs::path& video)
{
    const CommandResult r =
        run("ffmpeg -v error -i '" + video.string() + "' -map 0:v -pix_fmt rgb24 -f framemd5 -");
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<std::string> hashes;
    std::istringstream in(r.output);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            hashes.push_back(line.substr(line.find_last_of(' ') + 1));
    return hashes;
}

// The audio's start and duration in seconds: its stream's start, and its samples
// decoded, counted and divided by their rate.
std::pair<double, double> audio_span(const fs::path& video)
{
    const std::string quoted = "'" + video.string() + "'";
    const CommandResult stream =
        run("ffprobe -v error -select_streams a -show_entries stream=start_time,sample_rate -of csv=p=0 " + quoted);
    double rate = 0, start = -1;
    EXPECT_EQ(std::sscanf(stream.output.c_str(), "%lf,%lf", &rate, &start), 2) << video << ": " << stream.output;
    const CommandResult bytes = run("ffmpeg -v error -i " + quoted + " -map 0:a -f s16le -ac 1 - | wc -c");
    return {start, rate > 0 ? std::atof(bytes.output.c_str()) / 2 / rate : -1};
}

std::string text_of(const fs::path& p)
{
    std::ifstream in(p);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(Join, LosslessPartsJoinIntoExactlyTheWholeCapture)
{
    make_music();
    const std::string lossless = std::string(stretch) + " --lossless";
    const CommandResult whole = tool(lossless + " --out whole.mkv");
    ASSERT_EQ(whole.status, 0) << whole.output;
    render_parts(lossless, 3);
    EXPECT_NE(text_of(scratch.dir / "parts/part-1-of-3.manifest").find("first_frame 4\nframes 4\n"), std::string::npos);
    const CommandResult joined = tool("--join parts/ --out joined.mkv");
    ASSERT_EQ(joined.status, 0) << joined.output;
    EXPECT_NE(joined.output.find("3 parts in parts/: each once"), std::string::npos) << joined.output;
    EXPECT_NE(joined.output.find("joined.mkv: 12 frames, 0.40 s, with music"), std::string::npos) << joined.output;

    const auto expected = frame_hashes(scratch.dir / "whole.mkv");
    ASSERT_EQ(expected.size(), 12u);
    EXPECT_EQ(frame_hashes(scratch.dir / "joined.mkv"), expected);
    const auto [whole_start, whole_duration] = audio_span(scratch.dir / "whole.mkv");
    const auto [start, duration] = audio_span(scratch.dir / "joined.mkv");
    EXPECT_NEAR(start, whole_start, 0.001);
    EXPECT_NEAR(duration, whole_duration, 0.001);
    // Cut to the stretch, give or take what AAC adds: its encoder's priming and the
    // padding of its last frame, at most a frame (1024 samples) each.
    EXPECT_NEAR(duration, 0.4, 2 * 1024 / 44100.0) << "the music is not cut to the stretch";
}

TEST_F(Join, LossyPartsJoinOnTheirKeyframes)
{
    make_music();
    render_parts(std::string(stretch) + " --crf 30 --preset ultrafast", 3);
    const CommandResult joined = tool("--join parts/ --out joined.mp4");
    ASSERT_EQ(joined.status, 0) << joined.output;
    const CommandResult keys = in_dir("ffprobe -v error -select_streams v -show_entries frame=key_frame "
                                      "-of default=nw=1:nk=1 joined.mp4");
    ASSERT_EQ(keys.status, 0) << keys.output;
    EXPECT_EQ(keys.output, "1\n0\n0\n0\n1\n0\n0\n0\n1\n0\n0\n0\n") << "a keyframe first in each part, 12 frames";
    const CommandResult decoded = in_dir("ffmpeg -v error -i joined.mp4 -f null -");
    EXPECT_EQ(decoded.status, 0);
    EXPECT_EQ(decoded.output, "") << "the decoder complained";
    const CommandResult audio = in_dir("ffprobe -v error -select_streams a -show_entries stream=codec_name -of csv=p=0 "
                                       "joined.mp4");
    EXPECT_EQ(audio.output, "aac\n");
}

// What is done to a copy of three good lossless parts (0 ... 100 ms at 30 fps, a
// frame each) before the join, and the line that refuses them.
struct Refusal {
    const char* case_name;
    const char* change; // a shell line run in the copy, parts/
    const char* join;   // the join's arguments
    const char* message;
};

constexpr Refusal refusals[] = {
    {"a part missing", "rm part-1-of-3.manifest part-1-of-3.mkv", "--join parts/ --out joined.mkv",
     "part 1 of 3 is missing: no part-1-of-3.manifest"},
    {"an unfinished part", "rm part-2-of-3.manifest", "--join parts/ --out joined.mkv",
     "part-2-of-3.mkv has no manifest: an unfinished part"},
    {"a part doubled", "cp part-1-of-3.manifest part-2-of-3.manifest", "--join parts/ --out joined.mkv",
     "part-2-of-3.manifest holds part 1 of 3 under another name"},
    {"a part of another split",
     "sed 's|part 0/3|part 0/2|; s|part-0-of-3|part-0-of-2|' part-0-of-3.manifest > part-0-of-2.manifest && "
     "cp part-0-of-3.mkv part-0-of-2.mkv",
     "--join parts/ --out joined.mkv", "parts of a split into 2 and into 3"},
    {"a foreign manifest", "echo hello > part-1-of-3.manifest", "--join parts/ --out joined.mkv",
     "part-1-of-3.manifest: not a halvekin-capture part manifest"},
    {"a damaged manifest", "sed -i '/^fps /d' part-1-of-3.manifest", "--join parts/ --out joined.mkv",
     "part-1-of-3.manifest: a damaged part manifest: no fps"},
    {"a part holding more than its share", "sed -i 's/^frames 1$/frames 2/' part-1-of-3.manifest",
     "--join parts/ --out joined.mkv", "part 1 of 3 holds 2 frames, not the 1 of its share"},
    {"another frame rate", "sed -i 's/^fps 30$/fps 25/' part-2-of-3.manifest", "--join parts/ --out joined.mkv",
     "part 2 of 3 is of another capture than part 0 of 3: --fps 25 against 30"},
    {"another version", "sed -i 's/^version .*/version 0.0.1/' part-1-of-3.manifest", "--join parts/ --out joined.mkv",
     "part 1 of 3 is of another capture than part 0 of 3: version 0.0.1 against"},
    {"parts that do not follow on", "sed -i 's/^first_frame 2$/first_frame 1/' part-2-of-3.manifest",
     "--join parts/ --out joined.mkv", "part 2 of 3 starts at frame 1, not at 2 after the part before it"},
    {"a video of another size",
     "ffmpeg -v error -f lavfi -i testsrc=size=320x240:rate=30 -frames:v 1 -c:v ffv1 -level 3 -pix_fmt bgr0 "
     "-f matroska -y part-1-of-3.mkv",
     "--join parts/ --out joined.mkv", "its width 320 is not the first part's 800"},
    {"a video with more frames than its manifest",
     "ffmpeg -v error -f lavfi -i testsrc=size=800x600:rate=30 -frames:v 2 -c:v ffv1 -level 3 -pix_fmt bgr0 "
     "-f matroska -y part-1-of-3.mkv",
     "--join parts/ --out joined.mkv", "2 frames, not the 1 of its manifest"},
    {"a video missing", "rm part-0-of-3.mkv", "--join parts/ --out joined.mkv", "the video is missing"},
    {"FFV1 into an MP4", "true", "--join parts/ --out joined.mp4", "lossless FFV1, which .mp4 does not hold"},
    {"an empty directory", "rm part-*", "--join parts/ --out joined.mkv", "no part manifests"},
    {"no directory", "true", "--join nowhere/ --out joined.mkv", "cannot join nowhere/: not a directory"},
    {"options beside --join", "true", "--join parts/ --fps 30 --out joined.mkv", "--join takes --out only, not --fps"},
    {"no video named", "true", "--join parts/ --out joined/", "--join needs --out FILE.mp4 or FILE.mkv"},
    // An output that is a part, or would sit among them, would destroy a part or
    // stop every later join.
    {"the output one of the parts", "true", "--join parts/ --out parts/part-0-of-3.mkv",
     "cannot write parts/part-0-of-3.mkv: it would be in the parts' directory parts/"},
    {"the output a new file among the parts", "true", "--join parts/ --out parts/part-all.mkv",
     "cannot write parts/part-all.mkv: it would be in the parts' directory parts/"},
    {"the output a link to a part", "mkdir elsewhere && ln -s ../part-1-of-3.mkv elsewhere/whole.mkv",
     "--join parts/ --out parts/elsewhere/whole.mkv",
     "cannot write parts/elsewhere/whole.mkv: it is parts/part-1-of-3.mkv, of part 1 of 3"},
    // Two parts that are one file would put its frames in twice.
    {"two parts one file through a link", "rm part-1-of-3.mkv && ln -s part-0-of-3.mkv part-1-of-3.mkv",
     "--join parts/ --out joined.mkv", "part 1 of 3 (parts/part-1-of-3.mkv): the same file as the video of part 0 of 3"},
    {"two parts one file through a hard link", "ln -f part-0-of-3.mkv part-2-of-3.mkv", "--join parts/ --out joined.mkv",
     "part 2 of 3 (parts/part-2-of-3.mkv): the same file as the video of part 0 of 3"},
    // A manifest is read only as a regular file of a manifest's size.
    {"a manifest that is /dev/zero", "rm part-1-of-3.manifest && ln -s /dev/zero part-1-of-3.manifest",
     "--join parts/ --out joined.mkv", "part-1-of-3.manifest: not a regular file, so not a part manifest"},
    {"a manifest that is a FIFO", "rm part-1-of-3.manifest && mkfifo part-1-of-3.manifest",
     "--join parts/ --out joined.mkv", "part-1-of-3.manifest: not a regular file, so not a part manifest"},
    {"a manifest of a gigabyte", "truncate -s 1G part-1-of-3.manifest", "--join parts/ --out joined.mkv",
     "part-1-of-3.manifest: 1073741824 bytes, more than a part manifest holds"},
    // The picture a manifest gives is the one its video has.
    {"a scale its video does not have", "sed -i 's/^scale 1$/scale 2/' part-*.manifest",
     "--join parts/ --out joined.mkv", "800 x 600, not the 1600 x 1200 of its manifest's scale and size"},
    {"a scale no capture draws", "sed -i 's/^scale 1$/scale 64/' part-*.manifest", "--join parts/ --out joined.mkv",
     "a damaged part manifest: bad scale '64'"},
    {"a size that is no size", "sed -i 's/^size drawn$/size banana/' part-*.manifest",
     "--join parts/ --out joined.mkv", "a damaged part manifest: bad size 'banana'"},
};

TEST_F(Join, PartsThatDoNotBelongTogetherAreRefusedWithOneLineAndNothingWritten)
{
    render_parts("--from 0 --to 100 --fps 30 --lossless", 3, "good/");
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.case_name);
        fs::remove_all(scratch.dir / "parts");
        fs::copy(scratch.dir / "good", scratch.dir / "parts");
        ASSERT_EQ(in_dir("cd parts && " + std::string(r.change)).status, 0);
        // A join that would hang or take all memory is ended, far above its time.
        const CommandResult result = in_dir("ulimit -v 4000000; timeout -s KILL 120 " + capture + " " + r.join);
        EXPECT_NE(result.status, 0);
        EXPECT_NE(result.output.find(r.message), std::string::npos) << result.output;
        EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1) << result.output;
        for (const auto& e : fs::directory_iterator(scratch.dir))
            EXPECT_TRUE(e.path().filename() == "good" || e.path().filename() == "parts") << e.path();
    }
}

TEST_F(Join, APartIsAskedForAsAPartOfAWholeStretchIntoADirectory)
{
    const struct {
        const char* args;
        const char* message;
    } cases[] = {
        {"--from 1000 --to 2000 --fps 30 --part 3/3 --out parts/", "--part takes K/N, 0 <= K < N, not '3/3'"},
        {"--from 1000 --to 2000 --fps 30 --part 1 --out parts/", "--part takes K/N"},
        {"--from 1000 --to 2000 --fps 30 --part 0/31 --out parts/", "the stretch has 30 frames, so at most 30 parts"},
        {"--from 1000 --to 2000 --part 0/2 --out part.mkv", "give --out DIR/"},
        {"--to 2000 --part 0/2 --out parts/", "--part needs the whole stretch's --from and --to"},
        {"--at 1000 --part 0/2 --out parts/", "--part renders a stretch into a video, not --at"},
        {"--from 1000 --to 2000 --part 0/2 --stats --out parts/", "not --stats"},
        {"--from 1000 --to 2000 --part 0/2 --lossless --crf 3 --out parts/", "--lossless takes no --crf"},
    };
    for (const auto& c : cases) {
        const CommandResult r = tool(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.args << ": " << r.output;
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << c.args << ": " << r.output;
        EXPECT_TRUE(fs::is_empty(scratch.dir)) << c.args;
    }
}

} // namespace
