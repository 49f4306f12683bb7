#include "library/Particle_Shapes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace {

constexpr int kSize = kParticleShapeSize;
constexpr double kHalf = kSize / 2.0;  // the shapes' centre, between pixels 31 and 32
constexpr double kPi = 3.14159265358979323846;

// Coverage per pixel, 0 to 1, rows top to bottom.
struct RCoverage {
    std::array<double, static_cast<size_t>(kSize) * kSize> v{};
};

double Clamp01(double t) { return std::clamp(t, 0.0, 1.0); }
double Smooth(double t) { t = Clamp01(t); return t * t * (3.0 - 2.0 * t); }
// 0 at or below e0, 1 at or above e1, smooth between.
double SmoothStep(double e0, double e1, double x) { return Smooth((x - e0) / (e1 - e0)); }

// Coverage from a signed distance to an edge (negative inside): fully covered up to
// soft / 2 inside the edge, empty from soft / 2 outside, smooth between. A soft of 1 is a
// plain anti-aliased edge.
double Cover(double d, double soft = 1.0) { return Smooth(0.5 - d / soft); }

// Keeps the larger coverage, so parts drawn on top of each other merge.
void Plot(RCoverage& m, int x, int y, double c) {
    if (x < 0 || y < 0 || x >= kSize || y >= kSize) return;
    double& p = m.v[static_cast<size_t>(y) * kSize + x];
    p = std::max(p, Clamp01(c));
}

// Plots field(dx, dy) at every pixel, with (dx, dy) the pixel's centre relative to the
// shapes' centre (y downwards).
template <class F>
void Fill(RCoverage& m, F field) {
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            Plot(m, x, y, field(x + 0.5 - kHalf, y + 0.5 - kHalf));
        }
    }
}

double Length(double x, double y) { return std::sqrt(x * x + y * y); }

// Distance from (px, py) to the segment from (ax, ay) to (bx, by).
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
    const double ex = bx - ax, ey = by - ay;
    const double len2 = ex * ex + ey * ey;
    const double t = len2 > 0 ? Clamp01(((px - ax) * ex + (py - ay) * ey) / len2) : 0.0;
    return Length(px - (ax + t * ex), py - (ay + t * ey));
}

// Fixed-seed integer hash and the noise built from it: same values on every machine.
uint32_t Hash(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = seed ^ (static_cast<uint32_t>(x) * 0x8DA6B343u) ^ (static_cast<uint32_t>(y) * 0xD8163841u);
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

double Lattice(int32_t x, int32_t y, uint32_t seed) { return Hash(x, y, seed) * (1.0 / 4294967296.0); }

// Smoothly interpolated lattice noise, 0 to 1.
double ValueNoise(double x, double y, uint32_t seed) {
    const double fx = std::floor(x), fy = std::floor(y);
    const auto ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy);
    const double tx = Smooth(x - fx), ty = Smooth(y - fy);
    const double top = Lattice(ix, iy, seed) + (Lattice(ix + 1, iy, seed) - Lattice(ix, iy, seed)) * tx;
    const double bottom =
        Lattice(ix, iy + 1, seed) + (Lattice(ix + 1, iy + 1, seed) - Lattice(ix, iy + 1, seed)) * tx;
    return top + (bottom - top) * ty;
}

// Octaves of value noise, each twice as fine and half as strong; 0 to 1.
double FractalNoise(double x, double y, uint32_t seed, int octaves) {
    double sum = 0, amplitude = 1, total = 0, scale = 1;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * ValueNoise(x * scale, y * scale, seed + static_cast<uint32_t>(i) * 101u);
        total += amplitude;
        amplitude *= 0.5;
        scale *= 2.0;
    }
    return sum / total;
}

// A small linear congruential generator for fixed pseudo-random parameters.
struct RShapeRandom {
    uint32_t state;
    double Next() {
        state = state * 1664525u + 1013904223u;
        return state * (1.0 / 4294967296.0);
    }
};

// A soft ray from the centre along (ux, uy), fading from full at the centre to nothing at
// `length`; `width` is its gaussian half-thickness.
double Ray(double x, double y, double ux, double uy, double length, double width) {
    const double along = x * ux + y * uy;
    if (along < 0) return 0;
    const double perp = x * uy - y * ux;
    const double fade = Clamp01(1.0 - along / length);
    return std::exp(-(perp * perp) / (width * width)) * fade * fade;
}

