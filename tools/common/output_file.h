// Writing one output file so that a failure leaves nothing behind and never
// replaces what the user did not mean to replace:
//   - a regular file (or a name that does not exist yet) is written under a
//     temporary name beside it and renamed over the name when complete;
//   - "-" is the standard output, and an existing device, pipe or socket is
//     written through, never replaced;
//   - every write is checked, through close; on any failure the temporary file is
//     removed and the error names the file and the reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

struct OutputFile {
    std::string path;      // as the user gave it
    std::string temporary; // empty when written through
    int fd = -1;
};

// Every function returns an error line ("cannot write PATH: REASON"), or nothing.
std::optional<std::string> open_output(const std::string& path, OutputFile& out);
std::optional<std::string> write_output(OutputFile& out, const void* data, size_t size);
// Closes the file and, for a regular file, renames it into place; abandons it on failure.
std::optional<std::string> commit_output(OutputFile& out);
// Closes the file and removes the temporary; harmless on a closed OutputFile.
void abandon_output(OutputFile& out);

// Whether path can be written, found out before long work and leaving nothing:
// a regular file's directory is tried with a temporary file; devices, pipes and
// "-" are taken as they are (opening a pipe would block for its reader).
std::optional<std::string> probe_output(const std::string& path);

// open, write, commit in one call.
std::optional<std::string> write_whole_output(const std::string& path, std::span<const uint8_t> bytes);
std::optional<std::string> write_whole_output(const std::string& path, const std::string& bytes);
