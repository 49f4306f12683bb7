/*
 * Keeps a path's defining points and derives from them the points actually followed, each with its
 * running distance, plus the total length. A straight path follows the defining points themselves.
 * A smooth path replaces each corner with a curve between the midpoints of its two legs, built by
 * recursive subdivision. Every edit changes `points` and then recomputes. AddPoint alone reuses
 * the settled prefix recorded in from_. PositionAt then interpolates along the stored distances.
 */
#include "resources/Path_Class.h"

#include <algorithm>
#include <cmath>

#include "data/Support_Stream.h"

namespace {

// Averages speed as well as position.
RPathPoint Mid(const RPathPoint& a, const RPathPoint& b) {
    return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.speed + b.speed) / 2};
}

// The field list of the record (see CStreamReader).
template <typename V>
bool PathFields(V& v, CPath& p) {
    if (!v.Expect(CPath::kVersion)) return false;
    v.Int(p.kind);
    v.Bool(p.closed);
    v.Int(p.precision);
    v.List(p.points, 24);
    for (RPathPoint& q : p.points) {
        v.Real(q.x);
        v.Real(q.y);
        v.Real(q.speed);
    }
    return true;
}

}  // namespace

bool CPath::LoadRecord(CStream& s) {
    CStreamReader reader(s);
    if (!PathFields(reader, *this)) return false;
    // Followed points are not stored in the record, so they are rebuilt after a load.
    Recompute();
    return true;
}

void CPath::WriteRecord(CStream& s) const {
    CStreamWriter writer(s);
    PathFields(writer, const_cast<CPath&>(*this));
}

// The distance is left at 0 here; ComputeFrom fills it in afterwards.
void CPath::Add(const RPathPoint& p) { computed.push_back({p.x, p.y, p.speed, 0}); }

void CPath::Subdivide(int32_t depth, const RPathPoint& a, const RPathPoint& b, const RPathPoint& c) {
    if (depth == 0) return;
    // This is the middle of the quadratic curve from a to c with control point b. For example,
    // a=(0,0), b=(8,0), c=(8,8) gives m=(6,2).
    const RPathPoint m{(a.x + 2 * b.x + c.x) / 4, (a.y + 2 * b.y + c.y) / 4, (a.speed + 2 * b.speed + c.speed) / 4};
    // Recursion continues only while a leg is longer than 4 (squared length over 16), so short
    // corners stop early. Points are added left half, then m, then right half, which keeps them in
    // order along the curve.
    if ((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) > 16) Subdivide(depth - 1, a, Mid(a, b), m);
    Add(m);
    if ((b.x - c.x) * (b.x - c.x) + (b.y - c.y) * (b.y - c.y) > 16) Subdivide(depth - 1, m, Mid(b, c), c);
}

void CPath::Recompute() {
    computed.clear();
    ComputeFrom(0);
}

void CPath::ComputeFrom(int32_t first) {
    const size_t start = computed.size();
    const int32_t n = static_cast<int32_t>(points.size());
    size_t settled = start;
    if (kind == 0) {
        // A straight path follows its defining points as they are.
        for (int32_t i = first; i < n; ++i) Add(points[i]);
        // The settled prefix ends before the closing copy, so an added point replaces that copy.
        settled = computed.size();
        if (closed && n > 0) Add(points[0]);
    } else if (n > 0) {
        // An open curve starts exactly at its first point. This is skipped when extending, so the
        // start is not added twice.
        if (!closed && computed.empty()) Add(points[0]);
        // Open, a point changes the segment after the last and the end; closed, the two
        // segments that wrapped around to the start.
        const int32_t last = closed ? n - 1 : n - 3;
        for (int32_t i = first; i <= last; ++i) {
            if (i == std::max(0, n - 2)) settled = computed.size();
            const RPathPoint& p0 = points[i % n];
            const RPathPoint& p1 = points[(i + 1) % n];
            const RPathPoint& p2 = points[(i + 2) % n];
            // Each corner runs from the midpoint of its incoming leg, through the point as
            // control, to the midpoint of its outgoing leg.
            Subdivide(precision, Mid(p0, p1), p1, Mid(p1, p2));
        }
        if (closed) {
            // Repeats the first followed point so that the loop closes.
            if (!computed.empty()) computed.push_back(computed.front());
        } else {
            // An open path's end point is not settled, because an added point moves the end.
            settled = computed.size();
            Add(points[n - 1]);
        }
    }
    // Records what the followed points were built from, for AddPoint to compare against.
    from_ = {points.size(), kind, closed, precision, settled};
    // Each distance adds to the one before, so the kept points keep theirs to the bit.
    length = start > 0 ? computed[start - 1].distance : 0;
    for (size_t i = start; i < computed.size(); ++i) {
        // Distances accumulate segment by segment. For example, (0,0) then (3,4) gives distances 0
        // and 5. The first point's distance is 0.
        if (i > 0) length += std::hypot(computed[i].x - computed[i - 1].x, computed[i].y - computed[i - 1].y);
        computed[i].distance = length;
    }
}

