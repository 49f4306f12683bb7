// CPath: a path's defining points and the points actually followed, with its length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CStream;

struct RPathPoint {
    double x = 0, y = 0, speed = 100;
};

struct RComputedPoint {
    double x = 0, y = 0, speed = 0, distance = 0;  // distance along the path from its start
};

class CPath {
public:
    std::vector<RPathPoint> points;
    int32_t kind = 0;  // 0 straight lines, 1 smooth curve
    bool closed = true;
    int32_t precision = 4;  // smoothing depth, 0 to 8
    std::vector<RComputedPoint> computed;
    double length = 0;

    static constexpr int32_t kVersion = 530;
    bool LoadRecord(CStream& s);
    void WriteRecord(CStream& s) const;

    void Assign(const CPath& other) { *this = other; }
    void Recompute();
    // Recomputes only the end of the path that the new point changes.
    void AddPoint(double x, double y, double speed);
    // Index from 0 to the count; outside that nothing is inserted.
    void InsertPoint(int32_t index, double x, double y, double speed);
    void ChangePoint(int32_t index, double x, double y, double speed);
    void DeletePoint(int32_t index);
    void Clear();
    void SetKind(int32_t k);
    void SetClosed(bool c);
    void SetPrecision(int32_t p);  // clamped to 0 to 8

    // The point at fraction t of the length: x, y and speed.
    RPathPoint PositionAt(double t) const;
    // The middle of the smallest and largest x and y of the defining points.
    void Centre(double& cx, double& cy) const;
    void Reverse();
    void Mirror();
    void Flip();
    void Rotate(double degrees);
    void Scale(double xs, double ys);
    void Shift(double dx, double dy);
    void Append(const CPath& other);

private:
    // What `computed` was made from, and how many of its points an added point leaves as
    // they are: those before the segments that the next point changes.
    struct RComputedFrom {
        size_t points = 0;
        int32_t kind = 0;
        bool closed = true;
        int32_t precision = 4;
        size_t settled = 0;
    };
    RComputedFrom from_;

    // Computes the followed points from segment `first` on (those before it are in
    // `computed`), then their distances and the length.
    void ComputeFrom(int32_t first);
    void Add(const RPathPoint& p);
    void Subdivide(int32_t depth, const RPathPoint& a, const RPathPoint& b, const RPathPoint& c);
    template <typename F>
    void AroundCentre(F transform);
};
