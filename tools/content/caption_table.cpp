/*
 * Builds the table of caption strips once and hands it out as a span. A fixed list of titles is
 * written first; each one gives its texture, its bands, its phrases, its lettering, its scene and
 * its time window. The 22 poem lines are then appended after the titles. Each poem line is a
 * half-width band of SCENE22.BMP, and the lines show one after another in the heart swarm scene. A
 * caption counts as scrolling when it has more than one band.
 */
#include "caption_table.h"

#include <iterator>

namespace {

// Used as last_ms, this value keeps a caption up for as long as its scene runs.
constexpr int whole_scene = 1'000'000; // ms: past the end of any scene
constexpr int poem_line_ms = 1'175;    // each line of the heart swarm's poem stays this long

// The lines of the heart swarm's poem: 22 lines of 256 × 32 in "SCENE22.BMP",
// eleven down the left half, then eleven down the right, shown one after the other
// in the strip at (272, 530) below the hearts.
const char* const poem[22] = {
    "two thousand hearts",   "drift towards you",   "turning slowly",     "in a pyrite glow",
    "under moving light",    "each one the same",   "each one alone",     "the water shifts",
    "the hearts spin on",    "nothing holds them",  "they pass you by",   "and come again",
    "a swarm of wishes",     "a rain of red",       "softly, softly",     "the music carries them",
    "the hearts go by",      "and then the leaves", "a tube of green",    "is waiting",
    "keep watching",         "halvekin",
};

std::vector<Caption> make_table()
{
    using L = Lettering;
    // The three caustic_sea captions sit at the same screen spot, (144, 240). Their windows,
    // 3001–8000, 8001–13000 and 13001–18000, follow one another without overlapping, so only one
    // of them shows at a time. A multi-band entry has one phrase for each band, in the same order
    // as the bands.
    std::vector<Caption> table = {
        {"SCENE01.BMP", {{0, 64, 144, 240}}, {"halvekin"}, L::show_name, "caustic_sea", 3'001, 8'000},
        {"SCENE01.BMP", {{64, 64, 144, 240}}, {"light under water"}, L::warm_title, "caustic_sea", 8'001, 13'000},
        {"SCENE01.BMP", {{128, 64, 144, 240}}, {"a real-time show"}, L::warm_title, "caustic_sea", 13'001, 18'000},
        {"SCENE01.BMP", {{311, 160, 0, 410}}, {"into the clouds"}, L::cool_title, "twisting_cloud_tunnel", 0,
         whole_scene},
        {"SCENE05.BMP", {{0, 167, 370, 400}}, {"ripples"}, L::cool_title, "cloud_tunnel_ripple", 0, whole_scene},
        {"SCENE05.BMP", {{167, 197, 0, 370}}, {"deep layers"}, L::cool_title, "caustic_layers", 0, whole_scene},
        {"SCENE10.BMP", {{324, 77, 0, 450}, {401, 77, 512, 450}}, {"sculpture of light", "on rings of water"},
         L::warm_title, "sculpture_on_rings", 0, whole_scene},
        {"SCENE10.BMP", {{0, 108, 0, 470}, {108, 108, 512, 470}, {216, 108, 1024, 470}},
         {"spark spin", "a wheel of fire", "burning bright"}, L::cool_title, "spark_spin", 0, whole_scene},
        {"SCENE11.BMP", {{246, 81, 0, 450}, {327, 81, 512, 450}, {408, 81, 1024, 450}},
         {"the sea tunnel", "six lobes of light", "into the deep"}, L::warm_title, "sea_tunnel", 0, whole_scene},
        {"SCENE13.BMP", {{294, 93, 0, 420}, {387, 93, 512, 420}}, {"circle of stars", "a ring of light"},
         L::warm_title, "circle_stars", 0, whole_scene},
        {"SCENE13.BMP", {{0, 98, 0, 420}, {98, 98, 512, 422}, {196, 98, 1024, 422}},
         {"asteroid field", "stones of fire", "through the dark"}, L::cool_title, "asteroid_field", 0, whole_scene},
        {"SCENE14.BMP", {{222, 72, 0, 450}, {294, 72, 512, 450}, {366, 72, 1024, 450}},
         {"liquid light", "rising glow", "drops of colour"}, L::warm_title, "liquid_sprites", 0, whole_scene},
        {"SCENE14.BMP", {{0, 82, 0, 450}, {82, 82, 512, 450}, {164, 42, 1024, 450}},
         {"the monitor tower", "green on black", "halvekin engine"}, L::cool_title, "monitor_tower", 0, whole_scene},
        {"SCENE16.BMP", {{0, 153, 0, 400}, {153, 153, 512, 400}, {306, 153, 1024, 400}},
         {"leaf tube", "green and gold", "a turning forest"}, L::warm_title, "leaf_tube", 0, whole_scene},
        {"SCENE17.BMP", {{0, 119, 0, 440}, {119, 119, 512, 440}, {238, 119, 1024, 440}},
         {"rippled tunnel", "stones in the swell", "deeper still"}, L::cool_title, "rippled_tunnel_asteroids", 0,
         whole_scene},
        {"SCENE17.BMP", {{390, 122, 315, 450}}, {"in the fog"}, L::cool_title, "fog_tunnel_twist", 0, whole_scene},
        {"SCENE22.BMP", {{393, 119, 144, 460}}, {"hearts adrift"}, L::warm_title, "heart_swarm", 0, whole_scene},
        {"SCENE23.BMP", {{0, 102, 150, 470}}, {"pods"}, L::warm_title, "pods_text_ring", 3'001, 8'999},
        {"SCENE23.BMP", {{102, 80, 170, 485}}, {"flower"}, L::warm_title, "flower_tufts", 0, whole_scene},
        {"SCENE23.BMP", {{182, 79, 170, 485}}, {"gold over pyrite"}, L::warm_title, "gold_over_pyrite", 0, whole_scene},
        {"SCENE23.BMP", {{257, 84, 170, 485}}, {"azurite"}, L::warm_title, "azurite_clouds", 0, whole_scene},
        {"SCENE23.BMP", {{341, 100, 170, 485}}, {"the text ring"}, L::warm_title, "text_ring", 0, whole_scene},
    };
    for (int n = 0; n < 22; ++n) {
        const Band half = {(n % 11) * 32, 32, 272, 530, n < 11 ? 0 : 256, 256};
        // The last millisecond is one less than the next line's first millisecond, so the included
        // windows never overlap and never leave a gap.
        table.push_back({"SCENE22.BMP", {half}, {poem[n]}, Lettering::poem_line, "heart_swarm", n * poem_line_ms,
                         (n + 1) * poem_line_ms - 1});
    }
    return table;
}

} // namespace

std::span<const Caption> caption_table()
{
    // A function-local static, so it is built on the first call only, and that initialization is
    // thread-safe. The returned span stays valid because the vector lives until the program ends.
    static const std::vector<Caption> table = make_table();
    return table;
}

bool caption_scrolls(const Caption& caption)
{
    // A caption with exactly one band stands still.
    return caption.bands.size() > 1;
}
