#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <acl/libacl.h>

#include <charconv>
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

// A descriptor's name under /proc, through which the system reaches its file.
std::string proc_name(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

// The name the system gives the file open at fd: no symbolic link in it.
std::optional<std::string> name_of_open(int fd)
{
    std::vector<char> name(PATH_MAX + 1);
    const ssize_t n = readlink(proc_name(fd).c_str(), name.data(), name.size());
    if (n <= 0 || size_t(n) >= name.size() || name[0] != '/')
        return std::nullopt;
    return std::string(name.data(), size_t(n));
}

bool same_file(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The file path names, its links followed by the system under its rules for this
// caller (O_PATH: nothing is opened for reading or writing, no FIFO waited on). A
// link to nothing is followed as a creat() through it would: the file is made
// there, empty and without permissions, as a placeholder. -1 with errno.
int resolve_output(const std::string& path, OutputFile& out)
{
    const int found = open(path.c_str(), O_PATH | O_CLOEXEC);
    struct stat link {};
    if (found >= 0 || errno != ENOENT || lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
        return found;
    const int made = open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    struct stat info {};
    if (made < 0 || fstat(made, &info) != 0) {
        const int error = errno;
        if (made >= 0)
            close(made);
        errno = error;
        return -1;
    }
    // Ours only if it is as this open makes it; a file that came meanwhile is left alone.
    out.placeholder = info.st_size == 0 && info.st_uid == geteuid() && (info.st_mode & 07777) == 0;
    out.placeholder_device = info.st_dev;
    out.placeholder_inode = info.st_ino;
    close(made);
    return open(path.c_str(), O_PATH | O_CLOEXEC);
}

// Removes the placeholder, if it is still the file this run made.
void remove_placeholder(OutputFile& out)
{
    struct stat info {};
    if (out.placeholder && lstat(out.replaced.c_str(), &info) == 0 && info.st_dev == out.placeholder_device &&
        info.st_ino == out.placeholder_inode)
        unlink(out.replaced.c_str());
    out.placeholder = false;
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

// The replaced file's owner, group, permissions and access control list on its
// replacement, as far as the caller may give them: the owner's and group's
// permissions are meant for them, so a group that cannot be kept loses its bits
// rather than handing them to the caller's own group. The list goes first, as
// libacl copies it (the permissions without one); the permissions set after it
// are its mask, so a group not kept takes every named user's and group's access
// with it. Set-user-ID and set-group-ID are never carried over.
std::optional<std::string> keep_owner_and_mode(OutputFile& out, const struct stat& existing)
{
    mode_t mode = existing.st_mode & 0777;
    if (fchown(out.fd, existing.st_uid, existing.st_gid) != 0 && fchown(out.fd, uid_t(-1), existing.st_gid) != 0)
        mode &= ~mode_t(070);
    if (perm_copy_file(out.replaced.c_str(), proc_name(out.fd).c_str(), nullptr) != 0)
        return "cannot write " + out.path + ": its access control list cannot be kept (" + std::strerror(errno) +
               "), and a new file without it would let others read it";
    if (fchmod(out.fd, mode) != 0)
        return failed(out, errno);
    return std::nullopt;
}

// A descriptor this process has open, written through a copy of it, in its own
// mode: appending where it appends, at its offset otherwise.
std::optional<std::string> open_descriptor(OutputFile& out, int fd)
{
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0)
        return failed(out, errno);
    if ((flags & O_ACCMODE) == O_RDONLY)
        return failed(out, EBADF);
    out.fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    return out.fd < 0 ? std::optional(failed(out, errno)) : std::nullopt;
}

// Where the temporary goes: out.replaced, the file path names as the system
// resolves it, or the name to make in the directory it resolves; existing is the
// file there (st_mode 0 when none, or only the placeholder). A device, pipe or
// socket keeps path as it is, to be opened through it.
std::optional<std::string> resolve_target(OutputFile& out, struct stat& existing)
{
    existing = {};
    const int found = resolve_output(out.path, out);
    if (found < 0) {
        if (errno != ENOENT)
            return failed(out, errno);
        const std::string base = out.path.substr(out.path.rfind('/') + 1);
        if (base.empty() || base == "." || base == "..")
            return failed(out, EISDIR);
        const int at = open(directory_of(out.path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (at < 0)
            return failed(out, errno);
        const auto dir = name_of_open(at);
        close(at);
        if (!dir)
            return failed(out, ENOENT);
        out.replaced = (*dir == "/" ? "" : *dir) + "/" + base;
        return std::nullopt;
    }
    const bool known = fstat(found, &existing) == 0;
    const int error = errno;
    const auto name = name_of_open(found);
    close(found);
    if (!known)
        return failed(out, error);
    if (!S_ISREG(existing.st_mode))
        return std::nullopt;
    if (name)
        out.replaced = *name; // where a placeholder is removed from, too
    struct stat there {};
    if (!name || lstat(name->c_str(), &there) != 0 || !same_file(there, existing))
        return "cannot write " + out.path + ": the file it names was moved while it was opened";
    if (out.placeholder)
        existing = {};
    return std::nullopt;
}

std::optional<std::string> open_resolved(OutputFile& out, OutputTarget target)
{
    struct stat existing {};
    if (auto e = resolve_target(out, existing))
        return e;
    const bool exists = existing.st_mode != 0;
    if (exists) {
        if (S_ISDIR(existing.st_mode))
            return "cannot write " + out.path + ": is a directory";
        if (!S_ISREG(existing.st_mode))
            return target == OutputTarget::any ? open_through(out, S_ISFIFO(existing.st_mode))
                                               : "cannot write " + out.path + ": is not a regular file";
        if (existing.st_nlink > 1)
            return "cannot write " + out.path + ": it has " + std::to_string(existing.st_nlink - 1) +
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
    if (exists)
        return keep_owner_and_mode(out, existing);
    return fchmod(out.fd, default_mode()) == 0 ? std::nullopt : std::optional(failed(out, errno));
}

} // namespace

std::optional<int> descriptor_name(const std::string& path)
{
    static const std::pair<const char*, int> named[] = {{"-", 1}, {"/dev/stdout", 1}, {"/dev/stderr", 2}};
    for (const auto& [name, fd] : named)
        if (path == name)
            return fd;
    for (const std::string dir : {"/dev/fd/", "/proc/self/fd/"}) {
        int fd = -1;
        const char* end = path.data() + path.size();
        if (path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0) {
            const auto [at, ec] = std::from_chars(path.data() + dir.size(), end, fd);
            if (ec == std::errc() && at == end)
                return fd;
        }
    }
    return std::nullopt;
}

std::optional<std::string> open_output(const std::string& path, OutputFile& out, OutputTarget target)
{
    out = OutputFile{path, "", -1, path};
    if (const auto fd = descriptor_name(path))
        return target == OutputTarget::any ? open_descriptor(out, *fd)
                                           : "cannot write " + path + ": is not a regular file";
    auto error = open_resolved(out, target);
    if (error)
        abandon_output(out);
    return error;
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
    out.placeholder = false; // replaced by the output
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
    remove_placeholder(out);
}

std::optional<std::string> probe_output(const std::string& path, OutputTarget target)
{
    struct stat existing {};
    const bool through = !descriptor_name(path) && stat(path.c_str(), &existing) == 0 &&
                         !S_ISREG(existing.st_mode) && !S_ISDIR(existing.st_mode);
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
