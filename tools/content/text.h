// Lettering for the generated pictures, rendered with FreeType from fonts of
// Debian's fonts-dejavu-core and fonts-play.
#pragma once

#include <string>
#include <vector>

#include "paint.h"

// Coverage 0 … 1 of one line of text, top row first.
struct Coverage {
    int width = 0, height = 0;
    std::vector<float> alpha;
    float at(int x, int y) const { return alpha[size_t(y) * size_t(width) + size_t(x)]; }
};

// DejaVu's faces, and Play's bold (a display face, for the captions).
enum class Face { sans_bold, sans, serif, mono_bold, display };

// Opens the fonts under font_dir (Debian's /usr/share/fonts/truetype); false (with a
// message on stderr) when a font file is missing.
bool open_fonts(const std::string& font_dir);

// One line at the given pixel size; the box is as high as the font's line and as
// wide as the text.
Coverage render_line(Face face, const std::string& text, int pixel_size);
// The same squeezed or stretched horizontally to a given width (box filter).
Coverage resample_width(const Coverage& line, int width);
// The largest pixel size (up to max_size) whose line fits in width × height.
int fit_size(Face face, const std::string& text, int width, int height, int max_size);

// The line cut to the columns of its ink and to the rows the reference inks (a
// line of the same face and size reaching from ascender to descender, so that
// lines of one size keep one height and one baseline), with margin empty pixels on
// every side.
Coverage crop(const Coverage& line, const Coverage& reference, int margin);
// The coverage grown by radius pixels in every direction: the outline of a line.
Coverage grow(const Coverage& line, int radius);

// Lays coverage onto a canvas at (x, y), coloured by a vertical ramp over its
// height; pixels it covers less than a quarter stay as they are.
void stamp(Canvas& canvas, const Coverage& line, int x, int y, const std::vector<Stop>& colors);
