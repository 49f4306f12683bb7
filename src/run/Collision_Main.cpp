/*
 * Runs the collision step and the outside, boundary and view events. For each object pair that has
 * a collision event, every instance of the first object is tested against the instances of the
 * second in list order. An optional grid narrows the candidates, and its sorted query keeps that
 * order. After each collision, the same instance's candidates are found again from the following
 * position, because events and the second move change positions. The outside and view events test
 * each listed instance's bounding box, or its position when it has no mask sprite, against the
 * room or a view.
 */
#include "run/Collision_Main.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "code/Instance_Class.h"
#include "run/Event_Main.h"
#include "run/Instance_Shape.h"
#include "run/Motion_Potential.h"
#include "run/Run_Context.h"

namespace {

// Positions in one object's instance list, bucketed by the grid cells their boxes cover.
// Instances that events move, and those appended to the list, are moved between cells as
// it goes; a rebuilt list starts the grid again.
class RBoxGrid {
public:
    // Takes the bounds and average size of all boxes, then fills each cell with the positions
    // whose boxes cover it. Positions without a box still get an empty span and a stamp, so
    // indices stay aligned with the list.
    void Build(const RRun& run, const std::vector<CInstance*>& list) {
        list_ = &list;
        version_ = run.world.listsVersion;
        int64_t minX = INT64_MAX, minY = INT64_MAX, maxX = INT64_MIN, maxY = INT64_MIN, extent = 0, boxes = 0;
        for (const CInstance* i : list) {
            if (!HasBox(i)) continue;
            minX = std::min<int64_t>(minX, i->bboxLeft), maxX = std::max<int64_t>(maxX, i->bboxRight);
            minY = std::min<int64_t>(minY, i->bboxTop), maxY = std::max<int64_t>(maxY, i->bboxBottom);
            // Each box adds its larger side in inclusive pixels: a box from 0 to 31 adds 32.
            extent += std::max(i->bboxRight - i->bboxLeft, i->bboxBottom - i->bboxTop) + 1;
            ++boxes;
        }
        // With no box at all, the result is a single cell of size 8, since 2 * 1 / 1 is below the
        // minimum.
        if (boxes == 0) minX = minY = maxX = maxY = 0, extent = 1, boxes = 1;
        // Cells about twice the average box, made coarser until there are at most a few
        // cells per instance; boxes beyond the edge cells are clamped into them.
        cell_ = std::max<int64_t>(8, 2 * extent / boxes);
        // For 10 boxes 32 wide, the cell is 2 * 320 / 10 = 64 and the limit is 104; boxes spread
        // over 0..1000 give 16 by 16 = 256 cells, so the cell doubles to 128, giving 8 by 8 = 64.
        const int64_t limit = 4 * boxes + 64;
        while (((maxX - minX) / cell_ + 1) * ((maxY - minY) / cell_ + 1) > limit) cell_ *= 2;
        x0_ = minX, y0_ = minY;
        cols_ = (maxX - minX) / cell_ + 1, rows_ = (maxY - minY) / cell_ + 1;
        // Cells are stored column by column, at c * rows_ + r.
        cells_.assign(static_cast<size_t>(cols_ * rows_), {});
        spans_.clear();
        where_.clear();
        stamp_.clear();
        while (spans_.size() < list.size()) Insert(static_cast<int32_t>(spans_.size()));
    }
    // Brings the grid up to date with the list: appended instances, moved boxes.
    void Update(const RRun& run, const std::vector<CInstance*>& list, std::vector<CInstance*>& moved) {
        // Rebuilt when it was built for another list or the world's list version changed;
        // otherwise only appended positions and logged moves are applied.
        if (list_ != &list || version_ != run.world.listsVersion) {
            Build(run, list);
        } else {
            while (spans_.size() < list.size()) Insert(static_cast<int32_t>(spans_.size()));
            // Moves logged for instances this grid does not know, such as those of other lists,
            // are ignored; each known one leaves its recorded cells and is placed by its current
            // box.
            for (CInstance* i : moved) {
                auto it = where_.find(i);
                if (it == where_.end()) continue;
                Remove(it->second);
                Place(it->second);
            }
        }
        // Cleared so each logged move is applied once.
        moved.clear();
    }
    // The positions from `first` on whose cells meet the box, ascending.
    void Query(const CInstance* p, size_t first, std::vector<int32_t>& out) {
        out.clear();
        if (!HasBox(p)) return;
        const RSpan s = SpanOf(p);
        // A new round number marks positions already collected, so a box covering several cells
        // yields each position once.
        ++round_;
        for (int64_t c = s.c0; c <= s.c1; ++c)
            for (int64_t r = s.r0; r <= s.r1; ++r)
                for (int32_t pos : cells_[c * rows_ + r]) {
                    if (static_cast<size_t>(pos) < first || stamp_[pos] == round_) continue;
                    stamp_[pos] = round_;
                    out.push_back(pos);
                }
        // Sorting restores list order, which keeps events in the order of the plain walk.
        std::sort(out.begin(), out.end());
    }

private:
    struct RSpan {
        int64_t c0 = 0, c1 = -1, r0 = 0, r1 = -1;  // empty for an instance without a box
    };
    // Instances without a box (no mask sprite) never collide precisely.
    static bool HasBox(const CInstance* i) { return i->bboxLeft != kNoBoundingBox || i->bboxRight != kNoBoundingBox; }
    // Maps a coordinate to a cell index clamped into 0..count-1: with origin 100 and cell 64, 50
    // gives 0, 230 gives 2, and anything past the last column stays in it.
    int64_t Clamp(int64_t v, int64_t origin, int64_t count) const {
        const int64_t d = v - origin;
        return d < 0 ? 0 : std::min(count - 1, d / cell_);
    }
    RSpan SpanOf(const CInstance* i) const {
        if (!HasBox(i)) return {};
        return {Clamp(i->bboxLeft, x0_, cols_), Clamp(i->bboxRight, x0_, cols_), Clamp(i->bboxTop, y0_, rows_),
                Clamp(i->bboxBottom, y0_, rows_)};
    }
    // Appends only at the end: pos always equals the current span count.
    void Insert(int32_t pos) {
        CInstance* i = (*list_)[pos];
        spans_.emplace_back();
        stamp_.push_back(0);
        // Lets Update find an instance's position from a logged box change.
        where_[i] = pos;
        Place(pos);
    }
    void Place(int32_t pos) {
        const RSpan s = SpanOf((*list_)[pos]);
        spans_[pos] = s;
        for (int64_t c = s.c0; c <= s.c1; ++c)
            for (int64_t r = s.r0; r <= s.r1; ++r) cells_[c * rows_ + r].push_back(pos);
    }
    // Uses the span recorded at the last placement, not the instance's current box, so the
    // position is taken from exactly the cells that hold it.
    void Remove(int32_t pos) {
        const RSpan s = spans_[pos];
        for (int64_t c = s.c0; c <= s.c1; ++c)
            for (int64_t r = s.r0; r <= s.r1; ++r) {
                auto& cell = cells_[c * rows_ + r];
                cell.erase(std::find(cell.begin(), cell.end(), pos));
            }
    }

