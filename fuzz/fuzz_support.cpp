#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"

namespace {

const uint8_t* served_data = nullptr;
size_t served_size = 0;

} // namespace

void serve_as_resource(const uint8_t* data, size_t size)
{
    served_data = data;
    served_size = size;
}

void require(bool holds, const char* what)
{
    if (holds)
        return;
    std::fprintf(stderr, "property failed: %s\n", what);
    std::abort();
}

const uint8_t* platform_resource(int, size_t* size)
{
    *size = served_size;
    return served_data;
}
