// What the default pictures must be, whatever their pixels: pictures of natural
// things show no regular grid, sheets drawn as soft sprites are dark at their
// borders, and pictures the scenes repeat across a surface meet themselves
// without a seam. Measured on the generated texture archive.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "archive/archive_format.h"

namespace {

// A picture's brightness, 0 … 1, top row first.
struct Luma {
    int width = 0, height = 0;
    std::vector<double> values;
    double at(int x, int y) const { return values[size_t(y) * size_t(width) + size_t(x)]; }
};

Luma picture(const std::string& name)
{
    static const std::vector<archive_format::Entry> entries = [] {
        std::ifstream in(std::string(HALVEKIN_CONTENT) + "/textures.bin", std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<archive_format::Entry> read;
        const auto error = archive_format::read_archive(bytes, read);
        EXPECT_FALSE(error) << error->describe();
        return read;
    }();
    Luma l;
    for (const archive_format::Entry& e : entries)
        if (e.name == name) {
            archive_format::Image image;
            const auto error = archive_format::read_bmp(e.blob.data(), e.blob.size(), 0, image);
            EXPECT_FALSE(error) << error->describe();
            l.width = image.width;
            l.height = image.height;
            for (size_t i = 0; i + 2 < image.rgb.size(); i += 3)
                l.values.push_back((image.rgb[i] + image.rgb[i + 1] + image.rgb[i + 2]) / (3 * 255.0));
        }
    EXPECT_GT(l.width, 0) << name << " is not in the archive";
    return l;
}

// The grid check: the picture box-filtered to 64 × 64, its power spectrum, and
// how far the strongest frequencies of its detail stand out of the frequencies
// round them. A regular lattice puts its power into single frequencies (dozens of
// times their surroundings); the spectrum of a natural texture is smooth and
// noisy, a strong frequency a few times its neighbours at most.
constexpr int spectrum_side = 64;
constexpr int fewest_cells = 4; // a grid has at least this many cells across; fewer make the picture's layout
constexpr double strong_share = 1 / 20.0; // the detail that shapes the picture: this share of its strongest

// The power of each frequency (kx, ky) of the picture box-filtered to n × n, at
// ky * n + kx, its mean removed.
std::vector<double> power_spectrum(const Luma& l, int n)
{
    const int box = l.width / n;
    std::vector<std::complex<double>> f(size_t(n * n));
    double mean = 0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            double sum = 0;
            for (int j = 0; j < box; ++j)
                for (int i = 0; i < box; ++i)
                    sum += l.at(x * box + i, y * box + j);
            f[size_t(y * n + x)] = sum / (box * box);
            mean += sum / (box * box) / (n * n);
        }
    for (auto& v : f)
        v -= mean;
    // A discrete Fourier transform of the rows, then of the columns.
    const auto transform = [&](size_t first, size_t stride) {
        std::vector<std::complex<double>> out(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k)
            for (int x = 0; x < n; ++x)
                out[size_t(k)] += f[first + size_t(x) * stride] * std::polar(1.0, -2 * std::numbers::pi * k * x / n);
        for (int k = 0; k < n; ++k)
            f[first + size_t(k) * stride] = out[size_t(k)];
    };
    for (int y = 0; y < n; ++y)
        transform(size_t(y * n), 1);
    for (int x = 0; x < n; ++x)
        transform(size_t(x), size_t(n));
    std::vector<double> power;
    for (const auto& v : f)
        power.push_back(std::norm(v));
    return power;
}

double sharpest_strong_peak(const Luma& l)
{
    constexpr int n = spectrum_side;
    const std::vector<double> spectrum = power_spectrum(l, n);
    const auto power = [&](int kx, int ky) { return spectrum[size_t(((ky + n) % n) * n + (kx + n) % n)]; };
    const auto cycles = [](int k) { return std::min(k, n - k); };
    const auto detail = [&](int kx, int ky) { return std::max(cycles(kx), cycles(ky)) >= fewest_cells; };
    double strongest = 0;
    for (int ky = 0; ky < n; ++ky)
        for (int kx = 0; kx < n; ++kx)
            if (detail(kx, ky))
                strongest = std::max(strongest, power(kx, ky));
    const auto sharpness = [&](int kx, int ky) {
        double around = 0;
        int count = 0;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx) {
                const bool ring = std::max(std::abs(dx), std::abs(dy)) >= 2;
                const bool constant = (kx + dx) % n == 0 && (ky + dy) % n == 0;
                if (ring && !constant) {
                    around += power(kx + dx, ky + dy);
                    ++count;
                }
            }
        return power(kx, ky) / (around / count);
    };
    double sharpest = 0;
    for (int ky = 0; ky < n; ++ky)
        for (int kx = 0; kx < n; ++kx)
            if (detail(kx, ky) && power(kx, ky) >= strongest * strong_share)
                sharpest = std::max(sharpest, sharpness(kx, ky));
    return sharpest;
}

