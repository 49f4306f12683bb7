// Paths: the computed points of straight and smooth paths, positions along them, edits,
// and the record.
#include <gtest/gtest.h>

#include <cmath>

#include "data/Support_Stream.h"
#include "resources/Path_Class.h"

namespace {

CPath MakePath(int kind, bool closed, int precision, std::vector<RPathPoint> points) {
    CPath p;
    p.kind = kind;
    p.closed = closed;
    p.precision = precision;
    p.points = std::move(points);
    p.Recompute();
    return p;
}

}  // namespace

TEST(Paths, ComputedPoints) {
    const std::vector<RPathPoint> three = {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}};
    struct Case {
        const char* what;
        CPath path;
        size_t count;
    } cases[] = {
        {"straight closed, 3 points", MakePath(0, true, 4, three), 4},
        {"straight open, 3 points", MakePath(0, false, 4, three), 3},
        {"smooth open, precision 0", MakePath(1, false, 0, three), 2},
        {"smooth closed, precision 0", MakePath(1, true, 0, three), 0},
        {"smooth open, 2 points", MakePath(1, false, 4, {{0, 0, 100}, {50, 0, 100}}), 2},
        {"empty", MakePath(1, true, 4, {}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.path.computed.size(), c.count);
    }
    const CPath& closed = cases[0].path;
    EXPECT_EQ(closed.computed.back().x, closed.computed.front().x);
    EXPECT_DOUBLE_EQ(closed.length, 100 + 100 + std::hypot(100, 100));
    const CPath& open2 = cases[4].path;
    EXPECT_EQ(open2.computed[1].x, 50);

    // A smooth closed path with precision: the corners are cut, the ends meet.
    CPath smooth = MakePath(1, true, 4, three);
    ASSERT_GT(smooth.computed.size(), 3u);
    EXPECT_EQ(smooth.computed.front().x, smooth.computed.back().x);
    EXPECT_LT(smooth.length, closed.length);
}

TEST(Paths, PositionsAlongThePath) {
    CPath p = MakePath(0, false, 4, {{0, 0, 100}, {10, 0, 50}});
    RPathPoint mid = p.PositionAt(0.5);
    EXPECT_DOUBLE_EQ(mid.x, 5);
    EXPECT_DOUBLE_EQ(mid.y, 0);
    EXPECT_DOUBLE_EQ(mid.speed, 75);
    EXPECT_DOUBLE_EQ(p.PositionAt(-1).x, 0);
    EXPECT_DOUBLE_EQ(p.PositionAt(2).x, 10);
    RPathPoint none = CPath().PositionAt(0.3);
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.speed, 100);
    CPath single = MakePath(0, false, 4, {{7, 8, 9}});
    EXPECT_EQ(single.PositionAt(0.7).x, 7);
}

TEST(Paths, EditsWorkAroundTheCentre) {
    CPath p = MakePath(0, false, 4, {{0, 0, 100}, {10, 0, 100}, {10, 20, 100}});
    double cx, cy;
    p.Centre(cx, cy);
    EXPECT_EQ(cx, 5);
    EXPECT_EQ(cy, 10);
    p.Mirror();
    EXPECT_EQ(p.points[0].x, 10);
    p.Flip();
    EXPECT_EQ(p.points[0].y, 20);
    p.Shift(1, 2);
    EXPECT_EQ(p.points[0].x, 11);
    p.Scale(2, 1);
    p.Centre(cx, cy);
    EXPECT_EQ(cx, 6);
    p.Rotate(90);  // (x, y) -> (y, -x) around the centre
    p.Reverse();
    p.Append(p);
    EXPECT_EQ(p.points.size(), 6u);
    p.InsertPoint(7, 0, 0, 0);  // beyond the count: nothing
    EXPECT_EQ(p.points.size(), 6u);
    p.InsertPoint(6, 1, 1, 1);
    EXPECT_EQ(p.points.back().x, 1);
    p.SetPrecision(20);
    EXPECT_EQ(p.precision, 8);
    p.DeletePoint(0);
    EXPECT_EQ(p.points.size(), 6u);
    p.Clear();
    EXPECT_TRUE(p.computed.empty());
    EXPECT_EQ(p.length, 0);
}

