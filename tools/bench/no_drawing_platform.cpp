// The platform for a program that reads the show's tables and never draws
// (halvekin-frame-times, halvekin-compose-music): the schedule names the scenes'
// functions, which bring in the calls below, but none is ever made. Linked in place
// of a backend, so that the program does not embed the show's 24 MB of content.
#include "platform/platform.h"

void* platform_gl_proc(const char*)
{
    return nullptr;
}

bool platform_set_swap_interval(int)
{
    return false;
}

const uint8_t* platform_resource(int, size_t* size)
{
    *size = 0;
    return nullptr;
}