// Where the picture changes: the size of its brightness step to the right and
// downwards at each pixel, wrapping at the borders.
Luma edges(const Luma& l)
{
    Luma e{l.width, l.height, std::vector<double>(l.values.size())};
    for (int y = 0; y < l.height; ++y)
        for (int x = 0; x < l.width; ++x)
            e.values[size_t(y) * size_t(l.width) + size_t(x)] =
                std::abs(l.at((x + 1) % l.width, y) - l.at(x, y)) + std::abs(l.at(x, (y + 1) % l.height) - l.at(x, y));
    return e;
}

// The dark-border check: the mean and the brightest value of the outer band,
// 1/32 of the side wide.
struct Border {
    double mean, brightest;
};

Border border(const Luma& l)
{
    const int band = l.width / 32;
    Border b{0, 0};
    int count = 0;
    for (int y = 0; y < l.height; ++y)
        for (int x = 0; x < l.width; ++x)
            if (std::min({x, y, l.width - 1 - x, l.height - 1 - y}) < band) {
                b.mean += l.at(x, y);
                b.brightest = std::max(b.brightest, l.at(x, y));
                ++count;
            }
    b.mean /= count;
    return b;
}

// The seam check, for each direction: the mean step across the wrap (last row to
// first, last column to first) against the mean step between neighbours inside.
struct Seam {
    double across_wrap, inside;
};

Seam seam(const Luma& l, bool vertical)
{
    Seam s{0, 0};
    const int lines = vertical ? l.width : l.height, length = vertical ? l.height : l.width;
    const auto at = [&](int line, int i) { return vertical ? l.at(line, i) : l.at(i, line); };
    for (int line = 0; line < lines; ++line) {
        s.across_wrap += std::abs(at(line, length - 1) - at(line, 0));
        for (int i = 0; i + 1 < length; ++i)
            s.inside += std::abs(at(line, i + 1) - at(line, i));
    }
    s.across_wrap /= lines;
    s.inside /= double(lines) * (length - 1);
    return s;
}

// The sparse-light check: the share of the picture brighter than a dim grey.
double lit_share(const Luma& l, double brighter_than)
{
    return double(std::count_if(l.values.begin(), l.values.end(), [&](double v) { return v > brighter_than; })) /
           double(l.values.size());
}

enum class Rule { no_grid, dark_border, seamless, sparse_light };

struct Case {
    const char* name;
    Rule rule;
};

