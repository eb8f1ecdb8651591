// Where the show's captions stand: each caption's bands of texture rows as the
// scenes lay them on screen, its words, its lettering, and when its scene shows it.
// The generator letters the caption pictures from this table; the tests check the
// lettering against the screen from it.
#pragma once

#include <span>
#include <vector>

// One band of texture rows as a scene shows it: rows row … row + height − 1 at
// screen pixel (x, y), texel for pixel; columns column … column + width − 1 of the
// 512-wide texture (a half strip shows 256 of them).
struct Band {
    int row, height, x, y;
    int column = 0, width = 512;
};

enum class Lettering {
    show_name,  // the show's own name, largest
    warm_title, // a scene's title, warm ink
    cool_title, // a scene's title, cool ink
    poem_line,  // one line of the heart swarm's poem, in the narrow strip below it
};

// A caption: bands shown side by side as one line, its words, and the scene that
// shows it from scene time first_ms to last_ms (included). A caption that stands
// still has one phrase; a scrolling one a phrase for each band, the scene's title
// first, so that the line passing by never shows the same words twice.
struct Caption {
    const char* texture;
    std::vector<Band> bands;
    std::vector<const char*> words;
    Lettering lettering;
    const char* scene;
    int first_ms, last_ms;
};

// Every caption strip the scenes draw: the titles, then the lines of the poem.
std::span<const Caption> caption_table();

// A caption of several bands scrolls sideways as its scene runs (the wide captions);
// one of a single band stands still.
bool caption_scrolls(const Caption& caption);

// The rectangle of the 800 × 600 frame that the edge overlay darkens by at most a
// tenth: lettering at rest stays inside it (screen pixels, right and bottom
// excluded).
struct ScreenBox {
    int left, top, right, bottom;
};
constexpr ScreenBox clear_of_edges = {64, 48, 736, 552};
