// The signals that end a run, caught so that the run stops between its steps and
// removes what it wrote, as on any failure: a closed terminal or a dropped ssh
// connection (SIGHUP), Ctrl+C (SIGINT), Ctrl+\ (SIGQUIT), kill and timeout
// (SIGTERM), an alarm, the two user signals and a processor-time limit
// (SIGXCPU). A write past a file-size limit (SIGXFSZ) or into a pipe with no
// reader (SIGPIPE) fails with its reason instead of ending the program, and is
// reported as any failed write is.
#pragma once

#include <atomic>

// Set by the first ending signal; read between steps. A blocking call that the
// signal interrupts returns EINTR rather than resuming.
extern std::atomic<bool> ending_signal_received;

// Installs the handler for every ending signal and ignores SIGPIPE and SIGXFSZ.
void catch_ending_signals();
