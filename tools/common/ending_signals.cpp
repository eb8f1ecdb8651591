/*
 * Installs one handler for every ending signal, which only sets a flag, and ignores the two
 * signals that failing writes raise.
 */
#include "ending_signals.h"

#include <csignal>

std::atomic<bool> ending_signal_received{false};

namespace {

// Every one of these only sets the flag.
constexpr int ending_signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU};
constexpr int failing_writes[] = {SIGPIPE, SIGXFSZ};

void on_ending_signal(int)
{
    ending_signal_received = true;
}

} // namespace

void catch_ending_signals()
{
    struct sigaction action {};
    action.sa_handler = on_ending_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    for (const int signal : ending_signals)
        sigaction(signal, &action, nullptr);
    action.sa_handler = SIG_IGN;
    // Ignored, a write into a pipe with no reader fails with EPIPE, and one past the file-size
    // limit fails with EFBIG.
    for (const int signal : failing_writes)
        sigaction(signal, &action, nullptr);
}
