/*
 * Gives the whole test process one real GL context through a googletest global environment, which
 * opens the show window before any test runs and shuts the platform down after all of them. The
 * helpers start the show in a throwaway directory while capturing its stderr, load the show once,
 * frame a test draw as the frame driver does, read pixels with the y axis flipped, and build
 * half-and-half textures in a fresh registry.
 */
#include "gl_context.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "assets/resources.h"
#include "assets/texture_registry.h"
#include "host/host.h"
#include "host/start_show.h"
#include "platform/platform.h"
#include "state/random_fields.h"

namespace fs = std::filesystem;

namespace {

class GlEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_TRUE(open_show_window("halvekin tests"));
        ASSERT_TRUE(context_ready);
    }
    void TearDown() override { platform_shutdown(); }
};

// Registered during static initialisation so googletest runs SetUp before the first test;
// googletest owns the object.
const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new GlEnvironment);

} // namespace

std::string start_show_in_scratch_directory(const char* music_bytes, size_t music_size, Rehearsal rehearsal)
{
    // Named by process id so concurrent test processes get separate directories.
    const fs::path dir = fs::temp_directory_path() / ("halvekin-startup-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    if (music_bytes)
        std::ofstream(dir / "music.mp3", std::ios::binary).write(music_bytes, std::streamsize(music_size));
    const fs::path previous = fs::current_path();
    // start_show runs with the scratch directory as working directory, where music.mp3 was
    // written.
    fs::current_path(dir);
    // Reset so every start-up begins from the same random sequence and the first luminance slot.
    random_seed = 1;
    next_luminance_slot = 0;
    GLint depth = 0;
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
    if (depth > 0) // a second start-up in one process: one saved texture state only
        glPopAttrib();
    testing::internal::CaptureStderr();
    start_show(rehearsal);
    const std::string err = testing::internal::GetCapturedStderr();
    fs::current_path(previous);
    fs::remove_all(dir);
    return err;
}

void ensure_show_loaded()
{
    static bool loaded = false;
    if (!loaded)
        start_show_in_scratch_directory(nullptr, 0);
    loaded = true;
}

std::array<uint8_t, 4> pixel_at(int x, int y)
{
    std::array<uint8_t, 4> p{};
    // Converts top-based y to GL's bottom-based row: y 0 reads row 599.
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
    // Matched by the glPopMatrix in end_test_frame.
    glPushMatrix();
}

void end_test_frame()
{
    glPopMatrix();
    // Waits for drawing to complete before any readback.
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
    // The GL name is the registry base plus the index find_texture returned.
    upload_texture_rgba(registry_gl_base + uint32_t(index));
    return index;
}
