#include "captions.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "caption_table.h"
#include "text.h"

namespace {

const std::vector<Stop> warm_ink = {{0, rgb255(255, 250, 230)}, {1, rgb255(255, 176, 72)}};
const std::vector<Stop> cool_ink = {{0, rgb255(235, 250, 255)}, {1, rgb255(96, 180, 255)}};
const std::vector<Stop> outline_ink = {{0, rgb255(12, 10, 20)}, {1, rgb255(12, 10, 20)}};
const std::vector<Stop> green_ink = {{0, rgb255(200, 255, 200)}, {1, rgb255(40, 220, 90)}};

// How each kind of caption is lettered: the face, its pixel size at most (smaller
// only where the band is too small), the outline's radius in pixels (near-black,
// not pure black, so the key keeps it and the lettering stands off busy pictures)
// and the ink.
struct Style {
    Face face;
    int size, outline;
    const std::vector<Stop>* ink;
};
const Style styles[] = {
    {Face::display, 54, 3, &warm_ink}, // show_name
    {Face::display, 40, 3, &warm_ink}, // warm_title
    {Face::display, 40, 3, &cool_ink}, // cool_title
    {Face::display, 20, 1, &warm_ink}, // poem_line
};

// Letters reaching from the face's highest ascender to its lowest descender.
constexpr const char* tallest = "bdfhklgjpqy";

bool shown_together(const Caption& a, const Caption& b)
{
    return std::string(a.scene) == b.scene && a.first_ms <= b.last_ms && b.first_ms <= a.last_ms;
}

// The screen rows lettering may take: inside the rows every band shows (their
// first and last left clear, so neighbouring bands never bleed), inside the clear
// area of the edge overlay, and above any band of a caption that its scene lays
// over this one's at the same time. First row included, last excluded.
std::pair<int, int> free_rows(const Caption& c)
{
    int top = clear_of_edges.top, bottom = clear_of_edges.bottom;
    for (const Band& b : c.bands) {
        top = std::max(top, b.y + 1);
        bottom = std::min(bottom, b.y + b.height - 1);
    }
    for (const Caption& other : caption_table())
        if (&other != &c && shown_together(c, other))
            for (const Band& o : other.bands)
                for (const Band& b : c.bands)
                    if (o.y > b.y && o.x < b.x + b.width && b.x < o.x + o.width)
                        bottom = std::min(bottom, o.y);
    return {top, bottom};
}

// Room kept clear on either side of each phrase of a scrolling line (strip pixels),
// so that neighbouring phrases stand apart as they pass.
constexpr int phrase_gap = 48;

// The strip's columns each phrase may take, first included, last excluded: of a
// scrolling strip, its own band's less the gaps; of one that stands still, those
// on screen inside the clear area.
std::vector<std::pair<int, int>> phrase_columns(const Caption& c)
{
    std::vector<std::pair<int, int>> columns;
    if (caption_scrolls(c)) {
        for (int offset = 0; const Band& b : c.bands) {
            columns.push_back({offset + phrase_gap, offset + b.width - phrase_gap});
            offset += b.width;
        }
        return columns;
    }
    const Band& b = c.bands[0];
    columns.push_back({std::max(0, clear_of_edges.left - b.x), std::min(b.width, clear_of_edges.right - b.x)});
    return columns;
}

// A phrase at one size, cut to its ink and framed by the outline's room; every
// phrase of a size is as high as the face's tallest letters.
Coverage lettered(const char* text, const Style& style, int size)
{
    return crop(render_line(style.face, text, size), render_line(style.face, tallest, size), style.outline);
}

// The largest size up to the style's at which every phrase fits its columns and
// the free rows (a caption's phrases share one size).
int fitting_size(const Caption& c, const Style& style, const std::vector<std::pair<int, int>>& columns,
                 int height)
{
    for (int size = style.size; size > 8; --size) {
        bool fits = true;
        for (size_t i = 0; i < c.words.size(); ++i) {
            const Coverage words = lettered(c.words[i], style, size);
            fits = fits && words.width <= columns[i].second - columns[i].first && words.height <= height;
        }
        if (fits)
            return size;
    }
    return 8;
}

// Lays one caption: its phrases are set on a strip in screen space spanning all its
// bands side by side, each centred in its columns, resting on the lowest free row;
// then each band takes its share into its rows of the texture.
void lay_caption(Canvas& texture, const Caption& c)
{
    int strip_width = 0, y_min = 1'000'000, y_max = -1'000'000;
    for (const Band& b : c.bands) {
        strip_width += b.width;
        y_min = std::min(y_min, b.y);
        y_max = std::max(y_max, b.y + b.height);
    }
    const auto [top, bottom] = free_rows(c);
    const auto columns = phrase_columns(c);
    const Style& style = styles[int(c.lettering)];
    const int size = fitting_size(c, style, columns, bottom - top);

    Canvas strip(strip_width, y_max - y_min);
    for (size_t i = 0; i < c.words.size(); ++i) {
        const Coverage words = lettered(c.words[i], style, size);
        const int x = (columns[i].first + columns[i].second - words.width) / 2;
        const int y = bottom - words.height - y_min;
        stamp(strip, grow(words, style.outline), x, y, outline_ink);
        stamp(strip, words, x, y, *style.ink);
    }

    int offset = 0;
    for (const Band& b : c.bands) {
        for (int r = 0; r < b.height; ++r)
            for (int px = 0; px < b.width; ++px)
                texture.at(b.column + px, b.row + r) = strip.at(offset + px, b.y - y_min + r);
        offset += b.width;
    }
}

// "TEXT.BMP" goes once around a ring five times wider than high: the line is set
// at its natural width and squeezed five-fold, so it reads right on the ring. The
// ring is added over blue rings of light and a violet sky, where no dark outline
// can show: the letters stand out by a warm ink against the blue.
void lay_ring_text(Canvas& texture)
{
    const char* text = "  halvekin engine  *  a real-time show  *  ";
    const int height = texture.height * 3 / 5;
    const int size = fit_size(Face::sans_bold, text, 100'000, height, 200);
    const Coverage line = resample_width(render_line(Face::sans_bold, text, size), texture.width);
    stamp(texture, line, 0, (texture.height - line.height) / 2, warm_ink);
}

// The scroller's column: left then right half of "T_00.BMP", then of "T_01.BMP",
// 256 pixels wide, 2048 tall, shown texel for pixel.
const char* const scroll_text[] = {
    "HALVEKIN",  "", "a real-time show", "in twenty-five scenes", "", "400 seconds", "on a millisecond clock", "",
    "-- the scenes --", "", "caustic sea", "cloud tunnel", "sculpture on rings", "liquid sprites", "cloud ripple",
    "caustic layers", "cloud spin", "screen object", "sea tunnel", "spark spin", "sea starfield", "circle stars",
    "asteroid field", "monitor tower", "rippling sea", "heart swarm", "leaf tube", "rippled tunnel", "fog tunnel",
    "gold over pyrite", "flower and tufts", "azurite clouds", "text ring", "pods", "amethyst wave", "",
    "-- made of --", "", "150 pictures", "21 meshes", "10 000 points", "600 glitch lines", "one clock", "",
    "every picture", "and every mesh", "travels inside", "the executable", "", "-- thanks --", "", "to everyone",
    "who watches", "to the end", "", "", "press escape", "at any time", "", "", "halvekin", "engine", "", "",
};

void lay_scroll_text(Canvas& texture, int part)
{
    constexpr int line_height = 30, lines_per_half = 512 / line_height;
    const int count = int(std::size(scroll_text));
    for (int half = 0; half < 2; ++half)
        for (int i = 0; i < lines_per_half; ++i) {
            const int n = (part * 2 + half) * lines_per_half + i;
            if (n >= count || scroll_text[n][0] == 0)
                continue;
            const Face face = scroll_text[n][0] == '-' || n == 0 ? Face::sans_bold : Face::sans;
            const int size = fit_size(face, scroll_text[n], 240, line_height, 22);
            const Coverage line = render_line(face, scroll_text[n], size);
            stamp(texture, line, half * 256 + (256 - line.width) / 2, 8 + i * line_height, warm_ink);
        }
}

// The monitor screens: sixteen frames, one letter each, green on a dark screen.
void lay_monitor_letter(Canvas& texture, int frame)
{
    const char* letters = "HALVEKIN*ENGINE!";
    paint(texture, [](float u, float v) {
        const float scan = 0.75f + 0.25f * float((int(v * 128) & 1) == 0);
        const float vignette = 1 - 0.6f * ((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f)) * 4;
        return rgb255(6, 26, 14) * (scan * vignette);
    });
    const std::string letter(1, letters[frame]);
    const Coverage line = render_line(Face::mono_bold, letter, texture.height * 3 / 4);
    stamp(texture, line, (texture.width - line.width) / 2, (texture.height - line.height) / 2, green_ink);
}

} // namespace

bool make_caption_picture(const std::string& name, int /*side*/, Canvas& canvas)
{
    bool found = false;
    for (const Caption& c : caption_table())
        if (name == c.texture) {
            lay_caption(canvas, c);
            found = true;
        }
    if (name == "TEXT.BMP") {
        lay_ring_text(canvas);
        found = true;
    }
    if (name == "T_00.BMP" || name == "T_01.BMP") {
        lay_scroll_text(canvas, name == "T_00.BMP" ? 0 : 1);
        found = true;
    }
    if (name.rfind("8BUKV-", 0) == 0) {
        lay_monitor_letter(canvas, std::stoi(name.substr(6, 2)) - 1);
        found = true;
    }
    return found;
}
