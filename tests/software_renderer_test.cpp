// The thread count the Linux backends give Mesa's software renderer: one more than
// the processors, unless the user has chosen one.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/linux/software_renderer.h"

namespace {

TEST(SoftwareRenderer, OneThreadMoreThanProcessorsUnlessTheUserChose)
{
    EXPECT_EQ(software_renderer_threads(), int(sysconf(_SC_NPROCESSORS_ONLN)) + 1);
    const struct {
        const char* given; // nullptr: not set
        std::string expected;
    } cases[] = {
        {nullptr, std::to_string(software_renderer_threads())},
        {"1", "1"},
        {"", ""},
    };
    for (const auto& c : cases) {
        if (c.given)
            setenv("LP_NUM_THREADS", c.given, 1);
        else
            unsetenv("LP_NUM_THREADS");
        spread_software_rendering();
        const char* now = std::getenv("LP_NUM_THREADS");
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(now, c.expected) << (c.given ? c.given : "(not set)");
    }
}

} // namespace
