#include "platform/linux/heap.h"

#include <malloc.h>

namespace {

// Mesa's software rasteriser bins a heavy frame into tens of megabytes of 64 KiB
// blocks and frees them when the frame is done. By default glibc hands the top of
// the heap back to the system after such frees and faults every page in again on
// the next frame: about 4 000 page faults, 50 ms, in the first frame after a
// crossfade, and a third of an MP4 capture's time. Fixed thresholds also turn
// off glibc's sliding ones, which move with every large free.
constexpr int mmap_threshold_bytes = 32 << 20;  // the largest glibc takes on 64-bit
constexpr int trim_threshold_bytes = 512 << 20; // far above any frame's needs

} // namespace

void keep_freed_memory()
{
    // Advice only: an allocator that ignores it (a sanitizer's) still works.
    mallopt(M_MMAP_THRESHOLD, mmap_threshold_bytes);
    mallopt(M_TRIM_THRESHOLD, trim_threshold_bytes);
}
