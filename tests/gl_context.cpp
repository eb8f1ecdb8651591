#include "gl_context.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "assets/resources.h"
#include "assets/texture_registry.h"
#include "host/host.h"
#include "platform/platform.h"

namespace {

class GlEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        const char* why = nullptr;
        ASSERT_TRUE(platform_init(&why)) << why;
        ASSERT_TRUE(platform_create_window("halvekin tests", 0, 0, 800, 600, &why)) << why;
        ASSERT_TRUE(platform_create_gl_context(&why)) << why;
        client_rect = {0, 0, 800, 600};
        glViewport(0, 0, 800, 600);
        init_gl_state(800, 600);
    }
    void TearDown() override { platform_shutdown(); }
};

const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new GlEnvironment);

} // namespace

std::array<uint8_t, 4> pixel_at(int x, int y)
{
    std::array<uint8_t, 4> p{};
    glReadPixels(x, 599 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return p;
}

void begin_test_frame()
{
    glViewport(0, 0, 800, 600);
    glClearColor(0, 0, 0, 0.5f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glPushMatrix();
}

void end_test_frame()
{
    glPopMatrix();
    glFinish();
}

int32_t make_test_texture(const char* name, std::array<uint8_t, 4> left, std::array<uint8_t, 4> right, int side)
{
    reset_texture_registry();
    register_texture(name, alpha_keyed, 0);
    staging_width = side;
    staging_height = side;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            for (int c = 0; c < 4; ++c)
                staging_pixels[4 * (y * side + x) + c] = x < side / 2 ? left[size_t(c)] : right[size_t(c)];
    const int32_t index = find_texture(name);
    upload_texture_rgba(registry_gl_base + uint32_t(index));
    return index;
}
