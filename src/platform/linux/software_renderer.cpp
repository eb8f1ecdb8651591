#include "platform/linux/software_renderer.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

// llvmpipe starts one rasterising thread per processor. On 2 cores that left
// single frames at random show times 3 to 6 ms slower than their neighbours, up to
// 1.9 times their scene's median offscreen and 2.3 times in a window on a virtual
// display. With one thread more, such frames were mostly gone (1.5 to 1.9 times at
// worst), for at most 10 % on the median frame in a window and nothing offscreen.
// The pixels are the same whatever the count.
int software_renderer_threads()
{
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    return processors > 0 ? int(processors) + 1 : 2;
}

void spread_software_rendering()
{
    setenv("LP_NUM_THREADS", std::to_string(software_renderer_threads()).c_str(), /*overwrite=*/0);
}
