/*
 * Turns rendered RGB frames into a video file by piping them to an ffmpeg child process. The free
 * functions choose the container from the file's extension, build ffmpeg's command line, and
 * measure optional music with ffprobe, also decoding it whole so a damaged file is noticed before
 * rendering. VideoEncoder::start opens the output and launches ffmpeg; add queues frames for a
 * writer thread that copies them into ffmpeg's stdin; finish ends the input, waits, reads ffmpeg's
 * log and commits the file. abandon kills ffmpeg and drops everything, and the destructor calls
 * it. Frame buffers go back through spares_ for reuse.
 */
#include "capture/video_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr Container containers[] = {
    {".mp4", "mp4", true, true},
    {".mkv", "matroska", false, false},
};

// is_x264_preset matches these exactly and case-sensitively.
constexpr std::string_view x264_presets[] = {"ultrafast", "superfast", "veryfast", "faster", "fast",
                                             "medium",    "slow",      "slower",   "veryslow", "placebo"};

// Frames waiting for ffmpeg (1.4 MB each at 800 × 600), besides the one being
// written and what the pipe holds: enough to ride out x264's uneven pace.
constexpr size_t queued_frames = 4;
// The pipe to ffmpeg, in bytes (Linux allows up to 1 MiB to a user by default).
constexpr int pipe_bytes = 1 << 20;

// s must be strictly longer than tail, so a bare ".mp4" is no match. Bytes go through uint8_t
// before tolower, which is only defined for unsigned char values and EOF. For example, "Show.MP4"
// matches ".mp4".
bool ends_with_ignoring_case(const std::string& s, std::string_view tail)
{
    return s.size() > tail.size() &&
           std::equal(tail.begin(), tail.end(), s.end() - std::ptrdiff_t(tail.size()),
                      [](char a, char b) { return std::tolower(uint8_t(a)) == std::tolower(uint8_t(b)); });
}

