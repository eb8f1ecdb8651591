// The Linux backends' heap: what frames free stays in the process, and after
// loading the whole heap, with a margin, is mapped in and written once, so that a
// frame's allocations fault no pages.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/linux/heap.h"

namespace {

struct HeapSize {
    long size_kb = 0, resident_kb = 0;
};

HeapSize heap_size()
{
    HeapSize heap;
    FILE* smaps = std::fopen("/proc/self/smaps", "r");
    if (!smaps)
        return heap;
    char line[512];
    bool in_heap = false;
    while (std::fgets(line, sizeof line, smaps)) {
        const std::string_view l(line);
        if (l.find("[heap]") != std::string_view::npos)
            in_heap = true;
        else if (in_heap && l.starts_with("Size:"))
            heap.size_kb = std::atol(line + 5);
        else if (in_heap && l.starts_with("Rss:")) {
            heap.resident_kb = std::atol(line + 4);
            break;
        }
    }
    std::fclose(smaps);
    return heap;
}

long page_faults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// What a heavy frame does to the heap: many 64 KiB blocks, written, then freed.
void frame_of_blocks(size_t bytes)
{
    std::vector<void*> blocks;
    for (size_t n = 0; n < bytes; n += 64 << 10) {
        blocks.push_back(std::malloc(64 << 10));
        std::memset(blocks.back(), 1, 64 << 10);
    }
    for (void* b : blocks)
        std::free(b);
}

#if defined(__SANITIZE_ADDRESS__)
#define SKIP_UNDER_SANITIZER GTEST_SKIP() << "the sanitizer's allocator keeps no glibc heap"
#else
#define SKIP_UNDER_SANITIZER (void)0
#endif

TEST(Heap, FramesFreeIntoTheProcessAndFaultNoPagesAfterTheHeapIsReady)
{
    SKIP_UNDER_SANITIZER;
    keep_freed_memory();
    frame_of_blocks(16 << 20);
    const HeapSize after_frame = heap_size();
    ASSERT_GT(after_frame.size_kb, 16 << 10) << "the blocks came from the heap";

    ready_heap_for_frames();
    const HeapSize ready = heap_size();
    EXPECT_GT(ready.size_kb, after_frame.size_kb) << "grown by a margin";
    EXPECT_GE(ready.resident_kb, ready.size_kb - 64) << "every page mapped in";

    // A frame larger than any before, within the margin: no page faulted in, and
    // nothing handed back to the system when it is freed.
    const long faults = page_faults();
    frame_of_blocks(20 << 20);
    EXPECT_LT(page_faults() - faults, 256);
    EXPECT_GE(heap_size().size_kb, ready.size_kb);
}

// Readying writes every page of the heap, live data included: it must change no
// byte of it.
TEST(Heap, ReadyingTheHeapChangesNoByteOfIt)
{
    SKIP_UNDER_SANITIZER;
    keep_freed_memory();
    std::vector<std::vector<unsigned char>> live;
    for (size_t k = 0; k < 64; ++k) {
        live.emplace_back(size_t(4096 + 977 * k));
        for (size_t i = 0; i < live.back().size(); ++i)
            live.back()[i] = static_cast<unsigned char>(i * 31 + k);
    }
    ready_heap_for_frames();
    for (size_t k = 0; k < live.size(); ++k)
        for (size_t i = 0; i < live[k].size(); ++i)
            ASSERT_EQ(live[k][i], static_cast<unsigned char>(i * 31 + k)) << "buffer " << k << ", byte " << i;
}

// Readied in halves, with a frame allocated and written in between while the
// heap's pages are being written on another thread: every byte the frame wrote
// is still there, and the heap ends up mapped in as when readied at once.
TEST(Heap, AFrameDrawnWhileTheHeapIsReadiedKeepsEveryByte)
{
    SKIP_UNDER_SANITIZER;
    keep_freed_memory();
    start_readying_heap_for_frames();
    constexpr size_t block_bytes = 64 << 10;
    std::vector<unsigned char*> blocks;
    for (size_t k = 0; k < 256; ++k) {
        blocks.push_back(static_cast<unsigned char*>(std::malloc(block_bytes)));
        for (size_t i = 0; i < block_bytes; ++i)
            blocks.back()[i] = static_cast<unsigned char>(i * 7 + k);
    }
    finish_readying_heap_for_frames();
    for (size_t k = 0; k < blocks.size(); ++k)
        for (size_t i = 0; i < block_bytes; ++i)
            ASSERT_EQ(blocks[k][i], static_cast<unsigned char>(i * 7 + k)) << "block " << k << ", byte " << i;
    for (unsigned char* b : blocks)
        std::free(b);
    const HeapSize ready = heap_size();
    EXPECT_GE(ready.resident_kb, ready.size_kb - 64) << "every page mapped in";
}

} // namespace
