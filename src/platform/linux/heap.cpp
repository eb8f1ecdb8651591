#include "platform/linux/heap.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

// Mesa's software rasteriser bins a heavy frame into tens of megabytes of 64 KiB
// blocks and frees them when the frame is done. By default glibc hands the top of
// the heap back to the system after such frees and faults every page in again on
// the next frame: a third of an MP4 capture's time went there. Fixed thresholds
// also turn off glibc's sliding ones, which move with every large free.
constexpr int mmap_threshold_bytes = 32 << 20;  // the largest glibc takes on 64-bit
constexpr int trim_threshold_bytes = 512 << 20; // far above any frame's needs

// The heaviest frames of the show (the first of the asteroid field after its
// crossfade) grow the heap by about 8 MiB beyond everything start-up touched; the
// margin covers that three times over, below the mmap threshold so that it
// comes from the heap.
constexpr size_t frame_margin_bytes = 24 << 20;

struct Range {
    void* start = nullptr;
    size_t bytes = 0;
};

Range heap_range()
{
    Range heap;
    FILE* maps = std::fopen("/proc/self/maps", "r");
    if (!maps)
        return heap;
    unsigned long first = 0, end = 0;
    char line[512];
    while (std::fgets(line, sizeof line, maps)) {
        const bool is_heap = std::string_view(line).find("[heap]") != std::string_view::npos;
        if (is_heap && std::sscanf(line, "%lx-%lx", &first, &end) == 2) {
            heap = {reinterpret_cast<void*>(first), end - first};
            break;
        }
    }
    std::fclose(maps);
    return heap;
}

} // namespace

void keep_freed_memory()
{
    // Advice only: an allocator that ignores it (a sanitizer's) still works.
    mallopt(M_MMAP_THRESHOLD, mmap_threshold_bytes);
    mallopt(M_TRIM_THRESHOLD, trim_threshold_bytes);
}

void ready_heap_for_frames()
{
    // Parts of the heap were never written (big buffers Mesa allocated and left
    // partly unused): a frame that later takes them over faults them in, one page
    // at a time, 2 000 pages and 20 ms in the worst frame measured. Growing the
    // heap, then mapping all of it in one call, moves that cost into start-up.
    void* volatile margin = std::malloc(frame_margin_bytes);
    std::free(margin);
    const Range heap = heap_range();
    if (heap.bytes)
        madvise(heap.start, heap.bytes, MADV_POPULATE_WRITE); // kernels before 5.14 refuse: no harm
}
