// The three resources linked into the executable by resources.S, for the backends
// whose system has no resource section of its own.
#include "platform/platform.h"

extern "C" const uint8_t halvekin_resource_777_begin[], halvekin_resource_777_end[];
extern "C" const uint8_t halvekin_resource_888_begin[], halvekin_resource_888_end[];
extern "C" const uint8_t halvekin_resource_999_begin[], halvekin_resource_999_end[];

const uint8_t* platform_resource(int id, size_t* size)
{
    struct Resource {
        int id;
        const uint8_t* begin;
        const uint8_t* end;
    };
    static const Resource resources[] = {
        {777, halvekin_resource_777_begin, halvekin_resource_777_end},
        {888, halvekin_resource_888_begin, halvekin_resource_888_end},
        {999, halvekin_resource_999_begin, halvekin_resource_999_end},
    };
    for (const Resource& r : resources)
        if (r.id == id) {
            *size = size_t(r.end - r.begin);
            return r.begin;
        }
    *size = 0;
    return nullptr;
}
