#include "textures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>

#include "captions.h"
#include "text.h"

namespace {

using Recipe = std::function<void(Canvas&, int variant)>;

// Helpers shared by several recipes ---------------------------------------------

// Tileable clouds: soft fbm, brightened where dense.
Color cloud_color(float u, float v, uint32_t seed, Color dark, Color light)
{
    const float n = fbm(u, v, 4, 6, seed);
    return mix(dark, light, smoothstep(0.35f, 0.8f, n));
}

// A glowing sprite on black: a soft core with a halo; a sharper halo falls off
// closer to the core.
void glow_sprite(Canvas& c, Color core, Color halo, float core_size, float spikes, float halo_sharpness = 2.2f)
{
    const float s = float(c.width);
    paint(c, [&](float u, float v) {
        const float dx = (u - 0.5f) * s, dy = (v - 0.5f) * s;
        const float r = s * 0.5f;
        const float g = glow(dx, dy, r, halo_sharpness);
        const float k = glow(dx, dy, r * core_size, 1.5f);
        const float cross = spikes * (glow(dx * 0.15f, dy, r * 0.5f, 3) + glow(dx, dy * 0.15f, r * 0.5f, 3)) * glow(dx, dy, r, 2);
        return halo * g + core * k + Color{cross, cross, cross};
    });
}

// A ripple of the water whose focused light the caustic frames show: an integer
// wave vector (cycles across the picture, so the surface tiles), whole turns over
// the loop (so the frames loop), height amplitude and phase (radians).
struct Ripple {
    int ku, kv, turns;
    float amplitude, phase;
};
constexpr Ripple water_ripples[] = {
    {2, 1, 1, 1.00f, 0.0f},  {-1, 2, -1, 0.90f, 1.3f}, {1, -3, 1, 0.55f, 2.1f},
    {3, 2, -1, 0.45f, 4.0f}, {-3, 1, 2, 0.40f, 5.2f},  {2, -4, -1, 0.28f, 0.7f},
    {4, 3, 1, 0.22f, 3.3f},  {-5, 2, -2, 0.18f, 1.9f}, {1, 5, 2, 0.16f, 2.7f},
};

// One frame of the looping caustics: the light of a rippled surface focused on a
// floor, as soft filaments. focus scales the refraction (1 would just fold the
// light at the surface's sharpest curvature). The filaments are splatted 1.5 px
// wide, so that where a scene magnifies a frame some 25 times under bilinear
// filtering they stay round ridges rather than squares. The density maps to light
// through a soft shoulder, so crossings are brighter yet rarely flat white.
void caustic(Canvas& c, int frame, int frames, Color light, float focus)
{
    const float time = float(frame) / float(frames);
    float curvature = 0; // the largest second derivative the ripples could add up to
    for (const Ripple& r : water_ripples)
        curvature += r.amplitude * 4 * pi * pi * float(r.ku * r.ku + r.kv * r.kv);
    const float strength = focus / curvature;
    const std::vector<float> density = focused_light(c.width, c.height, 5 * c.width, 1.5f, [&](float u, float v) {
        float du = 0, dv = 0;
        for (const Ripple& r : water_ripples) {
            const float slope = r.amplitude * 2 * pi *
                                std::cos(2 * pi * (float(r.ku) * u + float(r.kv) * v + float(r.turns) * time) + r.phase);
            du += slope * float(r.ku);
            dv += slope * float(r.kv);
        }
        return Offset{-strength * du, -strength * dv};
    });
    for (size_t i = 0; i < c.pixels.size(); ++i) {
        const float l = 1 - std::exp(-1.1f * std::pow(std::max(0.0f, density[i] - 0.7f), 1.4f));
        c.pixels[i] = Color{0.01f, 0.03f, 0.06f} + light * l;
    }
}

// Streaks running down the picture, tileable: fur, bark, grain.
void streaks(Canvas& c, uint32_t seed, int across, const std::vector<Stop>& colors, float waviness)
{
    paint(c, [&](float u, float v) {
        const float warp = waviness * (fbm(u, v, 2, 3, seed + 3) - 0.5f);
        const float n = fbm_stretched(u + warp, v, across, std::max(1, across / 8), 4, seed);
        const float fine = value_noise((u + warp) * float(across * 8), v * 8, across * 8, 8, seed + 9);
        return ramp(colors, clamp01(0.7f * n + 0.3f * fine));
    });
}

// Sparkles on black, tileable: a few hundred small stars.
void star_field(Canvas& c, uint32_t seed, int count, Color tint)
{
    for (int i = 0; i < count; ++i) {
        const float x = hash01(uint32_t(i), 1, 0, seed) * float(c.width);
        const float y = hash01(uint32_t(i), 2, 0, seed) * float(c.height);
        const float size = 1.5f + 4 * std::pow(hash01(uint32_t(i), 3, 0, seed), 3.0f);
        const int r = int(size * 3) + 1;
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) {
                const int px = ((int(x) + dx) % c.width + c.width) % c.width;
                const int py = ((int(y) + dy) % c.height + c.height) % c.height;
                const float fx = float(int(x) + dx) - x, fy = float(int(y) + dy) - y;
                const float g = glow(fx, fy, size * 3, 2) + 0.6f * (glow(fx * 0.2f, fy, size * 3, 4) +
                                                                   glow(fx, fy * 0.2f, size * 3, 4));
                c.at(px, py) = c.at(px, py) + tint * g;
            }
    }
}

// The recipes -------------------------------------------------------------------

// How much cloud a sheet holds at (u, v), 0 … 1: a ragged ring of cloud round a
// clear eye, so stacked sheets build the walls of a tunnel rather than a fog, and
// nothing by the picture's border, so a sheet never shows its square. Within the
// ring, warped fbm gives banks and gaps, ridged noise gives wisps along them.
float cloud_density(float u, float v)
{
    const Point w = warp(u, v, 0.35f, 3, 23);
    const float body = fbm(w.u, w.v, 4, 6, 21);
    const float ridge = 1 - std::abs(2 * fbm(w.u, w.v, 6, 5, 29) - 1);
    const float r = std::hypot(u - 0.5f, v - 0.5f) + 0.08f * (fbm(u, v, 5, 3, 31) - 0.5f);
    const float ring = smoothstep(0.05f, 0.2f, r) * smoothstep(0.47f, 0.27f, r) * border_fade(u, v, 0.12f);
    const float bank = smoothstep(0.3f, 0.78f, body), wisp = std::pow(ridge, 6.0f);
    return ring * clamp01(0.8f * bank + 0.45f * wisp * smoothstep(0.2f, 0.5f, body));
}

void clouds(Canvas& c, int)
{
    // Deep blue where thin, blue-violet in the banks and a warm rose in the densest
    // cores: added up sheet over sheet, the tunnels and the spin gain depth and a
    // cool-to-warm range instead of a grey fog. Red and green stay low below the
    // cores, so where the spin's sheets pile up the sum saturates to vivid blue
    // long before white; only many cores crossing approach white.
    paint(c, [](float u, float v) {
        return ramp({{0, rgb255(0, 0, 0)},
                     {0.2f, rgb255(5, 7, 36)},
                     {0.45f, rgb255(21, 32, 112)},
                     {0.7f, rgb255(48, 46, 150)},
                     {0.88f, rgb255(104, 62, 118)},
                     {1, rgb255(170, 100, 100)}},
                    cloud_density(u, v));
    });
}

void cloud_sprite(Canvas& c, int)
{
    paint(c, [](float u, float v) { return cloud_color(u, v, 77, rgb255(0, 0, 0), rgb255(255, 255, 255)); });
}

// Aqua light: green and blue near full and red low. Where a scene squares its
// caustics (the stacked layers square each layer once more per layer in front),
// a full channel survives every squaring and a nearly full one fades with depth,
// so deep layers turn bluer and dimmer; where scenes add it over bright pictures,
// the low red lets it saturate in colour before it reaches white.
void caustic_frame(Canvas& c, int frame) { caustic(c, frame, 32, rgb255(150, 235, 255), 3.4f); }

// Open water seen from above: a spectrum of wind waves, each with an integer
// wave vector (whole cycles across the picture, so the sea tiles), spread round
// the wind's direction, the longer ones stronger; crests sharper than troughs,
// deep blue in the troughs, green-blue on the faces, foam on the highest crests,
// a soft sheen and sharp specks of glitter where the faces mirror the sun. The
// rippling sea magnifies the picture some three times, so its chop is short:
// from 4 to 32 waves across, over a broken chop of noise.
constexpr int sea_wave_count = 64;
constexpr uint32_t sea_seed = 31;

