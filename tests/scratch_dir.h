// A directory of its own for one test case, removed with everything in it when the
// case ends; and what a program run by a test gave back.
#pragma once

#include <unistd.h>

#include <cerrno> // program_invocation_short_name

#include <filesystem>
#include <string>

struct Scratch {
    std::filesystem::path dir;
    // Named after the test program, the process and a count.
    explicit Scratch(const std::string& prefix = program_invocation_short_name)
        : dir(std::filesystem::temp_directory_path() /
              (prefix + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++)))
    {
        std::filesystem::create_directories(dir);
    }
    ~Scratch() { std::filesystem::remove_all(dir); }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    static inline int counter = 0;
};

struct Outcome {
    int status = -1;
    std::string output; // stdout and stderr together
};
