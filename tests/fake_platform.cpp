/*
 * Implements the platform interface for the host's tests on top of the shared global fake. Calls
 * with a script field fail or succeed as it says, calls the host makes are counted or recorded in
 * it, and the rest do nothing. Events reach the host through a local pending queue. Each poll
 * moves at most one scripted event for the current pass into that queue, and a display switch
 * appends a display_changed event. The clock advances by tick_step on each read and by the timeout
 * on an empty wait. platform_resource serves tiny generated pictures so start-up is quick.
 */
#include "fake_platform.h"

#include <cstring>
#include <string>

#include "archive/show_names.h"
#include "assets/texture_registry.h"
#include "host/host.h"
#include "show/frame_driver.h"
#include "state/frame_state.h"

// One global script-and-record shared by every test; reset_fake_platform replaces it whole, so
// nothing set or counted by one test reaches the next.
FakePlatform fake;

void reset_fake_platform()
{
    fake = FakePlatform{};
    next_luminance_slot = 0; // each run of the host loads the 32 caustic frames again
}

PlatformEvent character_event(uint32_t code)
{
    PlatformEvent e;
    e.kind = PlatformEventKind::character;
    e.code = code;
    return e;
}

PlatformEvent close_event()
{
    PlatformEvent e;
    e.kind = PlatformEventKind::close_request;
    return e;
}

namespace {
std::vector<PlatformEvent> pending; // the system's own queue
}

bool platform_init(const char**)
{
    // pending lives outside the fake, so only init clears it; events left by an earlier run would
    // otherwise come first.
    pending.clear();
    return true;
}

void platform_shutdown() {}
void platform_ready_frame_memory() {}
void platform_wait_frame_memory() {}
void platform_hide_cursor() {}

bool platform_create_window(const char* title, int, int, int, int, const char** why)
{
    // why is written only on failure, so callers must read it only after false.
    if (fake.window_fails) {
        *why = "no window for this test";
        return false;
    }
    // Each created window's title goes into the same list as later title changes, in call order.
    fake.titles.push_back(title);
    return true;
}

bool platform_create_resizable_window(const char* title, int w, int h, const char** why)
{
    // Delegates so a resizable window also obeys window_fails and records its title.
    return platform_create_window(title, 0, 0, w, h, why);
}

void platform_set_desktop_fullscreen(bool) {}

bool platform_create_frame_surface(int, int, const char**)
{
    return true;
}

void platform_use_frame_surface(bool) {}

void platform_set_window_title(const char* title)
{
    fake.titles.push_back(title);
}

void platform_client_size(int* w, int* h)
{
    *w = 800;
    *h = 600;
}

bool platform_read_display_mode(DisplayMode* mode)
{
    *mode = fake.display;
    return true;
}

bool platform_switch_display_mode(const DisplayMode& mode)
{
    // Every attempt is counted, refused ones included.
    fake.switches += 1;
    if (!fake.accepts_switch)
        return false;
    // With switch_keeps_desktop the call still reports success and still queues display_changed,
    // but with the unchanged desktop size. This lets a test see what the host does when the mode
    // it asked for did not take.
    if (!fake.switch_keeps_desktop) {
        fake.display.width = mode.width;
        fake.display.height = mode.height;
    }
    PlatformEvent changed;
    changed.kind = PlatformEventKind::display_changed;
    changed.width = fake.display.width;
    changed.height = fake.display.height;
    changed.bits_per_pixel = fake.display.bits_per_pixel;
    pending.push_back(changed);
    return true;
}

void platform_restore_display_mode(const DisplayMode& mode)
{
    fake.restores += 1;
    fake.restored_mode = mode;
}

const char* platform_setup_pixel_format()
{
    // nullptr means success; any other string is the failure reason.
    return fake.pixel_format_failure;
}

bool platform_create_gl_context(const char** why)
{
    if (fake.context_fails) {
        *why = "no context for this test";
        return false;
    }
    fake.contexts_created += 1;
    return true;
}

void platform_delete_gl_context()
{
    fake.contexts_deleted += 1;
}

// Without a context the two-unit entry points do nothing, like every GL call then.
static void noop_active_texture(unsigned int) {}
static void noop_multi_tex_coord(unsigned int, float, float) {}

