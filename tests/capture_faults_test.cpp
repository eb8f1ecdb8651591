// halvekin-capture when things go wrong around it: files too large, a full disk,
// outputs that are devices, Ctrl+C or SIGTERM in every mode (also while ffmpeg
// finishes), ffmpeg or ffprobe missing. Each case: the status, a last line that
// says what and why, and nothing left behind but what was there before.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
};

// A stand-in ffmpeg that takes every frame, then keeps running for a minute.
const std::string slow_ffmpeg = "mkdir bin && printf '#!/bin/sh\\ncat >/dev/null\\necho $$ >ffmpeg-waiting\\nexec sleep 60\\n' "
                                "> bin/ffmpeg && chmod +x bin/ffmpeg && ";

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
     "\"$T\" --from 0 --to 400000 --out seq/ & p=$!; wait_for 'ls seq/frame-*.png'; kill -INT $p; wait $p", 1,
     "interrupted; nothing was written", {}},
    {"SIGTERM among many --at",
     "\"$T\" $(seq -f '--at %g' 0 1000 400000) --out frames/ & p=$!; wait_for 'ls frames/frame-*.png'; kill -TERM $p; "
     "wait $p",
     1, "interrupted; nothing was written", {}},
    {"SIGINT while a video renders",
     "\"$T\" --from 0 --to 400000 --out clip.mp4 & p=$!; wait_for 'test -s clip.mp4.part-*'; kill -INT $p; wait $p", 1,
     "interrupted; nothing was written", {}},
    {"SIGTERM while waiting for ffmpeg",
     slow_ffmpeg + "PATH=\"$PWD/bin:$PATH\" \"$T\" --from 0 --to 500 --fps 10 --out clip.mp4 & p=$!; "
                   "wait_for 'test -s ffmpeg-waiting'; kill -TERM $p; wait $p; s=$?; "
                   "wait_for '! kill -0 $(cat ffmpeg-waiting)' || echo 'ffmpeg kept running'; exit $s",
     1, "interrupted; nothing was written", {"bin", "bin/ffmpeg", "ffmpeg-waiting"}},
    {"SIGINT in --bench", "\"$T\" --bench --json bench.json & p=$!; sleep 2; kill -INT $p; wait $p", 1,
     "interrupted; nothing was written", {}},
};

TEST(CaptureFaults, EachFaultGivesItsLineAndLeavesNothing)
{
    for (const Case& c : cases) {
        Scratch scratch;
        const Outcome o = shell(scratch.dir, c.line);
        EXPECT_EQ(o.status, c.status) << c.name << "\n" << o.output;
        EXPECT_NE(last_line(o.output).find(c.message), std::string::npos) << c.name << "\n" << o.output;
        EXPECT_EQ(o.output.find("kept running"), std::string::npos) << c.name;
        EXPECT_EQ(entries(scratch.dir), c.expected) << c.name;
    }
    struct stat st {};
    for (const char* device : {"/dev/full", "/dev/null"}) {
        ASSERT_EQ(stat(device, &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode)) << device << " was replaced";
    }
}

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