// ---- The shapes ----

void DrawPixel(RCoverage& m) {
    Fill(m, [](double x, double y) { return Cover(std::max(std::abs(x), std::abs(y)) - 1.0); });
}

void DrawDisk(RCoverage& m) {
    Fill(m, [](double x, double y) { return Cover(Length(x, y) - 30.0); });
}

void DrawSquare(RCoverage& m) {
    Fill(m, [](double x, double y) { return Cover(std::max(std::abs(x), std::abs(y)) - 30.0); });
}

void DrawLine(RCoverage& m) {
    Fill(m, [](double x, double y) {
        return Cover(std::abs(y) - 1.25) * (1.0 - SmoothStep(22.0, 32.0, std::abs(x)));
    });
}

void DrawStar(RCoverage& m) {
    // Ten corners, the points at radius 30 and the inner corners where a regular pentagram's
    // edges cross; the first point straight up.
    constexpr double outer = 30.0;
    const double inner = outer * std::cos(2 * kPi / 5) / std::cos(kPi / 5);
    std::array<double, 10> cx{}, cy{};
    for (int i = 0; i < 10; ++i) {
        const double a = -kPi / 2 + i * kPi / 5;
        const double r = i % 2 == 0 ? outer : inner;
        cx[i] = r * std::cos(a);
        cy[i] = r * std::sin(a);
    }
    Fill(m, [&](double x, double y) {
        double d = 1e9;
        bool inside = false;
        for (int i = 0, j = 9; i < 10; j = i++) {
            d = std::min(d, SegmentDistance(x, y, cx[j], cy[j], cx[i], cy[i]));
            if ((cy[i] > y) != (cy[j] > y) && x < cx[j] + (y - cy[j]) * (cx[i] - cx[j]) / (cy[i] - cy[j])) {
                inside = !inside;
            }
        }
        return Cover(inside ? -d : d);
    });
}

void DrawCircle(RCoverage& m) {
    Fill(m, [](double x, double y) { return Cover(std::abs(Length(x, y) - 29.5) - 1.25); });
}

void DrawRing(RCoverage& m) {
    Fill(m, [](double x, double y) { return 1.0 - SmoothStep(1.5, 5.5, std::abs(Length(x, y) - 25.0)); });
}

void DrawSphere(RCoverage& m) {
    Fill(m, [](double x, double y) {
        const double t = Length(x, y) / 30.5;
        return t >= 1.0 ? 0.0 : std::pow(1.0 - t * t, 0.75);
    });
}

void DrawFlare(RCoverage& m) {
    Fill(m, [](double x, double y) {
        const double r = Length(x, y);
        double v = std::exp(-(r * r) / (3.0 * 3.0)) + 0.45 * std::exp(-(r * r) / (10.0 * 10.0));
        for (int i = 0; i < 6; ++i) {
            const double a = i * kPi / 3;
            v += 0.8 * Ray(x, y, std::cos(a), std::sin(a), 30.0, 0.9);
        }
        return v;
    });
}

void DrawSpark(RCoverage& m) {
    Fill(m, [](double x, double y) {
        const double r = Length(x, y);
        double v = Cover(r - 1.5) + 0.3 * std::exp(-(r * r) / (5.0 * 5.0));
        // Four thin rays, tapering and fading outwards.
        const double ax = std::abs(x), ay = std::abs(y);
        const double along = std::max(ax, ay), perp = std::min(ax, ay);
        const double fade = Clamp01(1.0 - along / 30.0);
        v += Cover(perp - (0.35 + 0.75 * fade)) * fade * fade;
        return v;
    });
}

void DrawExplosion(RCoverage& m) {
    // The outline: a radius that wanders with the angle (no first or second harmonic, so the
    // blob stays centred) and with the noise of the place.
    RShapeRandom random{0x51A7E3u};
    std::array<double, 5> phase{};
    for (double& p : phase) p = random.Next() * 2 * kPi;
    Fill(m, [&](double x, double y) {
        const double r = Length(x, y);
        const double a = std::atan2(y, x);
        double edge = 24.0;
        for (int k = 0; k < 5; ++k) edge += 1.3 / (1.0 + 0.3 * k) * std::sin((k + 3) * a + phase[k]);
        const double lumps = FractalNoise(x / 7.0 + 40.0, y / 7.0 + 40.0, 0xB00Fu, 3);
        edge += (lumps - 0.5) * 6.0;
        const double body = 1.0 - SmoothStep(edge - 6.0, edge + 1.5, r);
        const double glow = 1.0 - SmoothStep(0.0, edge, r);
        const double billows = FractalNoise(x / 5.0 + 10.0, y / 5.0 + 10.0, 0xF1A3u, 3);
        return body * (0.55 + 0.45 * glow) * (0.8 + 0.45 * billows);
    });
}

