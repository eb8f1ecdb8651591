#include "meshes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>

#include "paint.h"

namespace {

struct Vec3 {
    double x = 0, y = 0, z = 0;
};
Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(Vec3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

constexpr double tau = 6.283185307179586;

struct Point {
    Vec3 p;
    double u = 0, v = 0;
};

// Triangles and points of a mesh under construction.
struct Build {
    std::vector<Point> points;
    std::vector<int> tris; // three point indices a face
    size_t faces() const { return tris.size() / 3; }
};

// A closed or open surface over u (around, 0 … 1) and v (along, 0 … 1).
using Surface = std::function<Vec3(double u, double v)>;

enum class Topology {
    sphere, // closed: a pole at each end of v, seamless in u
    torus,  // closed: seamless in u and v
    tube,   // open at both ends of v, seamless in u
};

// Texture coordinates mirror at the middle of a seamless direction, so the picture
// meets itself without a seam where the grid closes.
double mirror(double t) { return 1 - std::abs(2 * t - 1); }

int faces_of(Topology topology, int nu, int nv)
{
    switch (topology) {
    case Topology::sphere:
        return 2 * nu * (nv - 1);
    case Topology::torus:
    case Topology::tube:
        return 2 * nu * nv;
    }
    return 0;
}

// The grid size whose faces come closest to budget from below, about aspect times
// as many steps around as along.
void choose_grid(Topology topology, int budget, double aspect, int& nu, int& nv)
{
    double best = 1e18;
    // A sphere's poles join nu faces; the show's loader takes at most 29 a vertex.
    const int max_around = topology == Topology::sphere ? 20 : 400;
    auto search = [&](int first_v, int last_v) {
        for (int v = first_v; v <= last_v; ++v)
            for (int u = 3; u <= max_around; ++u) {
                const int f = faces_of(topology, u, v);
                if (f > budget)
                    break;
                const int along = topology == Topology::sphere ? v - 1 : v;
                const double score = double(budget - f) + 2.0 * std::abs(double(u) - aspect * double(along));
                if (score < best) {
                    best = score;
                    nu = u;
                    nv = v;
                }
            }
    };
    search(2, 400);
    // A piece too small for two steps along is one band of faces (a small flat
    // screen); a sphere needs two.
    if (best == 1e18 && topology != Topology::sphere)
        search(1, 1);
    if (best == 1e18) {
        std::fprintf(stderr, "halvekin-generate-content: no grid fits %d faces\n", budget);
        std::exit(1);
    }
}

void add_quad(Build& b, int a, int c, int d, int e)
{
    b.tris.insert(b.tris.end(), {a, c, d, a, d, e});
}

// Adds the surface as a grid; returns the index of its first face.
void add_grid(Build& b, Topology topology, int nu, int nv, const Surface& s)
{
    const int base = int(b.points.size());
    const int first_tri = int(b.tris.size());
    auto point = [&](double u, double v) { b.points.push_back({s(u, v), mirror(u), topology == Topology::torus ? mirror(v) : v}); };
    if (topology == Topology::sphere) {
        point(0.5, 0);
        for (int j = 1; j < nv; ++j)
            for (int i = 0; i < nu; ++i)
                point(double(i) / nu, double(j) / nv);
        point(0.5, 1);
        const int south = base, north = base + 1 + nu * (nv - 1);
        auto ring = [&](int j, int i) { return base + 1 + (j - 1) * nu + (i % nu); };
        for (int i = 0; i < nu; ++i) {
            b.tris.insert(b.tris.end(), {south, ring(1, i + 1), ring(1, i)});
            b.tris.insert(b.tris.end(), {north, ring(nv - 1, i), ring(nv - 1, i + 1)});
        }
        for (int j = 1; j < nv - 1; ++j)
            for (int i = 0; i < nu; ++i)
                add_quad(b, ring(j, i), ring(j, i + 1), ring(j + 1, i + 1), ring(j + 1, i));
    } else {
        const int rows = topology == Topology::torus ? nv : nv + 1;
        for (int j = 0; j < rows; ++j)
            for (int i = 0; i < nu; ++i)
                point(double(i) / nu, double(j) / nv);
        auto at = [&](int j, int i) { return base + (j % rows) * nu + (i % nu); };
        for (int j = 0; j < nv; ++j)
            for (int i = 0; i < nu; ++i)
                add_quad(b, at(j, i), at(j, i + 1), at(j + 1, i + 1), at(j + 1, i));
    }
    // Faces run clockwise seen from outside: flip the piece if its signed volume
    // about its own centre says they run the other way.
    Vec3 centre;
    for (size_t i = size_t(base); i < b.points.size(); ++i)
        centre = centre + b.points[i].p;
    centre = centre * (1.0 / double(b.points.size() - size_t(base)));
    double volume = 0;
    for (size_t t = size_t(first_tri); t < b.tris.size(); t += 3) {
        const Vec3 p0 = b.points[size_t(b.tris[t])].p - centre, p1 = b.points[size_t(b.tris[t + 1])].p - centre,
                   p2 = b.points[size_t(b.tris[t + 2])].p - centre;
        volume += dot(p0, cross(p1, p2));
    }
    if (volume > 0)
        for (size_t t = size_t(first_tri); t < b.tris.size(); t += 3)
            std::swap(b.tris[t + 1], b.tris[t + 2]);
}

// Brings a piece to exactly budget faces: splits faces at their centres (two faces
// and one point each, flat, so nothing shows), and for an odd remainder one edge
// of the open border.
void split_to(Build& b, size_t first_tri_index, int budget)
{
    const int have = int(b.faces()) - int(first_tri_index / 3);
    const int missing = budget - have;
    if (missing < 0) {
        std::fprintf(stderr, "halvekin-generate-content: a piece has %d faces, more than its %d\n", have, budget);
        std::exit(1);
    }
    const int original = have;
    const int splits = missing / 2;
    for (int k = 0; k < splits; ++k) {
        const size_t f = first_tri_index / 3 + size_t((2 * k + 1) * original / (2 * splits));
        const int a = b.tris[3 * f], c = b.tris[3 * f + 1], d = b.tris[3 * f + 2];
        const Point& pa = b.points[size_t(a)];
        const Point& pc = b.points[size_t(c)];
        const Point& pd = b.points[size_t(d)];
        b.points.push_back({(pa.p + pc.p + pd.p) * (1.0 / 3), (pa.u + pc.u + pd.u) / 3, (pa.v + pc.v + pd.v) / 3});
        const int m = int(b.points.size()) - 1;
        b.tris[3 * f + 2] = m;
        b.tris.insert(b.tris.end(), {c, d, m, d, a, m});
    }
    if (missing % 2 == 1) {
        // An odd remainder splits an edge of the open border: one face and one point.
        const size_t f = first_tri_index / 3;
        auto edge_uses = [&](int p, int q) {
            int n = 0;
            for (size_t t = first_tri_index; t < b.tris.size(); t += 3)
                for (int e = 0; e < 3; ++e) {
                    const int x = b.tris[t + size_t(e)], y = b.tris[t + size_t((e + 1) % 3)];
                    n += (x == p && y == q) || (x == q && y == p);
                }
            return n;
        };
        int e = 0;
        while (e < 3 && edge_uses(b.tris[3 * f + size_t(e)], b.tris[3 * f + size_t((e + 1) % 3)]) != 1)
            ++e;
        if (e == 3) {
            std::fprintf(stderr, "halvekin-generate-content: an odd face count needs an open piece\n");
            std::exit(1);
        }
        const int p = b.tris[3 * f + size_t(e)], q = b.tris[3 * f + size_t((e + 1) % 3)],
                  r = b.tris[3 * f + size_t((e + 2) % 3)];
        const Point& pp = b.points[size_t(p)];
        const Point& pq = b.points[size_t(q)];
        b.points.push_back({(pp.p + pq.p) * 0.5, (pp.u + pq.u) / 2, (pp.v + pq.v) / 2});
        const int m = int(b.points.size()) - 1;
        b.tris[3 * f] = p;
        b.tris[3 * f + 1] = m;
        b.tris[3 * f + 2] = r;
        b.tris.insert(b.tris.end(), {m, q, r});
    }
}

// One shape of a group: a surface on a grid, repeated count times with the copy
// number given to the surface.
struct Shape {
    Topology topology;
    double aspect; // steps around per step along
    int count;
    std::function<Vec3(int copy, double u, double v)> surface;
};

struct GroupPlan {
    const char* texture;
    int faces;
    std::vector<Shape> shapes; // the group's faces shared out by count
};

struct MeshPlan {
    const char* name;
    int faces, vertices;
    double extent_x, extent_y, extent_z;
    std::vector<GroupPlan> groups;
};

// Building blocks of the shapes ------------------------------------------------

Vec3 on_sphere(double u, double v, double rx, double ry, double rz)
{
    const double a = tau * u, b = tau / 2 * v;
    return {rx * std::sin(b) * std::cos(a), -ry * std::cos(b), rz * std::sin(b) * std::sin(a)};
}

double lump(double u, double v, int seed, double amount)
{
    return 1 + amount * (fbm(float(u), float(v), 3, 3, uint32_t(seed)) - 0.5f) * 2;
}

Vec3 on_torus(double u, double v, double major, double minor, double flatten)
{
    const double a = tau * u, b = tau * v;
    const double r = major + minor * std::cos(b);
    return {r * std::cos(a), flatten * minor * std::sin(b), r * std::sin(a)};
}

Vec3 turn_y(Vec3 p, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    return {c * p.x + s * p.z, p.y, -s * p.x + c * p.z};
}

Vec3 turn_x(Vec3 p, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    return {p.x, c * p.y - s * p.z, s * p.y + c * p.z};
}

Vec3 turn_z(Vec3 p, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    return {c * p.x - s * p.y, s * p.x + c * p.y, p.z};
}

// A box from (x0, y0, z0) to (x1, y1, z1) as a sphere grid of 4 × 3: its 8 corners
// and two pole points in the middle of the bottom and top faces.
Vec3 on_box(double u, double v, Vec3 lo, Vec3 hi)
{
    const Vec3 s = on_sphere(u + 0.125, v, 1, 1, 1);
    auto pick = [](double c, double a, double b) { return c < -0.3 ? a : (c > 0.3 ? b : (a + b) / 2); };
    return {pick(s.x, lo.x, hi.x), pick(s.y, lo.y, hi.y), pick(s.z, lo.z, hi.z)};
}

// A flat rectangle facing +z, u across and v up, as a one-sided tube folded flat:
// it keeps texture coordinates 0 … 1 across its front.
Vec3 on_screen(double u, double v, double w, double h, double z)
{
    const double across = u < 0.5 ? u * 2 : 2 - u * 2;
    const double depth = u < 0.5 ? 0 : -0.001;
    return {(across - 0.5) * w, (v - 0.5) * h, z + depth};
}

// The heart's outline from the tip round the right lobe to the notch and back round
// the left lobe; x across, y up, about -1 ... 1. Each lobe is a circle of radius
// 0.42 about (±0.5, 0.4), met by a straight side from the tip.
constexpr double heart_outline[][2] = {
    {0, -1}, {0.9, 0.22},   {0.87, 0.6},   {0.58, 0.82}, {0.24, 0.74},
    {0, 0.45}, {-0.24, 0.74}, {-0.58, 0.82}, {-0.87, 0.6}, {-0.9, 0.22},
};
constexpr int heart_outline_points = int(std::size(heart_outline));
static_assert(heart_outline_points == 10, "HEART has 12 vertices: the outline and two poles");

// The sculpture: four slim ribbons from a foot on its axis out round a low waist
// and in again to a tall tip on the axis, two winding one way and two the other,
// so that they cross as the staves of an open lantern of light. The box the show
// gives the sculpture is larger than the view; the waist lies low, where the
// near side stays above the caption and the far side below the frame's top, and
// the tip, which alone reaches the top of the box, stays on the axis the
// sculpture turns on. The glowing discs below show between the ribbons.
constexpr int art_ribbons = 4;
constexpr double art_waist = 0.3; // of the height, from the foot

// The angle round the axis of ribbon k at t = 0 … 1 from foot to tip.
double art_angle(int ribbon, double t)
{
    const double winding = ribbon % 2 == 0 ? 0.5 : -0.5; // opposite ribbons wind alike
    return tau * (winding * t + 0.25 * ribbon);
}

// The centre line of ribbon k (x across, y up).
Vec3 art_strand(int ribbon, double t)
{
    const double reach = t < art_waist ? std::sin(tau / 4 * t / art_waist)
                                       : std::pow(std::cos(tau / 4 * (t - art_waist) / (1 - art_waist)), 1.6);
    const double a = art_angle(ribbon, t);
    return {1.39 * reach * std::cos(a), 2.2 * t - 1.1, 1.67 * reach * std::sin(a)};
}

// A point of ribbon k: u round its flat section, v along it. The ribbon lies on
// the lantern's surface, its broad face turned outwards to the light, and narrows
// towards the ends where the ribbons meet.
Vec3 art_ribbon(int ribbon, double u, double v)
{
    const Vec3 centre = art_strand(ribbon, v);
    const Vec3 along = art_strand(ribbon, v + 1e-4) - art_strand(ribbon, v - 1e-4);
    const double a = art_angle(ribbon, v);
    Vec3 side = cross(along, Vec3{std::cos(a), 0, std::sin(a)});
    side = side * (1 / std::sqrt(dot(side, side)));
    Vec3 normal = cross(side, along);
    normal = normal * (1 / std::sqrt(dot(normal, normal)));
    const double width = 0.035 + 0.065 * std::sin(tau / 2 * v), thickness = 0.015;
    return centre + side * (width * std::cos(tau * u)) + normal * (thickness * std::sin(tau * u));
}

// A sphere grid point pushed out towards the faces of its box: a rounded box of
// half sizes (x, y, z), squarer the smaller squareness is (1 is the ellipsoid).
Vec3 on_rounded_box(double u, double v, Vec3 half, double squareness)
{
    const Vec3 s = on_sphere(u, v, 1, 1, 1);
    auto push = [&](double c) { return std::copysign(std::pow(std::abs(c), squareness), c); };
    return {push(s.x) * half.x, push(s.y) * half.y, push(s.z) * half.z};
}

// The junk heap inside the text ring (drawn at 0.3, the ring of radius 0.8 and 1 high
// in the scene, so 2.67 here and from y −1.67 to 1.67; the box runs ±5.5 across
// and ±3.27 up). Plates, beams and crates lie in a low mound inside the ring,
// below its lettering; a few beams flung far out lie on the ground; two
// thin bent rods stand up out of the heap, the taller to the top of the box, thin
// enough that the lettering reads past them.
constexpr int junk_pieces = 24;
constexpr int flung_beams = 4;
constexpr int junk_rods = 2;
constexpr double ground = -3.27;

// The half sizes of a piece of the mound: a plate, a beam or a crate.
Vec3 junk_shape(uint32_t n)
{
    const double size = 0.4 + 0.3 * hash01(n, 3, 0, 61);
    switch (n % 3) {
    case 0:
        return {size * 1.6, 0.08, size * 1.1};
    case 1:
        return {size * 1.9, 0.2, 0.22};
    default:
        return {size * 0.8, size * 0.7, size * 0.8};
    }
}

Vec3 junk_piece(int k, double u, double v)
{
    const uint32_t n = uint32_t(k);
    if (k < flung_beams) {
        // a beam lying along the ground, its outer end at the edge of the box
        const double length = 0.8 + 0.3 * hash01(n, 1, 0, 61);
        Vec3 p = on_rounded_box(u, v, {length, 0.12, 0.2}, 0.35);
        p = turn_y(p, 0.5 * (hash01(n, 2, 0, 61) - 0.5));
        return turn_y(p + Vec3{5.5 - length, ground + 0.12, 0}, tau * k / flung_beams);
    }
    if (k < flung_beams + junk_rods) {
        // a rod from inside the heap, bending over as it rises
        const int r = k - flung_beams;
        const double top = r == 0 ? -ground : 0.4, bottom = ground + 0.6, half = (top - bottom) / 2;
        Vec3 p = on_sphere(u, v, 0.07, half, 0.07);
        const double rise = (p.y + half) / (2 * half);
        p.x += (r == 0 ? 0.7 : -0.9) * rise * rise;
        return turn_y(p + Vec3{0.3 - 0.8 * r, bottom + half, 0.2 + 0.5 * r}, 1.3 * r);
    }
    const Vec3 half = junk_shape(n);
    const double radius = 1.7 * std::sqrt(hash01(n, 4, 0, 61));
    const double angle = tau * hash01(n, 5, 0, 61);
    const double mound = 0.7 * (1 - radius / 2) * hash01(n, 6, 0, 61);
    Vec3 p = on_rounded_box(u, v, half, 0.3);
    p = turn_x(p, 0.7 * (hash01(n, 7, 0, 61) - 0.5));
    p = turn_z(p, 0.7 * (hash01(n, 10, 0, 61) - 0.5));
    p = turn_y(p, tau * hash01(n, 8, 0, 61));
    return p + Vec3{radius * std::cos(angle), ground + 0.25 + mound, radius * std::sin(angle)};
}

// Half the width (x) and depth (z) of the monitor's block of screens.
constexpr Vec3 monitor_half = {0.45, 0, 0.55};

const std::vector<MeshPlan>& mesh_plans()
{
    using T = Topology;
    static const std::vector<MeshPlan> plans = {
        {"NOTHING", 5880, 3028, 8.57, 3.42, 7.26, {
            {"-05.BMP", 5880, {{T::torus, 3, 1, [](int, double u, double v) {
                // a knotted, lumpy ring twisting as it goes round
                Vec3 p = on_torus(u, v, 3, 1.1 * lump(u, v, 5, 0.25), 1);
                return turn_z(p, 0.35 * std::sin(tau * u * 2)); }}}}}},
        {"SPICHKI", 3756, 2912, 24.55, 26.07, 26.07, {
            {"-03.BMP", 3756, {{T::sphere, 0.5, 36, [](int k, double u, double v) {
                // a burst of matches: a thin stick with a head, pointing outwards
                const double head = v > 0.85 ? 1.8 : 1.0;
                Vec3 p = on_sphere(u, v, 0.35 * head, 6, 0.35 * head);
                p.y += 6.5;
                p = turn_z(p, tau * hash01(uint32_t(k), 1, 0, 3));
                return turn_y(p, tau * hash01(uint32_t(k), 2, 0, 3)); }}}}}},
        {"VERT_OBJ", 1148, 1146, 12.83, 7.17, 12.69, {
            {"HR_00.BMP", 398, {{T::sphere, 1, 1, [](int, double u, double v) {
                Vec3 p = on_sphere(u, v, 1.2, 3.5, 1.2);
                return turn_y(p, p.y * 0.6); }}}},
            {"HR_01.BMP", 750, {{T::torus, 5, 1, [](int, double u, double v) {
                Vec3 p = on_torus(u, v, 5, 0.8 + 0.4 * std::cos(tau * u * 8), 0.6);
                return p; }}}}}},
        {"FLOWER", 1260, 658, 7.91, 2.11, 6.67, {
            {"ODUV_01.BMP", 36, {{T::sphere, 1, 1, [](int, double u, double v) {
                Vec3 p = on_sphere(u, v, 0.7, 0.35, 0.7); p.y += 0.6; return p; }}}},
            {"ODUV_02.BMP", 288, {{T::sphere, 1, 8, [](int k, double u, double v) {
                Vec3 p = on_sphere(u, v, 1.3, 0.15, 0.45);
                p.x += 1.5; p.y += 0.45 + 0.25 * (p.x / 2.8) * (p.x / 2.8);
                return turn_y(p, tau * k / 8); }}}},
            {"ODUV_03.BMP", 936, {{T::sphere, 1, 5, [](int k, double u, double v) {
                Vec3 p = on_sphere(u, v, 2.0, 0.12, 0.7);
                p.x += 2.0; p.y -= 0.2 + 0.1 * (p.x / 4) * (p.x / 4);
                return turn_y(p, tau * (k + 0.5) / 5); }}}}}},
        {"HN_MAIN", 3666, 1901, 5.40, 3.11, 5.79, {
            {"-02.BMP", 3666, {{T::torus, 3, 1, [](int, double u, double v) {
                // a ring that twists through itself like a trefoil
                const double a = tau * u;
                const Vec3 c{std::sin(a) + 2 * std::sin(2 * a), -std::sin(3 * a) * 0.8, std::cos(a) - 2 * std::cos(2 * a)};
                const Vec3 p = on_torus(0, v, 0, 0.55 * lump(u, v, 9, 0.2), 1);
                return c + Vec3{p.x * std::cos(a), p.y, p.x * std::sin(a)}; }}}}}},
        {"HN_ALPHA", 960, 490, 6.89, 0.33, 6.64, {
            {"VAU.BMP", 960, {{T::torus, 3, 1, [](int, double u, double v) {
                return on_torus(u, v, 2.6, 0.8 + 0.15 * std::sin(tau * u * 6), 0.2); }}}}}},
        {"HEART", 20, 12, 1.07, 0.84, 0.53, {
            {"H_01.BMP", 20, {{T::sphere, 10, 1, [](int, double u, double v) {
                // one ring of ten points round the outline, a pole in front and one
                // behind: seen from any side but the edge, a tip, two round lobes
                // and the notch between them
                const int i = int(std::lround(u * heart_outline_points)) % heart_outline_points;
                const double s = std::sin(tau / 2 * v);
                return Vec3{heart_outline[i][0] * s, heart_outline[i][1] * s, -0.3 * std::cos(tau / 2 * v)}; }}}}}},
        {"D_SCROBJ", 1136, 756, 1.78, 2.52, 1.78, {
            // A spinning top of a crystal: a spindle with a ring round its waist and
            // a collar round its upper cone. Everything lies inside the double cone
            // from the tips to the ring, so that tilted towards the camera and
            // turning it never leaves the frame.
            {"T-00.BMP", 192, {{T::sphere, 2, 1, [](int, double u, double v) {
                Vec3 p = on_sphere(u, v, 0.45, 0.06, 0.45); p.y += 0.55; return p; }}}},
            {"T-01.BMP", 320, {{T::torus, 3, 1, [](int, double u, double v) {
                return on_torus(u, v, 0.75, 0.12, 1); }}}},
            {"T-02.BMP", 624, {{T::sphere, 2, 1, [](int, double u, double v) {
                // cut as a crystal: four flat faces round a short waist, and
                // straight four-sided points above and below it
                const double y = on_sphere(u, v, 1, 1.26, 1).y, a = tau * u;
                const double taper = 0.6 * std::min(1.0, (1 - std::abs(y) / 1.26) / 0.8);
                const double square = 1 / (std::abs(std::cos(a)) + std::abs(std::sin(a)));
                return Vec3{taper * square * std::cos(a), y, taper * square * std::sin(a)}; }}}}}},
        {"MONITOR", 288, 495, 1.06, 1.09, 1.19, {
            // A block of four screens on a stand: the camera circles the tower,
            // so a screen on every side keeps a letter turned towards it.
            {"HR_00.BMP", 12, {{T::sphere, 4, 1, [](int, double u, double v) {
                return on_box(u, v, {-0.4, -0.55, -0.45}, {0.4, -0.5, 0.45}); }}}},
            {"HR_04.BMP", 24, {{T::sphere, 4, 2, [](int k, double u, double v) {
                // the stand's neck, and the lid on the block
                return k == 0 ? on_box(u, v, {-0.1, -0.5, -0.1}, {0.1, -0.27, 0.1})
                              : on_box(u, v, {-0.5, 0.47, -0.6}, {0.5, 0.5, 0.6}); }}}},
            {"HR_05.BMP", 96, {{T::sphere, 4, 8, [](int k, double u, double v) {
                // the frame round the screens: a post at each corner of the block,
                // and a rail along the foot of each side
                const double t = 0.08, x = monitor_half.x, z = monitor_half.z;
                const Vec3 lo[8] = {{-x - t / 2, -0.27, -z - t / 2}, {x - t / 2, -0.27, -z - t / 2},
                                    {-x - t / 2, -0.27, z - t / 2},  {x - t / 2, -0.27, z - t / 2},
                                    {-x, -0.27, -z - t / 2},        {-x, -0.27, z - t / 2},
                                    {-x - t / 2, -0.27, -z},        {x - t / 2, -0.27, -z}};
                const Vec3 size[8] = {{t, 0.74, t}, {t, 0.74, t}, {t, 0.74, t}, {t, 0.74, t},
                                      {2 * x, t, t}, {2 * x, t, t}, {t, t, 2 * z}, {t, t, 2 * z}};
                return on_box(u, v, lo[k], lo[k] + size[k]); }}}},
            {"MON_01.BMP", 120, {{T::sphere, 4, 1, [](int, double u, double v) {
                return on_box(u, v, {-monitor_half.x, -0.27, -monitor_half.z}, {monitor_half.x, 0.47, monitor_half.z}); }}}},
            {"8BUKV-01.BMP", 36, {{T::tube, 0.5, 4, [](int k, double u, double v) {
                // one screen on each side, just proud of the block
                const bool across_z = k % 2 == 0;
                const double width = 2 * (across_z ? monitor_half.x : monitor_half.z) - 0.1;
                const double out = (across_z ? monitor_half.z : monitor_half.x) + 0.015;
                return turn_y(on_screen(u, v, width, 0.62, out) + Vec3{0, 0.1, 0}, tau / 4 * k); }}}}}},
        {"CIRCLE", 1408, 928, 3.63, 0.43, 3.63, {
            {"T-03.BMP", 1408, {{T::torus, 2.75, 1, [](int, double u, double v) {
                return on_torus(u, v, 1.6, 0.22 + 0.04 * std::cos(tau * u * 16), 1); }}}}}},
        {"MUSHROOM", 896, 538, 7.37, 6.98, 7.18, {
            {"MUH_00.BMP", 432, {{T::sphere, 2, 1, [](int, double u, double v) {
                Vec3 p = on_sphere(u, std::min(v, 0.55) + std::max(0.0, v - 0.55) * 0.2, 3.6, 2.5, 3.6);
                p.y += 2.5; return p; }}}},
            {"MUH_01.BMP", 304, {{T::sphere, 1, 1, [](int, double u, double v) {
                Vec3 p = on_sphere(u, v, 0.9, 2.6, 0.9); p.y -= 0.6; return p; }}}},
            {"MUH_02.BMP", 160, {{T::torus, 2, 1, [](int, double u, double v) {
                Vec3 p = on_torus(u, v, 2.0, 1.4, 0.15); p.y += 2.6; return p; }}}}}},
        {"SPHERE", 500, 301, 1.50, 1.50, 1.50, {
            {"0-0.BMP", 500, {{T::sphere, 2, 1, [](int, double u, double v) { return on_sphere(u, v, 0.75, 0.75, 0.75); }}}}}},
        {"LIQ", 2136, 1106, 5.84, 3.85, 6.46, {
            {"CV_00.BMP", 696, {{T::sphere, 2, 1, [](int, double u, double v) {
                Vec3 p = on_sphere(u, v, 2.0, 1.4, 2.2);
                return p * lump(u, v, 13, 0.35); }}}},
            {"CV_01.BMP", 1200, {{T::sphere, 2, 3, [](int k, double u, double v) {
                Vec3 p = on_sphere(u, v, 0.9, 0.9, 0.9) * lump(u, v, 20 + k, 0.3);
                return turn_y(p + Vec3{2.0, 0.4 * k - 0.3, 0}, tau * k / 3 + 0.5); }}}},
            {"T-01.BMP", 240, {{T::sphere, 2, 4, [](int k, double u, double v) {
                Vec3 p = on_sphere(u, v, 0.35, 0.35, 0.35);
                return turn_y(p + Vec3{2.7, 1.0 - 0.5 * k, 0}, tau * k / 4 + 1.2); }}}}}},
        {"GOLD", 2376, 1254, 3.19, 0.61, 2.68, {
            {"GOLD_00.BMP", 288, {{T::sphere, 2, 4, [](int k, double u, double v) {
                Vec3 p = on_sphere(u, v, 0.25, 0.12, 0.22) * lump(u, v, 30 + k, 0.3);
                return turn_y(p + Vec3{1.35, -0.1, 0}, tau * k / 4 + 0.4); }}}},
            {"GOLD.BMP", 2088, {{T::sphere, 2, 1, [](int, double u, double v) {
                return on_sphere(u, v, 1.3, 0.3, 1.1) * lump(u, v, 40, 0.35); }}}}}},
        {"COSMOS", 3420, 1845, 10.02, 10.39, 9.80, {
            {"CTREM_00.BMP", 3420, {{T::sphere, 2, 1, [](int, double u, double v) {
                const double spikes = 1 + 0.35 * std::pow(std::abs(std::sin(tau * u * 6) * std::sin(tau / 2 * v * 6)), 4.0);
                return on_sphere(u, v, 5, 5, 5) * spikes; }}}}}},
        {"ASTEROID", 80, 64, 0.58, 0.60, 0.60, {
            {"ASTER.BMP", 80, {{T::sphere, 1.6, 1, [](int, double u, double v) {
                return on_sphere(u, v, 0.29, 0.3, 0.3) * lump(u, v, 50, 0.45); }}}}}},
        {"POD1", 1088, 1549, 1.79, 2.72, 1.79, {
            {"SS_02.BMP", 992, {{T::sphere, 2, 1, [](int, double u, double v) {
                Vec3 p = on_sphere(u, v, 0.9, 1.2, 0.9);
                const double ribs = 1 + 0.08 * std::cos(tau * u * 8);
                return Vec3{p.x * ribs, p.y - 0.15, p.z * ribs}; }}}},
            {"SS_03.BMP", 96, {{T::sphere, 2, 1, [](int, double u, double v) {
                Vec3 p = on_sphere(u, v, 0.35, 0.25, 0.35); p.y += 1.1; return p; }}}}}},
        {"POD2", 80, 66, 0.41, 0.43, 0.43, {
            {"SPH_01.BMP", 80, {{T::sphere, 1.6, 1, [](int, double u, double v) { return on_sphere(u, v, 0.2, 0.21, 0.21); }}}}}},
        {"ART", 785, 659, 2.78, 2.19, 3.34, {
            {"-04.BMP", 785, {{T::tube, 0.1, art_ribbons, [](int k, double u, double v) {
                return art_ribbon(k, u, v); }}}}}},
        {"MUSORKA", 2304, 1434, 11.05, 6.54, 11.05, {
            {"MUSOR.BMP", 2304, {{T::sphere, 2, junk_pieces, [](int k, double u, double v) {
                return junk_piece(k, u, v); }}}}}},
        {"KORONA", 1556, 997, 5.54, 3.21, 5.63, {
            {"KRD_00.BMP", 20, {{T::sphere, 1.5, 1, [](int, double u, double v) {
                Vec3 p = on_sphere(u, v, 0.3, 0.35, 0.3); p.y += 1.6; return p; }}}},
            {"GOLD_01.BMP", 1296, {{T::tube, 4.5, 1, [](int, double u, double v) {
                // the band, its top edge rising to eight points
                const double spike = std::pow(std::abs(std::cos(tau * u * 4)), 6.0);
                const double h = -1.2 + v * (1.2 + 0.8 * spike) * 1.5;
                const double r = 2.6 + 0.15 * std::sin(tau * v) ;
                return Vec3{r * std::cos(tau * u), h, r * std::sin(tau * u)}; }}}},
            {"KRD_03.BMP", 160, {{T::sphere, 1.6, 2, [](int k, double u, double v) {
                Vec3 p = on_sphere(u, v, 0.3, 0.3, 0.3);
                return turn_y(p + Vec3{2.75, -0.3, 0}, tau * (0.25 + 0.5 * k)); }}}},
            {"KRD_01.BMP", 80, {{T::sphere, 1.6, 1, [](int, double u, double v) {
                Vec3 p = on_sphere(u, v, 0.35, 0.35, 0.35);
                return p + Vec3{0, -0.3, 2.75}; }}}}}},
    };
    return plans;
}

// Adds vertices that repeat existing ones (same place, same texture point), each
// taking over one corner of a face, until the mesh has the planned count: the
// show never lights its meshes, so such a split does not change the picture.
void duplicate_to(Build& b, int vertices)
{
    std::vector<int> uses(b.points.size(), 0);
    for (int i : b.tris)
        uses[size_t(i)] += 1;
    const int missing = vertices - int(b.points.size());
    if (missing < 0) {
        std::fprintf(stderr, "halvekin-generate-content: %zu vertices, more than the planned %d\n", b.points.size(), vertices);
        std::exit(1);
    }
    const size_t corners = b.tris.size();
    size_t c = 0;
    for (int k = 0; k < missing; ++k) {
        for (size_t tries = 0;; ++tries) {
            c = (c + 7919) % corners; // a prime stride spreads the splits over the mesh
            const int old = b.tris[c];
            if (uses[size_t(old)] >= 2)
                break;
            if (tries > corners) {
                std::fprintf(stderr, "halvekin-generate-content: no corner left to split\n");
                std::exit(1);
            }
        }
        const int old = b.tris[c];
        uses[size_t(old)] -= 1;
        b.points.push_back(b.points[size_t(old)]);
        uses.push_back(1);
        b.tris[c] = int(b.points.size()) - 1;
    }
}

archive_format::Mesh build_mesh(const MeshPlan& plan)
{
    Build b;
    archive_format::Mesh mesh;
    for (const GroupPlan& g : plan.groups) {
        mesh.groups.push_back({uint16_t(b.faces()), g.texture});
        int copies = 0;
        for (const Shape& s : g.shapes)
            copies += s.count;
        int copy_index = 0;
        for (const Shape& s : g.shapes)
            for (int k = 0; k < s.count; ++k, ++copy_index) {
                // Closed pieces take even shares; an odd face goes to the last piece.
                const int pairs = g.faces / 2;
                const int budget = 2 * (pairs / copies + (copy_index < pairs % copies ? 1 : 0)) +
                                   (copy_index == copies - 1 ? g.faces % 2 : 0);
                int nu = 0, nv = 0;
                choose_grid(s.topology, budget, s.aspect, nu, nv);
                const size_t first = b.tris.size();
                add_grid(b, s.topology, nu, nv, [&](double u, double v) { return s.surface(k, u, v); });
                split_to(b, first, budget);
            }
    }
    if (int(b.faces()) != plan.faces) {
        std::fprintf(stderr, "halvekin-generate-content: %s has %zu faces, not %d\n", plan.name, b.faces(), plan.faces);
        std::exit(1);
    }
    duplicate_to(b, plan.vertices);

    // Positions to the planned extent with the minimum at 0 on every axis, in the
    // archive's fixed point (value / 65535).
    Vec3 lo{1e18, 1e18, 1e18}, hi{-1e18, -1e18, -1e18};
    for (const Point& p : b.points) {
        lo = {std::min(lo.x, p.p.x), std::min(lo.y, p.p.y), std::min(lo.z, p.p.z)};
        hi = {std::max(hi.x, p.p.x), std::max(hi.y, p.p.y), std::max(hi.z, p.p.z)};
    }
    auto fixed = [](double value, double low, double high, double extent) {
        return uint32_t(std::lround((value - low) / (high - low) * extent * 65535.0));
    };
    for (const Point& p : b.points) {
        archive_format::Vertex v;
        v.x = fixed(p.p.x, lo.x, hi.x, plan.extent_x);
        v.y = fixed(p.p.y, lo.y, hi.y, plan.extent_y);
        v.z = fixed(p.p.z, lo.z, hi.z, plan.extent_z);
        v.u = uint8_t(std::min(255L, std::lround(p.u * 255.0)));
        v.v = uint8_t(std::min(255L, std::lround(p.v * 255.0)));
        mesh.vertices.push_back(v);
    }
    for (int i : b.tris)
        mesh.indices.push_back(uint16_t(i));
    return mesh;
}

} // namespace

std::vector<NamedMesh> make_meshes()
{
    std::vector<NamedMesh> out;
    for (const MeshPlan& plan : mesh_plans())
        out.push_back({plan.name, build_mesh(plan)});
    return out;
}
