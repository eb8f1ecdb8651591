// Writing one output file so that a failure leaves nothing behind and never
// replaces what the user did not mean to replace:
//   - a regular file (or a name that does not exist yet) is written under a
//     temporary name beside it and renamed over the name when complete; an
//     existing file the caller may not write is refused ("Permission denied"),
//     as writing it in place would be, rather than replaced;
//   - a replaced file keeps what its owner set: its permissions (less set-user-ID
//     and set-group-ID) with its access control list, and its owner and group
//     where the caller may give them (a group that cannot be kept takes its
//     permissions with it); a list that cannot be kept refuses the file, never
//     widening who may read it. A file with other hard links is refused, since a
//     new file under its name would leave them on the old content;
//   - symbolic links are followed by the system, as it follows them for the
//     caller (a link it refuses, such as another user's in a sticky directory
//     under fs.protected_symlinks, is refused): the file it reaches is replaced
//     and the link kept; a link to nothing makes the file it names;
//   - "-" is the standard output, and /dev/stdout, /dev/stderr, /dev/fd/N and
//     /proc/self/fd/N the descriptors they name, written through as they are
//     open (appending where they append); an existing device, pipe or socket is
//     written through, never replaced; a pipe is opened without waiting for a
//     reader (none there is an error). A picture takes a regular file only;
//   - every write is checked, through close; on any failure the temporary file is
//     removed and the error names the file and the reason.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

struct OutputFile {
    std::string path;      // as the user gave it
    std::string temporary; // empty when written through
    int fd = -1;
    std::string replaced;  // what the temporary is renamed to: the file the system resolved path to
    // A file made through a link to nothing, to learn where the system puts it
    // (empty, no permissions); removed unless the temporary replaces it.
    bool placeholder = false;
    dev_t placeholder_device = 0;
    ino_t placeholder_inode = 0;
};

// What an output may be besides a regular file: anything (a device, a pipe, "-"),
// or nothing else (a picture: a name that is a FIFO or a device is refused).
enum class OutputTarget { any, regular_file };

// The descriptor a name stands for: "-" and /dev/stdout 1, /dev/stderr 2,
// /dev/fd/N and /proc/self/fd/N N; nothing for any other name.
std::optional<int> descriptor_name(const std::string& path);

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
// descriptor names are taken as they are (a reader may come to a pipe before it is written),
// unless the target is a regular file only.
std::optional<std::string> probe_output(const std::string& path, OutputTarget target = OutputTarget::any);

// open, write, commit in one call; after an ending signal (catch_ending_signals)
// nothing is committed.
std::optional<std::string> write_whole_output(const std::string& path, std::span<const uint8_t> bytes,
                                              OutputTarget target = OutputTarget::any);
std::optional<std::string> write_whole_output(const std::string& path, const std::string& bytes);
