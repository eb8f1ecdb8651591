#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ending_signals.h"

namespace {

// "-" named as every program names it in its messages.
std::string shown_name(const OutputFile& out)
{
    return out.path == "-" ? "standard output" : out.path;
}

std::string failed(const OutputFile& out, int error)
{
    return "cannot write " + shown_name(out) + ": " + std::strerror(error);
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

// The file a name stands for: its symbolic links followed, a relative one from
// the link's own directory; the name itself when it is no link. A link to nothing
// gives the name of the file to be made. Gives up after 40 links (a loop), as the
// system does, leaving the rest to report ELOOP.
std::string follow_links(std::string path)
{
    for (int links = 0; links < 40; ++links) {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        std::vector<char> target(size_t(info.st_size > 0 ? info.st_size : PATH_MAX) + 1);
        const ssize_t n = readlink(path.c_str(), target.data(), target.size());
        if (n < 0 || size_t(n) >= target.size())
            return path;
        const std::string to(target.data(), size_t(n));
        const size_t slash = path.rfind('/');
        path = to.front() == '/' || slash == std::string::npos ? to : path.substr(0, slash + 1) + to;
    }
    return path;
}

// The directory a new file beside path is made in, for a message.
std::string directory_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Why no temporary could be made beside path: the reason alone where the
// directory is missing, otherwise that the directory takes no new file (a
// read-only or a virtual file system such as /proc).
std::string cannot_create(const OutputFile& out, const std::string& path, int error)
{
    struct stat info {};
    const std::string dir = directory_of(path);
    if (stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return failed(out, error);
    return "cannot write " + out.path + ": no file can be made in " + dir + " (" + std::strerror(error) + ")";
}

// The replaced file's owner, group and permissions on its replacement, as far as
// the caller may give them: the owner's and group's permissions are meant for
// them, so a group that cannot be kept loses its bits rather than handing them to
// the caller's own group. Set-user-ID and set-group-ID are never carried over.
int keep_owner_and_mode(int fd, const struct stat& existing)
{
    mode_t mode = existing.st_mode & 0777;
    if (fchown(fd, existing.st_uid, existing.st_gid) != 0 && fchown(fd, uid_t(-1), existing.st_gid) != 0)
        mode &= ~mode_t(070);
    return fchmod(fd, mode);
}

} // namespace

std::optional<std::string> open_output(const std::string& path, OutputFile& out, OutputTarget target)
{
    out = OutputFile{path, "", -1, path};
    if (path == "-" && target == OutputTarget::any) {
        out.fd = dup(STDOUT_FILENO);
        return out.fd < 0 ? std::optional(failed(out, errno)) : std::nullopt;
    }
    out.replaced = follow_links(path);
    struct stat existing {};
    const bool exists = stat(out.replaced.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT)
        return failed(out, errno);
    if (exists) {
        if (S_ISDIR(existing.st_mode))
            return "cannot write " + path + ": is a directory";
        if (!S_ISREG(existing.st_mode))
            return target == OutputTarget::any ? open_through(out, S_ISFIFO(existing.st_mode))
                                               : "cannot write " + path + ": is not a regular file";
        if (existing.st_nlink > 1)
            return "cannot write " + path + ": it has " + std::to_string(existing.st_nlink - 1) +
                   " other hard link(s), which a new file under its name would leave on the old content; "
                   "remove it first to write a new one";
        // The rename would replace a file the caller may not write, as its directory allows.
        if (faccessat(AT_FDCWD, out.replaced.c_str(), W_OK, AT_EACCESS) != 0)
            return failed(out, errno);
    }
    std::vector<char> name(out.replaced.begin(), out.replaced.end());
    const std::string suffix = ".part-XXXXXX";
    name.insert(name.end(), suffix.begin(), suffix.end());
    name.push_back(0);
    out.fd = mkostemp(name.data(), O_CLOEXEC);
    if (out.fd < 0)
        return cannot_create(out, out.replaced, errno);
    out.temporary = name.data();
    if ((exists ? keep_owner_and_mode(out.fd, existing) : fchmod(out.fd, default_mode())) != 0) {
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
        // After an ending signal, a pipe that no one drains keeps the program no longer.
        if (ending_signal_received) {
            abandon_output(out);
            return "cannot write " + shown_name(out) + ": interrupted";
        }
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
    if (!out.temporary.empty() && std::rename(out.temporary.c_str(), out.replaced.c_str()) != 0) {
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
    // A program that catches the ending signals stops with the name as it was.
    if (ending_signal_received) {
        abandon_output(out);
        return "cannot write " + shown_name(out) + ": interrupted";
    }
    return commit_output(out);
}

std::optional<std::string> write_whole_output(const std::string& path, const std::string& bytes)
{
    return write_whole_output(path, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}
