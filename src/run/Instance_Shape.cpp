/*
 * Keeps an instance's shape fields and its bounding box in step, and answers collision queries
 * from them. Each setter that changes the object, sprite, mask, position, scale or angle ends in
 * ComputeBoundingBox, which also records the instance in run.world.movedBoxes when that list is
 * set. The box and the pixel masks come from the mask sprite when maskIndex is non-negative, else
 * from the sprite. Each collision test checks boxes first and, only when precise, looks up pixels
 * through RPlacedMask, which maps room pixels back into one mask image.
 */
#include "run/Instance_Shape.h"

#include <algorithm>
#include <cmath>

#include "run/Run_Context.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Null unless ResourceExists holds and the index is also below the sprite list's size, so callers
// index the result without another range check.
const CSprite* SpriteOf(const RRun& run, int32_t index) {
    return ResourceExists(run.resources, kSprites, index) && index < static_cast<int32_t>(run.resources.sprites.size())
               ? &run.resources.sprites[index]
               : nullptr;
}

}  // namespace

void SetUpInstance(const RRun& run, CInstance& inst, int32_t object, double px, double py, int32_t newId) {
    // Every field goes back to its default first, so nothing from the instance's earlier state
    // survives into the new one.
    inst = CInstance();
    // SetObject computes a box at the default position; the closing ComputeBoundingBox call redoes
    // it once x, y and id are final.
    SetObject(run, inst, object);
    inst.x = inst.xstart = inst.xprevious = px;
    inst.y = inst.ystart = inst.yprevious = py;
    inst.id = newId;
    ComputeBoundingBox(run, inst);
}

void SetObject(const RRun& run, CInstance& inst, int32_t index) {
    inst.objectIndex = index;
    // An unknown object index changes only objectIndex: sprite, mask, depth and the flags keep
    // their current values.
    if (const CObject* object = run.resources.ObjectList().Get(index)) {
        SetSprite(run, inst, object->sprite);
        inst.maskIndex = object->mask;
        inst.depth = object->depth;
        inst.solid = object->solid;
        inst.visible = object->visible;
        inst.persistent = object->persistent;
    }
    ComputeBoundingBox(run, inst);
}

void SetSprite(const RRun& run, CInstance& inst, int32_t sprite) {
    inst.spriteIndex = sprite;
    const CSprite* s = SpriteOf(run, sprite);
    // A frame past the new sprite's images goes back to 0; e.g. imageIndex 3.7 with 3 images
    // floors to 3 >= 3 and becomes 0. With no sprite the count is 0, so every non-negative frame
    // is reset.
    if (std::floor(inst.imageIndex) >= (s ? s->ImageCount() : 0)) inst.imageIndex = 0;
    ComputeBoundingBox(run, inst);
}

void SetMask(const RRun& run, CInstance& inst, int32_t sprite) {
    inst.maskIndex = sprite;
    ComputeBoundingBox(run, inst);
}

void SetPosition(const RRun& run, CInstance& inst, double px, double py) {
    // Equal values return early, skipping both the box recompute and the movedBoxes record; the
    // scale and angle setters below do the same.
    if (px == inst.x && py == inst.y) return;
    inst.x = px;
    inst.y = py;
    ComputeBoundingBox(run, inst);
}

void SetXscale(const RRun& run, CInstance& inst, double v) {
    if (v == inst.imageXscale) return;
    inst.imageXscale = v;
    ComputeBoundingBox(run, inst);
}

void SetYscale(const RRun& run, CInstance& inst, double v) {
    if (v == inst.imageYscale) return;
    inst.imageYscale = v;
    ComputeBoundingBox(run, inst);
}

void SetAngle(const RRun& run, CInstance& inst, double v) {
    if (v == inst.imageAngle) return;
    inst.imageAngle = v;
    ComputeBoundingBox(run, inst);
}

const CSprite* InstanceSprite(const RRun& run, const CInstance& inst) { return SpriteOf(run, inst.spriteIndex); }

int32_t ImageNumber(const RRun& run, const CInstance& inst) {
    const CSprite* s = SpriteOf(run, inst.spriteIndex);
    return s ? s->ImageCount() : 0;
}

