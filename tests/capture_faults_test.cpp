// halvekin-capture when things go wrong around it: files too large, a full disk,
// outputs that are devices, FIFOs where it reads or writes, Ctrl+C, SIGTERM,
// SIGHUP or SIGQUIT in every mode (also while ffmpeg finishes), ffmpeg or ffprobe
// missing, standard output that cannot be written, an odd size for H.264. Each
// case: the status, a last line that says what and why, and nothing left behind
// but what was there before (an earlier run's frames included). Every message
// names halvekin-capture.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "child_process.h"
#include "scratch_dir.h"

namespace fs = std::filesystem;

namespace {

const std::string tool = HALVEKIN_CAPTURE_TOOL;

// Runs a shell line in dir, with $T the tool and wait_for COMMAND a bounded wait
// (a minute) until COMMAND succeeds.
Outcome shell(const fs::path& dir, const std::string& line)
{
    const std::string prelude = "cd \"$1\" || exit 99; T=\"$0\"; "
                                "wait_for() { i=0; until eval \"$1\" >/dev/null 2>&1; do "
                                "i=$((i+1)); [ $i -gt 600 ] && return 1; sleep 0.1; done; }; ";
    Outcome o;
    std::string why;
    o.status = run_child({"sh", "-c", prelude + "{ " + line + "; } 2>&1", tool, dir.string()}, o.output, why)
                   .value_or(-1);
    return o;
}

std::string last_line(std::string text)
{
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    const size_t start = text.find_last_of('\n');
    return start == std::string::npos ? text : text.substr(start + 1);
}

// Every path under dir, relative to it.
std::set<std::string> entries(const fs::path& dir)
{
    std::set<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        found.insert(e.path().lexically_relative(dir).string());
    return found;
}

struct Case {
    const char* name;
    std::string line;
    int status;
    const char* message;            // in the last line of the output ("" for any)
    std::set<std::string> expected; // what the scratch directory holds afterwards
    const char* absent = "";        // nowhere in the output ("" for no such text)
};

// names with dir/frame-MS.png for each show time of a stretch from 0 to to_ms at 60 fps.
std::set<std::string> with_frames(std::set<std::string> names, const std::string& dir, int to_ms)
{
    names.insert(dir);
    for (int k = 0; k * 1000 / 60 < to_ms; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%07d.png", k * 1000 / 60);
        names.insert(dir + name);
    }
    return names;
}

// Where a FIFO sits, a run that would wait on it forever is ended after a minute
// and says so.
const std::string bounded = "timeout -s KILL 60 ";
// The same for a run interrupted by the case: the signal reaches the capture alone,
// not the programs it started.
const std::string bounded_alone = "timeout --foreground -s KILL 60 ";
const std::string said_if_killed = "; s=$?; [ $s = 137 ] && echo 'capture hung and was killed after 60 s'; exit $s";

// A stand-in ffmpeg that takes its input, then keeps running far longer than a
// test: the capture must end it when the run is interrupted. slow_encoder leaves
// the check of the music (ffmpeg ... -f null -) to the real ffmpeg and waits as
// the encoder only.
const std::string slow_ffmpeg = "mkdir bin && printf '#!/bin/sh\\ncat >/dev/null\\necho $$ >ffmpeg-waiting\\nexec sleep 600\\n' "
                                "> bin/ffmpeg && chmod +x bin/ffmpeg && ";
const std::string slow_encoder =
    "mkdir bin && printf '#!/bin/sh\\ncase \"$*\" in *\" null -\") exec %s \"$@\" ;; esac\\ncat >/dev/null\\n"
    "echo $$ >ffmpeg-waiting\\nexec sleep 600\\n' \"$(command -v ffmpeg)\" > bin/ffmpeg && chmod +x bin/ffmpeg && ";
// Interrupts the capture (started as $p) once the stand-in ffmpeg waits, then
// checks that both ended: the capture within the minute bounded_alone gives it.
const std::string interrupt_while_ffmpeg_waits =
    "wait_for 'test -s ffmpeg-waiting'; kill -TERM $p; wait $p; s=$?; "
    "[ $s = 137 ] && echo 'capture kept waiting for ffmpeg and was killed after 60 s'; "
    "wait_for '! kill -0 $(cat ffmpeg-waiting)' || { kill -KILL $(cat ffmpeg-waiting); echo 'ffmpeg kept running'; }; "
    "exit $s";

// One finished part, 0 ... 100 ms at 30 fps (3 frames) in one part, and what it leaves.
const std::string one_part = "\"$T\" --from 0 --to 100 --fps 30 --lossless --part 0/1 --out parts/ >/dev/null && ";
std::set<std::string> with_part(std::set<std::string> names)
{
    names.insert({"parts", "parts/part-0-of-1.mkv", "parts/part-0-of-1.manifest"});
    return names;
}

const std::vector<Case> cases = {
    {"PNGs larger than the file size limit", "trap '' XFSZ; ulimit -f 20; \"$T\" --from 20000 --to 21000 --fps 10 --out seq/",
     1, "cannot write seq/frame-", {}},
    {"a video larger than the file size limit",
     "trap '' XFSZ; ulimit -f 2; \"$T\" --from 20000 --to 21000 --fps 10 --out clip.mp4", 1,
     "cannot write clip.mp4: ffmpeg", {}},
    {"--json to /dev/full", "\"$T\" --bench --from 0 --to 100 --fps 20 --json /dev/full", 1,
     "cannot write /dev/full: No space left on device", {}},
    {"--json to /dev/null", "\"$T\" --bench --from 0 --to 100 --fps 20 --json /dev/null", 0, "", {}},
    {"ffprobe missing", "mkdir bin && ln -s \"$(command -v ffmpeg)\" bin/ffmpeg && : > music.mp3 && "
                        "PATH=\"$PWD/bin\" \"$T\" --from 0 --to 100 --out clip.mp4",
     1, "ffprobe is not installed (Debian package ffmpeg); it measures music.mp3", {"bin", "bin/ffmpeg", "music.mp3"}},
    {"ffmpeg missing", "mkdir bin && PATH=\"$PWD/bin\" \"$T\" --from 0 --to 100 --out clip.mp4", 1,
     "ffmpeg is not installed (Debian package ffmpeg)", {"bin"}},
    {"SIGINT in a PNG sequence",
     "\"$T\" --from 0 --to 400000 --out seq/ & p=$!; wait_for 'ls seq/frame-*'; kill -INT $p; wait $p", 1,
     "interrupted; nothing was written", {}},
    {"SIGTERM among many --at",
     "\"$T\" $(seq -f '--at %g' 0 1000 400000) --out frames/ & p=$!; wait_for 'ls frames/frame-*'; kill -TERM $p; "
     "wait $p",
     1, "interrupted; nothing was written", {}},
    {"SIGINT while a video renders",
     "\"$T\" --from 0 --to 400000 --out clip.mp4 & p=$!; wait_for 'test -s clip.mp4.part-*'; kill -INT $p; wait $p", 1,
     "interrupted; nothing was written", {}},
    {"SIGTERM while ffmpeg checks the music",
     slow_ffmpeg + "PATH=\"$PWD/bin:$PATH\" " + bounded_alone + "\"$T\" --from 0 --to 500 --fps 10 --out clip.mp4 & p=$!; " +
         interrupt_while_ffmpeg_waits,
     1, "interrupted; nothing was written", {"bin", "bin/ffmpeg", "ffmpeg-waiting"}},
    {"SIGTERM while waiting for ffmpeg to finish the video",
     slow_encoder + "PATH=\"$PWD/bin:$PATH\" " + bounded_alone + "\"$T\" --from 0 --to 500 --fps 10 --out clip.mp4 & p=$!; " +
         interrupt_while_ffmpeg_waits,
     1, "interrupted; nothing was written", {"bin", "bin/ffmpeg", "ffmpeg-waiting"}},
    // Every signal that ends a run cleans up as Ctrl+C does; a pipe that loses its
    // reader fails the report alone, the complete frames kept and said to be.
    {"SIGHUP in a PNG sequence at --scale 4",
     "\"$T\" --from 0 --to 400000 --scale 4 --out seq/ & p=$!; wait_for 'ls seq/frame-*'; kill -HUP $p; wait $p", 1,
     "interrupted; nothing was written", {}},
    {"SIGHUP while a video renders",
     "\"$T\" --from 0 --to 400000 --out clip.mp4 & p=$!; wait_for 'test -s clip.mp4.part-*'; kill -HUP $p; wait $p", 1,
     "interrupted; nothing was written", {}},
    {"SIGQUIT among many --at",
     "\"$T\" $(seq -f '--at %g' 0 1000 400000) --out frames/ & p=$!; wait_for 'ls frames/frame-*'; kill -QUIT $p; "
     "wait $p",
     1, "interrupted; nothing was written", {}},
    {"--stats into a pipe whose reader leaves",
     "mkfifo p && { head -c 1 p >/dev/null & } && \"$T\" --stats --from 0 --to 4000 --out seq/ >p", 1,
     "halvekin-capture: cannot write standard output: Broken pipe; 240 frames in seq/ complete; only the report was "
     "lost", with_frames({"p"}, "seq", 4000)},
    {"SIGINT in --bench", "\"$T\" --bench --json bench.json & p=$!; sleep 2; kill -INT $p; wait $p", 1,
     "interrupted; nothing was written", {}},
    // A FIFO is never opened for a picture or a sound, so nothing waits on one.
    {"a FIFO as music.mp3 beside PNGs", "mkfifo music.mp3 && " + bounded + "\"$T\" --at 1000 --out d/" + said_if_killed,
     0, "d/frame-0001000.png", {"music.mp3", "d", "d/frame-0001000.png"}, "music"},
    {"a FIFO as music.mp3 beside a video",
     "mkfifo music.mp3 && " + bounded + "\"$T\" --from 0 --to 100 --out clip.mp4" + said_if_killed, 0,
     "clip.mp4: 6 frames, 0.10 s", {"music.mp3", "clip.mp4"}},
    {"a FIFO at a frame's name",
     "mkdir d && mkfifo d/frame-0001000.png && " + bounded + "\"$T\" --at 1000 --out d/" + said_if_killed, 1,
     "halvekin-capture: cannot write d/frame-0001000.png: is not a regular file", {"d", "d/frame-0001000.png"}},
    // SIGTERM a second in, whether or not the run has met the FIFO by then; KILL only
    // a minute later.
    {"SIGTERM with a FIFO at a frame's name in a stretch",
     "mkdir d && mkfifo d/frame-0000500.png && timeout --preserve-status -s TERM -k 60 1 \"$T\" --from 0 --to 1000 "
     "--fps 10 --out d/" + said_if_killed,
     1, "halvekin-capture: ", {"d", "d/frame-0000500.png"}},
    // What the run did not write stays as it was.
    {"an interrupted PNG sequence into a directory of earlier frames",
     "\"$T\" --from 0 --to 160 --out keep/ >/dev/null && cp -r keep before && { \"$T\" --from 0 --to 400000 --out keep/ "
     "& p=$!; wait_for 'ls keep | grep -q 0000166'; kill -TERM $p; wait $p; s=$?; "
     "diff -r before keep >/dev/null || echo 'earlier frames lost or changed'; exit $s; }",
     1, "interrupted; nothing was written", with_frames(with_frames({}, "keep", 160), "before", 160)},
    {"an interrupted PNG sequence into a new chain of directories",
     "\"$T\" --from 0 --to 400000 --out nd/sub/ & p=$!; wait_for 'ls nd/sub | grep -q frame-'; kill -TERM $p; wait $p",
     1, "interrupted; nothing was written", {}},
    {"--out FILE/ where FILE is a regular file", ": > exist.mp4 && \"$T\" --at 1000 --out exist.mp4/", 1,
     "halvekin-capture: cannot write into exist.mp4/: exist.mp4 is not a directory", {"exist.mp4"}},
    // Music: only a video looks for it, where the show does; an installed capture
    // finds the installed music from any directory.
    {"no music for PNGs", "\"$T\" --at 1000 --out ./", 0, "./frame-0001000.png", {"frame-0001000.png"}, "music"},
    {"no music for a video", "cp \"$T\" capture && ./capture --from 0 --to 100 --out clip.mp4", 0,
     "clip.mp4: 6 frames, 0.10 s", {"capture", "clip.mp4"}, "with music"}, // a copy outside the build tree
    {"the installed music for a video made elsewhere",
     "mkdir -p inst/bin inst/share/halvekin elsewhere && cp \"$T\" inst/bin/capture && "
     "ffmpeg -loglevel error -f lavfi -i sine=duration=1 inst/share/halvekin/music.mp3 && cd elsewhere && "
     "../inst/bin/capture --from 0 --to 100 --out clip.mp4",
     0, "clip.mp4: 6 frames, 0.10 s, with music",
     {"inst", "inst/bin", "inst/bin/capture", "inst/share", "inst/share/halvekin", "inst/share/halvekin/music.mp3",
      "elsewhere", "elsewhere/clip.mp4"}},
    // One frame under the name given, the same bytes as the frame in a directory;
    // a name for one frame refuses several.
    {"--at MS --out FILE.png",
     "\"$T\" --at 26299 --out d/ >/dev/null && \"$T\" --at 26299 --out still.png && cmp still.png "
     "d/frame-0026299.png && rm -r d",
     0, "still.png", {"still.png"}},
    {"--at MS --out DIR/FILE.png", "mkdir d && \"$T\" --at 1000 --out d/one.png", 0, "d/one.png", {"d", "d/one.png"}},
    {"two --at with --out FILE.png", "\"$T\" --at 1000 --at 2000 --out still.png", 2,
     "halvekin-capture: --out still.png names one frame: give one --at, or --out a directory, DIR/, for several", {}},
    {"a stretch with --out FILE.png", "\"$T\" --from 0 --to 100 --out still.png", 2,
     "--out still.png names one frame, for one --at", {}},
    {"the build tree's music for a video made by the tree's tools/ elsewhere",
     "mkdir -p tree/tools elsewhere && : > tree/CMakeCache.txt && cp \"$T\" tree/tools/capture && "
     "ffmpeg -loglevel error -f lavfi -i sine=duration=1 tree/music.mp3 && cd elsewhere && "
     "../tree/tools/capture --from 0 --to 100 --out clip.mp4",
     0, "clip.mp4: 6 frames, 0.10 s, with music",
     {"tree", "tree/CMakeCache.txt", "tree/tools", "tree/tools/capture", "tree/music.mp3", "elsewhere",
      "elsewhere/clip.mp4"}},
    // Standard output: a write that fails is a failure; --json - is stdout's alone.
    {"--bench with stdout on /dev/full", "\"$T\" --bench --from 0 --to 100 --fps 20 >/dev/full", 1,
     "halvekin-capture: cannot write standard output: No space left on device", {}},
    {"--stats with stdout on /dev/full", "\"$T\" --stats --at 1000 >/dev/full", 1,
     "halvekin-capture: cannot write standard output: No space left on device", {}},
    {"frames with stdout on /dev/full", "\"$T\" --at 1000 --out d/ >/dev/full", 1,
     "halvekin-capture: cannot write standard output: No space left on device; 1 frame in d/ complete; only the "
     "report was lost", {"d", "d/frame-0001000.png"}},
    {"a video with stdout closed", "\"$T\" --from 0 --to 100 --out clip.mp4 >&-", 1,
     "halvekin-capture: cannot write standard output: Bad file descriptor; clip.mp4 complete; only the report was "
     "lost", {"clip.mp4"}},
    {"--bench --json FILE with stdout on /dev/full",
     "\"$T\" --bench --from 0 --to 100 --fps 20 --json b.json >/dev/full", 1,
     "halvekin-capture: cannot write standard output: No space left on device; b.json complete; only the table was "
     "lost", {"b.json"}},
    {"--bench --json - on /dev/full", "\"$T\" --bench --from 0 --to 100 --fps 20 --json - >/dev/full", 1,
     "halvekin-capture: cannot write standard output: No space left on device", {}, "cannot write -"},
    {"an odd --size for H.264", "\"$T\" --from 0 --to 100 --size 7x5 --out clip.mp4", 2,
     "--size 7x5: an H.264 video's sides are even; give 6x4 or 8x6, or --lossless (or PNGs) for any size", {}},
    // A name for an open descriptor is written through it, as "-" is: into a pipe,
    // or appended to a file opened with >>.
    {"--bench --json /dev/stdout into a pipe",
     "\"$T\" --bench --from 0 --to 100 --fps 20 --json /dev/stdout 2>/dev/null | jq -e '.rows | length > 0'", 0,
     "true", {}},
    {"--bench --json /proc/self/fd/1 appended to a report",
     "echo earlier >report.txt && \"$T\" --bench --from 0 --to 100 --fps 20 --json /proc/self/fd/1 >>report.txt "
     "2>/dev/null && head -n 1 report.txt && tail -n +2 report.txt | jq -e '.rows | length > 0' >/dev/null && echo "
     "'earlier content kept'",
     0, "earlier content kept", {"report.txt"}},
    {"--json with no name", "\"$T\" --bench --from 0 --to 100 --json ''", 2,
     "--json needs a file name (- for standard output)", {}},
    // Music that ffmpeg cannot decode whole is left out before rendering, the video kept.
    {"music.mp3 cut short",
     "ffmpeg -loglevel error -f lavfi -i sine=duration=3 whole.mp3 && head -c 777 whole.mp3 >music.mp3 && "
     "rm whole.mp3 && \"$T\" --from 0 --to 100 --out clip.mp4",
     0, "clip.mp4: 6 frames, 0.10 s", {"music.mp3", "clip.mp4"}, "with music"},
    // A part run that writes nothing leaves no directory it made, and an earlier
    // run's finished part as it was.
    {"--part into new directories without ffmpeg",
     "mkdir bin && PATH=\"$PWD/bin\" \"$T\" --from 0 --to 100 --part 0/2 --out a/b/c/", 1,
     "ffmpeg is not installed", {"bin"}},
    {"SIGTERM in a --part into new directories",
     "\"$T\" --from 0 --to 400000 --part 0/2 --out x/y/z/ & p=$!; wait_for 'test -s x/y/z/part-0-of-2.mkv.part-*'; "
     "kill -TERM $p; wait $p",
     1, "interrupted; nothing was written", {}},
    {"a finished part run again without ffmpeg",
     one_part + "mkdir bin && PATH=\"$PWD/bin\" \"$T\" --from 0 --to 100 --fps 30 --lossless --part 0/1 --out parts/",
     1, "ffmpeg is not installed", with_part({"bin"})},
    {"a finished part run again and interrupted",
     one_part + "{ \"$T\" --from 0 --to 400000 --fps 30 --lossless --part 0/1 --out parts/ & p=$!; "
                "wait_for 'test -s parts/part-0-of-1.mkv.part-*'; kill -INT $p; wait $p; }",
     1, "interrupted; nothing was written", with_part({})},
    // Names that begin with '-' are files to ffmpeg, never options.
    {"a video named -clip.mkv", "\"$T\" --from 0 --to 100 --out -clip.mkv", 0, "-clip.mkv: 6 frames, 0.10 s",
     {"-clip.mkv"}},
    {"a join into -whole.mkv", one_part + "\"$T\" --join parts/ --out -whole.mkv", 0,
     "-whole.mkv: 3 frames, 0.10 s, ", with_part({"-whole.mkv"})},
    // Ctrl+C reaches ffprobe and the capture alike: the join says it was interrupted.
    {"Ctrl+C during the join's probes",
     one_part + "mkdir bin && printf '#!/bin/sh\\nkill -INT $PPID; kill -INT $$\\n' >bin/ffprobe && chmod +x bin/ffprobe && "
                "PATH=\"$PWD/bin:$PATH\" \"$T\" --join parts/ --out whole.mkv",
     1, "interrupted; nothing was written", with_part({"bin", "bin/ffprobe"}), "ffprobe cannot read"},
    {"a join with no TMPDIR", one_part + "TMPDIR=\"$PWD/none\" \"$T\" --join parts/ --out whole.mkv", 0,
     "whole.mkv: 3 frames, 0.10 s, ", with_part({"whole.mkv"})},
    {"--bench --json - read by a JSON reader",
     "\"$T\" --bench --from 0 --to 100 --fps 20 --json - 2>/dev/null | jq -e '.rows | length > 0'", 0, "true", {}},
};

// Each fault its own test: the runs are independent, and CTest spreads them over
// the processors and bounds each alone.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class CaptureFault : public testing::TestWithParam<Case> {};

TEST_P(CaptureFault, GivesItsLineAndLeavesNothing)
{
    const Case& c = GetParam();
    Scratch scratch;
    const Outcome o = shell(scratch.dir, c.line);
    EXPECT_EQ(o.status, c.status) << o.output;
    EXPECT_NE(last_line(o.output).find(c.message), std::string::npos) << o.output;
    EXPECT_EQ(o.output.find("kept running"), std::string::npos);
    EXPECT_EQ(o.output.find("halvekin:"), std::string::npos) << "another program's name\n" << o.output;
    if (*c.absent) {
        EXPECT_EQ(o.output.find(c.absent), std::string::npos) << o.output;
    }
    EXPECT_EQ(entries(scratch.dir), c.expected);
    struct stat st {};
    for (const char* device : {"/dev/full", "/dev/null"}) {
        ASSERT_EQ(stat(device, &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode)) << device << " was replaced";
    }
}

// The case's name as a test name: letters and digits, the rest as underscores.
std::string test_name(const testing::TestParamInfo<Case>& info)
{
    std::string name = info.param.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(CaptureFaults, CaptureFault, testing::ValuesIn(cases), test_name);

// A disk that fills after a few frames: the frames written before are removed too.
TEST(CaptureFaults, AFullDiskLeavesNoFrame)
{
    Scratch scratch;
    const fs::path disk = scratch.dir / "disk";
    fs::create_directories(disk);
    if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here";
    const Outcome o = shell(scratch.dir, "\"$T\" --from 20000 --to 22000 --fps 10 --out disk/seq/");
    const std::set<std::string> left = entries(disk);
    umount2(disk.c_str(), MNT_DETACH);
    EXPECT_EQ(o.status, 1) << o.output;
    EXPECT_NE(last_line(o.output).find("No space left on device"), std::string::npos) << o.output;
    EXPECT_EQ(left, std::set<std::string>{}) << o.output;
}

} // namespace
