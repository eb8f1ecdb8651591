// The tools' output files and child processes, in-process: what the archive tool
// and the capture tool rely on when a write or a child goes wrong, a FIFO sits at
// an output's name or the output belongs to someone else.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <acl/libacl.h>
#include <sys/acl.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <set>
#include <functional>
#include <filesystem>
#include <fstream>
#include <future>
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
        {"/proc/version", "no file can be made in /proc (No such file or directory)"},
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

// A replaced file keeps what its owner set, whoever writes it: the owner, the
// group and the permissions; a symbolic link keeps pointing at the file, which
// gets the new bytes; a file with another hard link is refused, both names left
// on the old bytes. Owner and group are given to another user's, where root may.
TEST(OutputFile, AReplacedFileKeepsItsOwnersSettingsAndLinks)
{
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const bool root = geteuid() == 0;
    struct Case {
        const char* what;
        mode_t mode;
        bool others; // owned by nobody (as root only)
        const char* link; // "symbolic", "hard" or ""
        const char* error; // after "cannot write NAME: ", or "" when written
    };
    const Case cases[] = {
        {"a private file", 0600, false, "", ""},
        {"another's file in a group", 0640, true, "", ""},
        {"an executable", 0750, false, "", ""},
        {"through a symbolic link", 0604, false, "symbolic", ""},
        {"a file with a hard link", 0644, false, "hard",
         "it has 1 other hard link(s), which a new file under its name would leave on the old content; remove it "
         "first to write a new one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.others && !root)
            continue;
        Scratch scratch;
        const fs::path file = scratch.dir / "p.json", name = *c.link ? scratch.dir / "link.json" : file;
        std::ofstream(file) << "old";
        ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
        if (c.others) {
            ASSERT_EQ(chown(file.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        }
        if (std::string(c.link) == "symbolic")
            fs::create_symlink("p.json", name);
        else if (std::string(c.link) == "hard")
            fs::create_hard_link(file, name);
        struct stat before {};
        ASSERT_EQ(stat(file.c_str(), &before), 0);
        for (const bool probe : {true, false}) {
            const auto e = probe ? probe_output(name.string()) : write_whole_output(name.string(), "new");
            EXPECT_EQ(e.value_or(""), *c.error ? "cannot write " + name.string() + ": " + c.error : "")
                << (probe ? "probe_output" : "write_whole_output");
        }
        struct stat after {};
        ASSERT_EQ(stat(file.c_str(), &after), 0);
        EXPECT_EQ(read_text(file), *c.error ? "old" : "new");
        EXPECT_EQ(read_text(name), *c.error ? "old" : "new");
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(after.st_nlink, before.st_nlink);
        EXPECT_EQ(fs::is_symlink(name), std::string(c.link) == "symbolic");
        EXPECT_EQ(std::distance(fs::directory_iterator(scratch.dir), fs::directory_iterator()), *c.link ? 2 : 1);
    }
}

// Each refusal in a separate thread, given a minute: an open that waits on a FIFO
// fails the case, and the FIFO is then opened from the other end to let it go.
TEST(OutputFile, AFifoIsNeverWaitedOnAndNeverTakesAPicture)
{
    Scratch scratch;
    const fs::path fifo = scratch.dir / "frame.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        OutputTarget target;
        const char* reason;
    } cases[] = {
        {OutputTarget::any, "no process reads the pipe"},
        {OutputTarget::regular_file, "is not a regular file"},
    };
    for (const auto& c : cases)
        for (const bool probe : {false, true}) {
            if (probe && c.target == OutputTarget::any)
                continue; // a pipe is taken as it is until it is written
            auto opened = std::async(std::launch::async, [&] {
                return probe ? probe_output(fifo.string(), c.target)
                             : write_whole_output(fifo.string(), std::span<const uint8_t>(), c.target);
            });
            if (opened.wait_for(std::chrono::seconds(60)) == std::future_status::timeout) {
                ADD_FAILURE() << c.reason << ": still waiting on the FIFO after 60 s";
                close(open(fifo.c_str(), O_RDONLY | O_NONBLOCK));
            }
            EXPECT_EQ(opened.get().value_or("written"), "cannot write " + fifo.string() + ": " + c.reason);
        }
    EXPECT_TRUE(fs::is_fifo(fifo)) << "replaced";
}

// The exit status of body, run in a child process as the unprivileged user nobody
// (3: the child could not become nobody); -1 when it did not exit.
int as_nobody(const std::function<int()>& body)
{
    const passwd* nobody = getpwnam("nobody");
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        if (!nobody || setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
            _exit(3);
        _exit(body());
    }
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file the caller may not write is refused, as writing it in place would be, in
// a directory that would let the rename replace it. As the unprivileged user
// nobody, in a child process; root may write any file.
TEST(OutputFile, AReadOnlyFileOfAnotherUserIsRefusedNotReplaced)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to own the file and to become nobody";
    Scratch scratch;
    fs::permissions(scratch.dir, fs::perms::all);
    const fs::path target = scratch.dir / "ro.mp3";
    std::ofstream(target) << "root's";
    fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string expected = "cannot write " + target.string() + ": Permission denied";
    for (const bool probe : {false, true}) {
        const int status = as_nobody([&] {
            const auto e = probe ? probe_output(target.string()) : write_whole_output(target.string(), "nobody's");
            return !e ? 1 : *e == expected ? 0 : 2;
        });
        EXPECT_EQ(status, 0) << (probe ? "probe_output" : "write_whole_output")
                             << ": 1 accepted it, 2 gave another error";
    }
    EXPECT_EQ(read_text(target), "root's");
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch.dir), fs::directory_iterator()), 1);
}