    const std::vector<CInstance*>* list_ = nullptr;
    int64_t version_ = -1;
    int64_t x0_ = 0, y0_ = 0, cell_ = 8, cols_ = 1, rows_ = 1;
    // cells_ holds list positions; spans_ and stamp_ are indexed by list position.
    std::vector<std::vector<int32_t>> cells_;
    std::vector<RSpan> spans_;
    std::unordered_map<const CInstance*, int32_t> where_;
    std::vector<uint32_t> stamp_;
    uint32_t round_ = 0;
};

// Restores the previous position and the previous path position together.
void MoveBack(RRun& run, CInstance* i) {
    SetPosition(run, *i, i->xprevious, i->yprevious);
    i->pathPosition = i->pathPositionPrevious;
}

// One colliding pair: solid instances go back, both events run, and when still solid both
// move again and go back once more if they meet.
void Collide(RRun& run, CInstance* p, CInstance* q) {
    if (p->solid || q->solid) MoveBack(run, p), MoveBack(run, q);
    PerformEvent(run, p, q, kEventCollision, q->objectIndex);
    PerformEvent(run, q, p, kEventCollision, p->objectIndex);
    // Solidity is read again after both events; non-solid pairs stop here.
    if (!(p->solid || q->solid)) return;
    PathStep(run, *p);
    PathStep(run, *q);
    // The second move applies each speed once from the restored positions; if the two still meet,
    // both go back again.
    SetPosition(run, *p, p->x + p->hspeed, p->y + p->vspeed);
    SetPosition(run, *q, q->x + q->hspeed, q->y + q->vspeed);
    if (InstanceTest(run, *p, *q, true)) MoveBack(run, p), MoveBack(run, q);
}

// Uses the mask sprite when a mask is set (index 0 or more), otherwise the sprite.
bool HasBox(const RRun& run, const CInstance* i) {
    return ResourceExists(run.resources, kSprites, i->maskIndex >= 0 ? i->maskIndex : i->spriteIndex);
}

// Calls `f` for the instances of the objects listed for an Other event, skipping marked
// ones, while no room change is pending.
template <class F>
void ForListed(RRun& run, int32_t number, F&& f) {
    // Objects beyond the instance lists are skipped.
    for (int32_t object : run.world.dispatch.List(kEventOther, number)) {
        if (object >= static_cast<int32_t>(run.world.instancesByObjectExact.size())) continue;
        auto& list = run.world.instancesByObjectExact[object];
        for (size_t k = 0; k < list.size() && !ChangePending(run.world); ++k)
            if (!list[k]->marked) f(list[k]);
    }
}

}  // namespace

