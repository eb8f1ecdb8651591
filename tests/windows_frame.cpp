// halvekin-frame.exe: the Windows show, unchanged, on a clock that stands at one
// show millisecond. Its first show frame is written as a binary PPM (800 x 600,
// top row first) and the show then closes as after Escape.
//   halvekin-frame.exe MS OUT.ppm
// Linked with --wrap on platform_swap_buffers and platform_tick_ms (their C++
// symbol names, _Z21platform_swap_buffersv and _Z16platform_tick_msv): every
// presented picture passes here first, and every reading of the tick. The first is the loading picture; the host then reads the tick once to
// start the show clock and the frame driver once per frame.
#include <windows.h>

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host/host.h"
#include "platform/platform.h"
#include "platform/win32/platform_win32.h"
#include "show/frame_driver.h"

extern "C" void __real__Z21platform_swap_buffersv();
extern "C" uint32_t __real__Z16platform_tick_msv();

namespace {

uint32_t frame_ms = 0;
const char* out_path = nullptr;
int presented = 0;
int ticks_after_loading = -1; // -1 while the loading picture is not yet presented

// 0 for the reading that starts the show clock, frame_ms for every later one.
uint32_t stopped_clock()
{
    if (ticks_after_loading < 0)
        return 0;
    return ticks_after_loading++ == 0 ? 0 : frame_ms;
}

bool write_back_buffer(const char* path)
{
    constexpr int w = show_width, h = show_height;
    std::vector<unsigned char> rows(size_t(w) * h * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    FILE* f = std::fopen(path, "wb");
    if (!f)
        return false;
    std::fprintf(f, "P6\n%d %d\n255\n", w, h);
    for (int y = h - 1; y >= 0; --y)
        std::fwrite(&rows[size_t(y) * w * 3], 1, size_t(w) * 3, f);
    return std::fclose(f) == 0;
}

} // namespace

extern "C" uint32_t __wrap__Z16platform_tick_msv()
{
    return stopped_clock();
}

extern "C" void __wrap__Z21platform_swap_buffersv()
{
    if (++presented == 1) {
        ticks_after_loading = 0;
    } else if (presented == 2) {
        if (!write_back_buffer(out_path))
            std::fprintf(stderr, "halvekin-frame: cannot write %s\n", out_path);
        post_close_request();
    }
    __real__Z21platform_swap_buffersv();
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR command_line, int show_command)
{
    static char out[MAX_PATH] = {};
    unsigned long ms = 0;
    if (std::sscanf(command_line, "%lu %259s", &ms, out) != 2) {
        std::fprintf(stderr, "usage: halvekin-frame.exe MS OUT.ppm\n");
        return 2;
    }
    frame_ms = uint32_t(ms);
    out_path = out;
    if (!win32_prepare(instance, show_command))
        return 1;
    return host_main();
}
