#include "capture/png_output.h"

#include <cstdlib>
#include <mutex>

#include <zlib.h>

#include "common/cpu_time.h"
#include "output_file.h"

namespace {

// stb lays out the PNG and zlib compresses it: the Paeth filter on every row and
// zlib's run-length matching take about a quarter of the time of stb's own
// filter search and deflate (level 8), and give files about a third smaller, on
// the show's frames (measured on one busy stretch: 40-50 ms and 305 kB a frame
// against 165 ms and 482 kB).
constexpr int png_filter_paeth = 4;

unsigned char* zlib_compress(unsigned char* data, int length, int* out_length, int /*stb's level*/)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, MAX_WBITS, 8, Z_RLE) != Z_OK)
        return nullptr;
    const uLong bound = deflateBound(&stream, uLong(length));
    auto* out = static_cast<unsigned char*>(std::malloc(bound)); // stb frees it
    stream.next_in = data;
    stream.avail_in = uInt(length);
    stream.next_out = out;
    stream.avail_out = uInt(bound);
    const bool done = out && deflate(&stream, Z_FINISH) == Z_STREAM_END;
    *out_length = int(stream.total_out);
    deflateEnd(&stream);
    if (!done) {
        std::free(out);
        return nullptr;
    }
    return out;
}

} // namespace

// stb's writer built here, private to this file, with zlib in place of its deflate.
#define STBIW_ZLIB_COMPRESS zlib_compress
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wconversion"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace fs = std::filesystem;

namespace {

void append_bytes(void* context, void* data, int size)
{
    auto* bytes = static_cast<std::vector<uint8_t>*>(context);
    const auto* begin = static_cast<const uint8_t*>(data);
    bytes->insert(bytes->end(), begin, begin + size);
}

} // namespace

std::vector<uint8_t> encode_png(std::span<const uint8_t> rgb, int width, int height)
{
    // A global of stb's, read on each call: set once, before any worker reads it.
    static std::once_flag filter_set;
    std::call_once(filter_set, [] { stbi_write_force_png_filter = png_filter_paeth; });
    std::vector<uint8_t> png;
    if (!stbi_write_png_to_func(append_bytes, &png, width, height, 3, rgb.data(), width * 3))
        png.clear();
    return png;
}

namespace {

// path without "." or ".." steps and without a trailing '/': each parent_path() of
// it is one directory up.
fs::path plain(const fs::path& path)
{
    fs::path p = path.lexically_normal();
    return p.has_filename() || !p.has_relative_path() ? p : p.parent_path();
}

// The topmost of path's directories, path included, that does not exist yet, found
// going up to the nearest one that does; empty when path exists. An error when that
// one is not a directory.
std::optional<std::string> first_missing(const fs::path& path, fs::path& missing)
{
    missing.clear();
    std::error_code ec;
    for (fs::path p = plain(path); !p.empty(); p = p.parent_path()) {
        const fs::file_status status = fs::status(p, ec);
        if (fs::exists(status))
            return fs::is_directory(status)
                       ? std::nullopt
                       : std::optional("cannot write into " + path.string() + ": " + p.string() + " is not a directory");
        missing = p;
        if (p == p.parent_path())
            break;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> prepare_png_directory(const fs::path& dir, const std::string& probe_name, fs::path& created)
{
    std::error_code ec;
    if (auto e = first_missing(dir, created))
        return e;
    // Another run (a part beside this one) may make it at the same moment: no error then.
    if (!created.empty() && !fs::create_directories(dir, ec) && !fs::is_directory(dir))
        return "cannot write into " + dir.string() + ": " + (ec ? ec.message() : "not a directory");
    if (auto e = probe_output((dir / probe_name).string(), OutputTarget::regular_file)) {
        remove_created_directories(dir, created);
        return e;
    }
    return std::nullopt;
}

void remove_created_directories(const fs::path& dir, const fs::path& created)
{
    if (created.empty())
        return;
    std::error_code ec;
    for (fs::path p = plain(dir); !p.empty(); p = p.parent_path())
        if (!fs::remove(p, ec) || p == created || p == p.parent_path()) // remove takes only an empty directory
            return;
}

PngWriter::PngWriter(fs::path dir, int width, int height, unsigned workers)
    : dir_(std::move(dir)), width_(width), height_(height), queue_limit_(2 * size_t(workers))
{
    for (unsigned i = 0; i < workers; ++i)
        workers_.emplace_back([this] { work(); });
}

PngWriter::~PngWriter()
{
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : workers_)
        t.join();
    for (OutputFile& out : staged_) // neither committed nor discarded: nothing of this run stays
        abandon_output(out);
}

double PngWriter::encode_cpu_seconds()
{
    std::lock_guard lock(mutex_);
    return encode_cpu_seconds_;
}

std::vector<uint8_t> PngWriter::spare()
{
    return spares_.take();
}

bool PngWriter::add(const std::string& name, std::vector<uint8_t> rgb)
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return queue_.size() < queue_limit_ || error_; });
    if (error_)
        return false;
    queue_.push_back({dir_ / name, std::move(rgb)});
    changed_.notify_all();
    return true;
}

std::optional<std::string> PngWriter::finish()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return (queue_.empty() && busy_ == 0) || error_; });
    return error_;
}

std::optional<std::string> PngWriter::commit()
{
    std::lock_guard lock(mutex_);
    for (OutputFile& out : staged_) {
        if (auto e = commit_output(out))
            return e;
        committed_.push_back(out.path);
    }
    staged_.clear();
    return std::nullopt;
}

void PngWriter::discard()
{
    std::unique_lock lock(mutex_);
    queue_.clear();
    changed_.wait(lock, [this] { return busy_ == 0; });
    for (OutputFile& out : staged_)
        abandon_output(out);
    staged_.clear();
    std::error_code ec;
    for (const fs::path& p : committed_)
        fs::remove(p, ec);
    committed_.clear();
}

namespace {

// A frame's bytes under a temporary name beside its own, closed and checked. A
// name that is a FIFO or a device is refused, never opened.
std::optional<std::string> stage_frame(const fs::path& path, const std::vector<uint8_t>& png, OutputFile& out)
{
    if (png.empty())
        return "cannot write " + path.string() + ": out of memory";
    if (auto e = open_output(path.string(), out, OutputTarget::regular_file))
        return e;
    if (auto e = write_output(out, png.data(), png.size()))
        return e;
    return close_output(out);
}

} // namespace

void PngWriter::work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !queue_.empty() || closing_; });
        if (queue_.empty())
            return;
        Job job = std::move(queue_.front());
        queue_.pop_front();
        ++busy_;
        changed_.notify_all();
        lock.unlock();
        const double cpu_before = cpu_time_ms(CLOCK_THREAD_CPUTIME_ID);
        OutputFile out;
        std::optional<std::string> e = stage_frame(job.path, encode_png(job.rgb, width_, height_), out);
        const double cpu_spent = (cpu_time_ms(CLOCK_THREAD_CPUTIME_ID) - cpu_before) / 1e3;
        lock.lock();
        encode_cpu_seconds_ += cpu_spent;
        --busy_;
        if (e && !error_)
            error_ = std::move(e);
        if (!e)
            staged_.push_back(std::move(out));
        spares_.give(std::move(job.rgb));
        changed_.notify_all();
    }
}