float sea_height(float u, float v)
{
    const Point w = warp(u, v, 0.05f, 3, sea_seed + 1);
    float h = 0, total = 0;
    for (int i = 0; i < sea_wave_count; ++i) {
        const uint32_t k = uint32_t(i);
        const float cycles = 4 * std::pow(8.0f, float(i) / sea_wave_count) * (0.9f + 0.2f * hash01(k, 1, 0, sea_seed));
        const float heading = pi / 2 + 1.3f * (hash01(k, 2, 0, sea_seed) - 0.5f); // the wind blows down the picture
        const float ku = std::round(cycles * std::cos(heading)), kv = std::round(cycles * std::sin(heading));
        const float amplitude = std::pow(cycles, -1.1f);
        const float crest = 0.5f + 0.5f * std::cos(2 * pi * (ku * w.u + kv * w.v + hash01(k, 3, 0, sea_seed)));
        h += amplitude * crest * crest;
        total += amplitude;
    }
    const float chop = 1 - std::abs(2 * fbm_stretched(w.u, w.v, 8, 16, 3, sea_seed + 2) - 1);
    return 0.75f * h / total + 0.25f * chop * chop;
}

void sea(Canvas& c, int)
{
    const HeightMap waves = height_map(c.width, c.height, sea_height);
    const float highest = *std::max_element(waves.heights.begin(), waves.heights.end());
    paint_pixels(c, [&](float u, float v, int x, int y) {
        const Lit lit = bump_light(waves, x, y, 0.1f, 90);
        const float glitter = bump_light(waves, x, y, 0.1f, 600).specular;
        const float h = waves.at(x, y);
        const Color water = ramp({{0, rgb255(1, 12, 30)}, {0.45f, rgb255(4, 52, 92)}, {0.75f, rgb255(14, 108, 140)},
                                  {1, rgb255(90, 185, 200)}},
                                 clamp01(0.9f * lit.diffuse + 0.7f * h - 0.45f + 0.15f * (fbm(u, v, 3, 4, 33) - 0.5f)));
        // Foam torn into streaks along the highest crests.
        const float torn = smoothstep(0.45f, 0.75f, fbm_stretched(u, v, 6, 24, 3, 34));
        const float foam = smoothstep(0.66f * highest, 0.9f * highest, h) * torn;
        return mix(water, rgb255(200, 228, 235), 0.75f * foam) + rgb255(230, 245, 255) * (0.7f * lit.specular + 1.5f * glitter);
    });
}

// A sheet of sparks flying out from its centre, on black: each a thin streak
// along its radius, hot at its head, cooling to orange along its tail. The spark
// spin stacks 18 turned copies of the sheet additively into a burst.
void sparks(Canvas& c, int)
{
    constexpr int count = 46;
    constexpr uint32_t seed = 41;
    const float s = float(c.width);
    paint(c, [&](float u, float v) {
        const float x = u - 0.5f, y = v - 0.5f;
        const float r = std::hypot(x, y), angle = std::atan2(y, x);
        Color sum{};
        for (int i = 0; i < count; ++i) {
            const float a = 2 * pi * hash01(uint32_t(i), 1, 0, seed) - pi;
            const float head = 0.12f + 0.3f * std::sqrt(hash01(uint32_t(i), 2, 0, seed));
            const float length = head * (0.25f + 0.45f * hash01(uint32_t(i), 3, 0, seed));
            const float heat = 0.5f + 0.5f * hash01(uint32_t(i), 4, 0, seed);
            const float across = std::remainder(angle - a, 2 * pi) * r * s; // pixels off the spark's radius
            const float along = (head - r) / length;                      // 0 at the head, 1 at the tail's end
            if (along < -0.05f || along > 1 || std::abs(across) > 4)
                continue;
            const float width = 0.7f + 0.5f * (1 - along);
            const float core = std::exp(-across * across / (2 * width * width));
            const float tail = smoothstep(-0.05f, 0.02f, along) * std::pow(1 - along, 1.6f);
            const float tip = glow(across, (r - head) * s, 3.5f, 2) * heat;
            sum = sum + ramp({{0, rgb255(120, 30, 4)}, {0.6f, rgb255(255, 150, 50)}, {1, rgb255(255, 240, 210)}},
                             (1 - along) * heat) * (core * tail * heat) + rgb255(255, 250, 235) * tip;
        }
        return sum * border_fade(u, v, 0.04f);
    });
}

void sky(Canvas& c, int)
{
    paint(c, [](float u, float v) {
        const Color base = ramp({{0, rgb255(20, 24, 70)}, {0.55f, rgb255(90, 80, 150)}, {0.85f, rgb255(240, 150, 110)},
                                 {1, rgb255(255, 210, 150)}},
                                v);
        const float cl = smoothstep(0.45f, 0.85f, fbm(u, v * 2, 3, 6, 51)) * (1 - v) * 0.9f;
        return mix(base, rgb255(255, 225, 220), cl);
    });
}

void pink_marble(Canvas& c, int)
{
    paint(c, [](float u, float v) {
        const float n = fbm(u, v, 3, 6, 61);
        const float vein = 1 - std::abs(std::sin(2 * pi * (u * 2 + v + 3 * n)));
        return ramp({{0, rgb255(50, 10, 30)}, {0.6f, rgb255(140, 50, 90)}, {1, rgb255(250, 200, 225)}},
                    clamp01(0.55f * n + 0.5f * std::pow(vein, 10.0f)));
    });
}

// Additive sprites drawn by the hundred, and glows drawn a few at a time close to
// the camera: a small bright core and a faint halo that falls off fast. The glow
// (ZVE03) rings objects at up to half the screen's height: a small core in a
// wide warm halo that falls off slowly, so each of them reads as a glow round a
// light rather than a white disc.
struct StarLook {
    Color tint;
    float halo, core_size, spikes;
    float halo_sharpness; // a sharper halo falls off closer to the core
};
constexpr StarLook star_looks[] = { // ZVE01 ... ZVE07
    {{1.00f, 1.00f, 1.00f}, 0.35f, 0.12f, 0.30f, 4.0f}, {{0.47f, 0.71f, 1.00f}, 0.35f, 0.12f, 0.12f, 4.0f},
    {{1.00f, 0.66f, 0.28f}, 0.42f, 0.07f, 0.18f, 3.0f}, {{1.00f, 0.47f, 0.78f}, 0.35f, 0.12f, 0.12f, 4.0f},
    {{0.55f, 1.00f, 0.78f}, 0.35f, 0.12f, 0.30f, 4.0f}, {{0.78f, 0.63f, 1.00f}, 0.35f, 0.12f, 0.12f, 4.0f},
    {{1.00f, 0.55f, 0.35f}, 0.35f, 0.12f, 0.30f, 4.0f},
};
constexpr int star_kinds = int(std::size(star_looks));
static_assert(star_kinds == 7);

void star_sprite(Canvas& c, int kind)
{
    const StarLook& look = star_looks[kind % star_kinds];
    glow_sprite(c, Color{0.9f, 0.9f, 0.9f}, look.tint * look.halo, look.core_size, look.spikes, look.halo_sharpness);
}

// Fur: a ginger pelt with soft darker markings, its hairs combed in tufts along
// a slowly turning flow, each hair dark at its root and pale at its tip, over an
// undercoat of the pelt's own colour; broad bands of sheen where the combed hair
// catches the light; tiles at the borders. The tubes stretch the picture along
// its height (the rippled tunnel some four times), so the hairs are short and
// the markings wider than tall. Its tips are bright since the rippled tunnel
// squares the picture where it blends its caustics in; the undercoat stays dark
// enough for the monitor tower to add its caustics over it.
struct Tuft {
    float x, y;    // centre, pixels
    float spread;  // how far its hairs root from the centre, pixels
    float light;   // 0 … 1: how much light its tips catch
};

Tuft fur_tuft(uint32_t k, float side)
{
    return {hash01(k, 1, 0, 74) * side, hash01(k, 2, 0, 74) * side, side * (0.015f + 0.02f * hash01(k, 3, 0, 74)),
            hash01(k, 4, 0, 74)};
}

// The pelt's colour at (u, v): ginger and cream, with soft darker markings.
Color pelt(float u, float v)
{
    const Color coat = ramp({{0, rgb255(150, 44, 8)}, {0.5f, rgb255(224, 98, 18)}, {1, rgb255(246, 172, 84)}},
                            smoothstep(0.3f, 0.7f, fbm_stretched(u, v, 3, 6, 3, 75)));
    const float marking = smoothstep(0.55f, 0.7f, fbm_stretched(u, v, 4, 10, 3, 76));
    return mix(coat, rgb255(70, 28, 10), 0.65f * marking);
}

