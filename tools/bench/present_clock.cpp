// libhalvekin-present-clock.so: loaded into the show with LD_PRELOAD, it times
// every frame the show presents on its SDL backend, so the show itself can be
// measured on a display while it takes no option. On exit it writes to the file
// named by HALVEKIN_PRESENT_LOG, for each frame after the first, the show time the
// frame was drawn for, the time from the presentation before it to its own, and
// the processor time the process spent and the page faults it took in between
// (minor: memory mapped in; major: read from disk):
//   show_ms <tab> frame_ms <tab> cpu_ms <tab> minor_faults <tab> major_faults
// which `halvekin-frame-times` puts under the entries of the scene schedule. A
// line before that header gives what a user waited for at start-up, from the
// process's start (its fork: the exec follows within a millisecond) to the loading
// picture's presentation and to the show's first frame's:
//   # from exec: loading picture 312.0 ms, first frame 1204.5 ms
// HALVEKIN_PRESENT_FRAMES=N closes the show (a SIGTERM, as its window's close button
// does) once it has presented N frames, for halvekin-bench-startup.
//
// The show reads its clock once per frame, just before drawing it, and once when
// the clock starts; those reads are the show program's own calls of SDL_GetTicks.
// Calls from libraries (the mixer's, say) are told apart by their return address.
#include <dlfcn.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

struct SDL_Window;

namespace {

struct Presentation {
    uint32_t show_ms;
    double at_ms, cpu_ms;
    long minor_faults, major_faults;
};

// 400 s at up to 1 250 frames a second; later frames are not logged.
constexpr size_t max_presentations = 500'000;
Presentation* presentations = nullptr;
size_t presented = 0;

bool clock_started = false;
uint32_t start_tick = 0, last_tick = 0;

// On CLOCK_MONOTONIC, in ms: the process's start, the loading picture's
// presentation (0 until then).
double process_start_ms = 0, loading_picture_ms = 0;
// Frames to present before closing the show; 0: as many as it draws.
long frames_to_close_after = 0;

// The address range of the show program's own loaded segments.
uintptr_t program_begin = 0, program_end = 0;

double clock_ms(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The kernel gives a process's start in clock ticks since boot (field 22 of
// /proc/self/stat, after the command name in parentheses, which may hold spaces),
// 10 ms apart on Linux; that instant is moved onto CLOCK_MONOTONIC through
// CLOCK_BOOTTIME, which counts from boot too. 0 when the file cannot be read.
double read_process_start_ms()
{
    FILE* stat = std::fopen("/proc/self/stat", "r");
    if (!stat)
        return 0;
    char text[1024] = {};
    const size_t length = std::fread(text, 1, sizeof text - 1, stat);
    std::fclose(stat);
    text[length] = 0;
    const char* after_name = std::strrchr(text, ')');
    unsigned long long start_ticks = 0;
    // After the name: fields 3 (the state) to 21 skipped, 22 read.
    constexpr const char* start_field = "%*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %llu";
    if (!after_name || std::sscanf(after_name + 1, start_field, &start_ticks) != 1)
        return 0;
    const double since_start_ms = clock_ms(CLOCK_BOOTTIME) - double(start_ticks) * 1e3 / double(sysconf(_SC_CLK_TCK));
    return clock_ms(CLOCK_MONOTONIC) - since_start_ms;
}

// The first object dl_iterate_phdr reports is the program itself.
int note_program_range(dl_phdr_info* info, size_t, void*)
{
    program_begin = UINTPTR_MAX;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD)
            continue;
        const uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
        program_begin = begin < program_begin ? begin : program_begin;
        program_end = begin + segment.p_memsz > program_end ? begin + segment.p_memsz : program_end;
    }
    return 1;
}

bool called_from_program(const void* return_address)
{
    if (program_end == 0)
        dl_iterate_phdr(note_program_range, nullptr);
    const auto at = reinterpret_cast<uintptr_t>(return_address);
    return at >= program_begin && at < program_end;
}

template <typename F> F next_definition(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" uint32_t SDL_GetTicks(void)
{
    static const auto real = next_definition<uint32_t (*)(void)>("SDL_GetTicks");
    const uint32_t tick = real();
    if (called_from_program(__builtin_return_address(0))) {
        if (!clock_started)
            start_tick = tick;
        clock_started = true;
        last_tick = tick;
    }
    return tick;
}

extern "C" void SDL_GL_SwapWindow(SDL_Window* window)
{
    static const auto real = next_definition<void (*)(SDL_Window*)>("SDL_GL_SwapWindow");
    real(window);
    if (!clock_started) { // the loading picture, before the show clock starts
        if (loading_picture_ms == 0)
            loading_picture_ms = clock_ms(CLOCK_MONOTONIC);
        return;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    if (presentations && presented < max_presentations)
        presentations[presented++] = {last_tick - start_tick, clock_ms(CLOCK_MONOTONIC),
                                      clock_ms(CLOCK_PROCESS_CPUTIME_ID), usage.ru_minflt, usage.ru_majflt};
    if (frames_to_close_after > 0 && long(presented) == frames_to_close_after)
        std::raise(SIGTERM);
}

// The log's memory is taken when the library loads, before the show starts, mapped
// apart from the show's heap and all of it mapped in at once. Allocated with calloc
// at the first frame (as it first was), it upset the room the show makes in its
// heap for its heaviest frame: the asteroid field's first frame then faulted in
// 9 MB of fresh memory in 3 of the 4 runs that counted faults, against none in 5
// runs with this mapping.
__attribute__((constructor)) static void reserve_present_log()
{
    void* memory = mmap(nullptr, max_presentations * sizeof(Presentation), PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (memory != MAP_FAILED)
        presentations = static_cast<Presentation*>(memory);
    process_start_ms = read_process_start_ms();
    if (const char* frames = std::getenv("HALVEKIN_PRESENT_FRAMES"))
        frames_to_close_after = std::atol(frames);
}

__attribute__((destructor)) static void write_present_log()
{
    // Only the process that presented frames writes: a program started with the
    // same preload around the show (timeout, say) must not overwrite its log.
    const char* path = std::getenv("HALVEKIN_PRESENT_LOG");
    if (!path || presented == 0)
        return;
    FILE* log = std::fopen(path, "w");
    if (!log) {
        std::fprintf(stderr, "present clock: cannot write %s\n", path);
        return;
    }
    if (process_start_ms > 0 && loading_picture_ms > 0)
        std::fprintf(log, "# from exec: loading picture %.1f ms, first frame %.1f ms\n",
                     loading_picture_ms - process_start_ms, presentations[0].at_ms - process_start_ms);
    std::fputs("show_ms\tframe_ms\tcpu_ms\tminor_faults\tmajor_faults\n", log);
    for (size_t k = 1; k < presented; ++k) {
        const Presentation &now = presentations[k], &before = presentations[k - 1];
        std::fprintf(log, "%u\t%.3f\t%.3f\t%ld\t%ld\n", now.show_ms, now.at_ms - before.at_ms,
                     now.cpu_ms - before.cpu_ms, now.minor_faults - before.minor_faults,
                     now.major_faults - before.major_faults);
    }
    if (std::fclose(log) != 0)
        std::fprintf(stderr, "present clock: cannot write %s\n", path);
}
