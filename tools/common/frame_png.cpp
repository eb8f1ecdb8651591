/*
 * Reads the rendered frame back from OpenGL, turns it into top-row-first RGB and writes it as a
 * PNG through the replace-on-success output writer. frame_name names each file by its show time.
 */
#include "common/frame_png.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>

#include "capture/png_output.h"
#include "output_file.h"
#include "state/frame_state.h"

std::string frame_name(uint32_t ms)
{
    char name[32];
    // A time over seven digits takes more: 12345678 gives "frame-12345678.png", which still fits
    // in name.
    std::snprintf(name, sizeof name, "frame-%07u.png", ms);
    return name;
}

void read_frame_rgb(std::vector<uint8_t>& rgb)
{
    const int w = show_width * render_scale, h = show_height * render_scale;
    const size_t row_bytes = size_t(w) * 3;
    rgb.resize(row_bytes * size_t(h));
    // With alignment 1, rows of 3·w bytes are packed with no padding, so the row arithmetic below
    // holds for any width.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    static std::vector<uint8_t> rows; // bottom row first, as OpenGL gives them; kept between frames
    rows.resize(rgb.size());
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    // Output row y is OpenGL row h-1-y: at h = 600, output row 0 comes from row 599.
    for (int y = 0; y < h; ++y)
        std::memcpy(&rgb[size_t(y) * row_bytes], &rows[size_t(h - 1 - y) * row_bytes], row_bytes);
}

bool write_png(const std::filesystem::path& path, const std::vector<uint8_t>& rgb)
{
    const std::vector<uint8_t> png = encode_png(rgb, show_width * render_scale, show_height * render_scale);
    // An empty encoding counts as failure. write_whole_output returns nothing on success, hence
    // the negation.
    return !png.empty() && !write_whole_output(path.string(), png, OutputTarget::regular_file);
}
