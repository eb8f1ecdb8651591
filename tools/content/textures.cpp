#include "textures.h"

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

// A mineral: cells of crystal faces, each face its own shade, darker seams.
void mineral(Canvas& c, uint32_t seed, int cells_across, const std::vector<Stop>& colors, float seam_width)
{
    paint(c, [&](float u, float v) {
        const Cells k = cells(u, v, cells_across, seed);
        const float face = hash01(k.id, 3, 5, seed);
        const float grain = fbm(u, v, 8, 4, seed + 11);
        const float seam = smoothstep(0.0f, seam_width, k.f2 - k.f1);
        const float glint = std::pow(clamp01(1.2f - k.f1), 6.0f) * 0.35f;
        return ramp(colors, clamp01(0.15f + 0.6f * face + 0.3f * (grain - 0.5f))) * (0.45f + 0.55f * seam) +
               Color{glint, glint, glint};
    });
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

// One frame of a looping caustic web: bright lines where two cells meet.
void caustic(Canvas& c, int frame, int frames, uint32_t seed, Color light, float width)
{
    const float phase = 2 * pi * float(frame) / float(frames);
    paint(c, [&](float u, float v) {
        const Cells a = cells(u, v, 4, seed, phase, 0.22f);
        const Cells b = cells(u, v, 6, seed + 5, -phase, 0.18f);
        // Lines with a bright flat core and a short fall-off: thin where the web
        // is added over pictures, yet bright where layers square their colour.
        const float la = std::pow(1 - smoothstep(0.2f * width, width, a.f2 - a.f1), 1.6f);
        const float lb = std::pow(1 - smoothstep(0.2f * width, width * 1.2f, b.f2 - b.f1), 1.6f);
        const float l = clamp01(0.75f * la + 0.5f * lb);
        return Color{0.015f, 0.04f, 0.08f} + light * l;
    });
}

// Streaks running down the picture, tileable: fur, bark, grain.
void streaks(Canvas& c, uint32_t seed, int across, const std::vector<Stop>& colors, float waviness)
{
    paint(c, [&](float u, float v) {
        const float warp = waviness * (fbm(u, v, 2, 3, seed + 3) - 0.5f);
        const float n = fbm(u + warp, v * 0.125f, across, 4, seed);
        const float fine = value_noise((u + warp) * float(across * 8), v * 8, across * 8, seed + 9);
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

void clouds(Canvas& c, int)
{
    // Near-black mid-tones and sparse wisps that rise steeply to a bright blue-white.
    // Stacked additively (up to 18 sheets in the spin, the sheets of the tunnels)
    // the dark parts add up to little, so only where wisps cross does the stack
    // reach white; at half brightness behind the liquid sculpture the same wisps
    // still reach a visible grey-blue over a black sky, so the picture keeps its
    // contrast there without a second recipe.
    paint(c, [](float u, float v) {
        const float n = fbm(u, v, 4, 6, 21);
        return mix(rgb255(2, 3, 10), rgb255(178, 193, 238), std::pow(smoothstep(0.42f, 0.9f, n), 2.3f));
    });
}

void cloud_sprite(Canvas& c, int)
{
    paint(c, [](float u, float v) { return cloud_color(u, v, 77, rgb255(0, 0, 0), rgb255(255, 255, 255)); });
}

void caustic_frame(Canvas& c, int frame) { caustic(c, frame, 32, 1234, rgb255(190, 215, 235), 0.14f); }

void sea(Canvas& c, int)
{
    paint(c, [](float u, float v) {
        const float n = fbm(u, v, 4, 5, 31);
        const float ripple = 0.5f + 0.5f * std::sin(2 * pi * (4 * v + 2 * n));
        return ramp({{0, rgb255(4, 30, 60)}, {0.6f, rgb255(10, 90, 130)}, {1, rgb255(120, 210, 230)}},
                    clamp01(0.7f * n + 0.3f * ripple));
    });
}

void sparks(Canvas& c, int) { star_field(c, 41, 260, rgb255(255, 190, 120)); }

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
// (ZVE03) rings objects at up to half the screen's height, so its core is smaller
// and its halo fainter than the stars'.
struct StarLook {
    Color tint;
    float halo, core_size, spikes;
};
constexpr StarLook star_looks[] = { // ZVE01 ... ZVE07
    {{1.00f, 1.00f, 1.00f}, 0.35f, 0.12f, 0.30f}, {{0.47f, 0.71f, 1.00f}, 0.35f, 0.12f, 0.12f},
    {{1.00f, 0.78f, 0.35f}, 0.22f, 0.07f, 0.15f}, {{1.00f, 0.47f, 0.78f}, 0.35f, 0.12f, 0.12f},
    {{0.55f, 1.00f, 0.78f}, 0.35f, 0.12f, 0.30f}, {{0.78f, 0.63f, 1.00f}, 0.35f, 0.12f, 0.12f},
    {{1.00f, 0.55f, 0.35f}, 0.35f, 0.12f, 0.30f},
};
constexpr int star_kinds = int(std::size(star_looks));
static_assert(star_kinds == 7);

void star_sprite(Canvas& c, int kind)
{
    const StarLook& look = star_looks[kind % star_kinds];
    glow_sprite(c, Color{0.9f, 0.9f, 0.9f}, look.tint * look.halo, look.core_size, look.spikes, 4.0f);
}

// Mid-dark, since the caustic light is added over it.
void fur(Canvas& c, int) { streaks(c, 71, 16, {{0, rgb255(20, 10, 4)}, {0.6f, rgb255(90, 50, 26)}, {1, rgb255(160, 120, 80)}}, 0.3f); }

void bark(Canvas& c, int) { streaks(c, 81, 6, {{0, rgb255(30, 22, 14)}, {0.5f, rgb255(100, 70, 40)}, {1, rgb255(170, 140, 100)}}, 0.6f); }

void wood(Canvas& c, int) { streaks(c, 91, 4, {{0, rgb255(120, 70, 30)}, {0.7f, rgb255(200, 150, 90)}, {1, rgb255(240, 210, 160)}}, 0.2f); }

void geometric(Canvas& c, int)
{
    paint(c, [](float u, float v) {
        const float gx = std::abs(std::fmod(u * 8, 1.0f) - 0.5f), gy = std::abs(std::fmod(v * 8, 1.0f) - 0.5f);
        const float line = smoothstep(0.44f, 0.48f, std::max(gx, gy));
        const float diamond = smoothstep(0.30f, 0.26f, gx + gy);
        const float n = fbm(u, v, 4, 3, 101);
        return mix(rgb255(40, 60, 90), rgb255(170, 200, 230), 0.5f * diamond + 0.3f * n) + rgb255(250, 240, 200) * line;
    });
}

void leaves(Canvas& c, int)
{
    paint(c, [](float u, float v) {
        const Cells k = cells(u, v, 6, 111);
        const float shade = hash01(k.id, 1, 1, 111);
        const float vein = smoothstep(0.05f, 0.0f, std::abs(k.f1 - k.f2 * 0.6f) * 0.5f);
        const float edge = smoothstep(0.0f, 0.12f, k.f2 - k.f1);
        const Color leaf = ramp({{0, rgb255(2, 10, 3)}, {0.6f, rgb255(12, 40, 10)}, {1, rgb255(50, 95, 24)}}, shade * shade);
        return (leaf * (0.25f + 0.75f * edge * edge)) + rgb255(70, 110, 30) * (vein * shade);
    });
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

void azurite(Canvas& c, int)
{
    mineral(c, 700, 10, {{0, rgb255(5, 20, 80)}, {0.5f, rgb255(20, 70, 190)}, {0.8f, rgb255(60, 140, 240)}, {1, rgb255(60, 180, 120)}}, 0.08f);
}

void pyrite(Canvas& c, int)
{
    paint(c, [](float u, float v) {
        const int n = 12;
        const float cx = u * float(n), cy = v * float(n);
        const uint32_t id = uint32_t(cx) * 31u + uint32_t(cy + 0.5f * float(int(cx) % 2));
        const float face = hash01(id, 0, 0, 710);
        const float fx = std::fmod(cx, 1.0f), fy = std::fmod(cy + 0.5f * float(int(cx) % 2), 1.0f);
        const float edge = smoothstep(0.0f, 0.06f, std::min(std::min(fx, 1 - fx), std::min(fy, 1 - fy)));
        const float grain = fbm(u, v, 16, 3, 720);
        // Mostly dark faces and a few bright ones: the rippling sea adds the whole
        // picture over its water, the other scenes add caustic light over it.
        return ramp({{0, rgb255(20, 15, 5)}, {0.6f, rgb255(88, 70, 30)}, {1, rgb255(235, 210, 130)}},
                    clamp01(0.08f + 0.8f * face * face * face + 0.2f * (grain - 0.5f))) * (0.4f + 0.6f * edge);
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

void amethyst(Canvas& c, int)
{
    mineral(c, 740, 7, {{0, rgb255(40, 10, 60)}, {0.5f, rgb255(130, 60, 180)}, {0.85f, rgb255(200, 150, 240)}, {1, rgb255(250, 235, 255)}}, 0.05f);
}

void blue_mineral(Canvas& c, int)
{
    mineral(c, 750, 14, {{0, rgb255(0, 30, 50)}, {0.5f, rgb255(10, 110, 160)}, {1, rgb255(130, 230, 255)}}, 0.06f);
}

void rock(Canvas& c, int)
{
    paint(c, [](float u, float v) {
        const float n = fbm(u, v, 4, 6, 760);
        const Cells k = cells(u, v, 5, 761);
        const float crater = smoothstep(0.35f, 0.2f, k.f1) * 0.4f - smoothstep(0.42f, 0.35f, k.f1) * 0.2f;
        return ramp({{0, rgb255(40, 36, 32)}, {0.6f, rgb255(120, 110, 100)}, {1, rgb255(200, 190, 175)}},
                    clamp01(n - crater));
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

void junk(Canvas& c, int)
{
    paint(c, [](float u, float v) {
        const Cells k = cells(u, v, 6, 810);
        const float rust = fbm(u, v, 6, 4, 811);
        const Color plate = ramp({{0, rgb255(60, 40, 30)}, {0.5f, rgb255(140, 90, 50)}, {1, rgb255(170, 170, 160)}},
                                 hash01(k.id, 0, 0, 812));
        return plate * (0.6f + 0.4f * rust) * (0.5f + 0.5f * smoothstep(0.0f, 0.05f, k.f2 - k.f1));
    });
}

void pod_skin(Canvas& c, int variant)
{
    paint(c, [variant](float u, float v) {
        const Cells k = cells(u, v, 8, 820 + uint32_t(variant));
        const float cell = smoothstep(0.0f, 0.15f, k.f2 - k.f1);
        return (variant == 0 ? rgb255(110, 200, 80) : rgb255(230, 200, 90)) * (0.3f + 0.7f * cell) +
               rgb255(30, 60, 20) * (1 - cell);
    });
}

void sphere_glow(Canvas& c, int) { glow_sprite(c, rgb255(255, 255, 255), rgb255(80, 200, 255), 0.5f, 0); }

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

void screen_backdrop(Canvas& c, int)
{
    paint(c, [](float u, float v) {
        const float grid = smoothstep(0.9f, 1.0f, std::max(std::abs(std::sin(pi * u * 16)), std::abs(std::sin(pi * v * 12))));
        const float vignette = 1 - 1.6f * ((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f));
        const float n = fbm(u, v, 3, 5, 830);
        return (ramp({{0, rgb255(10, 20, 50)}, {1, rgb255(40, 110, 170)}}, n) + rgb255(60, 200, 255) * (0.5f * grid)) * vignette;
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
    {"-02.BMP", [](Canvas& c, int) { chrome(c, 2); }, 0},           {"-04.BMP", [](Canvas& c, int) { chrome(c, 3); }, 0},
    {"HR_00.BMP", [](Canvas& c, int) { tech_panel(c, 0); }, 0},     {"HR_01.BMP", [](Canvas& c, int) { tech_panel(c, 1); }, 0},
    {"HR_04.BMP", [](Canvas& c, int) { flat(c, 4); }, 0},           {"HR_05.BMP", [](Canvas& c, int) { tech_panel(c, 2); }, 0},
    {"HR.BMP", [](Canvas& c, int) { backdrop_nebula(c, 0); }, 0},   {"ODUV_TEX.BMP", dandelion, 0},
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