// Walks the collision pairs in dispatch order; a pending room change ends the step.
void StepCollisions(RRun& run) {
    RBoxGrid grid;
    std::vector<int32_t> candidates;
    std::vector<CInstance*> moved;
    // Every box computed while events run is logged, so the grid can follow it.
    struct RLog {
        RRun& g;
        // The destructor clears the world's pointer on every exit, including the early return, so
        // no later box change is logged into this local vector.
        ~RLog() { g.world.movedBoxes = nullptr; }
    } log{run};
    // Box changes are logged only when the grid is in use.
    if (run.world.broadPhase) run.world.movedBoxes = &moved;
    for (const auto& [i, j] : run.world.dispatch.collisionPairs) {
        const int32_t lists = static_cast<int32_t>(run.world.instancesByObjectExact.size());
        if (i >= lists || j >= lists) continue;
        auto& P = run.world.instancesByObjectExact[i];
        auto& Q = run.world.instancesByObjectExact[j];
        // The grid is built afresh per pair over the second object's list, so earlier logged moves
        // are already in it and are dropped.
        if (run.world.broadPhase) grid.Build(run, Q), moved.clear();
        for (size_t a = 0; a < P.size() && !ChangePending(run.world); ++a) {
            CInstance* p = P[a];
            if (p->marked) continue;
            // After each collision the rest of p's candidates are found again from the
            // positions as they are now.
            size_t next = i == j ? a : 0;
            for (bool again = true; again && !ChangePending(run.world);) {
                again = false;
                if (run.world.broadPhase) {
                    // Updated before each query, so the query sees appended instances and boxes
                    // moved by the previous collision.
                    grid.Update(run, Q, moved);
                    grid.Query(p, next, candidates);
                } else {
                    candidates.clear();
                    for (size_t b = next; b < Q.size(); ++b) candidates.push_back(static_cast<int32_t>(b));
                }
                for (int32_t b : candidates) {
                    // Candidates are ascending, so the first position past the list's current size
                    // ends the scan.
                    if (static_cast<size_t>(b) >= Q.size()) break;
                    // Set before the test, so a rescan after a collision starts just after q.
                    next = b + 1;
                    CInstance* q = Q[b];
                    if (!InstanceTest(run, *p, *q, true)) continue;
                    Collide(run, p, q);
                    // Stops this scan so the remaining candidates come from the positions as they
                    // are after the collision.
                    again = true;
                    break;
                }
            }
        }
        if (ChangePending(run.world)) return;
    }
}

// Does nothing without a current room.
void StepOutsideEvents(RRun& run) {
    const CRoom* room = CurrentRoom(run.world);
    if (!room) return;
    const double W = room->width, H = room->height;
    // Other event 0 fires when the box lies wholly outside the room, or, without a box, when the
    // position is outside.
    ForListed(run, 0, [&](CInstance* i) {
        const bool outside = HasBox(run, i) ? i->bboxRight < 0 || i->bboxLeft > W || i->bboxBottom < 0 || i->bboxTop > H
                                             : i->x < 0 || i->x > W || i->y < 0 || i->y > H;
        if (outside) PerformEvent(run, i, i, kEventOther, 0);
    });
    // Event 1 fires when any part of the box is past an edge: in a room 640 wide, a box from 630
    // to 650 fires it without firing event 0.
    ForListed(run, 1, [&](CInstance* i) {
        const bool crossing = HasBox(run, i) ? i->bboxLeft < 0 || i->bboxRight > W || i->bboxTop < 0 || i->bboxBottom > H
                                              : i->x < 0 || i->x > W || i->y < 0 || i->y > H;
        if (crossing) PerformEvent(run, i, i, kEventOther, 1);
    });
    if (!room->viewsEnabled) return;
    // Only with views enabled, each visible view v of the 8 fires event 40 + v for instances whose
    // box does not touch the view at all, edges counting as touching.
    for (int32_t v = 0; v < 8; ++v) {
        const CView& view = room->views[v];
        if (!view.visible) continue;
        const double xv = view.viewX, yv = view.viewY, wv = view.viewWidth, hv = view.viewHeight;
        ForListed(run, 40 + v, [&](CInstance* i) {
            const bool inside = HasBox(run, i) ? i->bboxRight >= xv && i->bboxLeft <= xv + wv && i->bboxBottom >= yv &&
                                                      i->bboxTop <= yv + hv
                                                : xv <= i->x && i->x <= xv + wv && yv <= i->y && i->y <= yv + hv;
            if (!inside) PerformEvent(run, i, i, kEventOther, 40 + v);
        });
    }
    // Event 50 + v fires when the box is not wholly within view v, edges included.
    for (int32_t v = 0; v < 8; ++v) {
        const CView& view = room->views[v];
        if (!view.visible) continue;
        const double xv = view.viewX, yv = view.viewY, wv = view.viewWidth, hv = view.viewHeight;
        ForListed(run, 50 + v, [&](CInstance* i) {
            const bool within = HasBox(run, i) ? i->bboxLeft >= xv && i->bboxRight <= xv + wv && i->bboxTop >= yv &&
                                                      i->bboxBottom <= yv + hv
                                                : xv <= i->x && i->x <= xv + wv && yv <= i->y && i->y <= yv + hv;
            if (!within) PerformEvent(run, i, i, kEventOther, 50 + v);
        });
    }
}