void fur(Canvas& c, int)
{
    paint(c, [](float u, float v) { return pelt(u, v) * (0.4f + 0.45f * fbm(u, v, 8, 3, 72)); });
    const float s = float(c.width);
    constexpr int tufts = 420, hairs_per_tuft = 60;
    for (int i = 0; i < tufts * hairs_per_tuft; ++i) {
        const uint32_t k = uint32_t(i);
        const Tuft tuft = fur_tuft(uint32_t(i / hairs_per_tuft), s);
        const float r = tuft.spread * std::sqrt(hash01(k, 1, 0, 71)), a = 2 * pi * hash01(k, 2, 0, 71);
        float x = tuft.x + r * std::cos(a), y = tuft.y + r * std::sin(a);
        const float length = 7 + 7 * hash01(k, 3, 0, 71);
        const Color root = pelt(x / s, y / s);
        const Color tip = mix(root, rgb255(255, 222, 165), 0.12f + 0.35f * tuft.light * hash01(k, 4, 0, 71));
        const float lean = 0.35f * (hash01(k, 5, 0, 71) - 0.5f);
        for (int j = 0; j < int(length * 2); ++j) {
            const float along = float(j) / (length * 2);
            const float flow = pi / 2 + lean + 2.0f * (fbm(x / s, y / s, 2, 3, 73) - 0.5f);
            x += 0.5f * std::cos(flow);
            y += 0.5f * std::sin(flow);
            Color& p = c.at((int(x) % c.width + c.width) % c.width, (int(y) % c.height + c.height) % c.height);
            p = mix(p, tip * (0.5f + 0.5f * along), 0.5f);
        }
    }
    paint_pixels(c, [&](float u, float v, int x, int y) {
        const float sheen = 0.85f + 0.35f * smoothstep(0.35f, 0.75f, fbm_stretched(u, v, 2, 4, 3, 77));
        return c.at(x, y) * sheen;
    });
}

// Added over the malachite knot as it scrolls: mostly black, with a pale green
// sheen streaming along it as polished stone catches the light.
void bark(Canvas& c, int) { streaks(c, 81, 6, {{0, rgb255(0, 0, 0)}, {0.6f, rgb255(2, 8, 5)}, {0.9f, rgb255(24, 70, 46)}, {1, rgb255(130, 210, 165)}}, 0.6f); }

void wood(Canvas& c, int) { streaks(c, 91, 4, {{0, rgb255(120, 70, 30)}, {0.7f, rgb255(200, 150, 90)}, {1, rgb255(240, 210, 160)}}, 0.2f); }

// The fog tunnel's wall, multiplied by the caustics and a tint, so it shows only
// where their light falls and must be light itself, in strong contrast: round
// chrome ribs across the picture's height, which the tube makes rings that run
// off into the fog, between them pale plates split by dark seams along the
// tube, each plate with a slot of its own length. The tube stretches the picture
// some four times along its height, so the ribs lie close.
constexpr int wall_ribs = 8, wall_plates = 6;

float wall_relief(float u, float v)
{
    const float along = v * wall_ribs - std::floor(v * wall_ribs) - 0.5f; // −0.5 … 0.5 between two ribs
    const float rib = std::sqrt(std::max(0.0f, 1 - along * along / 0.018f)); // 0.27 of the spacing wide
    const float x = u * wall_plates - std::floor(u * wall_plates) - 0.5f;
    const float seam = smoothstep(0.44f, 0.48f, std::abs(x));
    const int plate = int(std::floor(u * wall_plates)) % wall_plates, row = int(std::floor(v * wall_ribs)) % wall_ribs;
    const float slot_length = 0.15f + 0.2f * hash01(uint32_t(plate), uint32_t(row), 0, 103);
    const float slot = smoothstep(0.06f, 0.04f, std::abs(x + 0.2f * (hash01(uint32_t(plate), uint32_t(row), 1, 103) - 0.5f))) *
                       smoothstep(slot_length, slot_length - 0.03f, std::abs(along));
    return std::max(rib, 0.3f * (1 - seam) - 0.25f * slot);
}

void geometric(Canvas& c, int)
{
    const HeightMap relief = height_map(c.width, c.height, wall_relief);
    paint_pixels(c, [&](float u, float v, int x, int y) {
        const float h = relief.at(x, y);
        const Lit lit = bump_light(relief, x, y, 0.03f, 24);
        const float tone = fbm(u, v, 4, 3, 102);
        const Color plate = mix(rgb255(130, 144, 168), rgb255(205, 215, 232), tone) * (0.45f + 0.55f * lit.diffuse);
        const Color groove = rgb255(8, 10, 14);
        const Color rib = mix(rgb255(70, 90, 120), rgb255(250, 252, 255), lit.diffuse);
        const Color wall = h < 0.3f ? mix(groove, plate, smoothstep(0.0f, 0.3f, h)) : mix(plate, rib, smoothstep(0.3f, 0.5f, h));
        return wall + rgb255(255, 245, 220) * (0.6f * lit.specular * smoothstep(0.3f, 0.6f, h));
    });
}

// Leaves overlapping in every direction, each with its midrib and side veins,
// lighter where they face the light, wrapping at the borders. The leaf tube
// stretches the picture some two and a half times along its height, so the
// leaves are drawn squashed that way to stand there in their own shape. Each
// leaf casts a soft dark shadow on the ones below it and the ground between
// them is near black, so that their outlines still read under the caustic light
// the tube adds; their bodies a saturated green, a few turned gold, their midribs, veins and rims
// glowing as in leaves seen against the light, bright enough to show through
// the sea tunnel's veil, which squares the colour it adds.
constexpr float leaf_squash = 2.0f; // picture rows per row of the leaf's own shape
constexpr float golden_leaves = 0.15f; // the share of leaves turned gold among the green

void leaves(Canvas& c, int)
{
    paint(c, [](float u, float v) { return rgb255(2, 7, 2) * (0.5f + 0.8f * fbm(u, v, 8, 3, 112)); });
    const float s = float(c.width);
    for (int i = 0; i < 56; ++i) {
        const uint32_t k = uint32_t(i);
        const float cx = hash01(k, 1, 0, 111) * s, cy = hash01(k, 2, 0, 111) * s;
        const float turn = 2 * pi * hash01(k, 3, 0, 111);
        const float length = s * (0.18f + 0.12f * hash01(k, 4, 0, 111)), width = length * 0.26f;
        const Color green = ramp({{0, rgb255(10, 42, 6)}, {0.5f, rgb255(30, 88, 12)}, {1, rgb255(70, 120, 20)}},
                                 hash01(k, 5, 0, 111));
        const Color tone = hash01(k, 6, 0, 111) < golden_leaves ? rgb255(110, 84, 12) : green;
        const float cs = std::cos(turn), sn = std::sin(turn);
        const int reach = int(length * 0.6f) + 2;
        for (int dy = -int(float(reach) / leaf_squash) - 1; dy <= int(float(reach) / leaf_squash) + 1; ++dy)
            for (int dx = -reach; dx <= reach; ++dx) {
                const float ey = float(dy) * leaf_squash;
                const float a = (float(dx) * cs + ey * sn) / length + 0.5f; // 0 stalk … 1 tip
                const float b = (-float(dx) * sn + ey * cs) / width;
                const float outline = std::sin(pi * clamp01(a)) * (1 - 0.3f * a);
                const float edge = outline - std::abs(b);
                Color& p = c.at(int(cx + float(dx) + s) % c.width, int(cy + float(dy) + s) % c.height);
                const float shadow = smoothstep(-0.35f, 0.0f, edge) * float(a > -0.05f && a < 1.05f);
                const float inside = smoothstep(0.0f, 0.08f, edge) * float(a > 0 && a < 1);
                p = p * (1 - 0.7f * shadow * (1 - inside));
                if (inside <= 0)
                    continue;
                const float rib = std::exp(-b * b * 250);
                const float vein = std::pow(std::abs(std::cos(pi * (a * 7 - std::abs(b) * 1.5f))), 16.0f) *
                                   smoothstep(0.0f, 0.3f, edge);
                const float rim = smoothstep(0.12f, 0.0f, edge);
                const float side = 0.7f + 0.4f * (b > 0 ? 1 - std::abs(b) : std::abs(b) * 0.4f);
                const Color leaf = tone * side * (0.75f + 0.25f * a) +
                                   rgb255(150, 230, 80) * (0.45f * rib * (1 - 0.5f * a) + 0.15f * vein + 0.12f * rim);
                p = mix(p, leaf, inside);
            }
    }
}

void metal(Canvas& c, uint32_t seed, const std::vector<Stop>& colors)
{
    paint(c, [&](float u, float v) {
        const float n = fbm(u, v, 2, 5, seed);
        const float band = 0.5f + 0.5f * std::sin(2 * pi * (v * 3 + n * 2));
        return ramp(colors, clamp01(0.55f * n + 0.45f * band));
    });
}

void chrome(Canvas& c, int variant)
{
    // Mid-dark metals: the meshes are drawn with caustic light added on top.
    const std::vector<Stop> palettes[5] = {
        {{0, rgb255(14, 14, 22)}, {0.5f, rgb255(80, 88, 110)}, {1, rgb255(170, 176, 190)}},
        {{0, rgb255(30, 8, 8)}, {0.5f, rgb255(130, 44, 30)}, {1, rgb255(200, 150, 110)}},
        {{0, rgb255(8, 22, 22)}, {0.5f, rgb255(30, 110, 100)}, {1, rgb255(160, 200, 185)}},
        {{0, rgb255(22, 14, 30)}, {0.5f, rgb255(95, 65, 125)}, {1, rgb255(185, 170, 200)}},
        {{0, rgb255(22, 22, 14)}, {0.5f, rgb255(110, 110, 80)}, {1, rgb255(190, 190, 160)}},
    };
    metal(c, 200 + uint32_t(variant), palettes[variant % 5]);
}

