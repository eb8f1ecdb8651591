#include "captions.h"

#include <algorithm>
#include <vector>

#include "text.h"

namespace {

// One band of texture rows as a scene shows it: rows row … row + height − 1 at
// screen pixel (x, y), 512 wide (256 for a half strip).
struct Band {
    int row, height, x, y;
};

// A caption: bands shown side by side as one line, and its words.
struct Caption {
    const char* texture;
    std::vector<Band> bands;
    const char* text;
    Face face;
};

// Every strip call of each caption texture, grouped as the scenes lay them out.
const Caption captions[] = {
    {"SCENE01.BMP", {{0, 64, 144, 240}}, "halvekin", Face::serif},
    {"SCENE01.BMP", {{64, 64, 144, 240}}, "light under water", Face::serif},
    {"SCENE01.BMP", {{128, 64, 144, 240}}, "a show in 25 scenes", Face::serif},
    {"SCENE01.BMP", {{311, 160, 0, 410}}, "into the clouds", Face::sans_bold},
    {"SCENE05.BMP", {{0, 167, 370, 400}}, "ripples", Face::sans_bold},
    {"SCENE05.BMP", {{167, 197, 0, 370}}, "deep layers", Face::sans_bold},
    {"SCENE10.BMP", {{324, 77, 0, 450}, {401, 77, 512, 450}}, "a sculpture above the glowing rings", Face::serif},
    {"SCENE10.BMP", {{0, 108, 0, 470}, {108, 108, 512, 470}, {216, 108, 1024, 470}},
     "sparks spinning through the dark", Face::sans_bold},
    {"SCENE11.BMP", {{246, 81, 0, 450}, {327, 81, 512, 450}, {408, 81, 1024, 450}},
     "the sea tunnel, six lobes of light", Face::serif},
    {"SCENE13.BMP", {{294, 93, 0, 420}, {387, 93, 512, 420}}, "stars around the circle", Face::serif},
    {"SCENE13.BMP", {{0, 98, 0, 420}, {98, 98, 512, 422}, {196, 98, 1024, 422}},
     "a field of asteroids rushing past", Face::sans_bold},
    {"SCENE14.BMP", {{222, 72, 0, 450}, {294, 72, 512, 450}, {366, 72, 1024, 450}},
     "liquid sculpture and rising sprites", Face::serif},
    {"SCENE14.BMP", {{0, 82, 0, 450}, {82, 82, 512, 450}, {164, 42, 1024, 450}},
     "a tower of monitors spelling the show", Face::sans_bold},
    {"SCENE16.BMP", {{0, 153, 0, 400}, {153, 153, 512, 400}, {306, 153, 1024, 400}}, "inside the leaf tube",
     Face::serif},
    {"SCENE17.BMP", {{0, 119, 0, 440}, {119, 119, 512, 440}, {238, 119, 1024, 440}},
     "the rippled tunnel and its stones", Face::sans_bold},
    {"SCENE17.BMP", {{390, 122, 315, 450}}, "in the fog", Face::sans_bold},
    {"SCENE22.BMP", {{393, 119, 144, 460}}, "hearts adrift", Face::serif},
    {"SCENE23.BMP", {{0, 102, 150, 470}}, "pods", Face::serif},
    {"SCENE23.BMP", {{102, 80, 170, 485}}, "flower", Face::serif},
    {"SCENE23.BMP", {{182, 79, 170, 485}}, "gold on pyrite", Face::serif},
    {"SCENE23.BMP", {{257, 84, 170, 485}}, "azurite", Face::serif},
    {"SCENE23.BMP", {{341, 100, 170, 485}}, "the text ring", Face::serif},
};

// The text lines of "SCENE22.BMP": 22 lines of 256 × 32, eleven down the left half,
// then eleven down the right, shown one after the other below the hearts.
const char* const heart_lines[22] = {
    "two thousand hearts",   "drift towards you",   "turning slowly",     "in a pyrite glow",
    "under moving light",    "each one the same",   "each one alone",     "the caustics shift",
    "the hearts spin on",    "nothing stops here",  "the clock decides",  "every millisecond",
    "is drawn the same",     "on every machine",    "a frame is a frame", "the music loops",
    "the hearts go by",      "and then the leaves", "a tube of green",    "is waiting",
    "keep watching",         "halvekin",
};

const std::vector<Stop> warm_ink = {{0, rgb255(255, 250, 230)}, {1, rgb255(255, 176, 72)}};
const std::vector<Stop> cool_ink = {{0, rgb255(235, 250, 255)}, {1, rgb255(96, 180, 255)}};
const std::vector<Stop> outline_ink = {{0, rgb255(12, 10, 20)}, {1, rgb255(12, 10, 20)}};
const std::vector<Stop> green_ink = {{0, rgb255(200, 255, 200)}, {1, rgb255(40, 220, 90)}};

// Pixels a band shows on screen horizontally (a band reaching past the right edge
// of the 800-pixel frame shows only its left part, unless it scrolls).
int visible_width(const Caption& c)
{
    if (c.bands.size() > 1)
        return 512 * int(c.bands.size());
    return std::min(512, 800 - c.bands[0].x);
}

// Lays one caption: the line is set on a strip in screen space spanning all bands,
// inside the rows every band shows, then each band takes its share into its rows.
void lay_caption(Canvas& texture, const Caption& c)
{
    int top = -1'000'000, bottom = 1'000'000, y_min = 1'000'000, y_max = -1'000'000;
    for (const Band& b : c.bands) {
        top = std::max(top, b.y);
        bottom = std::min(bottom, b.y + b.height);
        y_min = std::min(y_min, b.y);
        y_max = std::max(y_max, b.y + b.height);
    }
    const int margin = std::max(3, (bottom - top) / 10);
    const int line_top = top + margin, line_height = bottom - top - 2 * margin;
    const int width = visible_width(c);
    const int size = fit_size(c.face, c.text, width - 24, line_height, 400);
    Coverage line = render_line(c.face, c.text, size);
    // A line laid over several bands runs on across every seam: widen a short line
    // by up to half again, and centre it.
    const bool scrolls = c.bands.size() > 1;
    if (scrolls && line.width < width * 17 / 20)
        line = resample_width(line, std::min(width * 17 / 20, line.width * 3 / 2));

    Canvas strip(512 * int(c.bands.size()), y_max - y_min);
    const int x = (width - line.width) / 2;
    // A near-black outline (not pure black, so the key keeps it) lifts the
    // lettering off busy pictures.
    const int y = line_top - y_min + (line_height - line.height) / 2;
    stamp(strip, grow(line, 2), x, y, outline_ink);
    stamp(strip, line, x, y, c.face == Face::serif ? warm_ink : cool_ink);

    for (size_t i = 0; i < c.bands.size(); ++i) {
        const Band& b = c.bands[i];
        for (int r = 0; r < b.height; ++r)
            for (int px = 0; px < 512; ++px)
                texture.at(px, b.row + r) = strip.at(int(i) * 512 + px, b.y - y_min + r);
    }
}

void lay_heart_lines(Canvas& texture)
{
    for (int n = 0; n < 22; ++n) {
        const int size = fit_size(Face::serif, heart_lines[n], 240, 30, 24);
        const Coverage line = render_line(Face::serif, heart_lines[n], size);
        const int half = n < 11 ? 0 : 1, row = (n % 11) * 32;
        stamp(texture, line, half * 256 + (256 - line.width) / 2, row + (32 - line.height) / 2, warm_ink);
    }
}

// "TEXT.BMP" goes once around a ring five times wider than high: the line is set
// at its natural width and squeezed five-fold, so it reads right on the ring.
void lay_ring_text(Canvas& texture)
{
    const char* text = "  halvekin engine  *  a real-time show  *  ";
    const int height = texture.height * 3 / 5;
    const int size = fit_size(Face::sans_bold, text, 100'000, height, 200);
    const Coverage line = resample_width(render_line(Face::sans_bold, text, size), texture.width);
    stamp(texture, line, 0, (texture.height - line.height) / 2, cool_ink);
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
    for (const Caption& c : captions)
        if (name == c.texture) {
            lay_caption(canvas, c);
            found = true;
        }
    if (name == "SCENE22.BMP")
        lay_heart_lines(canvas);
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
