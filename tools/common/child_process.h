// Starting a child program without a shell (posix_spawnp: the arguments reach it
// as given, no quoting), optionally feeding its standard input through a pipe and
// capturing its standard output.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

struct ChildOptions {
    bool pipe_stdin = false;     // the child reads what the parent writes to ChildProcess::stdin_fd
    bool capture_stdout = false; // the parent reads the child's output from ChildProcess::stdout_fd
    bool quiet_stderr = false;   // the child's standard error goes to /dev/null
    int stderr_fd = -1;          // when not quiet_stderr: the child's standard error goes to this descriptor
};

struct ChildProcess {
    pid_t pid = -1;
    int stdin_fd = -1;  // write end, when pipe_stdin; close it to signal the end of input
    int stdout_fd = -1; // read end, when capture_stdout
    double cpu_seconds = 0; // processor time the child used, user and system, once it is reaped
};

// Starts argv[0] (looked up on PATH) with argv. The parent's ends of the pipes are
// close-on-exec. Writing to a child that has exited raises SIGPIPE unless the
// caller ignores it. Returns a one-line error when the program cannot be started.
std::optional<std::string> start_child(const std::vector<std::string>& argv, const ChildOptions& options,
                                       ChildProcess& child);

// Closes the parent's ends and waits for the child: its exit status, or 128 plus the
// number of the signal that ended it.
int wait_child(ChildProcess& child);

// The child's exit status as wait_child gives it once it has ended (closing the
// parent's ends), nothing while it still runs; never blocks.
std::optional<int> poll_child(ChildProcess& child);

// Waits for the child as wait_child does, ending it at once (SIGKILL) when stop is
// set meanwhile, as by a signal that ends the run.
int wait_child_unless_stopped(ChildProcess& child, const std::atomic<bool>& stop);

// Runs argv to completion with its standard output captured into output (its
// standard error dropped when quiet_stderr). The exit status as wait_child gives
// it, or nothing (and why) when it could not be started. A signal that sets stop
// (catch_ending_signals) ends the child at once.
std::optional<int> run_child(const std::vector<std::string>& argv, std::string& output, std::string& why,
                             bool quiet_stderr = true, const std::atomic<bool>* stop = nullptr);