void tech_panel(Canvas& c, int variant)
{
    paint(c, [variant](float u, float v) {
        const int n = 4 << (variant % 2);
        const float gx = std::fmod(u * float(n), 1.0f), gy = std::fmod(v * float(n), 1.0f);
        const float groove = smoothstep(0.04f, 0.0f, std::min(std::min(gx, 1 - gx), std::min(gy, 1 - gy)));
        const float plate = hash01(uint32_t(u * float(n)), uint32_t(v * float(n)), 0, 300 + uint32_t(variant));
        const float n2 = fbm(u, v, 8, 3, 310 + uint32_t(variant));
        // Mid-dark plates: caustic light is added over them.
        return mix(rgb255(28, 32, 42), rgb255(115, 124, 142), 0.6f * plate + 0.4f * n2) * (1 - 0.7f * groove);
    });
}

void backdrop_nebula(Canvas& c, int variant)
{
    const Color tints[3] = {rgb255(60, 90, 200), rgb255(200, 70, 150), rgb255(90, 200, 160)};
    paint(c, [&](float u, float v) {
        const float n = fbm(u, v, 3, 7, 400 + uint32_t(variant));
        const float m = fbm(u + 0.3f, v, 2, 5, 410 + uint32_t(variant));
        return tints[variant] * std::pow(n, 2.5f) * 1.8f + rgb255(20, 10, 40) * m;
    });
    star_field(c, 420 + uint32_t(variant), c.width / 2, rgb255(255, 255, 255) * 0.6f);
}

// "HR.BMP", the deep-space backdrop behind the asteroids and the text ring: a
// nebula lying across the frame as a diagonal band, glowing rose to amber at its
// heart and violet at its thin ends, cut by dark dust lanes that lend it depth, on
// a near-black sky with few stars; its middle stays dim so the rocks and the
// ring's lettering, drawn over it, keep their contrast.
void deep_nebula(Canvas& c, int)
{
    paint(c, [](float u, float v) {
        const Point w = warp(u, v, 0.25f, 3, 430);
        const float band = std::exp(-std::pow((w.v - 0.35f - 0.45f * w.u) * 3.2f, 2.0f));
        const float gas = clamp01(fbm(w.u, w.v, 3, 6, 431) * 1.6f - 0.35f) * band;
        const float veil = 1 - std::abs(2 * fbm(w.u, w.v, 5, 5, 432) - 1);
        const float dust = smoothstep(0.45f, 0.7f, fbm(u + 0.17f, v, 4, 5, 433));
        const float heart = glow((u - 0.62f) * 4, (v - 0.62f) * 4, 1.2f, 1.5f);
        const Color hue = ramp({{0, rgb255(40, 26, 110)}, {0.5f, rgb255(150, 50, 120)}, {1, rgb255(235, 140, 70)}},
                               clamp01(0.35f * gas + 0.8f * heart));
        const Color sky = mix(rgb255(2, 3, 10), rgb255(10, 12, 32), fbm(u, v, 2, 3, 434));
        return sky + hue * ((1.3f * gas + 0.5f * std::pow(veil, 6.0f) * band) * (1 - 0.85f * dust) * (0.7f + 0.6f * heart));
    });
    star_field(c, 435, c.width / 10, rgb255(200, 215, 255) * 0.3f);
    star_field(c, 436, c.width / 64, rgb255(255, 235, 210) * 0.7f);
}

void dandelion(Canvas& c, int)
{
    const float s = float(c.width);
    paint(c, [s](float u, float v) {
        const float dx = u - 0.5f, dy = v - 0.5f;
        const float r = std::sqrt(dx * dx + dy * dy);
        const float a = std::atan2(dy, dx);
        const float fibre = std::pow(std::abs(std::cos(a * 18)), 40.0f) * smoothstep(0.48f, 0.1f, r);
        const float seeds = glow(dx * s, dy * s, s * 0.12f, 1.5f);
        const float tips = std::pow(std::abs(std::cos(a * 18)), 8.0f) * glow(r * s - s * 0.38f, 0, s * 0.06f, 2);
        const float w = clamp01(fibre * 0.8f + seeds + tips);
        return Color{w, w, w * 0.95f};
    });
}

void petals(Canvas& c, int variant)
{
    const Color tints[3] = {rgb255(250, 220, 60), rgb255(240, 90, 150), rgb255(70, 150, 50)};
    paint(c, [&](float u, float v) {
        const float n = fbm(u, v, 4, 4, 500 + uint32_t(variant));
        const float vein = std::pow(std::abs(std::sin(pi * u * 6)), 12.0f);
        return tints[variant] * (0.6f + 0.5f * n) * (1 - 0.3f * vein);
    });
}

void glow_pattern(Canvas& c, int)
{
    paint(c, [](float u, float v) {
        const float n = fbm(u, v, 3, 5, 600);
        const float ring = std::pow(std::abs(std::sin(2 * pi * (u + v) * 3 + n * 6)), 10.0f);
        return rgb255(90, 180, 255) * ring + rgb255(30, 60, 120) * n;
    });
}

// Cells whose points sit anywhere in their cells, looked up through a gentle
// warp: no trace of the lattice the points are spread over.
Cells irregular_cells(float u, float v, int across, uint32_t seed)
{
    const Point w = warp(u, v, 1.0f / float(across), 3, seed + 2);
    return cells(w.u, w.v, across, seed, 0, 0, 1);
}

// Rounded nodules of a height field: the highest dome of two sizes of cells over
// (u, v), 0 in the crevices.
float nodules(float u, float v, int across, uint32_t seed)
{
    const Cells big = irregular_cells(u, v, across, seed);
    const Cells small = irregular_cells(u, v, across * 2 + 1, seed + 1);
    const float dome_big = std::sqrt(std::max(0.0f, 1 - big.f1 * big.f1 / 0.36f));
    const float dome_small = 0.55f * std::sqrt(std::max(0.0f, 1 - small.f1 * small.f1 / 0.3f));
    return std::max(dome_big, dome_small) * smoothstep(0.0f, 0.12f, big.f2 - big.f1 + 0.06f);
}

// Azurite: botryoidal clusters, round nodules covered in smaller ones, which
// carry smaller ones still; height in picture units (a nodule as high as half
// its width), 0 in the gaps between the largest.
struct NoduleSize {
    int across;   // nodules across the picture
    float weight; // share of its height it adds
};
constexpr NoduleSize azurite_sizes[] = {{8, 1.0f}, {19, 0.7f}, {43, 0.5f}};

float botryoidal(float u, float v, uint32_t seed)
{
    float height = 0;
    for (const NoduleSize& size : azurite_sizes) {
        const uint32_t s = seed + uint32_t(size.across);
        const Cells k = irregular_cells(u, v, size.across, s);
        const float radius = 0.4f + 0.3f * hash01(k.id, 1, 0, s); // in cells
        const float dome = std::sqrt(std::max(0.0f, 1 - k.f1 * k.f1 / (radius * radius)));
        height += size.weight * dome * radius / float(2 * size.across);
    }
    return height;
}

// Deep-blue nodules with a velvet sheen and fine crystal sparkle, dark blue-black
// crevices with a little malachite green in places.
void azurite(Canvas& c, int)
{
    const HeightMap height = height_map(c.width, c.height, [](float u, float v) { return botryoidal(u, v, 700); });
    paint_pixels(c, [&](float u, float v, int x, int y) {
        const float h = height.at(x, y) * 2 * float(azurite_sizes[0].across) / 0.7f; // 0 … about 1
        const Lit lit = bump_light(height, x, y, 1.2f, 14);
        const Cells crystals = cells(u, v, 96, 703);
        const float sparkle = std::pow(hash01(crystals.id, 2, 0, 703), 24.0f) * smoothstep(0.4f, 0.0f, crystals.f1);
        const float shade = clamp01((lit.diffuse - 0.3f) / 0.7f) * (0.8f + 0.4f * fbm(u, v, 32, 3, 701));
        const Color blue = ramp({{0, rgb255(1, 3, 18)}, {0.5f, rgb255(8, 24, 96)}, {0.85f, rgb255(22, 60, 176)},
                                 {1, rgb255(80, 130, 235)}},
                                shade);
        const float malachite = smoothstep(0.55f, 0.75f, fbm(u, v, 5, 4, 702));
        const Color crevice = mix(rgb255(1, 3, 12), rgb255(10, 56, 36), malachite);
        return mix(crevice, blue, smoothstep(0.0f, 0.12f, h)) +
               rgb255(150, 190, 255) * (0.3f * lit.specular + 0.5f * sparkle * smoothstep(0.0f, 0.2f, h));
    });
}

