// halvekin-bench-startup: times the start-up sequence (decoding and uploading the
// 150 pictures of the registry, the loading picture and the crossfade's target,
// building the 21 meshes) on Mesa's offscreen context, against the
// floor for that work measured in the same run: copying the same resource bytes
// and uploading the same pixels with one glTexImage2D each.
#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "assets/resources.h"
#include "command_line.h"
#include "assets/texture_registry.h"
#include "host/host.h"
#include "host/start_show.h"
#include "state/random_fields.h"
#include "platform/platform.h"

namespace {

double now_ms()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One uploaded picture: its side in pixels and its internal format.
struct Picture {
    int side;
    GLint format;
};

// Every picture start-up uploads, as the driver holds it: the registry's, the
// loading picture and the crossfade's target.
std::vector<Picture> uploaded_pictures()
{
    auto held = [](GLuint gl_name) {
        glBindTexture(GL_TEXTURE_2D, gl_name);
        Picture p{};
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &p.side);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &p.format);
        return p;
    };
    std::vector<Picture> pictures;
    for (int i = 0; i <= texture_registry.last_texture_index; ++i)
        pictures.push_back(held(texture_registry.gl_names[i]));
    pictures.push_back(held(loading_texture));
    pictures.push_back(held(crossfade_texture));
    return pictures;
}

// The floor: the resources' bytes copied once, and every picture's pixels uploaded
// with one glTexImage2D, sizes and internal formats as the show has them, from the
// byte order the driver takes fastest for that format (BGR for RGB, RGBA for RGBA).
double floor_once(const std::vector<Picture>& pictures)
{
    static std::vector<uint8_t> copy(32 << 20);
    static std::vector<uint8_t> pixels(512 * 512 * 4, 128);
    const double start = now_ms();
    size_t at = 0;
    for (int id : {loading_picture_id, texture_archive_id, mesh_archive_id}) {
        size_t size = 0;
        const uint8_t* data = platform_resource(id, &size);
        std::memcpy(copy.data() + at, data, size);
        at += size;
    }
    for (size_t i = 0; i < pictures.size(); ++i) {
        const Picture& p = pictures[i];
        glBindTexture(GL_TEXTURE_2D, 6000 + GLuint(i));
        glTexImage2D(GL_TEXTURE_2D, 0, p.format, p.side, p.side, 0, p.format == GL_RGB ? GL_BGR : GL_RGBA,
                     GL_UNSIGNED_BYTE, pixels.data());
    }
    glFinish();
    return now_ms() - start;
}

constexpr command_line::Option options[] = {
    {"runs", "N", "start-ups to time, 1 to 1000 (default 5); the medians are printed"},
};

const command_line::Program program = {
    "halvekin-bench-startup", "",
    "Times the show's start-up (decoding and uploading its pictures, building its meshes) on Mesa's offscreen\n"
    "context, against the floor of copying the same bytes and uploading the same pixels.",
    options, 0, 0};

int bench(int argc, char** argv)
{
    const command_line::Parsed parsed = command_line::parse(program, argc, argv);
    if (parsed.exit_status)
        return *parsed.exit_status;
    const auto runs_given = command_line::integer_option(program, parsed, "runs", 1, 1000, 5);
    if (!runs_given)
        return command_line::usage_status;
    const int runs = int(*runs_given);
    if (!open_show_window("bench") || !context_ready)
        return command_line::failure(program, "no offscreen OpenGL context");

    std::vector<double> startup, floor;
    std::vector<Picture> pictures;
    for (int r = 0; r < runs; ++r) {
        random_seed = 1;
        next_luminance_slot = 0;
        while (glGetError() != GL_NO_ERROR) {
        }
        GLint depth = 0;
        glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
        if (depth > 0)
            glPopAttrib();
        const double start = now_ms();
        start_show(Rehearsal::skip);
        glFinish();
        startup.push_back(now_ms() - start);
        if (pictures.empty())
            pictures = uploaded_pictures();
        floor.push_back(floor_once(pictures));
    }
    const double s = median(startup), f = median(floor);
    std::printf("start_show (decode + upload of %zu pictures, 21 meshes): median %.1f ms over %d runs\n",
                pictures.size(), s, runs);
    std::printf("floor (copy of the resource bytes + one glTexImage2D a picture): median %.1f ms\n", f);
    std::printf("ratio: %.2f\n", s / f);
    platform_shutdown();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return command_line::guarded_main(program, bench, argc, argv);
}
