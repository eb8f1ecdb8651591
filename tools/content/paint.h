// Painting kit of the content generator: a float RGB canvas, tileable noise and
// cellular patterns, domain warps, light on height fields, light focused by
// rippled water, soft shapes. Everything is a pure function of its arguments and
// seeds, so the generated pictures are the same bytes on every run.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "archive/archive_format.h"

struct Color {
    float r = 0, g = 0, b = 0;
};

Color operator+(Color a, Color b);
Color operator*(Color a, float k);
Color operator*(Color a, Color b);
Color mix(Color a, Color b, float t);
Color rgb255(int r, int g, int b);

// A colour ramp: stops at positions 0 … 1 in increasing order.
struct Stop {
    float at;
    Color color;
};
Color ramp(const std::vector<Stop>& stops, float t);

// A square or rectangular picture with channels 0 … 1, top row first.
struct Canvas {
    int width, height;
    std::vector<Color> pixels;
    Canvas(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h)) {}
    Color& at(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    const Color& at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Bytes rounded from the clamped channels.
archive_format::Image to_image(const Canvas& canvas);

constexpr float pi = 3.14159265358979f;

float clamp01(float v);
float smoothstep(float e0, float e1, float x);
uint32_t hash(uint32_t a, uint32_t b, uint32_t c, uint32_t seed);
float hash01(uint32_t a, uint32_t b, uint32_t c, uint32_t seed);

// Value noise that tiles with the given period in lattice cells; x, y in cells.
float value_noise(float x, float y, int period, uint32_t seed);
// The same with a period of its own along each axis.
float value_noise(float x, float y, int period_x, int period_y, uint32_t seed);
// Fractal sum over u, v in 0 … 1 that tiles on the unit square: base_period cells
// across at the first octave, doubling each octave. Result about 0 … 1.
float fbm(float u, float v, int base_period, int octaves, uint32_t seed, float gain = 0.5f);
// As fbm, stretched: cells_u cells across u and cells_v along v at the first
// octave; it still tiles on the unit square.
float fbm_stretched(float u, float v, int cells_u, int cells_v, int octaves, uint32_t seed, float gain = 0.5f);

// Cellular distances on the unit torus: one feature point per cell of a cells × cells
// grid, each point moved along its own small circle by phase (radians) so that a
// full turn of phase loops. f1, f2: nearest and second nearest distance in cells.
// jitter: how far a point may sit off its cell's centre, as a share of the cell
// (0.6 keeps a trace of the lattice; 1 lets it anywhere in its cell).
struct Cells {
    float f1, f2;
    uint32_t id; // the nearest point's cell
};
Cells cells(float u, float v, int cells_across, uint32_t seed, float phase = 0, float wander = 0, float jitter = 0.6f);

// Domain warp: (u, v) moved by two tileable fbm fields, strength in units of the
// picture; the result still tiles on the unit square.
struct Point {
    float u, v;
};
Point warp(float u, float v, float strength, int base_period, uint32_t seed);

// Light on a height field seen from above: the slope (height per unit of u and v,
// heights in the same unit) lit from the upper left; diffuse 0 … 1 and a specular
// glint 0 … 1 whose spread narrows with shininess.
struct Lit {
    float diffuse, specular;
};
Lit bump_light(float slope_u, float slope_v, float shininess);
// A height field sampled at the pixel centres of a picture, wrapping at its
// borders, and the light on it at pixel (x, y): slopes from the neighbouring
// samples, relief scaling the heights.
struct HeightMap {
    int width, height;
    std::vector<float> heights;
    float at(int x, int y) const;
};
HeightMap height_map(int width, int height, const std::function<float(float u, float v)>& h);
Lit bump_light(const HeightMap& map, int x, int y, float relief, float shininess);

// 1 inside, falling smoothly to 0 at the picture's border over width (in units of
// the picture): for sheets drawn as soft sprites, whose borders must not show.
float border_fade(float u, float v, float width);

// Light focused by a rippled water surface onto a floor below, on the unit torus:
// a grid of photons_across² rays, each moved by displacement(u, v) (in units of the
// picture) and splatted as a small Gaussian of sigma pixels, wrapping at the
// borders. The density, row by row, averages 1: curved filaments where the
// surface focuses the light, brighter where they cross.
struct Offset {
    float du, dv;
};
std::vector<float> focused_light(int width, int height, int photons_across, float sigma,
                                 const std::function<Offset(float u, float v)>& displacement);

// Soft radial glow: 1 at the centre falling to 0 at radius (all in pixels).
float glow(float dx, float dy, float radius, float sharpness);

// Paints f(u, v) over the canvas, u and v at pixel centres in 0 … 1.
template <class F>
void paint(Canvas& c, F f)
{
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            c.at(x, y) = f((float(x) + 0.5f) / float(c.width), (float(y) + 0.5f) / float(c.height));
}

// The same with the pixel too: f(u, v, x, y), for pictures lit from a height map.
template <class F>
void paint_pixels(Canvas& c, F f)
{
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            c.at(x, y) = f((float(x) + 0.5f) / float(c.width), (float(y) + 0.5f) / float(c.height), x, y);
}
