// Writing one output file so that a failure leaves nothing behind and never
// replaces what the user did not mean to replace:
//   - a regular file (or a name that does not exist yet) is written under a
//     temporary name beside it and renamed over the name when complete; an
//     existing file the caller may not write is refused ("Permission denied"),
//     as writing it in place would be, rather than replaced;
//   - a replaced file keeps what its owner set: its permissions (less set-user-ID
//     and set-group-ID), and its owner and group where the caller may give them
//     (a group that cannot be kept takes its permissions with it); a symbolic
//     link is written through, its target replaced and the link kept; a file with
//     other hard links is refused, since a new file under its name would leave
//     them on the old content;
//   - "-" is the standard output, and an existing device, pipe or socket is
//     written through, never replaced; a pipe is opened without waiting for a
//     reader (none there is an error). A picture takes a regular file only;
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
    std::string replaced;  // what the temporary is renamed to: path with its symbolic links followed
};

// What an output may be besides a regular file: anything (a device, a pipe, "-"),
// or nothing else (a picture: a name that is a FIFO or a device is refused).
enum class OutputTarget { any, regular_file };

// Every function returns an error line ("cannot write PATH: REASON"), or nothing.
std::optional<std::string> open_output(const std::string& path, OutputFile& out,
                                       OutputTarget target = OutputTarget::any);
std::optional<std::string> write_output(OutputFile& out, const void* data, size_t size);
// Closes the file, checked; a temporary keeps its temporary name until
// commit_output. Abandons it on failure.
std::optional<std::string> close_output(OutputFile& out);
// Closes the file if still open and, for a regular file, renames it into place;
// abandons it on failure.
std::optional<std::string> commit_output(OutputFile& out);
// Closes the file and removes the temporary; harmless on a closed OutputFile.
void abandon_output(OutputFile& out);

// Whether path can be written, found out before long work and leaving nothing:
// a regular file's directory is tried with a temporary file; devices, pipes and
// "-" are taken as they are (a reader may come to a pipe before it is written),
// unless the target is a regular file only.
std::optional<std::string> probe_output(const std::string& path, OutputTarget target = OutputTarget::any);

// open, write, commit in one call; after an ending signal (catch_ending_signals)
// nothing is committed.
std::optional<std::string> write_whole_output(const std::string& path, std::span<const uint8_t> bytes,
                                              OutputTarget target = OutputTarget::any);
std::optional<std::string> write_whole_output(const std::string& path, const std::string& bytes);
