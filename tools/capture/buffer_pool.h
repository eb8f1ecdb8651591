// Frame buffers a writer thread is done with, kept for the renderer to fill again
// instead of allocating 1.4 MB a frame.
#pragma once

#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

class BufferPool {
public:
    // A spare buffer, or an empty one when none is spare.
    std::vector<uint8_t> take()
    {
        std::lock_guard lock(mutex_);
        if (spares_.empty())
            return {};
        std::vector<uint8_t> buffer = std::move(spares_.back());
        spares_.pop_back();
        return buffer;
    }
    void give(std::vector<uint8_t> buffer)
    {
        std::lock_guard lock(mutex_);
        spares_.push_back(std::move(buffer));
    }

private:
    std::mutex mutex_;
    std::vector<std::vector<uint8_t>> spares_;
};