// Pyrite: interpenetrating cubes of varied size, each turned its own way in
// space and seen from above, so that it shows two or three faces, on a dark
// matrix; where cubes overlap the nearer shows. Mostly dark bronze, with brass
// where a face turns to the light: the rippling sea adds the whole picture over
// its water, the other scenes add caustic light over it.
struct CrystalLayer {
    int across;               // cells across the picture, one cube a cell
    float smallest, largest;  // half the cube's side, in cells
    float lift;               // height of the layer's cube centres, in cells
    uint32_t seed;
};
constexpr CrystalLayer pyrite_layers[] = {
    {7, 0.26f, 0.46f, 0.9f, 710}, {12, 0.24f, 0.42f, 0.5f, 711}, {22, 0.22f, 0.40f, 0.0f, 712}};
// A cube reaches half its side times sqrt(3) from its centre, which strays up to
// 0.45 cells from its cell's middle, so never 1.5 cells from that middle: only the
// cell under a point and its 8 neighbours can cover it (crystal_at looks no further).
constexpr bool cubes_stay_by_their_cells()
{
    for (const CrystalLayer& layer : pyrite_layers)
        if (layer.largest * 1.7320508f + 0.45f >= 1.5f)
            return false;
    return true;
}
static_assert(cubes_stay_by_their_cells());

struct Vec3 {
    float x, y, z;
};
float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator*(Vec3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
Vec3 normalised(Vec3 a) { return a * (1 / std::sqrt(dot(a, a))); }

// The axes of a cube turned by yaw, pitch and roll (radians), in the picture's
// frame: x along u, y along v, z towards the viewer.
struct Axes {
    Vec3 axis[3];
};
Axes turned_axes(float yaw, float pitch, float roll)
{
    const float cy = std::cos(yaw), sy = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch);
    const float cr = std::cos(roll), sr = std::sin(roll);
    return {{Vec3{cy * cp, sy * cp, -sp}, Vec3{cy * sp * sr - sy * cr, sy * sp * sr + cy * cr, cp * sr},
             Vec3{cy * sp * cr + sy * sr, sy * sp * cr - cy * sr, cp * cr}}};
}

struct Surface {
    float depth;  // towards the viewer, in units of the picture; below zero: nothing
    Vec3 normal;  // of the face seen
    float tone;   // the face's own shade, 0 … 1
    float edge;   // 0 inside the face, 1 on its rim
    float sheen;  // a soft band of reflected light across the face, 0 … 1
    Vec3 bevel;   // the normal of the worn rim nearest (u, v), tilted from the face's towards that side
};

// One cube of a layer, drawn from its cell's hashes once rather than for every
// sample that may see it: offset of its centre in the cell, height, half side,
// axes, and per face its shade and band of reflected light.
struct Cube {
    float jitter_x, jitter_y, z, half;
    Axes axes;
    float tone[3], band_cos[3], band_sin[3], band_offset[3];
};

std::vector<Cube> layer_cubes(const CrystalLayer& layer)
{
    std::vector<Cube> cubes;
    for (uint32_t wy = 0; wy < uint32_t(layer.across); ++wy)
        for (uint32_t wx = 0; wx < uint32_t(layer.across); ++wx) {
            const auto random = [&](uint32_t k) { return hash01(wx, wy, k, layer.seed); };
            Cube c{0.9f * (random(1) - 0.5f), 0.9f * (random(2) - 0.5f), layer.lift + 0.3f * random(5),
                   layer.smallest + (layer.largest - layer.smallest) * random(3),
                   turned_axes(2 * pi * random(4), 0.25f + 0.7f * random(6), 0.2f + 0.7f * random(7)), {}, {}, {}, {}};
            for (uint32_t f = 0; f < 3; ++f) {
                c.tone[f] = 0.6f * random(8 + f);
                c.band_cos[f] = std::cos(2 * pi * random(11 + f));
                c.band_sin[f] = std::sin(2 * pi * random(11 + f));
                c.band_offset[f] = 2 * random(14 + f) - 1;
            }
            cubes.push_back(c);
        }
    return cubes;
}

// The face of a cube whose normal is axis f, on the side turned to the viewer, and
// the two axes that span it.
struct FaceFrame {
    Vec3 normal, a, b;
};
FaceFrame face_frame(const Axes& axes, int f)
{
    const Vec3 along = axes.axis[f];
    return {along.z >= 0 ? along : Vec3{-along.x, -along.y, -along.z}, axes.axis[(f + 1) % 3], axes.axis[(f + 2) % 3]};
}

// The nearest face of the cubes of one layer over (u, v), from the cell under it
// and its 8 neighbours; the face's shading is worked out once, for the nearest.
Surface crystal_at(float u, float v, const CrystalLayer& layer, const std::vector<Cube>& cubes)
{
    const float n = float(layer.across);
    const float x = u * n, y = v * n;
    const int cx = int(std::floor(x)), cy = int(std::floor(y));
    struct Hit {
        float depth = -1;
        const Cube* cube = nullptr;
        uint32_t wx = 0, wy = 0;
        int face = 0;
        float alpha = 0, beta = 0;
    } best;
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
            const uint32_t wx = uint32_t((cx + i + 2 * layer.across) % layer.across);
            const uint32_t wy = uint32_t((cy + j + 2 * layer.across) % layer.across);
            const Cube& cube = cubes[wy * uint32_t(layer.across) + wx];
            const Vec3 centre{float(cx + i) + 0.5f + cube.jitter_x, float(cy + j) + 0.5f + cube.jitter_y, cube.z};
            const float half = cube.half;
            for (int f = 0; f < 3; ++f) {
                const auto [normal, a, b] = face_frame(cube.axes, f);
                const float px = x - (centre.x + half * normal.x), py = y - (centre.y + half * normal.y);
                const float det = a.x * b.y - a.y * b.x;
                if (std::abs(det) < 1e-4f)
                    continue;
                const float alpha = (px * b.y - py * b.x) / det / half, beta = (a.x * py - a.y * px) / det / half;
                if (std::abs(alpha) > 1 || std::abs(beta) > 1)
                    continue;
                const float depth = (centre.z + half * (normal.z + alpha * a.z + beta * b.z)) / n;
                if (depth > best.depth)
                    best = {depth, &cube, wx, wy, f, alpha, beta};
            }
        }
    if (!best.cube)
        return {-1, {0, 0, 1}, 0, 0, 0, {0, 0, 1}};
    const Cube& cube = *best.cube;
    const int f = best.face;
    const auto [normal, a, b] = face_frame(cube.axes, f);
    const float alpha = best.alpha, beta = best.beta;
    const float grain =
        value_noise(3 + 2 * alpha, 3 + 2 * beta, 64, layer.seed + best.wy * 97 + best.wx * 13 + uint32_t(f));
    const float rim = smoothstep(0.88f, 1.0f, std::max(std::abs(alpha), std::abs(beta)));
    const float band = cube.band_cos[f] * alpha + cube.band_sin[f] * beta - cube.band_offset[f];
    const Vec3 side =
        std::abs(alpha) > std::abs(beta) ? a * std::copysign(1.0f, alpha) : b * std::copysign(1.0f, beta);
    return {best.depth, normal, cube.tone[f] + 0.4f * grain, rim, std::exp(-band * band * 6),
            normalised(normal + side * 0.9f)};
}

// The light pyrite sends back at (u, v).
Color pyrite_at(float u, float v)
{
    constexpr Vec3 light{-0.45f, -0.55f, 0.70f}; // from the upper left, high; v grows downwards
    constexpr float half_length = 1.8425526f;   // |light + (0, 0, 1)|
    constexpr Vec3 half_way{light.x / half_length, light.y / half_length, (light.z + 1) / half_length};
    static const std::vector<Cube> cubes[] = {layer_cubes(pyrite_layers[0]), layer_cubes(pyrite_layers[1]),
                                              layer_cubes(pyrite_layers[2])};
    static_assert(std::size(pyrite_layers) == std::size(cubes));
    Surface top{-1, {0, 0, 1}, 0, 0, 0, {0, 0, 1}};
    for (size_t l = 0; l < std::size(pyrite_layers); ++l) {
        const Surface s = crystal_at(u, v, pyrite_layers[l], cubes[l]);
        if (s.depth > top.depth)
            top = s;
    }
    if (top.depth < 0) { // the dark matrix between the crystals
        const float n = fbm(u, v, 16, 4, 720);
        return rgb255(10, 8, 5) * (0.5f + n);
    }
    const float diffuse = std::max(0.0f, dot(top.normal, light));
    const float specular = std::pow(std::max(0.0f, dot(top.normal, half_way)), 60.0f);
    const float rim_glint = top.edge * std::pow(std::max(0.0f, dot(top.bevel, half_way)), 24.0f);
    const float depth = 0.55f + 0.45f * clamp01(top.depth / 0.25f);
    // Tarnished metal: dark bronze faces, brass in the band of light a face
    // turned to the light reflects; pale gold glints only along a narrow streak
    // of such a face and on the worn rims that catch the light, so that added
    // over water the picture gives sparse glints rather than a sheet of gold.
    const float lit = diffuse * diffuse * (0.25f + 0.3f * top.tone + 0.4f * top.sheen);
    const Color brass = ramp({{0, rgb255(2, 1, 0)}, {0.3f, rgb255(8, 6, 2)}, {0.7f, rgb255(28, 21, 7)},
                              {1, rgb255(70, 53, 19)}},
                             clamp01(lit));
    const float streak = top.sheen * top.sheen * top.sheen * top.sheen;
    return (brass + rgb255(255, 214, 130) * (0.9f * specular * streak + 1.2f * rim_glint * top.sheen * top.sheen)) * depth;
}

