#include "run/Collision_Main.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "run/Event_Main.h"
#include "run/Instance_Class.h"
#include "run/Motion_Potential.h"
#include "run/Run_Global.h"

namespace {

// Positions in one object's instance list, bucketed by the grid cells their boxes cover.
class RBoxGrid {
public:
    void Build(const std::vector<CInstance*>& list) {
        list_ = &list;
        size_ = list.size();
        int64_t minX = INT64_MAX, minY = INT64_MAX, maxX = INT64_MIN, maxY = INT64_MIN, extent = 0, boxes = 0;
        for (const CInstance* i : list) {
            if (!HasBox(i)) continue;
            minX = std::min<int64_t>(minX, i->bboxLeft), maxX = std::max<int64_t>(maxX, i->bboxRight);
            minY = std::min<int64_t>(minY, i->bboxTop), maxY = std::max<int64_t>(maxY, i->bboxBottom);
            extent += std::max(i->bboxRight - i->bboxLeft, i->bboxBottom - i->bboxTop) + 1;
            ++boxes;
        }
        start_.assign(2, 0);
        items_.clear();
        cols_ = rows_ = 1;
        if (boxes == 0) return;
        // Cells about twice the average box, made coarser until there are at most a few
        // cells per instance.
        cell_ = std::max<int64_t>(8, 2 * extent / boxes);
        const int64_t limit = 4 * boxes + 64;
        while (((maxX - minX) / cell_ + 1) * ((maxY - minY) / cell_ + 1) > limit) cell_ *= 2;
        x0_ = minX, y0_ = minY;
        cols_ = (maxX - minX) / cell_ + 1, rows_ = (maxY - minY) / cell_ + 1;
        start_.assign(static_cast<size_t>(cols_ * rows_) + 1, 0);
        ForCells(list, [&](int64_t c, int32_t) { ++start_[c + 1]; });
        for (size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
        items_.resize(start_.back());
        std::vector<int32_t> fill(start_.begin(), start_.end() - 1);
        ForCells(list, [&](int64_t c, int32_t pos) { items_[fill[c]++] = pos; });
        stamp_.assign(list.size(), 0);
        round_ = 0;
    }
    bool Stale(const std::vector<CInstance*>& list) const { return list_ != &list || size_ != list.size(); }

    // The positions from `first` on whose cells meet the box, ascending.
    void Query(const CInstance* p, size_t first, std::vector<int32_t>& out) {
        out.clear();
        if (items_.empty() || !HasBox(p)) return;
        ++round_;
        const int64_t c0 = std::max<int64_t>(0, (p->bboxLeft - x0_) / cell_), c1 = std::min(cols_ - 1, Cell(p->bboxRight, x0_));
        const int64_t r0 = std::max<int64_t>(0, (p->bboxTop - y0_) / cell_), r1 = std::min(rows_ - 1, Cell(p->bboxBottom, y0_));
        if (p->bboxRight < x0_ || p->bboxBottom < y0_) return;
        for (int64_t c = c0; c <= c1; ++c)
            for (int64_t r = r0; r <= r1; ++r)
                for (int32_t k = start_[c * rows_ + r]; k < start_[c * rows_ + r + 1]; ++k) {
                    const int32_t pos = items_[k];
                    if (static_cast<size_t>(pos) < first || stamp_[pos] == round_) continue;
                    stamp_[pos] = round_;
                    out.push_back(pos);
                }
        std::sort(out.begin(), out.end());
    }

private:
    // Instances without a box (no mask sprite) never collide precisely.
    static bool HasBox(const CInstance* i) { return i->bboxLeft != kNoBoundingBox || i->bboxRight != kNoBoundingBox; }
    int64_t Cell(int64_t v, int64_t origin) const { return v < origin ? -1 : (v - origin) / cell_; }
    template <class F>
    void ForCells(const std::vector<CInstance*>& list, F&& f) const {
        for (size_t pos = 0; pos < list.size(); ++pos) {
            const CInstance* i = list[pos];
            if (!HasBox(i)) continue;
            for (int64_t c = (i->bboxLeft - x0_) / cell_; c <= (i->bboxRight - x0_) / cell_; ++c)
                for (int64_t r = (i->bboxTop - y0_) / cell_; r <= (i->bboxBottom - y0_) / cell_; ++r)
                    f(c * rows_ + r, static_cast<int32_t>(pos));
        }
    }

    const std::vector<CInstance*>* list_ = nullptr;
    size_t size_ = 0;
    int64_t x0_ = 0, y0_ = 0, cell_ = 8, cols_ = 1, rows_ = 1;
    std::vector<int32_t> start_, items_;
    std::vector<uint32_t> stamp_;
    uint32_t round_ = 0;
};

void MoveBack(RGame& game, CInstance* i) {
    i->SetPosition(game, i->xprevious, i->yprevious);
    i->pathPosition = i->pathPositionPrevious;
}

// One colliding pair: solid instances go back, both events run, and when still solid both
// move again and go back once more if they meet.
void Collide(RGame& game, CInstance* p, CInstance* q) {
    if (p->solid || q->solid) MoveBack(game, p), MoveBack(game, q);
    PerformEvent(game, p, q, kEventCollision, q->objectIndex);
    PerformEvent(game, q, p, kEventCollision, p->objectIndex);
    if (!(p->solid || q->solid)) return;
    PathStep(game, *p);
    PathStep(game, *q);
    p->SetPosition(game, p->x + p->hspeed, p->y + p->vspeed);
    q->SetPosition(game, q->x + q->hspeed, q->y + q->vspeed);
    if (p->InstanceTest(game, *q, true)) MoveBack(game, p), MoveBack(game, q);
}

bool HasBox(const RGame& game, const CInstance* i) {
    return ResourceExists(game, kSprites, i->maskIndex >= 0 ? i->maskIndex : i->spriteIndex);
}

// Calls `f` for the instances of the objects listed for an Other event, skipping marked
// ones, while no room change is pending.
template <class F>
void ForListed(RGame& game, int32_t number, F&& f) {
    for (int32_t object : game.dispatch.List(kEventOther, number)) {
        if (object >= static_cast<int32_t>(game.instancesByObjectExact.size())) continue;
        auto& list = game.instancesByObjectExact[object];
        for (size_t k = 0; k < list.size() && !ChangePending(game); ++k)
            if (!list[k]->marked) f(list[k]);
    }
}

}  // namespace

void StepCollisions(RGame& game) {
    RBoxGrid grid;
    std::vector<int32_t> candidates;
    for (const auto& [i, j] : game.dispatch.collisionPairs) {
        const int32_t lists = static_cast<int32_t>(game.instancesByObjectExact.size());
        if (i >= lists || j >= lists) continue;
        auto& P = game.instancesByObjectExact[i];
        auto& Q = game.instancesByObjectExact[j];
        bool stale = true;  // events may move, create or destroy anything
        for (size_t a = 0; a < P.size() && !ChangePending(game); ++a) {
            CInstance* p = P[a];
            if (p->marked) continue;
            // After each collision the rest of p's candidates are found again from the
            // positions as they are now.
            size_t next = i == j ? a : 0;
            for (bool again = true; again && !ChangePending(game);) {
                again = false;
                if (game.broadPhase) {
                    if (stale || grid.Stale(Q)) grid.Build(Q), stale = false;
                    grid.Query(p, next, candidates);
                } else {
                    candidates.clear();
                    for (size_t b = next; b < Q.size(); ++b) candidates.push_back(static_cast<int32_t>(b));
                }
                for (int32_t b : candidates) {
                    if (static_cast<size_t>(b) >= Q.size()) break;
                    next = b + 1;
                    CInstance* q = Q[b];
                    if (!p->InstanceTest(game, *q, true)) continue;
                    Collide(game, p, q);
                    stale = again = true;
                    break;
                }
            }
        }
        if (ChangePending(game)) return;
    }
}

void StepOutsideEvents(RGame& game) {
    const CRoom* room = CurrentRoom(game);
    if (!room) return;
    const double W = room->width, H = room->height;
    ForListed(game, 0, [&](CInstance* i) {
        const bool outside = HasBox(game, i) ? i->bboxRight < 0 || i->bboxLeft > W || i->bboxBottom < 0 || i->bboxTop > H
                                             : i->x < 0 || i->x > W || i->y < 0 || i->y > H;
        if (outside) PerformEvent(game, i, i, kEventOther, 0);
    });
    ForListed(game, 1, [&](CInstance* i) {
        const bool crossing = HasBox(game, i) ? i->bboxLeft < 0 || i->bboxRight > W || i->bboxTop < 0 || i->bboxBottom > H
                                              : i->x < 0 || i->x > W || i->y < 0 || i->y > H;
        if (crossing) PerformEvent(game, i, i, kEventOther, 1);
    });
    if (!room->viewsEnabled) return;
    for (int32_t v = 0; v < 8; ++v) {
        const CView& view = room->views[v];
        if (!view.visible) continue;
        const double xv = view.viewX, yv = view.viewY, wv = view.viewWidth, hv = view.viewHeight;
        ForListed(game, 40 + v, [&](CInstance* i) {
            const bool inside = HasBox(game, i) ? i->bboxRight >= xv && i->bboxLeft <= xv + wv && i->bboxBottom >= yv &&
                                                      i->bboxTop <= yv + hv
                                                : xv <= i->x && i->x <= xv + wv && yv <= i->y && i->y <= yv + hv;
            if (!inside) PerformEvent(game, i, i, kEventOther, 40 + v);
        });
    }
    for (int32_t v = 0; v < 8; ++v) {
        const CView& view = room->views[v];
        if (!view.visible) continue;
        const double xv = view.viewX, yv = view.viewY, wv = view.viewWidth, hv = view.viewHeight;
        ForListed(game, 50 + v, [&](CInstance* i) {
            const bool within = HasBox(game, i) ? i->bboxLeft >= xv && i->bboxRight <= xv + wv && i->bboxTop >= yv &&
                                                      i->bboxBottom <= yv + hv
                                                : xv <= i->x && i->x <= xv + wv && yv <= i->y && i->y <= yv + hv;
            if (!within) PerformEvent(game, i, i, kEventOther, 50 + v);
        });
    }
}