TEST(Paths, RecordRoundTripAndVersion) {
    CPath p = MakePath(1, false, 3, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    CStream s;
    p.WriteRecord(s);
    s.Seek(0);
    CPath q;
    ASSERT_TRUE(q.LoadRecord(s));
    EXPECT_EQ(q.kind, 1);
    EXPECT_FALSE(q.closed);
    EXPECT_EQ(q.precision, 3);
    ASSERT_EQ(q.points.size(), 3u);
    EXPECT_EQ(q.points[2].speed, 9);
    EXPECT_EQ(q.computed.size(), p.computed.size());
    CStream bad;
    bad.WriteInt(800);
    bad.Seek(0);
    EXPECT_FALSE(CPath().LoadRecord(bad));
}

// A point added to a path recomputes only the end it changes: after every addition the
// computed points, their distances and the length are those of the whole computation, to
// the bit, for every kind, with repeated points (segments of no length) among them; and
// positions along the path are those of the walk from its start.
TEST(Paths, PointsAddedOneByOneGiveTheWholeComputation) {
    std::vector<RPathPoint> points;
    uint32_t r = 99;
    for (int i = 0; i < 40; ++i) {
        r = r * 1103515245u + 12345u;
        if (i % 7 == 3) points.push_back(points.back());
        else points.push_back({double(r >> 16 & 255), double(r >> 8 & 255) / 3, double(50 + (r & 63))});
    }
    // The position at t as the walk from the start finds it.
    auto walked = [](const CPath& p, double t) {
        const double l = t * p.length;
        size_t i = 0;
        while (i + 2 < p.computed.size() && l >= p.computed[i + 1].distance) ++i;
        const RComputedPoint &a = p.computed[i], &b = p.computed[i + 1];
        return b.distance == a.distance ? a.x : a.x + (l - a.distance) / (b.distance - a.distance) * (b.x - a.x);
    };
    for (int kind : {0, 1})
        for (bool closed : {false, true})
            for (int precision : {0, 1, 4, 8}) {
                SCOPED_TRACE(testing::Message() << "kind " << kind << (closed ? " closed" : " open") << " precision "
                                                << precision);
                CPath grown = MakePath(kind, closed, precision, {});
                for (size_t n = 1; n <= points.size(); ++n) {
                    // A field set without recomputing makes the next addition compute it all.
                    if (n == 30) grown.closed = !closed;
                    grown.AddPoint(points[n - 1].x, points[n - 1].y, points[n - 1].speed);
                    const CPath whole = MakePath(kind, n >= 30 ? !closed : closed, precision,
                                                 std::vector<RPathPoint>(points.begin(), points.begin() + n));
                    ASSERT_EQ(grown.computed.size(), whole.computed.size()) << n;
                    for (size_t i = 0; i < whole.computed.size(); ++i) {
                        const RComputedPoint &g = grown.computed[i], &w = whole.computed[i];
                        ASSERT_TRUE(g.x == w.x && g.y == w.y && g.speed == w.speed && g.distance == w.distance) << n << " " << i;
                    }
                    ASSERT_EQ(grown.length, whole.length) << n;
                }
                if (grown.computed.size() < 2 || grown.length == 0) continue;
                for (size_t i = 1; i + 1 < grown.computed.size(); ++i) {
                    const double t = grown.computed[i].distance / grown.length;
                    EXPECT_EQ(grown.PositionAt(t).x, walked(grown, t)) << t;
                }
                for (double t = 0.001; t < 1; t += 0.0137) EXPECT_EQ(grown.PositionAt(t).x, walked(grown, t)) << t;
            }
}