// Always three decimals: 12.3456 gives "12.346".
std::string decimals(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

// Lossy output is libx264 at the chosen preset and crf, converted to yuv420p.
std::vector<std::string> video_codec(const VideoSettings& s, const Container& c)
{
    if (!s.lossless)
        return {"-c:v", "libx264", "-preset", s.preset, "-crf", std::to_string(s.crf), "-pix_fmt", "yuv420p"};
    // Both keep the rendered RGB exactly: no conversion to YUV.
    if (c.lossless_h264)
        return {"-c:v", "libx264rgb", "-preset", s.preset, "-qp", "0", "-pix_fmt", "rgb24"};
    return {"-c:v", "ffv1", "-level", "3", "-pix_fmt", "bgr0"};
}

// Loops over partial writes and retries on EINTR. Any other failure, or a zero-byte write, returns
// false; EPIPE after ffmpeg has ended is one such failure.
bool write_all(int fd, const std::vector<uint8_t>& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// What was written to fd, without its last line ends.
std::string logged(int fd)
{
    // pread from offset 0 leaves the descriptor's file position alone, wherever the child's writes
    // left it.
    std::string text;
    char buffer[4096];
    ssize_t n;
    off_t at = 0;
    while ((n = pread(fd, buffer, sizeof buffer, at)) > 0) {
        text.append(buffer, size_t(n));
        at += n;
    }
    // Once trailing line ends are stripped, the last '\n' comes right before the last non-empty
    // line.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// The last line that is not empty of what was written to fd.
std::string last_line(int fd)
{
    const std::string text = logged(fd);
    // Example: "a\nb\n" is logged as "a\nb", so this returns "b". With no '\n', the whole text is
    // returned.
    const size_t start = text.find_last_of('\n');
    return start == std::string::npos ? text : text.substr(start + 1);
}

// The first line of what was written to fd.
std::string first_line(int fd)
{
    const std::string text = logged(fd);
    // find gives npos when there is no '\n', and substr then keeps the whole text.
    return text.substr(0, text.find('\n'));
}

// What ffmpeg says when it decodes the whole music (a file cut short, say), or
// nothing when it says nothing: music it complains of would end the video's
// encoding with its complaint, after the whole render.
std::optional<std::string> music_complaint(const std::string& path, const std::atomic<bool>& stop)
{
    // The audio is decoded into the null muxer at log level error, so any text on stderr counts as
    // a complaint. If temporary_log failed (-1), only the exit status counts.
    ChildOptions options;
    options.stderr_fd = temporary_log();
    ChildProcess child;
    auto error = start_child({"ffmpeg", "-nostdin", "-v", "error", "-i", ffmpeg_file(path), "-map", "0:a:0", "-f",
                              "null", "-"},
                             options, child);
    if (!error) {
        const int status = wait_child_unless_stopped(child, stop);
        const std::string said = options.stderr_fd >= 0 ? first_line(options.stderr_fd) : "";
        if (status != 0 || !said.empty())
            error = said.empty() ? "ffmpeg failed with status " + std::to_string(status) : "ffmpeg said: " + said;
    }
    if (options.stderr_fd >= 0)
        close(options.stderr_fd);
    return error;
}

// Setting -1 makes a second call do nothing, as when finish is followed by the destructor's
// abandon.
void close_fd(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

} // namespace

// The "file:" prefix makes ffmpeg read the name as a local path, even if it contains a colon or
// looks like a protocol.
std::string ffmpeg_file(const std::string& path)
{
    return "file:" + path;
}

const Container* container_for(const std::string& path)
{
    for (const Container& c : containers)
        if (ends_with_ignoring_case(path, c.extension))
            return &c;
    return nullptr;
}

// With the two containers: i=0 adds no separator, i=1 is last and adds " or ", giving "FILE.mp4 or
// FILE.mkv".
std::string video_names()
{
    std::string names;
    for (size_t i = 0; i < std::size(containers); ++i)
        names += std::string(i == 0 ? "" : i + 1 == std::size(containers) ? " or " : ", ") + "FILE" +
                 std::string(containers[i].extension);
    return names;
}

bool is_x264_preset(const std::string& name)
{
    return std::find(std::begin(x264_presets), std::end(x264_presets), name) != std::end(x264_presets);
}

// An empty PATH element means the current directory. The <= bound also visits the element after a
// trailing colon, so "a::b:" tries a, ., b and ".". A match must be a regular file that is
// executable.
bool on_path(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
        const std::string candidate = dir + "/" + program;
        struct stat st {};
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Missing or unreadable music is only a note, and the video goes silent. Failing to run ffprobe at
// all is an error.
std::optional<double> music_seconds(const std::string& path, std::string& note, std::string& error,
                                    const std::atomic<bool>& stop)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        note = "no music.mp3 in the working directory, beside the program or in ../share/halvekin beside it; "
               "the video is silent";
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        note = path + " is not a regular file; the video is silent";
        return std::nullopt;
    }
    if (!on_path("ffprobe")) {
        error = "ffprobe is not installed (Debian package ffmpeg); it measures " + path + " for the soundtrack";
        return std::nullopt;
    }
    std::string output, why;
    const auto status = run_child({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                                   "default=noprint_wrappers=1:nokey=1", ffmpeg_file(path)},
                                  output, why, true, &stop);
    if (!status) {
        error = why;
        return std::nullopt;
    }
    // atof returns 0 for text that is not a number, and !(seconds > 0) rejects that as well as
    // NaN.
    const double seconds = std::atof(output.c_str());
    if (*status != 0 || !(seconds > 0)) {
        note = "ffprobe cannot read " + path + " as audio; the video is silent";
        return std::nullopt;
    }
    if (const auto complaint = music_complaint(path, stop)) {
        note = path + " cannot be decoded whole (" + *complaint + "); the video is silent";
        return std::nullopt;
    }
    return seconds;
}

// Example: from_ms 250000 with 100 s of music seeks to "50.000". -stream_loop -1 repeats the music
// without end, and -t cuts it at the video's length.
std::vector<std::string> music_arguments(uint32_t from_ms, double video_seconds, double music_seconds,
                                         const std::string& music_path)
{
    // The music starts with the show and loops: video time 0 is show time from_ms.
    return {"-stream_loop", "-1", "-ss", decimals(std::fmod(from_ms / 1000.0, music_seconds)), "-i", ffmpeg_file(music_path),
            "-map", "0:v", "-map", "1:a", "-c:a", "aac", "-b:a", "192k", "-t", std::to_string(video_seconds)};
}

std::vector<std::string> ffmpeg_arguments(const VideoSettings& s, const Container& c, std::optional<double> music,
                                          const std::string& music_path, const std::string& target)
{
    // The first input is raw rgb24 frames read from stdin ("-").
    std::vector<std::string> args = {"ffmpeg", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24",
                                     "-s", std::to_string(s.width) + "x" + std::to_string(s.height),
                                     "-framerate", std::to_string(s.fps), "-i", "-"};
    if (music) {
        // Example: 600 frames at 60 fps gives a 10 s soundtrack.
        const auto under = music_arguments(s.from_ms, double(s.frames) / s.fps, *music, music_path);
        args.insert(args.end(), under.begin(), under.end());
    }
    if (s.fit_width) // ffmpeg's scaler, aspect kept; even sizes, as 4:2:0 chroma needs
        args.insert(args.end(), {"-vf", "scale=" + std::to_string(s.fit_width) + ":" + std::to_string(s.fit_height) +
                                            ":force_original_aspect_ratio=decrease:force_divisible_by=2:flags=lanczos,"
                                            "pad=" + std::to_string(s.fit_width) + ":" + std::to_string(s.fit_height) +
                                            ":(ow-iw)/2:(oh-ih)/2:black"});
    const auto codec = video_codec(s, c);
    args.insert(args.end(), codec.begin(), codec.end());
    // +faststart moves the mp4 index to the front of the file once encoding ends.
    if (c.faststart)
        args.insert(args.end(), {"-movflags", "+faststart"});
    args.insert(args.end(), {"-f", c.muxer, ffmpeg_file(target)});
    return args;
}

VideoEncoder::~VideoEncoder()
{
    abandon();
}

std::optional<std::string> VideoEncoder::start(const std::string& out, const VideoSettings& s, const Container& c,
                                               std::optional<double> music, const std::string& music_path)
{
    if (auto e = open_output(out, output_))
        return e;
    // ffmpeg writes to the temporary name when open_output made one; -y lets it write over a file
    // already there.
    const std::string target = output_.temporary.empty() ? output_.path : output_.temporary;
    log_fd_ = temporary_log();
    ChildOptions options;
    options.pipe_stdin = true;
    options.stderr_fd = log_fd_;
    if (auto e = start_child(ffmpeg_arguments(s, c, music, music_path, target), options, child_)) {
        abandon_output(output_);
        return e;
    }
    // Set after ffmpeg started, so that it keeps the default: a write to an ffmpeg
    // that has ended then fails with EPIPE instead of ending this program.
    std::signal(SIGPIPE, SIG_IGN);
    fcntl(child_.stdin_fd, F_SETPIPE_SZ, pipe_bytes); // a smaller pipe still works
    // The writer thread must start only after the child exists, since it writes into
    // child_.stdin_fd.
    writer_ = std::thread([this] { write_frames(); });
    return std::nullopt;
}

std::vector<uint8_t> VideoEncoder::spare()
{
    return spares_.take();
}

// Waits in 50 ms steps rather than a plain wait, because stop can be set without anything
// notifying changed_. Returns false once ffmpeg's input has failed or stop is set.
bool VideoEncoder::add(std::vector<uint8_t> rgb, const std::atomic<bool>& stop)
{
    std::unique_lock lock(mutex_);
    while (queue_.size() >= queued_frames && !broken_ && !stop)
        changed_.wait_for(lock, std::chrono::milliseconds(50));
    if (broken_ || stop)
        return false;
    queue_.push_back(std::move(rgb));
    changed_.notify_all();
    return true;
}

void VideoEncoder::write_frames()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        // Returns only once input_done_ is set and the queue is empty, so every frame queued
        // before finish is written.
        changed_.wait(lock, [this] { return !queue_.empty() || input_done_; });
        if (queue_.empty())
            return;
        std::vector<uint8_t> frame = std::move(queue_.front());
        queue_.pop_front();
        // Wakes an add that is waiting for room. The write itself runs unlocked, so add can queue
        // frames meanwhile.
        changed_.notify_all();
        lock.unlock();
        const bool written = write_all(child_.stdin_fd, frame);
        lock.lock();
        spares_.give(std::move(frame));
        if (!written) {
            broken_ = true;
            // Dropping the queue and setting broken_ makes every later add return false.
            queue_.clear();
            changed_.notify_all();
            return;
        }
    }
}