// A user who may write another's file but not give it its group (nobody, on a
// file of root's group that everyone may write): the replacement is nobody's, and
// the group's permissions go with the group rather than to nobody's own.
TEST(OutputFile, AGroupThatCannotBeKeptTakesItsPermissionsWithIt)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to own the file and to become nobody";
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    Scratch scratch;
    fs::permissions(scratch.dir, fs::perms::all);
    const fs::path target = scratch.dir / "shared.json";
    std::ofstream(target) << "root's";
    ASSERT_EQ(chmod(target.c_str(), 0666), 0);
    ASSERT_EQ(as_nobody([&] { return write_whole_output(target.string(), "nobody's") ? 1 : 0; }), 0);
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(read_text(target), "nobody's");
    EXPECT_EQ(st.st_uid, nobody->pw_uid);
    EXPECT_EQ(st.st_gid, nobody->pw_gid);
    EXPECT_EQ(st.st_mode & 07777, 0606u);
}

// Another user's link in a sticky, world-writable directory (as /tmp is), with
// fs.protected_symlinks set: the system refuses to follow it for anyone else,
// root included, so an output through it is refused too, and the file it points
// at (root's, in a directory only root may enter) is neither replaced nor made.
// Root's own link there is followed as before.
TEST(OutputFile, ALinkIsFollowedOnlyAsTheSystemFollowsIt)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to become nobody";
    if (read_text("/proc/sys/fs/protected_symlinks") != "1\n")
        GTEST_SKIP() << "needs fs.protected_symlinks = 1 (Debian's default)";
    Scratch scratch;
    const fs::path shared = scratch.dir / "shared", secret = scratch.dir / "secret";
    fs::create_directories(shared);
    fs::create_directories(secret);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    ASSERT_EQ(chmod(secret.c_str(), 0700), 0);
    std::ofstream(secret / "precious.mp4") << "precious";
    ASSERT_EQ(chmod((secret / "precious.mp4").c_str(), 0600), 0);
    const struct {
        const char* link;
        const char* target; // in secret
        bool theirs;        // made by nobody
    } cases[] = {
        {"clip.mp4", "precious.mp4", true},
        {"bench.json", "bench.json", true}, // a link to nothing
        {"mine.mp4", "mine.mp4", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        const fs::path link = shared / c.link, target = secret / c.target;
        if (c.theirs)
            ASSERT_EQ(as_nobody([&] { return symlink(target.c_str(), link.c_str()) == 0 ? 0 : 1; }), 0);
        else
            fs::create_symlink(target, link);
        for (const bool probe : {true, false}) {
            const auto e = probe ? probe_output(link.string()) : write_whole_output(link.string(), "new");
            EXPECT_EQ(e.value_or(""), c.theirs ? "cannot write " + link.string() + ": Permission denied" : "")
                << (probe ? "probe_output" : "write_whole_output");
        }
        EXPECT_TRUE(fs::is_symlink(link));
    }
    EXPECT_EQ(read_text(secret / "precious.mp4"), "precious");
    EXPECT_EQ(read_text(secret / "mine.mp4"), "new");
    std::set<std::string> left;
    for (const auto& e : fs::directory_iterator(secret))
        left.insert(e.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"precious.mp4", "mine.mp4"}));
}