// Each pixel the mean of 3 × 3 samples: the scenes magnify the picture several
// times, where hard cube outlines would show as stairs.
void pyrite(Canvas& c, int)
{
    constexpr int n = 3;
    const float step = 1.0f / (float(n) * float(c.width));
    paint(c, [&](float u, float v) {
        Color sum{};
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                sum = sum + pyrite_at(u + float(i - 1) * step, v + float(j - 1) * step);
        return sum * (1.0f / float(n * n));
    });
}

void gold(Canvas& c, int variant)
{
    paint(c, [variant](float u, float v) {
        const float n = fbm(u, v, 3 + variant, 6, 730 + uint32_t(variant));
        const float shine = std::pow(clamp01(1 - std::abs(n - 0.55f) * 6), 4.0f);
        return ramp({{0, rgb255(50, 26, 2)}, {0.6f, rgb255(150, 100, 16)}, {1, rgb255(245, 210, 110)}}, n) +
               rgb255(255, 245, 210) * (0.4f * shine);
    });
}

// Amethyst as a cut geode: a rough grey-brown rind, a thin band of pale agate,
// then purple crystal points facing the hollow, darker towards its centre.
void amethyst(Canvas& c, int)
{
    // Pyramids, ridges from each crystal's point to its neighbours, lining a
    // bowl, so that the side of the hollow facing the light is the brighter.
    const HeightMap crystals = height_map(c.width, c.height, [](float u, float v) {
        const Cells k = irregular_cells(u, v, 22, 740);
        const Point w = warp(u, v, 0.12f, 3, 741);
        const float r = std::min(1.0f, std::hypot(w.u - 0.5f, w.v - 0.5f) / 0.5f);
        return k.f2 - k.f1 + 3 * r * r;
    });
    paint_pixels(c, [&](float u, float v, int x, int y) {
        const Point w = warp(u, v, 0.12f, 3, 741);
        const float r = std::hypot(w.u - 0.5f, w.v - 0.5f) / 0.5f; // 0 at the hollow, 1 at the rind
        const Lit lit = bump_light(crystals, x, y, 0.045f, 30);
        const float tone = hash01(irregular_cells(u, v, 22, 740).id, 3, 0, 740);
        const Color purple = ramp({{0, rgb255(16, 4, 28)}, {0.45f, rgb255(82, 30, 130)}, {0.8f, rgb255(160, 96, 214)},
                                   {1, rgb255(236, 210, 255)}},
                                  clamp01(lit.diffuse * (0.7f + 0.4f * tone)));
        const float depth = smoothstep(0.05f, 0.7f, r);
        const Color inside = purple * (0.25f + 0.75f * depth) + rgb255(255, 235, 255) * (0.6f * lit.specular * depth);
        const float bands = 0.5f + 0.5f * std::sin(r * 90);
        const Color agate = mix(rgb255(150, 140, 160), rgb255(220, 215, 225), bands);
        const Color rind = rgb255(70, 60, 52) * (0.5f + 0.8f * fbm(u, v, 12, 4, 742));
        const Color shell = mix(agate, rind, smoothstep(0.9f, 0.95f, r));
        return mix(inside, shell, smoothstep(0.8f, 0.84f, r));
    });
}

// The circle-stars floor, drawn additively as one square under the ring: a dark
// blue stone of fine mottled grain crossed by thin azure veins, with sparse
// glints, fading to black towards its borders. No facets: magnified under the
// ring, any cell outline would read as tiles.
void blue_mineral(Canvas& c, int)
{
    paint(c, [](float u, float v) {
        const float grain = fbm(u, v, 64, 3, 750);
        const float cloud = fbm(u, v, 4, 5, 752);
        const Point w = warp(u, v, 0.3f, 2, 754);
        const float vein = std::pow(1 - std::abs(2 * fbm(w.u, w.v, 3, 5, 755) - 1), 12.0f);
        const Cells k = cells(u, v, 128, 753, 0, 0, 1);
        const float glint = std::pow(hash01(k.id, 4, 5, 753), 30.0f) * smoothstep(0.4f, 0.0f, k.f1);
        const Color stone = ramp({{0, rgb255(1, 4, 14)}, {0.55f, rgb255(6, 30, 74)}, {1, rgb255(28, 90, 160)}},
                                 clamp01(0.75f * cloud + 0.45f * grain - 0.25f));
        const float r = std::hypot(u - 0.5f, v - 0.5f);
        const float fade = border_fade(u, v, 0.15f) * smoothstep(0.52f, 0.25f, r);
        return (stone + rgb255(60, 150, 230) * (0.5f * vein) + rgb255(180, 220, 255) * glint) * fade;
    });
}

// Asteroid rock: sunlit ochre stone in broad lit lumps and a few wide craters, and
// no fine grain: the asteroids wear it at some twenty pixels across, unfiltered
// by mipmaps, where fine detail would flicker as salt and pepper under the
// caustic light added over it.
void rock(Canvas& c, int)
{
    const HeightMap relief = height_map(c.width, c.height, [](float u, float v) {
        const Cells k = irregular_cells(u, v, 3, 761);
        const float crater = -0.45f * smoothstep(0.32f, 0.05f, k.f1) + 0.2f * smoothstep(0.25f, 0.36f, k.f1) * smoothstep(0.5f, 0.36f, k.f1);
        return fbm(u, v, 2, 3, 760) + crater;
    });
    paint_pixels(c, [&](float u, float v, int x, int y) {
        const Lit lit = bump_light(relief, x, y, 0.05f, 6);
        const float n = fbm(u, v, 3, 2, 762);
        return ramp({{0, rgb255(14, 8, 5)}, {0.4f, rgb255(92, 56, 32)}, {0.75f, rgb255(178, 120, 70)}, {1, rgb255(236, 190, 128)}},
                    clamp01(lit.diffuse * (0.8f + 0.4f * n)));
    });
}

void edges(Canvas& c, int)
{
    // White inside, darkening to black over the outer tenth of each side: the mask
    // made from it frames the screen with a soft black border.
    paint(c, [](float u, float v) {
        const float d = std::min(std::min(u, 1 - u), std::min(v, 1 - v));
        const float w = smoothstep(0.0f, 0.1f, d);
        return Color{w, w, w};
    });
}

// The heart mesh runs v from its front pole (0) over its outline (0.5) to its back
// pole (1), u from the tip (0) to the notch (1): dark at the rim and bright in the
// middle of each face, with a glint towards the lobes, so the unlit mesh looks
// rounded.
void heart_skin(Canvas& c, int)
{
    paint(c, [](float u, float v) {
        const float middle = std::abs(v - 0.5f) * 2;
        const float shine = glow((u - 0.7f) * 32, (std::min(v, 1 - v) - 0.22f) * 32, 7, 2);
        return rgb255(210, 18, 40) * (0.3f + 0.7f * middle) * (0.85f + 0.15f * fbm(u, v, 4, 3, 770)) +
               Color{shine, shine * 0.75f, shine * 0.75f};
    });
}

void flat(Canvas& c, int variant)
{
    const Color colors[5] = {rgb255(200, 30, 30), rgb255(240, 235, 220), rgb255(180, 140, 110), rgb255(160, 160, 170),
                             rgb255(40, 40, 48)};
    paint(c, [&](float u, float v) { return colors[variant] * (0.9f + 0.1f * hash01(uint32_t(u * 4), uint32_t(v * 4), 0, 780)); });
}

void liquid(Canvas& c, int variant)
{
    paint(c, [variant](float u, float v) {
        const float n = fbm(u, v, 3, 5, 790 + uint32_t(variant));
        const float swirl = 0.5f + 0.5f * std::sin(2 * pi * (u * 2 + n * 3));
        return variant == 0 ? ramp({{0, rgb255(0, 40, 90)}, {0.6f, rgb255(20, 150, 220)}, {1, rgb255(220, 250, 255)}}, swirl)
                            : ramp({{0, rgb255(60, 0, 80)}, {0.6f, rgb255(200, 60, 200)}, {1, rgb255(255, 220, 255)}}, swirl);
    });
}

