#include "host/start_show.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/meshes.h"
#include "assets/resources.h"
#include "assets/texture_registry.h"
#include "platform/platform.h"
#include "render/camera.h"
#include "render/screen_strips.h"
#include "show/frame_driver.h"
#include "state/gl_entry_points.h"
#include "state/random_fields.h"

namespace {

// Registered before the archive walk, in this order, for their load modes; this
// fixes registry indices 0 … 42.
struct Registration {
    const char* name;
    int32_t alpha;
    int32_t mode;
};

constexpr Registration caption_registrations[] = {
    {"EDGES.BMP", alpha_opaque, mode_edge_mask},
    {"SCENE01.BMP", alpha_keyed, 0}, {"SCENE05.BMP", alpha_keyed, 0}, {"SCENE10.BMP", alpha_keyed, 0},
    {"SCENE11.BMP", alpha_keyed, 0}, {"SCENE13.BMP", alpha_keyed, 0}, {"SCENE14.BMP", alpha_keyed, 0},
    {"SCENE16.BMP", alpha_keyed, 0}, {"SCENE17.BMP", alpha_keyed, 0}, {"SCENE22.BMP", alpha_keyed, 0},
    {"SCENE23.BMP", alpha_keyed, 0},
};
constexpr int caustic_frames = 32;

void present_loading_picture()
{
    open_resource(loading_picture_id);
    upload_bmp_as_stored(loading_texture);
    glClearColor(0, 0, 0, 0.5f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPushMatrix();
    set_ortho_2d();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, loading_texture);
    draw_full_screen_quad();
    glPopMatrix();
    glFlush();
    platform_swap_buffers();
}

void register_special_textures()
{
    reset_texture_registry();
    for (int k = 0; k < caustic_frames; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "CAUST%02d.BMP", k);
        register_texture(name, alpha_opaque, mode_caustic);
    }
    for (const Registration& r : caption_registrations)
        register_texture(r.name, r.alpha, r.mode);
}

void create_crossfade_texture()
{
    staging_width = 512;
    staging_height = 512;
    upload_texture_rgb(crossfade_texture);
}

// Where music.mp3 is looked for, in order: the working directory (shown as the bare
// name), beside the program, and in ../share/halvekin beside it, where an
// installed show keeps it. The program's directory is unknown where the system
// does not say (no /proc), and then only the working directory is tried.
std::vector<std::string> music_places()
{
    std::vector<std::string> places = {"music.mp3"};
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        places.push_back((program.parent_path() / "music.mp3").string());
        places.push_back((program.parent_path() / "../share/halvekin/music.mp3").lexically_normal().string());
    }
    return places;
}

bool is_readable_file(const std::string& path)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return false;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f)
        std::fclose(f);
    return f != nullptr;
}

void set_resting_state()
{
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
    glBlendFunc(GL_SRC_COLOR, GL_DST_COLOR);
    glShadeModel(GL_SMOOTH);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}

} // namespace

void start_show(Rehearsal rehearsal)
{
    load_show(rehearsal);
    start_music(); // last: the music and the show clock start together
}

void load_show(Rehearsal rehearsal)
{
    present_loading_picture();
    register_special_textures();
    build_random_fields();
    load_texture_archive();
    load_mesh_archive();
    resolve_material_textures();
    create_crossfade_texture();
    for (int m = 0; m < mesh_count; ++m)
        center_mesh(m, 1, 1, 1);
    fetch_extension_entry_points();
    glPushAttrib(GL_TEXTURE_BIT);
    set_resting_state();
    if (rehearsal == Rehearsal::every_state) {
        platform_ready_frame_memory(); // its pages written beside the rehearsal
        rehearse_every_state();
        platform_wait_frame_memory();
    }
}

void start_music()
{
    const std::vector<std::string> places = music_places();
    const auto found = std::find_if(places.begin(), places.end(), is_readable_file);
    const std::string& file_name = found == places.end() ? places.front() : *found;
    const char* why = nullptr;
    if (!platform_music_open(file_name.c_str(), &why)) {
        std::string also;
        for (size_t i = 1; found == places.end() && i < places.size(); ++i)
            also += (i == 1 ? "; nor in " : i + 1 == places.size() ? " or " : ", ") + places[i];
        std::fprintf(stderr, "halvekin: playing without music: %s: %s%s\n", file_name.c_str(),
                     why ? why : "cannot be played", also.c_str());
        return;
    }
    platform_music_play_looped();
}