// Natural things; sheets drawn as soft sprites (the cloud sheets, the spark
// sheets of the spin, the circle-stars floor under its ring); and pictures
// wrapped round tubes and spheres, tiled over walls or scrolled (the caustic
// light over almost everything); pictures a scene adds whole over another
// picture (the rippling sea adds pyrite over its water), whose light must come
// in sparse glints rather than cover what lies below.
constexpr Case cases[] = {
    {"PYRITE.BMP", Rule::no_grid},      {"AZURITE.BMP", Rule::no_grid},      {"BLUEMIN.BMP", Rule::no_grid},
    {"AMETH.BMP", Rule::no_grid},       {"CLOUDS.BMP", Rule::no_grid},       {"FURTEX.BMP", Rule::no_grid},
    {"LEAFTEX.BMP", Rule::no_grid},     {"ASTER.BMP", Rule::no_grid},        {"SEA.BMP", Rule::no_grid},
    {"CLOUDS.BMP", Rule::dark_border},  {"SPARKS.BMP", Rule::dark_border},   {"BLUEMIN.BMP", Rule::dark_border},
    {"CAUST00.BMP", Rule::seamless},    {"CAUST17.BMP", Rule::seamless},     {"FURTEX.BMP", Rule::seamless},
    {"TREETEX.BMP", Rule::seamless},    {"GEOMTEX1.BMP", Rule::seamless},    {"LEAFTEX.BMP", Rule::seamless},
    {"SEA.BMP", Rule::seamless},        {"TONNEL2.BMP", Rule::seamless},     {"PYRITE.BMP", Rule::seamless},
    {"AZURITE.BMP", Rule::seamless},    {"MUSOR.BMP", Rule::seamless},       {"ASTER.BMP", Rule::seamless},
    {"SS_02.BMP", Rule::seamless},      {"SPH_01.BMP", Rule::seamless},      {"CLOUD.BMP", Rule::seamless},
    {"-02.BMP", Rule::no_grid},         {"-02.BMP", Rule::seamless},         {"SS_03.BMP", Rule::seamless},
    {"PYRITE.BMP", Rule::sparse_light},
};

constexpr double sharpest_natural_peak = 25; // times the mean power round it
constexpr double darkest_border_mean = 2 / 255.0, brightest_border = 16 / 255.0;
constexpr double widest_seam = 2.5; // times the mean step between neighbours
constexpr double dim_grey = 0.15, largest_lit_share = 0.03;

TEST(ContentPictures, FollowTheirRules)
{
    for (const Case& c : cases) {
        const Luma l = picture(c.name);
        if (l.width == 0)
            continue;
        switch (c.rule) {
        case Rule::no_grid:
            // In its brightness (a lattice of shades) or in its edges (of seams).
            EXPECT_LT(std::max(sharpest_strong_peak(l), sharpest_strong_peak(edges(l))), sharpest_natural_peak)
                << c.name << " shows a regular grid";
            break;
        case Rule::dark_border: {
            const Border b = border(l);
            EXPECT_LE(b.mean, darkest_border_mean) << c.name << " shows its border";
            EXPECT_LE(b.brightest, brightest_border) << c.name << " shows its border";
            break;
        }
        case Rule::seamless:
            for (bool vertical : {false, true}) {
                const Seam s = seam(l, vertical);
                EXPECT_LE(s.across_wrap, widest_seam * s.inside + 1 / 255.0)
                    << c.name << (vertical ? " shows a seam between bottom and top" : " shows a seam between right and left")
                    << " (a step of " << s.across_wrap << " against " << s.inside << " inside)";
            }
            break;
        case Rule::sparse_light:
            EXPECT_LE(lit_share(l, dim_grey), largest_lit_share) << c.name << " covers what it is added over";
            break;
        }
    }
}

// The caustic frames play round and round: the step from the last frame back to
// the first is no larger than a step between neighbouring frames.
double mean_step(const Luma& a, const Luma& b)
{
    double sum = 0;
    for (size_t i = 0; i < a.values.size(); ++i)
        sum += std::abs(a.values[i] - b.values[i]);
    return sum / double(a.values.size());
}

TEST(ContentPictures, CausticsLoop)
{
    constexpr int frames = 32;
    std::vector<Luma> caustics;
    for (int k = 0; k < frames; ++k)
        caustics.push_back(picture("CAUST" + std::string(k < 10 ? "0" : "") + std::to_string(k) + ".BMP"));
    double largest_inside = 0;
    for (int k = 0; k + 1 < frames; ++k)
        largest_inside = std::max(largest_inside, mean_step(caustics[size_t(k)], caustics[size_t(k) + 1]));
    EXPECT_GT(largest_inside, 1 / 255.0) << "the caustic frames do not move";
    EXPECT_LE(mean_step(caustics.back(), caustics.front()), 1.5 * largest_inside)
        << "the caustics jump where their loop starts again";
}

} // namespace
