/*
 * Answers platform_resource for the fuzzing targets from a small table of byte spans that
 * serve_as_resource fills, so a target can hand its input to the show's loaders as embedded
 * resources. Row 0 answers any id without a row of its own.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"

namespace {

struct Served {
    int id; // 0: every id without a row of its own
    const uint8_t* data;
    size_t size;
};
Served served[] = {{0, nullptr, 0}, {777, nullptr, 0}, {888, nullptr, 0}, {999, nullptr, 0}};

Served& row_of(int id)
{
    for (Served& row : served)
        if (row.id == id)
            return row;
    return served[0];
}

} // namespace

void serve_as_resource(const uint8_t* data, size_t size)
{
    for (Served& row : served)
        row = {row.id, data, size};
}

// An id without its own row writes row 0, which changes the answer for every unlisted id at once.
void serve_as_resource(int id, const uint8_t* data, size_t size)
{
    Served& row = row_of(id);
    row.data = data;
    row.size = size;
}

void require(bool holds, const char* what)
{
    if (holds)
        return;
    std::fprintf(stderr, "property failed: %s\n", what);
    std::abort();
}

const uint8_t* platform_resource(int id, size_t* size)
{
    const Served& row = row_of(id);
    *size = row.size;
    return row.data;
}