void CPath::AddPoint(double x, double y, double speed) {
    const int32_t n = static_cast<int32_t>(points.size());
    points.push_back({x, y, speed});
    const RComputedFrom& f = from_;
    // Falls back to a full recompute when the count, kind, closing or precision differ from the
    // last computation, or when the settled prefix no longer fits.
    if (f.points != static_cast<size_t>(n) || f.kind != kind || f.closed != closed || f.precision != precision ||
        f.settled > computed.size())
        return Recompute();
    // Drops the unsettled tail: the closing copy, the end point or the wrapped segments.
    computed.resize(f.settled);
    // Here n is the old count. A straight path continues from the new point; a smooth one redoes
    // the segments from n-2 on.
    ComputeFrom(kind == 0 ? n : std::max(0, n - 2));
}

void CPath::InsertPoint(int32_t index, double x, double y, double speed) {
    // An index equal to the count appends.
    if (index < 0 || index > static_cast<int32_t>(points.size())) return;
    points.insert(points.begin() + index, RPathPoint{x, y, speed});
    Recompute();
}

void CPath::ChangePoint(int32_t index, double x, double y, double speed) {
    if (index < 0 || index >= static_cast<int32_t>(points.size())) return;
    points[index] = {x, y, speed};
    Recompute();
}

void CPath::DeletePoint(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(points.size())) return;
    points.erase(points.begin() + index);
    Recompute();
}

void CPath::Clear() {
    points.clear();
    Recompute();
}

void CPath::SetKind(int32_t k) {
    kind = k;
    Recompute();
}

void CPath::SetClosed(bool c) {
    closed = c;
    Recompute();
}

void CPath::SetPrecision(int32_t p) {
    // For example, 12 becomes 8 and -1 becomes 0.
    precision = std::clamp(p, 0, 8);
    Recompute();
}

RPathPoint CPath::PositionAt(double t) const {
    const size_t n = computed.size();
    // An empty path gives the RPathPoint defaults: (0,0) with speed 100.
    if (n == 0) return {0, 0, 100};
    const auto at = [&](size_t i) { return RPathPoint{computed[i].x, computed[i].y, computed[i].speed}; };
    // A zero length, where all followed points coincide, gives the first point.
    if (n == 1 || length == 0) return at(0);
    t = std::clamp(t, 0.0, 1.0);
    if (t == 0) return at(0);
    if (t == 1) return at(n - 1);
    const double l = t * length;
    // The segment holding l: the last point at or before it, short of the end. With a
    // finite length the distances never fall, so it is found by halving.
    size_t i = 0;
    if (std::isfinite(l)) {
        // The search covers indexes 1 to n-2, so i ends in 0..n-2 and i+1 is always valid. For
        // example, distances 0,5,10,15 with l=7 give i=1 and f=0.4.
        const auto next = std::upper_bound(computed.begin() + 1, computed.begin() + static_cast<std::ptrdiff_t>(n - 1), l,
                                           [](double v, const RComputedPoint& c) { return v < c.distance; });
        i = static_cast<size_t>(next - computed.begin()) - 1;
    } else {
        while (i + 2 < n && l >= computed[i + 1].distance) ++i;
    }
    const RComputedPoint& a = computed[i];
    const RComputedPoint& b = computed[i + 1];
    // A zero-length segment from repeated points would otherwise divide by zero.
    if (b.distance == a.distance) return at(i);
    const double f = (l - a.distance) / (b.distance - a.distance);
    return {a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), a.speed + f * (b.speed - a.speed)};
}

void CPath::Centre(double& cx, double& cy) const {
    if (points.empty()) {
        cx = cy = 0;
        return;
    }
    // Starts the bounding box at the first point.
    double x0 = points[0].x, x1 = x0, y0 = points[0].y, y1 = y0;
    for (const RPathPoint& p : points) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    cx = (x0 + x1) / 2;
    cy = (y0 + y1) / 2;
}

template <typename F>
void CPath::AroundCentre(F transform) {
    double cx, cy;
    Centre(cx, cy);
    for (RPathPoint& p : points) {
        // Moves the point to the centre, applies the transform, then moves it back.
        double x = p.x - cx, y = p.y - cy;
        transform(x, y);
        p.x = x + cx;
        p.y = y + cy;
    }
    Recompute();
}

void CPath::Reverse() {
    std::reverse(points.begin(), points.end());
    Recompute();
}

void CPath::Mirror() {
    // Negating the x offsets mirrors the path left to right about its centre.
    AroundCentre([](double& x, double&) { x = -x; });
}

void CPath::Flip() {
    // Negating the y offsets flips the path top to bottom about its centre.
    AroundCentre([](double&, double& y) { y = -y; });
}

void CPath::Rotate(double degrees) {
    // For example, at 90 degrees an offset of (1,0) becomes (0,-1).
    const double a = degrees * 3.14159265358979323846 / 180, c = std::cos(a), s = std::sin(a);
    AroundCentre([&](double& x, double& y) {
        const double nx = x * c + y * s, ny = y * c - x * s;
        x = nx;
        y = ny;
    });
}

void CPath::Scale(double xs, double ys) {
    AroundCentre([&](double& x, double& y) {
        x *= xs;
        y *= ys;
    });
}

void CPath::Shift(double dx, double dy) {
    // A shift moves every point equally, so it needs no centre.
    for (RPathPoint& p : points) p.x += dx, p.y += dy;
    Recompute();
}

void CPath::Append(const CPath& other) {
    const std::vector<RPathPoint> added = other.points;  // a path may be appended to itself
    points.insert(points.end(), added.begin(), added.end());
    Recompute();
}