// A file whose access control list keeps its group out and lets one other user
// in: replaced, it keeps the list exactly, so neither gains nor loses access (the
// group bits of its mode are the list's mask, not the group's permissions).
TEST(OutputFile, AReplacedFileKeepsItsAccessControlList)
{
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    Scratch scratch;
    const fs::path file = scratch.dir / "bench.json";
    std::ofstream(file) << "old";
    const std::string list = "user::rw-\nuser:" + std::to_string(nobody->pw_uid) + ":rw-\ngroup::---\nmask::rw-\nother::---\n";
    acl_t acl = acl_from_text(list.c_str());
    ASSERT_NE(acl, nullptr);
    const int set = acl_set_file(file.c_str(), ACL_TYPE_ACCESS, acl);
    acl_free(acl);
    if (set != 0)
        GTEST_SKIP() << "no access control lists on " << scratch.dir << ": " << std::strerror(errno);
    auto list_of = [](const fs::path& path) {
        acl_t got = acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
        char* text = got ? acl_to_any_text(got, nullptr, '\n', TEXT_NUMERIC_IDS) : nullptr;
        const std::string result = text ? text : "none";
        acl_free(text);
        acl_free(got);
        return result;
    };
    const std::string before = list_of(file);
    struct stat old_mode {};
    ASSERT_EQ(stat(file.c_str(), &old_mode), 0);
    ASSERT_FALSE(write_whole_output(file.string(), "new"));
    EXPECT_EQ(read_text(file), "new");
    EXPECT_EQ(list_of(file), before);
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode, old_mode.st_mode);
}

// Names of open descriptors are written through them, in their own mode: appended
// where the descriptor appends (a report opened with >>), into a pipe as it is.
TEST(OutputFile, ADescriptorNameIsWrittenThroughTheDescriptor)
{
    Scratch scratch;
    const fs::path report = scratch.dir / "report.txt";
    std::ofstream(report) << "earlier\n";
    for (const std::string prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        SCOPED_TRACE(prefix);
        const int appending = open(report.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_GE(appending, 0);
        EXPECT_FALSE(write_whole_output(prefix + std::to_string(appending), prefix + "\n"));
        close(appending);
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        EXPECT_FALSE(write_whole_output(prefix + std::to_string(ends[1]), std::string("through the pipe")));
        close(ends[1]);
        char got[64] = {};
        EXPECT_EQ(read(ends[0], got, sizeof got - 1), 16);
        EXPECT_STREQ(got, "through the pipe");
        close(ends[0]);
    }
    EXPECT_EQ(read_text(report), "earlier\n/dev/fd/\n/proc/self/fd/\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch.dir), fs::directory_iterator()), 1);
    // A descriptor that is not open for writing is refused, leaving nothing.
    EXPECT_EQ(write_whole_output("/dev/fd/999", std::string("x")).value_or(""),
              "cannot write /dev/fd/999: Bad file descriptor");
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
