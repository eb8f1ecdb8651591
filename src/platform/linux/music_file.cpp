#include "platform/linux/music_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Why a file of this type is no track; empty for a regular file.
std::string refusal(mode_t mode)
{
    if (S_ISDIR(mode))
        return "is a directory";
    return S_ISREG(mode) ? "" : "is not a regular file";
}

std::string unreadable(int error)
{
    return std::string("cannot be read from the working directory (") + std::strerror(error) + ")";
}

} // namespace

bool music_file_readable(const char* path, std::string& why)
{
    // The type first, from the name alone; then again from the opened file, which a
    // rename in between cannot change. O_NONBLOCK keeps even that open from waiting.
    struct stat st {};
    if (stat(path, &st) != 0) {
        why = unreadable(errno);
        return false;
    }
    if (why = refusal(st.st_mode); !why.empty())
        return false;
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        why = unreadable(errno);
        return false;
    }
    const bool opened = fstat(fd, &st) == 0;
    why = opened ? refusal(st.st_mode) : unreadable(errno);
    close(fd);
    return why.empty();
}