void ComputeBoundingBox(const RRun& run, CInstance& inst) {
    // Recorded before anything else, even when the instance ends up with no box.
    if (run.world.movedBoxes) run.world.movedBoxes->push_back(&inst);
    const CSprite* s = SpriteOf(run, inst.maskIndex >= 0 ? inst.maskIndex : inst.spriteIndex);
    if (!s) {
        // All four sides set to kNoBoundingBox mark an instance with neither mask nor sprite.
        inst.bboxLeft = inst.bboxTop = inst.bboxRight = inst.bboxBottom = kNoBoundingBox;
        return;
    }
    const double x = inst.x, y = inst.y, imageXscale = inst.imageXscale, imageYscale = inst.imageYscale,
                 imageAngle = inst.imageAngle;
    int32_t &bboxLeft = inst.bboxLeft, &bboxTop = inst.bboxTop, &bboxRight = inst.bboxRight,
            &bboxBottom = inst.bboxBottom;
    const double ox = s->xOrigin, oy = s->yOrigin;
    auto round = [](double v) { return static_cast<int32_t>(RoundToInt64(v)); };
    if (imageAngle == 0) {
        // Sides are the sprite's box offset by the origin and scaled; e.g. left 0, right 15,
        // xOrigin 8, scale 1, x 100 gives 92 to 107, sixteen pixels.
        bboxLeft = round(x + imageXscale * (s->left - ox));
        bboxRight = round(x + imageXscale * (s->right - ox + 1) - 1);
        // A negative scale mirrors the box, so the sides are swapped back into order.
        if (bboxRight < bboxLeft) std::swap(bboxLeft, bboxRight);
        bboxTop = round(y + imageYscale * (s->top - oy));
        bboxBottom = round(y + imageYscale * (s->bottom - oy + 1) - 1);
        if (bboxBottom < bboxTop) std::swap(bboxTop, bboxBottom);
        return;
    }
    // Rotated case: the sprite's box is normalised first, then each side takes the extreme of the
    // cosine and sine terms of the scaled extents.
    const double l = std::min(s->left, s->right), r = std::max(s->left, s->right);
    const double t = std::min(s->top, s->bottom), b = std::max(s->top, s->bottom);
    const double x1 = imageXscale * (l - ox), x2 = imageXscale * (r - ox + 1) - 1;
    const double y1 = imageYscale * (t - oy), y2 = imageYscale * (b - oy + 1) - 1;
    const double c = std::cos(imageAngle * kPi / 180), sn = std::sin(imageAngle * kPi / 180);
    bboxLeft = round(x + std::min(c * x1, c * x2) + std::min(sn * y1, sn * y2));
    bboxRight = round(x + std::max(c * x1, c * x2) + std::max(sn * y1, sn * y2));
    // The y side subtracts the sine terms, since room y grows downwards; with 90 degrees a point
    // right of the origin lands above it.
    bboxTop = round(y + std::min(c * y1, c * y2) - std::max(sn * x1, sn * x2));
    bboxBottom = round(y + std::max(c * y1, c * y2) - std::min(sn * x1, sn * x2));
}

// ---------------------------------------------------------------------------------------
// Collision tests

namespace {

int32_t Round(double v) { return static_cast<int32_t>(RoundToInt64(v)); }

// Looks up room pixels in an instance's mask, placed, scaled and rotated as the instance.
struct RPlacedMask {
    const TMask* mask = nullptr;
    // The room pixel the mask's origin is placed on, rounded from the instance's position.
    int32_t X = 0, Y = 0;
    // Origin, scales, and cosine and sine of the negated angle, used by At.
    double ox = 0, oy = 0, sx = 1, sy = 1, c = 1, s = 0;
    int kind = 0;  // 0 plain, 1 scaled, 2 rotated