int temporary_log()
{
    int fd = -1;
    if (FILE* log = std::tmpfile()) {
        // The duplicate keeps the nameless temporary file open after fclose. The result is -1 if
        // either step fails.
        fd = fcntl(fileno(log), F_DUPFD_CLOEXEC, 0);
        std::fclose(log);
    }
    return fd;
}

std::optional<std::string> ffmpeg_failure(const std::string& path, int status, int log_fd, bool broken)
{
    const std::string said = log_fd >= 0 ? last_line(log_fd) : "";
    if (status == 0 && said.empty() && !broken)
        return std::nullopt;
    // An exit status above 128 is read as 128 plus a signal number: 137 reports signal 9. ffmpeg's
    // own last line takes precedence over either.
    const std::string how = status > 128 ? "ended by signal " + std::to_string(status - 128)
                                         : "failed with status " + std::to_string(status);
    return "cannot write " + path + ": ffmpeg " + (said.empty() ? how : "said: " + said);
}

std::optional<std::string> VideoEncoder::ffmpeg_error(int status)
{
    return ffmpeg_failure(output_.path, status, log_fd_, broken_);
}

std::optional<std::string> VideoEncoder::finish(const std::atomic<bool>& stop, const BeforeCommit& before_commit)
{
    {
        std::lock_guard lock(mutex_);
        input_done_ = true;
    }
    changed_.notify_all();
    // Joining first ensures every queued frame has reached the pipe before stdin is closed.
    if (writer_.joinable())
        writer_.join();
    close_fd(child_.stdin_fd); // the end of the input: ffmpeg finishes the file
    const int status = wait_child_unless_stopped(child_, stop); // on stop, its file is removed anyway
    std::optional<std::string> error;
    if (stop)
        error = "interrupted";
    else if (!(error = ffmpeg_error(status)) && !(error = before_commit ? before_commit() : std::nullopt))
        error = commit_output(output_);
    // Called on every path, after commit_output too.
    abandon_output(output_);
    close_fd(log_fd_);
    return error;
}

void VideoEncoder::abandon()
{
    if (child_.pid >= 0)
        kill(child_.pid, SIGKILL); // a blocked write to it then fails
    {
        std::lock_guard lock(mutex_);
        // With input_done_ set and the queue empty, the writer thread returns at its next wait.
        input_done_ = true;
        queue_.clear();
    }
    changed_.notify_all();
    if (writer_.joinable())
        writer_.join();
    // Reaps the killed child so it does not linger as a zombie.
    if (child_.pid >= 0)
        wait_child(child_);
    abandon_output(output_);
    close_fd(log_fd_);
}
