#include "platform/linux/heap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// Mesa's software rasteriser bins a heavy frame into tens of megabytes of 64 KiB
// blocks and frees them when the frame is done. By default glibc hands the top of
// the heap back to the system after such frees and faults every page in again on
// the next frame: a third of an MP4 capture's time went there. Fixed thresholds
// also turn off glibc's sliding ones, which move with every large free.
constexpr int mmap_threshold_bytes = 32 << 20;  // the largest glibc takes on 64-bit
constexpr int trim_threshold_bytes = 512 << 20; // far above any frame's needs

// The heaviest frame of the show (the asteroid field) bins into about 750 blocks
// of 64 KiB. The heap is readied for 1 500 of them on top of what is in use at
// the time: with 1 000, its first frame after the crossfade still grew the heap
// by 7 MiB, in every one of 12 start-ups.
constexpr size_t frame_block_bytes = 64 << 10;
constexpr size_t frame_blocks = 1500;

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

// Writes every page of range once without changing a byte: an atomic OR with 0,
// which no concurrent write to the same byte can lose.
void write_every_page(const Range& range)
{
    const long page = sysconf(_SC_PAGESIZE);
    auto* bytes = static_cast<unsigned char*>(range.start);
    for (size_t at = 0; at < range.bytes; at += size_t(page))
        __atomic_fetch_or(bytes + at, 0, __ATOMIC_RELAXED);
}

// A single block of the margin's size could come from one free stretch inside the
// heap and grow nothing, and a frame that found the free space scattered then grew
// the heap after all (in 6 of 37 start-ups measured). Blocks of a frame's own size
// fill the free space as a frame does and grow the heap by the rest.
void make_room_for_the_heaviest_frame()
{
    std::vector<void*> blocks(frame_blocks);
    for (void*& block : blocks)
        block = std::malloc(frame_block_bytes);
    for (void* block : blocks)
        std::free(block);
}

// Maps and writes the heap's pages between start_readying_heap_for_frames and
// finish_readying_heap_for_frames.
std::thread page_writer;

} // namespace

void keep_freed_memory()
{
    // Advice only: an allocator that ignores it (a sanitizer's) still works.
    mallopt(M_MMAP_THRESHOLD, mmap_threshold_bytes);
    mallopt(M_TRIM_THRESHOLD, trim_threshold_bytes);
}

void start_readying_heap_for_frames()
{
    // Parts of the heap were never written (big buffers Mesa allocated and left
    // partly unused): a frame that later takes them over faults them in, one page
    // at a time, 2 000 pages and 20 ms in the worst frame measured. Growing the
    // heap, then mapping all of it in one call, moves that cost into start-up.
    // Mapping is not all of it on a virtual machine whose host backs a page only
    // when the guest first writes it: on the 2-core VMs we measure on, 64 MiB
    // mapped this way still took 65 ms to write the first time, against 2 ms once
    // each page had been written (the asteroid field's first frame after its
    // crossfade spent 10 ms there). So every page is written once as well: the
    // whole readying takes about 95 ms here, next to nothing where mapping is enough.
    // The room is made here, on the thread that allocates the frames (glibc gives
    // other threads heaps of their own); mapping and writing it, which allocate
    // nothing, go on in another thread, beside what start-up draws meanwhile.
    make_room_for_the_heaviest_frame();
    page_writer = std::thread([heap = heap_range()] {
        if (heap.bytes)
            madvise(heap.start, heap.bytes, MADV_POPULATE_WRITE); // kernels before 5.14 refuse: no harm
        write_every_page(heap);
    });
}

void finish_readying_heap_for_frames()
{
    if (page_writer.joinable())
        page_writer.join();
}

void ready_heap_for_frames()
{
    start_readying_heap_for_frames();
    finish_readying_heap_for_frames();
}