    RPlacedMask(const RRun& run, const CInstance& i) {
        const CSprite* sp = SpriteOf(run, i.maskIndex >= 0 ? i.maskIndex : i.spriteIndex);
        // No sprite, no images or no masks leaves mask null, and every precise test then answers
        // false.
        if (!sp || sp->ImageCount() == 0 || sp->masks.empty()) return;
        size_t image = 0;
        // With separate masks the frame picks the image, wrapped both ways: imageIndex -1 with 4
        // masks gives ((-1 % 4) + 4) % 4 = 3. Otherwise mask 0 serves every frame.
        if (sp->separateMasks) {
            const int64_t n = static_cast<int64_t>(sp->masks.size());
            image = static_cast<size_t>(((static_cast<int64_t>(std::floor(i.imageIndex)) % n) + n) % n);
        }
        mask = &sp->masks[image];
        X = Round(i.x), Y = Round(i.y);
        ox = sp->xOrigin, oy = sp->yOrigin, sx = i.imageXscale, sy = i.imageYscale;
        if (i.imageAngle != 0) {
            kind = 2;
            // The negated angle undoes the instance's rotation, turning a room offset back into
            // mask axes.
            c = std::cos(-i.imageAngle * kPi / 180), s = std::sin(-i.imageAngle * kPi / 180);
        } else if (sx != 1 || sy != 1) {
            kind = 1;
        }
    }
    bool At(int32_t I, int32_t J) const {
        const double dx = I - X, dy = J - Y;
        switch (kind) {
            case 0: return mask->Bit(static_cast<int32_t>(I - X + ox), static_cast<int32_t>(J - Y + oy));
            case 1:
                // Scaled: the offset is divided by the scale and floored, so offsets left of the
                // origin round downwards; e.g. sx 2, ox 8, dx -3 gives floor(6.5) = 6.
                return mask->Bit(static_cast<int32_t>(std::floor(ox + dx / sx)), static_cast<int32_t>(std::floor(oy + dy / sy)));
            default:
                // Rotated: the offset is rotated back, then unscaled, then shifted by the origin.
                return mask->Bit(static_cast<int32_t>(std::floor((dx * c + dy * s) / sx + ox)),
                                 static_cast<int32_t>(std::floor((dy * c - dx * s) / sy + oy)));
        }
    }
};

// A rectangle given by two corners, normalised; the box test treats the instance's box as
// half-open on the far side.
struct RRect {
    double minX, minY, maxX, maxY;
    RRect(double x1, double y1, double x2, double y2)
        : minX(std::min(x1, x2)), minY(std::min(y1, y2)), maxX(std::max(x1, x2)), maxY(std::max(y1, y2)) {}
    bool Overlaps(const CInstance& i) const {
        // The box reaches bboxRight + 1 exclusive, so a query whose maxX equals bboxLeft still
        // meets it, while minX must stay below bboxRight + 1.
        return minX < i.bboxRight + 1 && i.bboxLeft <= maxX && minY < i.bboxBottom + 1 && i.bboxTop <= maxY;
    }
    // The pixels shared with the instance's box, through `f` as AnyPixel does.
    template <class F>
    bool AnyShared(const CInstance& i, F&& f) const;
};

// The first pixel of the box (columns left to right, rows top to bottom) for which `f`
// holds.
template <class F>
bool AnyPixel(int32_t l, int32_t t, int32_t r, int32_t b, F&& f) {
    // Columns outermost; stops at the first hit. An empty box (l > r or t > b) runs no test and
    // answers false.
    for (int32_t I = l; I <= r; ++I)
        for (int32_t J = t; J <= b; ++J)
            if (f(I, J)) return true;
    return false;
}

template <class F>
bool RRect::AnyShared(const CInstance& i, F&& f) const {
    // The query rectangle, rounded to pixels, intersected with the instance's box.
    return AnyPixel(std::max(i.bboxLeft, Round(minX)), std::max(i.bboxTop, Round(minY)), std::min(i.bboxRight, Round(maxX)),
                    std::min(i.bboxBottom, Round(maxY)), f);
}

}  // namespace

bool PointTest(const RRun& run, const CInstance& i, bool precise, double px, double py) {
    // The far sides are half-open: px = bboxRight + 0.5 is inside, bboxRight + 1 is not.
    if (i.marked || !(i.bboxLeft <= px && px < i.bboxRight + 1 && i.bboxTop <= py && py < i.bboxBottom + 1)) return false;
    if (!precise) return true;
    const RPlacedMask m(run, i);
    // The point is rounded to a pixel before the mask lookup.
    return m.mask && m.At(Round(px), Round(py));
}

