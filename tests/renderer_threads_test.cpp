// The software renderer under the offscreen backend rasterises with the threads the
// backend gave it (one more than the processors, unless the user chose a number).
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "gl_context.h"

namespace {

int llvmpipe_threads()
{
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        count += name.rfind("llvmpipe-", 0) == 0;
    }
    return count;
}

TEST(SoftwareRenderer, RasterisesWithTheThreadsTheBackendGaveIt)
{
    ensure_show_loaded();
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!renderer || !std::strstr(renderer, "llvmpipe"))
        GTEST_SKIP() << "not Mesa's software renderer: " << (renderer ? renderer : "(none)");
    const char* given = std::getenv("LP_NUM_THREADS");
    ASSERT_NE(given, nullptr) << "platform_init leaves LP_NUM_THREADS set";
    EXPECT_EQ(llvmpipe_threads(), std::atoi(given));
}

} // namespace
