/*
 * Reads a processor-time clock and converts it to milliseconds.
 */
#include "common/cpu_time.h"

double cpu_time_ms(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}