bool RectangleTest(const RRun& run, const CInstance& i, bool precise, double x1, double y1, double x2, double y2) {
    const RRect q(x1, y1, x2, y2);
    if (i.marked || !q.Overlaps(i)) return false;
    if (!precise) return true;
    const RPlacedMask m(run, i);
    if (!m.mask) return false;
    return q.AnyShared(i, [&](int32_t I, int32_t J) { return m.At(I, J); });
}

bool EllipseTest(const RRun& run, const CInstance& i, bool precise, double x1, double y1, double x2, double y2) {
    const RRect q(x1, y1, x2, y2);
    if (i.marked || !q.Overlaps(i)) return false;
    if (!precise) return true;
    const RPlacedMask m(run, i);
    if (!m.mask) return false;
    // Centre and half-sizes of the ellipse inscribed in the normalised rectangle.
    const double cx = (q.minX + q.maxX) / 2, cy = (q.minY + q.maxY) / 2, rx = (q.maxX - q.minX) / 2, ry = (q.maxY - q.minY) / 2;
    // A flat ellipse is its centre line: the term of a zero half-size is 0 on it, else out.
    auto term = [](double d, double r) { return r == 0 ? (d == 0 ? 0.0 : 2.0) : (d / r) * (d / r); };
    // A pixel counts when inside the ellipse and set in the mask; e.g. corners (0,0) and (10,4)
    // give centre (5,2), rx 5, ry 2, so pixel (10,2) scores 1 + 0 = 1, inside.
    return q.AnyShared(i, [&](int32_t I, int32_t J) { return term(I - cx, rx) + term(J - cy, ry) <= 1 && m.At(I, J); });
}

bool LineTest(const RRun& run, const CInstance& i, bool precise, double x1, double y1, double x2, double y2) {
    // Horizontal, vertical or imprecise lines use the rectangle test, whose rectangle is then the
    // line itself or its box.
    if (x1 == x2 || y1 == y2 || !precise) return RectangleTest(run, i, precise, x1, y1, x2, y2);
    const RRect q(x1, y1, x2, y2);
    if (i.marked || !q.Overlaps(i)) return false;
    const RPlacedMask m(run, i);
    if (!m.mask) return false;
    const double dx = x2 - x1, dy = y2 - y1;
    // Steps along the longer axis, one pixel per column or row, so the line has no gaps; e.g.
    // (0,0) to (10,4) gives J = Round(0.4 * I) for each column I.
    if (std::fabs(dx) >= std::fabs(dy)) {
        for (int32_t I = std::max(i.bboxLeft, Round(q.minX)); I <= std::min(i.bboxRight, Round(q.maxX)); ++I) {
            const int32_t J = Round(y1 + (I - x1) * dy / dx);
            // Line pixels outside the box are skipped before the mask lookup.
            if (J >= i.bboxTop && J <= i.bboxBottom && m.At(I, J)) return true;
        }
    } else {
        for (int32_t J = std::max(i.bboxTop, Round(q.minY)); J <= std::min(i.bboxBottom, Round(q.maxY)); ++J) {
            const int32_t I = Round(x1 + (J - y1) * dx / dy);
            if (I >= i.bboxLeft && I <= i.bboxRight && m.At(I, J)) return true;
        }
    }
    return false;
}

bool InstanceTest(const RRun& run, const CInstance& i, const CInstance& o, bool precise) {
    // An instance never collides with itself.
    if (&i == &o || i.marked || o.marked) return false;
    // Inclusive sides, written as strict tests against side + 1.
    if (!(i.bboxRight + 1 > o.bboxLeft && o.bboxRight + 1 > i.bboxLeft && i.bboxBottom + 1 > o.bboxTop &&
          o.bboxBottom + 1 > i.bboxTop))
        return false;
    if (!precise) return true;
    const RPlacedMask a(run, i), b(run, o);
    if (!a.mask || !b.mask) return false;
    // Only pixels in both boxes can be set in both masks, so the scan covers just their
    // intersection.
    return AnyPixel(std::max(i.bboxLeft, o.bboxLeft), std::max(i.bboxTop, o.bboxTop), std::min(i.bboxRight, o.bboxRight),
                    std::min(i.bboxBottom, o.bboxBottom), [&](int32_t I, int32_t J) { return a.At(I, J) && b.At(I, J); });
}
