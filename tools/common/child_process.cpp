/*
 * Starts child programs through posix_spawnp and reaps them with wait4, recording their processor
 * time. start_child makes the pipes, sets up the child's standard streams and signal defaults, and
 * fills a ChildProcess. Each child is then reaped once by wait_child, poll_child or
 * wait_child_unless_stopped, which sets pid to -1 so that later calls return -1 at once. run_child
 * combines the steps for a child whose output is read to its end.
 */
#include "child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

extern char** environ;

namespace {

struct Pipe {
    int read_end = -1;
    int write_end = -1;
};

// Both ends are close-on-exec from the moment they exist; a child gets its end only through a dup2
// file action.
bool open_pipe(Pipe& p)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    p = {fds[0], fds[1]};
    return true;
}

// Resetting to -1 makes a second call, or a call on an end never opened, do nothing.
void close_fd(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// User plus system time: 1 s 500000 µs of user time and 0.25 s of system time give 1.75.
double cpu_seconds(const rusage& usage)
{
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

} // namespace

std::optional<std::string> start_child(const std::vector<std::string>& argv, const ChildOptions& options,
                                       ChildProcess& child)
{
    // Reset first, so that a failed start leaves pid -1 and no descriptors behind.
    child = ChildProcess{};
    Pipe in, out;
    if ((options.pipe_stdin && !open_pipe(in)) || (options.capture_stdout && !open_pipe(out))) {
        // Kept before the closes below, which may change errno.
        const int error = errno;
        close_fd(in.read_end), close_fd(in.write_end), close_fd(out.read_end), close_fd(out.write_end);
        return "cannot start " + argv.at(0) + ": " + std::strerror(error);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on the child's copy only.
    if (options.pipe_stdin)
        posix_spawn_file_actions_adddup2(&actions, in.read_end, STDIN_FILENO);
    if (options.capture_stdout)
        posix_spawn_file_actions_adddup2(&actions, out.write_end, STDOUT_FILENO);
    if (options.quiet_stderr)
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    else if (options.stderr_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, options.stderr_fd, STDERR_FILENO);
    // The pointers borrow argv's strings, which outlive the spawn call.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The signals a tool ignores (catch_ending_signals) would stay ignored in the
    // child; it gets them as the system sets them.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t ignored;
    sigemptyset(&ignored);
    sigaddset(&ignored, SIGPIPE);
    sigaddset(&ignored, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes, &ignored);
    // The default set above takes effect only with this flag.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    // posix_spawnp returns its error number rather than setting errno.
    const int error = posix_spawnp(&child.pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's ends. Otherwise its reads of stdout_fd would never see end of
    // file, and its writes to a child that has exited would not fail.
    close_fd(in.read_end);
    close_fd(out.write_end);
    if (error != 0) {
        close_fd(in.write_end);
        close_fd(out.read_end);
        child.pid = -1;
        return "cannot start " + argv.at(0) + ": " + std::strerror(error);
    }
    child.stdin_fd = in.write_end;
    child.stdout_fd = out.read_end;
    return std::nullopt;
}

int wait_child(ChildProcess& child)
{
    // Closing stdin first ends the input, so a child that reads to end of file can exit; otherwise
    // the wait below could block for good.
    close_fd(child.stdin_fd);
    close_fd(child.stdout_fd);
    if (child.pid < 0)
        return -1;
    int status = 0;
    rusage usage{};
    // Retried because the ending signals interrupt without restarting.
    while (wait4(child.pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    child.cpu_seconds = cpu_seconds(usage);
    child.pid = -1;
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

std::optional<int> poll_child(ChildProcess& child)
{
    // Already reaped or never started: -1 rather than nothing, so a caller looping until it gets a
    // value stops.
    if (child.pid < 0)
        return -1;
    int status = 0;
    rusage usage{};
    pid_t ended;
    while ((ended = wait4(child.pid, &status, WNOHANG, &usage)) < 0 && errno == EINTR) {
    }
    // With WNOHANG, 0 means the child still runs.
    if (ended == 0)
        return std::nullopt;
    child.cpu_seconds = cpu_seconds(usage);
    close_fd(child.stdin_fd);
    close_fd(child.stdout_fd);
    child.pid = -1;
    // wait4 failed; the child is treated as reaped.
    if (ended < 0)
        return -1;
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

int wait_child_unless_stopped(ChildProcess& child, const std::atomic<bool>& stop)
{
    std::optional<int> status;
    // Polls every 20 ms, sending SIGKILL again each round after stop, until the child is reaped.
    while (!(status = poll_child(child))) {
        if (stop)
            kill(child.pid, SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return *status;
}

std::optional<int> run_child(const std::vector<std::string>& argv, std::string& output, std::string& why,
                             bool quiet_stderr, const std::atomic<bool>* stop)
{
    output.clear();
    ChildProcess child;
    // No stdin pipe, standard output captured, standard error to /dev/null or inherited.
    if (auto e = start_child(argv, {false, true, quiet_stderr}, child)) {
        why = *e;
        return std::nullopt;
    }
    char buffer[4096];
    for (;;) {
        if (stop && *stop)
            kill(child.pid, SIGKILL); // its output is of no use now; the read then ends
        // Reading returns 0 once the child closes its output or dies, which ends the loop.
        const ssize_t n = read(child.stdout_fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        output.append(buffer, size_t(n));
    }
    // Closes stdout_fd and reaps the child.
    return wait_child(child);
}