void DrawCloud(RCoverage& m) {
    // Overlapping soft puffs, wider than high, mirrored left to right.
    struct RPuff {
        double x, y, r;
    };
    static constexpr RPuff kPuffs[] = {
        {0.0, -3.0, 13.0}, {-11.0, 2.0, 11.0}, {11.0, 2.0, 11.0}, {-6.0, -11.0, 8.0},
        {7.0, -10.0, 8.5}, {-20.0, 5.0, 7.0},  {20.0, 5.0, 7.0},  {0.0, 8.0, 10.0},
    };
    Fill(m, [](double x, double y) {
        double v = 0;
        for (const RPuff& p : kPuffs) v = std::max(v, Cover(Length(x - p.x, y - p.y) - p.r, 7.0));
        const double grain = FractalNoise(x / 6.0 + 70.0, y / 6.0 + 70.0, 0xC10Du, 3);
        return v * (0.85 + 0.15 * grain);
    });
}

void DrawSmoke(RCoverage& m) {
    Fill(m, [](double x, double y) {
        const double r = Length(x, y);
        return 0.78 * std::exp(-(r * r) / (2.0 * 9.5 * 9.5)) * (1.0 - SmoothStep(24.0, 31.0, r));
    });
}

void DrawSnow(RCoverage& m) {
    Fill(m, [](double x, double y) {
        double v = Cover(Length(x, y) - 2.5);
        for (int i = 0; i < 6; ++i) {
            const double a = -kPi / 2 + i * kPi / 3;
            const double ux = std::cos(a), uy = std::sin(a);
            v = std::max(v, Cover(SegmentDistance(x, y, 0, 0, 27.5 * ux, 27.5 * uy) - 0.9));
            // Two pairs of side branches, pointing outwards at 60 degrees to the arm.
            const struct {
                double at, length;
            } branches[] = {{11.0, 7.0}, {19.0, 5.0}};
            for (const auto& b : branches) {
                for (int side = -1; side <= 1; side += 2) {
                    const double ba = a + side * kPi / 3;
                    const double sx = b.at * ux, sy = b.at * uy;
                    const double d =
                        SegmentDistance(x, y, sx, sy, sx + b.length * std::cos(ba), sy + b.length * std::sin(ba));
                    v = std::max(v, Cover(d - 0.7));
                }
            }
        }
        return v;
    });
}

// An opaque grey picture, the coverage as the grey level.
TBitmap32 ToPicture(const RCoverage& m) {
    TBitmap32 bmp(kSize, kSize);
    for (size_t i = 0; i < bmp.pixels.size(); ++i) {
        const auto g = static_cast<uint32_t>(Clamp01(m.v[i]) * 255.0 + 0.5);
        bmp.pixels[i] = 0xFF000000u | g << 16 | g << 8 | g;
    }
    return bmp;
}

}  // namespace

std::vector<TBitmap32> ParticleShapePictures() {
    using FDraw = void (*)(RCoverage&);
    static constexpr FDraw kShapes[kParticleShapeCount] = {
        DrawPixel, DrawDisk,  DrawSquare, DrawLine,      DrawStar,  DrawCircle, DrawRing,
        DrawSphere, DrawFlare, DrawSpark,  DrawExplosion, DrawCloud, DrawSmoke,  DrawSnow,
    };
    std::vector<TBitmap32> pictures;
    pictures.reserve(kParticleShapeCount + 1);
    TBitmap32 base(kSize, kSize);
    std::fill(base.pixels.begin(), base.pixels.end(), 0xFFFFFFFFu);
    pictures.push_back(std::move(base));
    for (FDraw draw : kShapes) {
        RCoverage m;
        draw(m);
        pictures.push_back(ToPicture(m));
    }
    return pictures;
}
