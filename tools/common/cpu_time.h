// Processor time, as the capture tool and the viewer measure frames and encoders:
// a frame slow in wall-clock time but not in processor time waited for a processor.
#pragma once

#include <ctime>

// The processor time of clock in ms: CLOCK_PROCESS_CPUTIME_ID for every thread of
// this process (the renderer's threads with the main one), CLOCK_THREAD_CPUTIME_ID
// for the calling thread.
double cpu_time_ms(clockid_t clock);
