// The tools' output files and child processes, in-process: what the archive tool
// and the capture tool rely on when a write or a child goes wrong.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "child_process.h"
#include "output_file.h"

namespace fs = std::filesystem;

namespace {

struct Scratch {
    fs::path dir = fs::temp_directory_path() / ("halvekin-io-" + std::to_string(getpid()));
    Scratch() { fs::create_directories(dir); }
    ~Scratch() { fs::remove_all(dir); }
};

std::string read_text(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(OutputFile, NothingAppearsUnderTheNameUntilCommitted)
{
    Scratch scratch;
    const fs::path target = scratch.dir / "out.bin";
    std::ofstream(target) << "old";
    OutputFile out;
    ASSERT_FALSE(open_output(target.string(), out));
    ASSERT_FALSE(write_output(out, "new bytes", 9));
    EXPECT_EQ(read_text(target), "old");
    ASSERT_FALSE(commit_output(out));
    EXPECT_EQ(read_text(target), "new bytes");
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch.dir), fs::directory_iterator()), 1);
}

TEST(OutputFile, AbandonedOutputLeavesNothing)
{
    Scratch scratch;
    OutputFile out;
    ASSERT_FALSE(open_output((scratch.dir / "partial.bin").string(), out));
    ASSERT_FALSE(write_output(out, "half", 4));
    abandon_output(out);
    EXPECT_TRUE(fs::is_empty(scratch.dir));
}

TEST(OutputFile, RefusalsNameTheFileAndTheReason)
{
    Scratch scratch;
    const struct {
        fs::path path;
        const char* reason;
    } cases[] = {
        {scratch.dir, "is a directory"},
        {scratch.dir / "missing" / "x.bin", "No such file or directory"},
        {"/dev/full", "No space left on device"},
    };
    for (const auto& c : cases) {
        const auto error = write_whole_output(c.path.string(), std::string(100, 'x'));
        ASSERT_TRUE(error) << c.path;
        EXPECT_EQ(*error, "cannot write " + c.path.string() + ": " + c.reason);
    }
    // Found out before any work, where it can be: not for a device, which takes what it takes.
    EXPECT_EQ(probe_output(scratch.dir.string()).value_or(""), "cannot write " + scratch.dir.string() + ": is a directory");
    EXPECT_TRUE(probe_output((scratch.dir / "missing" / "x.bin").string()));
    EXPECT_FALSE(probe_output((scratch.dir / "fine.bin").string()));
    EXPECT_FALSE(probe_output("/dev/full"));
    EXPECT_TRUE(fs::is_empty(scratch.dir));
}

TEST(ChildProcess, FeedsStdinAndCapturesStdout)
{
    ChildProcess child;
    ASSERT_FALSE(start_child({"tr", "a-z", "A-Z"}, {true, true, false}, child));
    ASSERT_EQ(write(child.stdin_fd, "frames\n", 7), 7);
    close(child.stdin_fd);
    child.stdin_fd = -1;
    char buffer[16] = {};
    EXPECT_EQ(read(child.stdout_fd, buffer, sizeof buffer), 7);
    EXPECT_STREQ(buffer, "FRAMES\n");
    EXPECT_EQ(wait_child(child), 0);
}

TEST(ChildProcess, ArgumentsReachTheChildAsGivenWithNoShell)
{
    std::string output, why;
    EXPECT_EQ(run_child({"printf", "%s|", "a b", "$HOME", "*", "; exit 3"}, output, why), 0);
    EXPECT_EQ(output, "a b|$HOME|*|; exit 3|");
}

TEST(ChildProcess, StatusesAndFailuresToStart)
{
    std::string output, why;
    EXPECT_EQ(run_child({"sh", "-c", "exit 3"}, output, why), 3);
    EXPECT_EQ(run_child({"sh", "-c", "kill -TERM $$"}, output, why), 128 + 15);
    EXPECT_FALSE(run_child({"halvekin-no-such-program"}, output, why));
    EXPECT_EQ(why, "cannot start halvekin-no-such-program: No such file or directory");
}

TEST(ChildProcess, TheProcessorTimeOfAReapedChildIsKept)
{
    for (const bool polled : {false, true}) {
        ChildProcess child;
        // About a fifth of a second of work in the shell itself.
        ASSERT_FALSE(start_child({"sh", "-c", "i=0; while [ $i -lt 100000 ]; do i=$((i+1)); done"}, {}, child));
        std::optional<int> status;
        if (polled)
            while (!(status = poll_child(child)))
                usleep(10'000);
        else
            status = wait_child(child);
        EXPECT_EQ(status, 0);
        EXPECT_GT(child.cpu_seconds, 0.02) << (polled ? "poll_child" : "wait_child");
        EXPECT_LT(child.cpu_seconds, 60);
    }
}

} // namespace
