// Captured frames as a video: ffmpeg, started without a shell, is fed the raw RGB
// frames through a pipe by a writer thread, so that rendering and encoding
// overlap, with music.mp3 laid under the picture. ffmpeg writes a temporary file
// beside the output, renamed into place when it succeeds and removed otherwise.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "capture/buffer_pool.h"
#include "child_process.h"
#include "output_file.h"

struct Container {
    std::string_view extension; // what --out ends with
    const char* muxer;          // ffmpeg's -f
    bool faststart;             // the index moved to the front, for playing while it downloads
    bool lossless_h264;         // --lossless: x264 in RGB at qp 0; otherwise FFV1
};

// A file name as ffmpeg takes it whatever it is: no name (one starting with '-',
// or with a protocol's "name:") is read as an option or another protocol.
std::string ffmpeg_file(const std::string& path);

// The container a path names by its extension, or nothing.
const Container* container_for(const std::string& path);
// "FILE.mp4 or FILE.mkv", for messages.
std::string video_names();

// The speed presets x264 knows, fastest first.
bool is_x264_preset(const std::string& name);

struct VideoSettings {
    int width = 0, height = 0; // of the frames given
    int fit_width = 0, fit_height = 0; // --size: the video's picture, the frames fitted into it; 0: as given
    int fps = 60;
    int crf = 18;
    std::string preset = "veryfast";
    bool lossless = false;
    uint32_t from_ms = 0; // the show time of video time 0, where the music starts
    size_t frames = 0;
};

// Whether program can be found on PATH.
bool on_path(const std::string& program);

// The length of the music file in seconds, from ffprobe, or nothing with a note
// why (the video is then silent). path is where the music was found, or the
// working directory's music.mp3 when it was found nowhere. Music that ffmpeg does
// not decode whole without a complaint (a file cut short) is noted and left out,
// before any frame is drawn. error is set instead when the music is there but
// cannot be measured for want of ffprobe. On stop ffprobe or ffmpeg is ended at once.
std::optional<double> music_seconds(const std::string& path, std::string& note, std::string& error,
                                    const std::atomic<bool>& stop);

// The music laid under a video of video_seconds whose time 0 is show time from_ms:
// ffmpeg's arguments for its second input, after the video's, and its mapping.
std::vector<std::string> music_arguments(uint32_t from_ms, double video_seconds, double music_seconds,
                                         const std::string& music_path);

// An unnamed temporary file for a child's standard error (close-on-exec), or -1.
int temporary_log();

// Why ffmpeg failed to write path, from its exit status and the last line it wrote
// to log_fd (-1: none kept); nothing when it succeeded. ffmpeg at -loglevel error
// says nothing unless something failed, and some failures (a write refused when
// the trailer is written) still end with status 0: what it said counts as much as
// its status. broken: it stopped reading its input.
std::optional<std::string> ffmpeg_failure(const std::string& path, int status, int log_fd, bool broken = false);

// ffmpeg's whole command line, writing target.
std::vector<std::string> ffmpeg_arguments(const VideoSettings& s, const Container& c, std::optional<double> music,
                                          const std::string& music_path, const std::string& target);

class VideoEncoder {
public:
    VideoEncoder() = default;
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // Opens out (a temporary beside it) and starts ffmpeg writing it.
    std::optional<std::string> start(const std::string& out, const VideoSettings& s, const Container& c,
                                     std::optional<double> music, const std::string& music_path);
    // A frame buffer to fill, reused from a frame already written when there is one.
    std::vector<uint8_t> spare();
    // Processor time ffmpeg used, once finish has waited for it.
    double encoder_cpu_seconds() const { return child_.cpu_seconds; }
    // Queues one frame (RGB, top row first); waits while the queue is full, checking
    // stop. False once ffmpeg no longer takes frames, or on stop.
    bool add(std::vector<uint8_t> rgb, const std::atomic<bool>& stop);
    // Ends the input, waits for ffmpeg (ending it within a moment on stop) and puts
    // the file in place, once before_commit (if given) has succeeded; the error,
    // or nothing.
    using BeforeCommit = std::function<std::optional<std::string>()>;
    std::optional<std::string> finish(const std::atomic<bool>& stop, const BeforeCommit& before_commit = {});
    // Ends ffmpeg and removes what it wrote.
    void abandon();

private:
    void write_frames();
    std::optional<std::string> ffmpeg_error(int status);

    OutputFile output_;
    ChildProcess child_;
    int log_fd_ = -1; // ffmpeg's standard error, kept for the message on failure
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<uint8_t>> queue_;
    BufferPool spares_;
    bool input_done_ = false;
    bool broken_ = false; // ffmpeg stopped reading
    std::thread writer_;
};
