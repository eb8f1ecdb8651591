#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::string failed(const OutputFile& out, int error)
{
    return "cannot write " + out.path + ": " + std::strerror(error);
}

// The file mode a plain creat() would give: 0666 less the umask.
mode_t default_mode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// An existing device, pipe or socket, written in place. A pipe is opened without
// waiting: with no reader the open fails at once (ENXIO) rather than blocking for
// one; the writes that follow wait as usual.
std::optional<std::string> open_through(OutputFile& out, bool pipe)
{
    out.fd = open(out.path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (out.fd < 0)
        return pipe && errno == ENXIO ? "cannot write " + out.path + ": no process reads the pipe"
                                      : failed(out, errno);
    const int flags = fcntl(out.fd, F_GETFL);
    if (flags < 0 || fcntl(out.fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        abandon_output(out);
        return failed(out, error);
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> open_output(const std::string& path, OutputFile& out, OutputTarget target)
{
    out = OutputFile{path, "", -1};
    if (path == "-" && target == OutputTarget::any) {
        out.fd = dup(STDOUT_FILENO);
        return out.fd < 0 ? std::optional(failed(out, errno)) : std::nullopt;
    }
    struct stat existing {};
    if (stat(path.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode))
            return "cannot write " + path + ": is a directory";
        if (!S_ISREG(existing.st_mode))
            return target == OutputTarget::any ? open_through(out, S_ISFIFO(existing.st_mode))
                                               : "cannot write " + path + ": is not a regular file";
        // The rename would replace a file the caller may not write, as its directory allows.
        if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
            return failed(out, errno);
    }
    std::vector<char> name(path.begin(), path.end());
    const std::string suffix = ".part-XXXXXX";
    name.insert(name.end(), suffix.begin(), suffix.end());
    name.push_back(0);
    out.fd = mkostemp(name.data(), O_CLOEXEC);
    if (out.fd < 0)
        return failed(out, errno);
    out.temporary = name.data();
    if (fchmod(out.fd, default_mode()) != 0) {
        const int error = errno;
        abandon_output(out);
        return failed(out, error);
    }
    return std::nullopt;
}

std::optional<std::string> write_output(OutputFile& out, const void* data, size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(out.fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            abandon_output(out);
            return failed(out, error);
        }
        bytes += n;
        size -= size_t(n);
    }
    return std::nullopt;
}

std::optional<std::string> close_output(OutputFile& out)
{
    const int fd = out.fd;
    out.fd = -1;
    if (close(fd) != 0) {
        const int error = errno;
        abandon_output(out);
        return failed(out, error);
    }
    return std::nullopt;
}

std::optional<std::string> commit_output(OutputFile& out)
{
    if (out.fd >= 0)
        if (auto e = close_output(out))
            return e;
    if (!out.temporary.empty() && std::rename(out.temporary.c_str(), out.path.c_str()) != 0) {
        const int error = errno;
        abandon_output(out);
        return failed(out, error);
    }
    out.temporary.clear();
    return std::nullopt;
}

void abandon_output(OutputFile& out)
{
    if (out.fd >= 0)
        close(out.fd);
    out.fd = -1;
    if (!out.temporary.empty())
        unlink(out.temporary.c_str());
    out.temporary.clear();
}

std::optional<std::string> probe_output(const std::string& path, OutputTarget target)
{
    struct stat existing {};
    const bool through = path == "-" || (stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode) &&
                                         !S_ISDIR(existing.st_mode));
    if (through && target == OutputTarget::any)
        return std::nullopt;
    OutputFile out;
    if (auto e = open_output(path, out, target))
        return e;
    abandon_output(out);
    return std::nullopt;
}

std::optional<std::string> write_whole_output(const std::string& path, std::span<const uint8_t> bytes,
                                              OutputTarget target)
{
    OutputFile out;
    if (auto e = open_output(path, out, target))
        return e;
    if (auto e = write_output(out, bytes.data(), bytes.size()))
        return e;
    return commit_output(out);
}

std::optional<std::string> write_whole_output(const std::string& path, const std::string& bytes)
{
    return write_whole_output(path, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}
