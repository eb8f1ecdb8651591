// Captured frames as PNG files: the encoding (stb with zlib, settings chosen
// for speed) and worker threads that encode and write a run of frames into one
// directory while the next frames render. Every file is checked through close and
// stays under a temporary name until the whole run is written, when all are
// renamed into place: a failure or an interruption removes the run's temporaries
// and leaves every frame an earlier run wrote as it was.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "capture/buffer_pool.h"
#include "output_file.h"

// An RGB picture, top row first, as a PNG file's bytes; empty when out of memory.
std::vector<uint8_t> encode_png(std::span<const uint8_t> rgb, int width, int height);

// Makes dir (and its parents) if missing and checks that a file named probe_name can
// be written into it, leaving nothing. created is the first directory made here
// (dir or one of its parents), empty when dir existed.
std::optional<std::string> prepare_png_directory(const std::filesystem::path& dir, const std::string& probe_name,
                                                 std::filesystem::path& created);
// Removes the directories from dir up to created (as prepare_png_directory set it),
// each only if it is empty.
void remove_created_directories(const std::filesystem::path& dir, const std::filesystem::path& created);

class PngWriter {
public:
    PngWriter(std::filesystem::path dir, int width, int height, unsigned workers);
    ~PngWriter();
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;

    // A frame buffer to fill, reused from a frame already written when there is one.
    std::vector<uint8_t> spare();
    // Queues a frame to be written as dir/name; waits while the queue is full. False
    // once a write has failed (the caller stops rendering).
    bool add(const std::string& name, std::vector<uint8_t> rgb);
    // Waits for every queued frame; the first failure, or nothing.
    std::optional<std::string> finish();
    // After finish: renames every frame written into place; the first failure, or nothing.
    std::optional<std::string> commit();
    // Drops what is queued, waits for the workers and removes every file this run
    // wrote: the temporaries, and any frame commit already renamed.
    void discard();
    // Processor time the workers spent encoding and writing, in all.
    double encode_cpu_seconds();

private:
    struct Job {
        std::filesystem::path path;
        std::vector<uint8_t> rgb;
    };
    void work();

    std::filesystem::path dir_;
    int width_, height_;
    size_t queue_limit_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> queue_;
    size_t busy_ = 0;
    bool closing_ = false;
    std::optional<std::string> error_;
    std::vector<OutputFile> staged_;                   // written and closed, under temporary names
    std::vector<std::filesystem::path> committed_;     // renamed into place by commit
    double encode_cpu_seconds_ = 0;
    BufferPool spares_;
    std::vector<std::thread> workers_;
};