void* platform_gl_proc(const char* name)
{
    // Only these two names resolve; every other lookup yields nullptr, as for an extension the
    // driver lacks.
    if (std::string(name) == "glActiveTextureARB")
        return reinterpret_cast<void*>(noop_active_texture);
    if (std::string(name) == "glMultiTexCoord2fARB")
        return reinterpret_cast<void*>(noop_multi_tex_coord);
    return nullptr;
}

bool platform_set_swap_interval(int)
{
    return true;
}

void platform_swap_buffers()
{
    // Frames swapped before the show starts are only counted; afterwards each swap records the
    // show time it presented.
    if (show_started)
        fake.presented_show_ms.push_back(show_ms);
    else
        fake.loading_swaps += 1; // the loading picture, presented by start_show
}

bool platform_poll_event(PlatformEvent* event)
{
    // Erasing invalidates it, hence the break: one scheduled event per call. For an event
    // scheduled for pass 1, the first poll finds none and pending is empty, so pass becomes 1 and
    // false ends the host's pass; the next pass's first poll takes it.
    for (auto it = fake.events.begin(); it != fake.events.end(); ++it)
        if (it->pass == fake.pass) {
            pending.push_back(it->event);
            fake.events.erase(it);
            break;
        }
    if (pending.empty()) {
        fake.pass += 1; // the host takes events until none waits, once per pass
        return false;
    }
    *event = pending.front();
    pending.erase(pending.begin());
    return true;
}

bool platform_wait_event(PlatformEvent* event, uint32_t timeout_ms)
{
    if (platform_poll_event(event))
        return true;
    // The wait cannot block, so it spends the timeout on the clock instead.
    fake.tick += timeout_ms; // nothing came in all that time
    return false;
}

uint32_t platform_tick_ms()
{
    // Returns the value before stepping: with the defaults, reads give 1000, 1010, 1020 and so on.
    const uint32_t now = fake.tick;
    fake.tick += fake.tick_step;
    return now;
}

namespace {

// A texture archive holding every picture the show names, each a 4 × 4 black BMP,
// so that every lookup of the drawing code finds its picture.
std::vector<uint8_t> every_picture_archive()
{
    static const uint8_t tiny_bmp[54 + 48] = {'B', 'M', 102, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0,
                                              4,   0,   0,   0, 4, 0, 0, 0, 1, 0, 24};
    const auto& pictures = show_names::texture_archive();
    // Two-byte little-endian count of pictures, then for each its null-terminated name and a
    // six-byte header, then all payloads in the same order.
    std::vector<uint8_t> bytes = {uint8_t(pictures.size()), uint8_t(pictures.size() >> 8)};
    for (const auto& p : pictures) {
        bytes.insert(bytes.end(), p.name, p.name + std::strlen(p.name) + 1);
        bytes.insert(bytes.end(), {1, 0, sizeof tiny_bmp, 0, 0, 0}); // flag 1, size
    }
    // Every picture's payload is the same tiny bitmap.
    for (size_t i = 0; i < pictures.size(); ++i)
        bytes.insert(bytes.end(), tiny_bmp, tiny_bmp + sizeof tiny_bmp);
    return bytes;
}

} // namespace

// Every picture as a 4 × 4 black one, no meshes, and a 4 × 4 black loading
// picture: start-up runs through quickly.
const uint8_t* platform_resource(int id, size_t* size)
{
    static const uint8_t empty_archive[2] = {0, 0};
    static const uint8_t tiny_picture[54 + 48] = {'B', 'M', 102, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0,
                                                  4,   0,   0,   0, 4, 0, 0, 0, 1, 0, 24};
    // Built once on first use and kept for the process.
    static const std::vector<uint8_t> textures = every_picture_archive();
    // Id 999 gets the single tiny picture, 888 the archive of every picture, and any other id an
    // archive with a count of zero.
    if (id == 999) {
        *size = sizeof tiny_picture;
        return tiny_picture;
    }
    if (id == 888) {
        *size = textures.size();
        return textures.data();
    }
    *size = sizeof empty_archive;
    return empty_archive;
}

bool platform_music_open(const char*, const char** why)
{
    if (fake.music_fails) {
        *why = "no sound device in this test";
        return false;
    }
    return true;
}

void platform_music_play_looped()
{
    fake.music_plays += 1;
}

void platform_music_stop()
{
    fake.music_stops += 1;
}

void platform_music_pause(bool) {}
void platform_music_seek_ms(uint32_t) {}

uint32_t platform_music_length_ms()
{
    return 0;
}

void platform_music_volume(int) {}
