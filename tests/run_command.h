// Runs a shell command line in a test, with its stdout and stderr together.
#pragma once

#include <array>
#include <cstdio>
#include <string>

#include <sys/wait.h>

struct CommandResult {
    int status;
    std::string output;
};

inline CommandResult run(const std::string& command)
{
    CommandResult r{0, {}};
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    std::array<char, 512> buffer{};
    while (fgets(buffer.data(), int(buffer.size()), pipe))
        r.output += buffer.data();
    const int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}