// The short loops of sprites: a pulsing glow (8 frames) and a turning sparkle (16).
void glow_loop(Canvas& c, int frame)
{
    const float pulse = 0.75f + 0.25f * std::cos(2 * pi * float(frame) / 8);
    glow_sprite(c, rgb255(255, 240, 200) * pulse, rgb255(255, 130, 40) * pulse, 0.3f * pulse, 0);
}

void sparkle_loop(Canvas& c, int frame)
{
    const float turn = 2 * pi * float(frame) / 16 / 4; // a quarter turn brings the cross back
    const float s = float(c.width);
    paint(c, [&](float u, float v) {
        const float dx = (u - 0.5f) * s, dy = (v - 0.5f) * s;
        const float rx = dx * std::cos(turn) - dy * std::sin(turn), ry = dx * std::sin(turn) + dy * std::cos(turn);
        const float core = glow(dx, dy, s * 0.15f, 2);
        // the rays fade out before the picture's edge, wherever the cross points
        const float fade = glow(dx, dy, s * 0.5f, 1);
        const float rays = (glow(rx * 0.1f, ry, s * 0.5f, 3) + glow(rx, ry * 0.1f, s * 0.5f, 3)) * fade;
        return rgb255(180, 220, 255) * rays + Color{core, core, core};
    });
}

void tunnel_wall(Canvas& c, int)
{
    paint(c, [](float u, float v) {
        const float n = fbm(u, v, 4, 5, 800);
        const float rings = std::pow(0.5f + 0.5f * std::sin(2 * pi * v * 8 + 3 * n), 4.0f);
        return ramp({{0, rgb255(10, 20, 40)}, {0.5f, rgb255(40, 90, 160)}, {1, rgb255(200, 230, 255)}},
                    clamp01(0.5f * n + 0.5f * rings));
    });
}

// Rusted metal for the junk heap: deep brown and orange rust flaking off dark
// scratched steel, pitted, with the riveted seams of its plates. Dark and
// saturated, since the text ring adds its caustic light over the heap, which
// would wash a pale rust to pink.
void junk(Canvas& c, int)
{
    paint(c, [](float u, float v) {
        const Point w = warp(u, v, 0.2f, 3, 813);
        const float rust = smoothstep(0.3f, 0.5f, fbm(w.u, w.v, 4, 6, 811));
        const float pits = std::pow(value_noise(u * 32, v * 32, 32, 814), 5.0f);
        const float scratch = std::pow(value_noise(u * 4, v * 64, 4, 64, 817), 8.0f);
        const float seam_u = std::abs(std::fmod(u * 2 + 0.25f, 1.0f) - 0.5f), seam_v = std::abs(std::fmod(v * 3, 1.0f) - 0.5f);
        const float seam = smoothstep(0.46f, 0.5f, std::max(seam_u, seam_v));
        const float rivet = glow((std::fmod(u * 16, 1.0f) - 0.5f) * 8, (seam_v - 0.42f) * 8 * 3, 1.2f, 1);
        const Color steel = rgb255(54, 58, 66) * (0.7f + 0.5f * fbm(u, v, 16, 3, 815)) + rgb255(90, 95, 105) * scratch;
        const Color oxide = ramp({{0, rgb255(30, 10, 4)}, {0.45f, rgb255(96, 34, 8)}, {0.8f, rgb255(160, 68, 18)},
                                  {1, rgb255(190, 100, 36)}},
                                 fbm(u, v, 8, 5, 816));
        return mix(steel, oxide, rust) * (1 - 0.6f * pits) * (1 - 0.6f * seam) + rgb255(110, 100, 90) * (0.4f * rivet);
    });
}

// The pods' skin: a seed pod's ribs running from pole to pole, dark in their
// seams, pebbled with small scales that catch the light; lime for the body
// (variant 0) and amber for its cap (1). Whole ribs and scales across the
// picture, so it tiles round the sphere.
float pod_relief(float u, float v, uint32_t seed)
{
    constexpr int ribs = 4;
    const float rib = std::sqrt(std::abs(std::sin(pi * float(ribs) * (u + 0.03f * std::sin(2 * pi * v)))));
    return 0.75f * rib + 0.25f * nodules(u, v, 7, seed) * rib;
}

void pod_skin(Canvas& c, int variant)
{
    const uint32_t seed = 820 + uint32_t(variant);
    const HeightMap relief = height_map(c.width, c.height, [seed](float u, float v) { return pod_relief(u, v, seed); });
    paint_pixels(c, [&](float u, float v, int x, int y) {
        const float h = relief.at(x, y);
        const Lit lit = bump_light(relief, x, y, 0.02f, 16);
        const float shade = clamp01(0.55f * lit.diffuse + 0.45f * h + 0.15f * (fbm(u, v, 4, 3, seed + 5) - 0.5f));
        const Color skin = variant == 0 ? ramp({{0, rgb255(6, 20, 4)}, {0.5f, rgb255(50, 120, 26)}, {0.85f, rgb255(140, 210, 70)},
                                                {1, rgb255(220, 250, 150)}}, shade)
                                        : ramp({{0, rgb255(30, 12, 2)}, {0.5f, rgb255(160, 90, 24)}, {0.85f, rgb255(240, 170, 70)},
                                                {1, rgb255(255, 230, 160)}}, shade);
        return skin * (0.3f + 0.7f * smoothstep(0.05f, 0.5f, h)) + Color{1, 1, 0.85f} * (0.35f * lit.specular * h);
    });
}

// The knot's skin: polished malachite, azurite's green companion, so the knot
// stands off the blue floor. Concentric bands round scattered growth centres,
// pale and dark greens alternating, wavering and thinning as they go, with the
// dark seams where two growths meet. Mid-dark, since the knot adds its streaming
// sheen (TREETEX) and the caustics over it.
void malachite_knot(Canvas& c, int)
{
    paint(c, [](float u, float v) {
        const Point w = warp(u, v, 0.12f, 3, 205);
        const Cells growth = cells(w.u, w.v, 3, 206, 0, 0, 1);
        const float phase = growth.f1 * 7 + 1.2f * fbm(u, v, 6, 3, 207) + 6 * hash01(growth.id, 1, 0, 206);
        const float band = std::pow(0.5f + 0.5f * std::cos(2 * pi * phase), 1.6f);
        const float fine = 0.5f + 0.5f * std::cos(2 * pi * phase * 3);
        const float seam = smoothstep(0.0f, 0.08f, growth.f2 - growth.f1);
        const Color green = ramp({{0, rgb255(1, 16, 8)}, {0.45f, rgb255(8, 72, 38)}, {0.8f, rgb255(26, 145, 80)},
                                  {1, rgb255(70, 190, 120)}},
                                 clamp01(0.85f * band + 0.15f * fine));
        return green * (0.35f + 0.65f * seam);
    });
}

// The small pod, a sphere wrapped in this picture: glowing plasma all round, cyan
// veins on a deep blue, so the ball shines from every side.
void sphere_glow(Canvas& c, int)
{
    paint(c, [](float u, float v) {
        const Point w = warp(u, v, 0.3f, 2, 841);
        const float vein = 1 - std::abs(2 * fbm(w.u, w.v, 3, 5, 840) - 1);
        return ramp({{0, rgb255(10, 30, 90)}, {0.7f, rgb255(40, 150, 230)}, {1, rgb255(220, 250, 255)}}, std::pow(vein, 3.0f));
    });
}

void circle_glow(Canvas& c, int variant)
{
    const float s = float(c.width);
    paint(c, [&](float u, float v) {
        const float r = std::hypot(u - 0.5f, v - 0.5f);
        if (variant == 0) { // a ring of light
            const float ring = std::exp(-std::pow((r - 0.38f) * 30, 2.0f));
            return rgb255(120, 200, 255) * ring + rgb255(40, 80, 160) * glow((u - 0.5f) * s, (v - 0.5f) * s, s * 0.5f, 3);
        }
        const float rings = std::pow(0.5f + 0.5f * std::cos(2 * pi * r * 10), 6.0f) * smoothstep(0.5f, 0.3f, r);
        return rgb255(255, 170, 60) * rings; // concentric rings
    });
}

void crown(Canvas& c, int variant)
{
    if (variant == 0)
        return gold(c, 3);
    glow_sprite(c, rgb255(255, 255, 255), variant == 1 ? rgb255(230, 20, 60) : rgb255(30, 120, 255), 0.4f, 0.5f);
}

void floor_circle(Canvas& c, int)
{
    const float s = float(c.width);
    paint(c, [&](float u, float v) {
        const float r = std::hypot(u - 0.5f, v - 0.5f);
        const float rings = std::pow(0.5f + 0.5f * std::cos(2 * pi * r * 14), 8.0f) * smoothstep(0.5f, 0.2f, r);
        return rgb255(100, 160, 255) * (glow((u - 0.5f) * s, (v - 0.5f) * s, s * 0.5f, 2) * 0.7f) +
               rgb255(180, 220, 255) * rings * 0.6f;
    });
}

