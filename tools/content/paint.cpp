/*
 * Colour arithmetic and ramps, hashed lattice noise that wraps on a chosen period, fractal octave
 * sums, cellular distances, slope lighting and light focused by a displaced photon grid. The
 * layers build on each other: hash feeds hash01, which feeds value_noise and cells; value_noise
 * feeds fbm_stretched, which feeds fbm and warp. No state is kept between calls. Pass a map to
 * bump_light only after height_map has filled it.
 */
#include "paint.h"

#include <algorithm>
#include <cmath>

Color operator+(Color a, Color b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Color operator*(Color a, float k) { return {a.r * k, a.g * k, a.b * k}; }
Color operator*(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
Color mix(Color a, Color b, float t) { return a * (1 - t) + b * t; }
Color rgb255(int r, int g, int b) { return {float(r) / 255.f, float(g) / 255.f, float(b) / 255.f}; }

// Stops must not be empty; t below the first or above the last stop takes that stop's colour.
// Index i is reached only when t lies above stops[i-1].at, so two stops at one position never
// divide by zero. With stops at 0.2 and 0.6 and t = 0.3, k = 0.1 / 0.4 = 0.25.
Color ramp(const std::vector<Stop>& stops, float t)
{
    if (t <= stops.front().at)
        return stops.front().color;
    for (size_t i = 1; i < stops.size(); ++i)
        if (t <= stops[i].at) {
            const float k = (t - stops[i - 1].at) / (stops[i].at - stops[i - 1].at);
            return mix(stops[i - 1].color, stops[i].color, k);
        }
    return stops.back().color;
}

float clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

// e0 may exceed e1 to give a falling edge: smoothstep(0.47, 0.27, r) is 1 up to r = 0.27 and 0
// from 0.47. At the midpoint t = 0.5, the result is 0.5.
float smoothstep(float e0, float e1, float x)
{
    const float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

archive_format::Image to_image(const Canvas& canvas)
{
    archive_format::Image image;
    image.width = canvas.width;
    image.height = canvas.height;
    image.rgb.reserve(canvas.pixels.size() * 3);
    // Quantised to bytes through an integer rounding of a clamped value, so last-bit
    // differences of the maths library never reach the bytes but at exact halves.
    for (const Color& c : canvas.pixels)
        for (float v : {c.r, c.g, c.b})
            image.rgb.push_back(uint8_t(std::lround(clamp01(v) * 255.0f)));
    return image;
}

// The products bind before the xors, so the four scaled words are mixed first; the xor-shift and
// multiply rounds then spread every input bit over the whole word.
uint32_t hash(uint32_t a, uint32_t b, uint32_t c, uint32_t seed)
{
    uint32_t h = seed * 0x9E3779B9u ^ a * 0x85EBCA6Bu ^ b * 0xC2B2AE35u ^ c * 0x27D4EB2Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

float hash01(uint32_t a, uint32_t b, uint32_t c, uint32_t seed)
{
    // The top 24 bits fit a float's mantissa exactly, so the result lies in [0, 1) and never
    // rounds up to 1.
    return float(hash(a, b, c, seed) >> 8) / 16777216.0f;
}

namespace {
// Unlike %, this maps negative indices into 0 … period-1: wrap(-1, 4) = 3. The period must be
// positive.
int wrap(int i, int period) { return ((i % period) + period) % period; }
}

float value_noise(float x, float y, int period, uint32_t seed) { return value_noise(x, y, period, period, seed); }

// Bilinear blend of the four lattice corners around (x, y), eased by smoothstep. Indices wrap, so
// x and x + period_x give the same value, and the result stays in [0, 1).
float value_noise(float x, float y, int period_x, int period_y, uint32_t seed)
{
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = int(fx), iy = int(fy);
    const float tx = smoothstep(0, 1, x - fx), ty = smoothstep(0, 1, y - fy);
    auto lattice = [&](int i, int j) { return hash01(uint32_t(wrap(i, period_x)), uint32_t(wrap(j, period_y)), 0, seed); };
    const float a = lattice(ix, iy), b = lattice(ix + 1, iy), c = lattice(ix, iy + 1), d = lattice(ix + 1, iy + 1);
    return (a * (1 - tx) + b * tx) * (1 - ty) + (c * (1 - tx) + d * tx) * ty;
}

float fbm(float u, float v, int base_period, int octaves, uint32_t seed, float gain)
{
    return fbm_stretched(u, v, base_period, base_period, octaves, seed, gain);
}

// Octave o has cells << o cells per axis and samples at that same frequency, so every octave tiles
// the unit square. Each octave gets its own seed offset. Dividing by the summed amplitudes keeps
// the result in 0 … 1: with gain 0.5 and three octaves, total = 1.75.
float fbm_stretched(float u, float v, int cells_u, int cells_v, int octaves, uint32_t seed, float gain)
{
    float sum = 0, amplitude = 1, total = 0;
    for (int o = 0; o < octaves; ++o) {
        const int pu = cells_u << o, pv = cells_v << o;
        sum += amplitude * value_noise(u * float(pu), v * float(pv), pu, pv, seed + uint32_t(o) * 1013u);
        total += amplitude;
        amplitude *= gain;
    }
    return sum / total;
}

// Jitter and wander can carry a point past its neighbouring cell, so a 5 × 5 block is searched.
// Positions use the unwrapped cell while hashes use the wrapped one, which makes the torus
// seamless. With n = 4 and u = 0.99, cell 4 hashes as cell 0 but sits at 4.5 next to x = 3.96.
Cells cells(float u, float v, int n, uint32_t seed, float phase, float wander, float jitter)
{
    const float x = u * float(n), y = v * float(n);
    const int cx = int(std::floor(x)), cy = int(std::floor(y));
    Cells best{1e9f, 1e9f, 0};
    for (int j = -2; j <= 2; ++j)
        for (int i = -2; i <= 2; ++i) {
            const int gx = cx + i, gy = cy + j;
            const uint32_t wx = uint32_t(wrap(gx, n)), wy = uint32_t(wrap(gy, n));
            const float angle = phase + 2 * pi * hash01(wx, wy, 7, seed);
            const float radius = wander * (0.5f + 0.5f * hash01(wx, wy, 9, seed));
            const float px = float(gx) + 0.5f + (hash01(wx, wy, 1, seed) - 0.5f) * jitter + radius * std::cos(angle);
            const float py = float(gy) + 0.5f + (hash01(wx, wy, 2, seed) - 0.5f) * jitter + radius * std::sin(angle);
            const float d = std::hypot(px - x, py - y);
            // The old nearest distance moves down to f2 before being replaced.
            if (d < best.f1) {
                best.f2 = best.f1;
                best.f1 = d;
                best.id = wy * uint32_t(n) + wx;
            } else if (d < best.f2) {
                best.f2 = d;
            }
        }
    return best;
}

// Yields 1 at the centre and 0 from the radius outwards. A larger sharpness narrows the peak.
float glow(float dx, float dy, float radius, float sharpness)
{
    const float d = std::sqrt(dx * dx + dy * dy) / radius;
    if (d >= 1)
        return 0;
    return std::pow(1 - d, sharpness);
}

Point warp(float u, float v, float strength, int base_period, uint32_t seed)
{
    // The two offsets use different seeds so they vary independently; subtracting 0.5 centres them
    // on zero.
    return {u + strength * (fbm(u, v, base_period, 4, seed) - 0.5f),
            v + strength * (fbm(u, v, base_period, 4, seed + 77) - 0.5f)};
}

// On a flat surface, diffuse is lz = 0.70 and the half vector's cosine is 1.70 / 1.84 ≈ 0.92,
// which is then raised to the shininess.
Lit bump_light(float slope_u, float slope_v, float shininess)
{
    // The normal of the surface z = h(u, v) and a light from the upper left, high.
    const float nx = -slope_u, ny = -slope_v, nz = 1;
    const float n = std::sqrt(nx * nx + ny * ny + nz * nz);
    constexpr float lx = -0.45f, ly = -0.55f, lz = 0.70f; // unit length; v grows downwards
    const float diffuse = std::max(0.0f, (nx * lx + ny * ly + nz * lz) / n);
    // Blinn's half vector between the light and a viewer straight above.
    const float hx = lx, hy = ly, hz = lz + 1;
    const float h = std::sqrt(hx * hx + hy * hy + hz * hz);
    const float specular = std::pow(std::max(0.0f, (nx * hx + ny * hy + nz * hz) / (n * h)), shininess);
    return {diffuse, specular};
}

// Both axes wrap, so slopes at a border read the opposite edge.
float HeightMap::at(int x, int y) const { return heights[size_t(wrap(y, height)) * size_t(width) + size_t(wrap(x, width))]; }

HeightMap height_map(int width, int height, const std::function<float(float u, float v)>& h)
{
    HeightMap map{width, height, {}};
    map.heights.reserve(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            map.heights.push_back(h((float(x) + 0.5f) / float(width), (float(y) + 0.5f) / float(height)));
    return map;
}

Lit bump_light(const HeightMap& map, int x, int y, float relief, float shininess)
{
    // Central differences span two pixels, and a pixel is 1/width of u. Scaling by width/2 gives
    // height per unit of u: a difference of 0.01 at width 256 is a slope of 1.28.
    const float su = (map.at(x + 1, y) - map.at(x - 1, y)) * float(map.width) / 2;
    const float sv = (map.at(x, y + 1) - map.at(x, y - 1)) * float(map.height) / 2;
    return bump_light(relief * su, relief * sv, shininess);
}

float border_fade(float u, float v, float width)
{
    // The distance to the nearest edge: at u = 0.06 mid-height with width 0.12, the fade is 0.5.
    const float d = std::min(std::min(u, 1 - u), std::min(v, 1 - v));
    return smoothstep(0.0f, width, d);
}

std::vector<float> focused_light(int width, int height, int photons_across, float sigma,
                                 const std::function<Offset(float u, float v)>& displacement)
{
    std::vector<float> density(size_t(width) * size_t(height), 0.0f);
    // With sigma 1.5, reach is 5 and each splat covers 12 × 12 pixels. Starting at floor(x) -
    // reach and ending at floor(x) + reach + 1 covers both sides of a photon lying anywhere in its
    // pixel.
    const int reach = int(std::ceil(3 * sigma));
    const auto weight = [sigma](float d) { return std::exp(-d * d / (2 * sigma * sigma)); };
    std::vector<float> across(size_t(2 * reach + 2));
    for (int j = 0; j < photons_across; ++j)
        for (int i = 0; i < photons_across; ++i) {
            const float u = (float(i) + 0.5f) / float(photons_across), v = (float(j) + 0.5f) / float(photons_across);
            const Offset d = displacement(u, v);
            // Subtracting 0.5 puts pixel centres on whole coordinates.
            const float x = (u + d.du) * float(width) - 0.5f, y = (v + d.dv) * float(height) - 0.5f;
            const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
            // The column weights are computed once per photon and reused for every row of its
            // splat.
            for (int dx = -reach; dx <= reach + 1; ++dx)
                across[size_t(dx + reach)] = weight(float(x0 + dx) - x);
            for (int dy = -reach; dy <= reach + 1; ++dy) {
                const float wy = weight(float(y0 + dy) - y);
                const size_t row = size_t(wrap(y0 + dy, height)) * size_t(width);
                for (int dx = -reach; dx <= reach + 1; ++dx)
                    density[row + size_t(wrap(x0 + dx, width))] += wy * across[size_t(dx + reach)];
            }
        }
    // The Gaussians are left unnormalised; rescaling the total to the pixel count afterwards makes
    // the mean 1. The sum is taken in double to hold rounding down over many pixels.
    double sum = 0;
    for (float d : density)
        sum += double(d);
    const float scale = float(double(density.size()) / sum);
    for (float& d : density)
        d *= scale;
    return density;
}
