/*
 * Draws single lines of text into float coverage boxes through FreeType and reshapes or composites
 * them. The library handle and one face per Face enumerator sit in file-scope state filled by
 * open_fonts, which must succeed before render_line or fit_size is called. render_line measures a
 * line, then draws it. fit_size searches pixel sizes downwards, while crop, grow and
 * resample_width reshape a box. stamp blends a box onto a canvas through a vertical colour ramp.
 */
#include "text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <utility>

namespace {

// The font file of each Face under the font directory, and the Debian package that
// installs it there.
struct FaceFile {
    const char* path;
    const char* package;
};
// The order follows the Face enumerators, since render_line indexes faces by the enumerator's
// value.
constexpr FaceFile face_files[] = {
    {"dejavu/DejaVuSans-Bold.ttf", "fonts-dejavu-core"},
    {"dejavu/DejaVuSans.ttf", "fonts-dejavu-core"},
    {"dejavu/DejaVuSerif.ttf", "fonts-dejavu-core"},
    {"dejavu/DejaVuSansMono-Bold.ttf", "fonts-dejavu-core"},
    {"play/Play-Bold.ttf", "fonts-play"},
};
constexpr int face_count = int(std::size(face_files));

FT_Library library = nullptr;
FT_Face faces[face_count] = {};

} // namespace

bool open_fonts(const std::string& font_dir)
{
    if (FT_Init_FreeType(&library) != 0) {
        std::fprintf(stderr, "halvekin-generate-content: FreeType does not start\n");
        return false;
    }
    // Stops at the first font that fails to open.
    for (int i = 0; i < face_count; ++i) {
        const std::string path = font_dir + "/" + face_files[i].path;
        if (FT_New_Face(library, path.c_str(), 0, &faces[i]) != 0) {
            std::fprintf(stderr, "halvekin-generate-content: cannot open the font %s (package %s)\n", path.c_str(),
                         face_files[i].package);
            return false;
        }
    }
    return true;
}

Coverage render_line(Face which, const std::string& text, int pixel_size)
{
    FT_Face face = faces[int(which)];
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixel_size));
    // FreeType metrics are 26.6 fixed point; shifting by 6 gives whole pixels.
    const int ascender = int(face->size->metrics.ascender >> 6);
    const int line_height = int((face->size->metrics.ascender - face->size->metrics.descender) >> 6) + 1;
    int width = 0;
    // First pass: glyphs are loaded without rendering, only to sum their advances into the box
    // width. Each byte of text is taken as one character code.
    for (unsigned char ch : text) {
        FT_Load_Char(face, ch, FT_LOAD_DEFAULT);
        width += int(face->glyph->advance.x >> 6);
    }
    Coverage line;
    // One empty column on each side, matching the pen's start at 1. Empty text still gets a box
    // one pixel wide.
    line.width = std::max(1, width + 2);
    line.height = line_height;
    line.alpha.assign(size_t(line.width) * size_t(line.height), 0.0f);
    int pen = 1;
    for (unsigned char ch : text) {
        FT_Load_Char(face, ch, FT_LOAD_RENDER);
        const FT_GlyphSlot g = face->glyph;
        for (unsigned row = 0; row < g->bitmap.rows; ++row)
            for (unsigned col = 0; col < g->bitmap.width; ++col) {
                const int x = pen + g->bitmap_left + int(col);
                // The baseline sits on row ascender, and bitmap_top counts upwards from it.
                const int y = ascender - g->bitmap_top + int(row);
                if (x < 0 || y < 0 || x >= line.width || y >= line.height)
                    continue;
                float& a = line.alpha[size_t(y) * size_t(line.width) + size_t(x)];
                // Overlapping glyphs keep the larger coverage rather than a sum above 1. Pitch is
                // the byte stride of a bitmap row.
                a = std::max(a, float(g->bitmap.buffer[row * unsigned(g->bitmap.pitch) + col]) / 255.0f);
            }
        pen += int(g->advance.x >> 6);
    }
    return line;
}