// The screen object's backdrop, the whole frame for 17 s: a ringed world rising
// over the lower left into a nebula of blue and rose with dark dust lanes and
// stars, darkening towards the frame's edges.
void screen_backdrop(Canvas& c, int)
{
    Canvas stars(c.width, c.height);
    star_field(stars, 835, 90, rgb255(255, 250, 240) * 0.35f);
    paint(c, [&](float u, float v) {
        const Point w = warp(u, v, 0.5f, 2, 831);
        const float gas = fbm(w.u, w.v, 3, 7, 830);
        const float rose = fbm(w.u + 0.4f, w.v, 2, 6, 832);
        const float dust = smoothstep(0.45f, 0.7f, fbm(u * 1.3f, v, 5, 6, 833));
        const Color sky = ramp({{0, rgb255(2, 3, 14)}, {1, rgb255(12, 10, 40)}}, v);
        Color nebula = sky + rgb255(40, 90, 200) * std::pow(gas, 2.4f) * 1.5f +
                       rgb255(210, 70, 130) * std::pow(smoothstep(0.35f, 0.85f, rose), 2.0f) * 0.9f;
        nebula = nebula * (1 - 0.75f * dust);
        // The world: a banded sphere lit from the upper right, a crescent of
        // day on its night side, a thin blue atmosphere round its limb.
        constexpr float radius = 0.42f;
        const float px = (u - 0.2f) / radius, py = (v - 0.98f) / radius; // in radii
        const float d = std::hypot(px, py);
        const float nz = std::sqrt(std::max(0.0f, 1 - d * d));
        const float light = std::max(0.0f, 0.8f * px - 0.5f * py + 0.33f * nz);
        const float latitude = py * 0.94f - px * 0.34f; // the world's axis leans a little
        const float bands = fbm_stretched(0.5f + 0.06f * px, 0.5f + 0.5f * latitude + 0.03f * fbm(u, v, 6, 3, 836), 1, 9, 4, 834);
        const Color surface = ramp({{0, rgb255(40, 36, 52)}, {0.45f, rgb255(118, 96, 84)}, {0.7f, rgb255(190, 158, 120)},
                                    {1, rgb255(236, 216, 184)}},
                                   bands) * (0.04f + 0.96f * std::pow(light, 0.8f)) +
                               rgb255(70, 120, 220) * (0.5f * std::pow(1 - nz, 3.0f) * light);
        const float limb = std::exp(-std::pow((d - 1) * 28, 2.0f)) * (0.25f + light);
        // Its rings, seen from a little below their plane: a broad tilted ellipse
        // with a gap, the upper half in front crossing the disc, the lower half
        // behind hidden by it.
        constexpr float tilt = -0.2f;
        const float rx = px * std::cos(tilt) - py * std::sin(tilt), ry = px * std::sin(tilt) + py * std::cos(tilt);
        const float ring_r = std::hypot(rx / 1.9f, ry / 0.5f);
        const float ring_band = smoothstep(0.78f, 0.82f, ring_r) * smoothstep(1.22f, 1.16f, ring_r) *
                                (1 - 0.8f * smoothstep(0.035f, 0.0f, std::abs(ring_r - 1.02f)));
        const float ring = ring_band * (0.55f + 0.45f * value_noise(ring_r * 60, 0.5f, 64, 837));
        const bool in_front = ry < 0;
        const Color star = stars.at(int(u * float(c.width)), int(v * float(c.height)));
        Color scene = d < 1 ? surface : nebula + star + rgb255(90, 150, 255) * limb;
        if (d >= 1 || in_front)
            scene = mix(scene, rgb255(214, 192, 160) * (0.3f + 0.7f * clamp01(0.5f + 0.6f * px)), 0.75f * ring);
        const float vignette = 0.25f + 0.75f * border_fade(u, v, 0.3f);
        return scene * vignette;
    });
}

struct Row {
    const char* prefix; // name, or the start of a numbered sequence's names
    Recipe recipe;
    int first_variant; // variant passed for the first name of a sequence
};

// Which recipe paints which name: a name matches the first row whose prefix it starts
// with; numbered sequences pass their number minus first_variant as the variant.
const Row recipes[] = {
    {"CLOUDS.BMP", clouds, 0},      {"CLOUD.BMP", cloud_sprite, 0}, {"CAUST", caustic_frame, 0},
    {"SEA.BMP", sea, 0},            {"SPARKS.BMP", sparks, 0},      {"NEBO.BMP", sky, 0},
    {"ROZOVOE.BMP", pink_marble, 0}, {"ZVE0", star_sprite, 1},      {"FURTEX.BMP", fur, 0},
    {"GEOMTEX1.BMP", geometric, 0}, {"LEAFTEX.BMP", leaves, 0},     {"TREETEX.BMP", bark, 0},
    {"-03.BMP", wood, 0},           {"-05.BMP", [](Canvas& c, int) { chrome(c, 0); }, 0},
    {"-02.BMP", malachite_knot, 0},   {"-04.BMP", [](Canvas& c, int) { chrome(c, 3); }, 0},
    {"HR_00.BMP", [](Canvas& c, int) { tech_panel(c, 0); }, 0},     {"HR_01.BMP", [](Canvas& c, int) { tech_panel(c, 1); }, 0},
    {"HR_04.BMP", [](Canvas& c, int) { flat(c, 4); }, 0},           {"HR_05.BMP", [](Canvas& c, int) { tech_panel(c, 2); }, 0},
    {"HR.BMP", deep_nebula, 0},   {"ODUV_TEX.BMP", dandelion, 0},
    {"ODUV_0", petals, 1},          {"VAU.BMP", glow_pattern, 0},   {"AZURITE.BMP", azurite, 0},
    {"D_SCREEN.BMP", screen_backdrop, 0}, {"EDGES.BMP", edges, 0},  {"PYRITE.BMP", pyrite, 0},
    {"H_01.BMP", heart_skin, 0},    {"T-0", chrome, -1},            {"MON_01.BMP", [](Canvas& c, int) { flat(c, 4); }, 0},
    {"MUH_0", flat, 0},             {"BLUEMIN.BMP", blue_mineral, 0}, {"0-0.BMP", [](Canvas& c, int) { flat(c, 3); }, 0},
    {"CV_0", liquid, 0},            {"00_00", glow_loop, 1},        {"01_00", sparkle_loop, 1},
    {"GOLD.BMP", gold, 0},          {"GOLD_00.BMP", [](Canvas& c, int) { gold(c, 1); }, 0},
    {"GOLD_01.BMP", [](Canvas& c, int) { gold(c, 2); }, 0},          {"CTREM_00.BMP", [](Canvas& c, int) { backdrop_nebula(c, 2); }, 0},
    {"ASTER.BMP", rock, 0},         {"TONNEL2.BMP", tunnel_wall, 0}, {"MUSOR.BMP", junk, 0},
    {"SS_0", pod_skin, 2},          {"SPH_01.BMP", sphere_glow, 0}, {"CIRCL_0", circle_glow, 0},
    {"KRD_0", crown, 0},            {"AMETH.BMP", amethyst, 0},     {"KRUG.BMP", floor_circle, 0},
};

int sequence_number(const std::string& name, size_t from)
{
    int n = 0;
    for (size_t i = from; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i)
        n = n * 10 + (name[i] - '0');
    return n;
}

} // namespace

Canvas make_texture(const std::string& name, int side)
{
    Canvas canvas(side, side);
    if (make_caption_picture(name, side, canvas))
        return canvas;
    for (const Row& row : recipes) {
        const std::string prefix = row.prefix;
        if (name.rfind(prefix, 0) != 0)
            continue;
        const bool sequence = prefix.find(".BMP") == std::string::npos;
        const int variant = sequence ? sequence_number(name, prefix.size() - (prefix.back() == '0' ? 1 : 0)) - row.first_variant : 0;
        row.recipe(canvas, variant);
        return canvas;
    }
    std::fprintf(stderr, "halvekin-generate-content: no picture is painted for %s\n", name.c_str());
    std::exit(1);
}

Canvas make_loading_picture()
{
    Canvas c(512, 512);
    paint(c, [](float u, float v) {
        const Color base = ramp({{0, rgb255(8, 12, 40)}, {0.6f, rgb255(30, 50, 100)}, {1, rgb255(70, 90, 140)}}, v);
        const float cl = smoothstep(0.5f, 0.9f, fbm(u, v * 1.5f, 3, 6, 900)) * 0.35f;
        return mix(base, rgb255(200, 210, 240), cl);
    });
    const Coverage title = render_line(Face::serif, "halvekin engine", fit_size(Face::serif, "halvekin engine", 440, 80, 80));
    stamp(c, title, (512 - title.width) / 2, 200, {{0, rgb255(255, 250, 235)}, {1, rgb255(255, 190, 110)}});
    const Coverage sub = render_line(Face::sans, "loading", 22);
    stamp(c, sub, (512 - sub.width) / 2, 300, {{0, rgb255(200, 210, 240)}, {1, rgb255(160, 170, 210)}});
    return c;
}
