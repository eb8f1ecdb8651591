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

} // namespace

std::optional<std::string> open_output(const std::string& path, OutputFile& out)
{
    out = OutputFile{path, "", -1};
    if (path == "-") {
        out.fd = dup(STDOUT_FILENO);
        return out.fd < 0 ? std::optional(failed(out, errno)) : std::nullopt;
    }
    struct stat existing {};
    if (stat(path.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode))
            return "cannot write " + path + ": is a directory";
        if (!S_ISREG(existing.st_mode)) {
            out.fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
            return out.fd < 0 ? std::optional(failed(out, errno)) : std::nullopt;
        }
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

std::optional<std::string> commit_output(OutputFile& out)
{
    const int fd = out.fd;
    out.fd = -1;
    if (close(fd) != 0) {
        const int error = errno;
        abandon_output(out);
        return failed(out, error);
    }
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

std::optional<std::string> probe_output(const std::string& path)
{
    struct stat existing {};
    if (path == "-" || (stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode) && !S_ISDIR(existing.st_mode)))
        return std::nullopt;
    OutputFile out;
    if (auto e = open_output(path, out))
        return e;
    abandon_output(out);
    return std::nullopt;
}

std::optional<std::string> write_whole_output(const std::string& path, std::span<const uint8_t> bytes)
{
    OutputFile out;
    if (auto e = open_output(path, out))
        return e;
    if (auto e = write_output(out, bytes.data(), bytes.size()))
        return e;
    return commit_output(out);
}

std::optional<std::string> write_whole_output(const std::string& path, const std::string& bytes)
{
    return write_whole_output(path, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}