Coverage resample_width(const Coverage& line, int width)
{
    Coverage out;
    out.width = width;
    out.height = line.height;
    out.alpha.assign(size_t(width) * size_t(line.height), 0.0f);
    // Each output column averages the source span [x·scale, (x+1)·scale), weighted by overlap.
    // Squeezing 10 columns to 4 gives column 1 the span 2.5 … 5: half of column 2 plus all of
    // columns 3 and 4, with weight 2.5.
    const float scale = float(line.width) / float(width);
    for (int y = 0; y < line.height; ++y)
        for (int x = 0; x < width; ++x) {
            const float x0 = float(x) * scale, x1 = float(x + 1) * scale;
            float sum = 0, weight = 0;
            for (int sx = int(x0); sx < line.width && float(sx) < x1; ++sx) {
                const float w = std::min(x1, float(sx + 1)) - std::max(x0, float(sx));
                sum += w * line.at(sx, y);
                weight += w;
            }
            out.alpha[size_t(y) * size_t(width) + size_t(x)] = weight > 0 ? sum / weight : 0;
        }
    return out;
}

int fit_size(Face face, const std::string& text, int width, int height, int max_size)
{
    // Renders the whole line at each size from the cap downwards. When no size above 6 fits, the
    // result is 6 whether or not that fits.
    for (int size = std::min(max_size, height); size > 6; --size) {
        const Coverage line = render_line(face, text, size);
        if (line.width <= width && line.height <= height)
            return size;
    }
    return 6;
}

namespace {

// The first and last column (or row) that carries ink, or {size, -1} for none.
std::pair<int, int> ink_span(const Coverage& c, bool columns)
{
    // columns picks whether i runs over columns or rows. With no ink, the result stays {n, -1}.
    const int n = columns ? c.width : c.height, m = columns ? c.height : c.width;
    int first = n, last = -1;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < m; ++j)
            if ((columns ? c.at(i, j) : c.at(j, i)) > 0) {
                first = std::min(first, i);
                last = std::max(last, i);
            }
    return {first, last};
}

} // namespace

Coverage crop(const Coverage& line, const Coverage& reference, int margin)
{
    // The width comes from this line's own ink, while the rows come from the reference, so that
    // lines share one height and baseline. A line without ink gets a box of just 2·margin per
    // side, and nothing is copied.
    const auto [left, right] = ink_span(line, true);
    const auto [top, bottom] = ink_span(reference, false);
    Coverage out;
    out.width = std::max(0, right - left + 1) + 2 * margin;
    out.height = std::max(0, bottom - top + 1) + 2 * margin;
    out.alpha.assign(size_t(out.width) * size_t(out.height), 0.0f);
    // Rows of the reference's span that lie outside this line's box are skipped.
    for (int y = std::max(top, 0); y <= bottom && y < line.height; ++y)
        for (int x = left; x <= right; ++x)
            out.alpha[size_t(y - top + margin) * size_t(out.width) + size_t(x - left + margin)] = line.at(x, y);
    return out;
}

// A max filter over a disc of the given radius. The box keeps its size, so ink grown past the
// border is lost unless crop left a margin of at least radius.
Coverage grow(const Coverage& line, int radius)
{
    Coverage out = line;
    for (int y = 0; y < line.height; ++y)
        for (int x = 0; x < line.width; ++x) {
            float most = 0;
            for (int dy = -radius; dy <= radius; ++dy)
                for (int dx = -radius; dx <= radius; ++dx) {
                    const int sx = x + dx, sy = y + dy;
                    if (dx * dx + dy * dy <= radius * radius && sx >= 0 && sy >= 0 && sx < line.width && sy < line.height)
                        most = std::max(most, line.at(sx, sy));
                }
            out.alpha[size_t(y) * size_t(line.width) + size_t(x)] = most;
        }
    return out;
}

void stamp(Canvas& canvas, const Coverage& line, int x0, int y0, const std::vector<Stop>& colors)
{
    for (int y = 0; y < line.height; ++y)
        for (int x = 0; x < line.width; ++x) {
            const int cx = x0 + x, cy = y0 + y;
            const float a = line.at(x, y);
            // Coverage under a quarter is skipped entirely, and pixels off the canvas are clipped.
            if (a < 0.25f || cx < 0 || cy < 0 || cx >= canvas.width || cy >= canvas.height)
                continue;
            // The ramp runs from 0 on the box's top row to 1 on its bottom row. max(1, …) keeps a
            // one-row box from dividing by zero.
            const Color ink = ramp(colors, float(y) / float(std::max(1, line.height - 1)));
            canvas.at(cx, cy) = mix(canvas.at(cx, cy), ink, a);
        }
}
