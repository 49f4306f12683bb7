/*
 * Implements motion-planning grids and the script functions that drive them. Grids live in
 * run.world.grids by id, and a new grid takes the first empty slot. Cells hold kCellFree or
 * kCellForbidden, set one by one, by rectangle, or by collision through RectangleTest. FindPath
 * writes positive step numbers into the same cells during a breadth-first search, walks back from
 * the goal to build a straight path, then turns every step number back to free.
 */
#include "run/Motion_Grid.h"

#include <algorithm>
#include <memory>

#include "code/Code_Function.h"
#include "code/Instance_Class.h"
#include "code/Variable_Main.h"
#include "graphics/Graphics_Draw.h"
#include "run/Function_Interaction.h"
#include "run/Instance_Shape.h"
#include "run/Motion_Potential.h"
#include "run/Run_Context.h"

namespace {


// The grid of the first argument, or null.
CGrid* GridArg(RRun& g, const RValue* a) { return FindGrid(g, RoundToInt(a[0].real)); }

void F_mp_grid_create(RRun& g, CInstance*, CInstance*, int32_t, RValue& r, RValue* a) {
    // Arguments are rounded to integers; the result is the new grid's id.
    r.SetReal(CreateGrid(g, RoundToInt(a[0].real), RoundToInt(a[1].real), RoundToInt(a[2].real), RoundToInt(a[3].real),
                         RoundToInt(a[4].real), RoundToInt(a[5].real)));
}
void F_mp_grid_destroy(RRun& g, CInstance*, CInstance*, int32_t, RValue&, RValue* a) { DestroyGrid(g, RoundToInt(a[0].real)); }
void F_mp_grid_clear_all(RRun& g, CInstance*, CInstance*, int32_t, RValue&, RValue* a) {
    // An unknown id is ignored here and in every handler that goes through GridArg.
    if (CGrid* grid = GridArg(g, a)) grid->SetAll(kCellFree);
}
// The template value picks free or forbidden, so one handler serves both the clear and the add
// functions.
template <int32_t Value>
void F_GridCell(RRun& g, CInstance*, CInstance*, int32_t, RValue&, RValue* a) {
    if (CGrid* grid = GridArg(g, a)) grid->Set(RoundToInt(a[1].real), RoundToInt(a[2].real), Value);
}
template <int32_t Value>
void F_GridRectangle(RRun& g, CInstance*, CInstance*, int32_t, RValue&, RValue* a) {
    if (CGrid* grid = GridArg(g, a))
        grid->SetRectangle(RoundToInt(a[1].real), RoundToInt(a[2].real), RoundToInt(a[3].real), RoundToInt(a[4].real),
                           Value);
}
void F_mp_grid_add_instances(RRun& g, CInstance*, CInstance*, int32_t, RValue&, RValue* a) {
    CGrid* grid = GridArg(g, a);
    if (!grid) return;
    // An argument of 0.5 or more counts as true, the same rule the path function uses for
    // diagonals.
    const bool precise = a[2].real >= 0.5;
    // The comma expression adds the instance and yields false for each candidate visited.
    FirstCandidate(g, RoundToInt(a[1].real), [&](CInstance* inst) { return grid->AddInstance(g, *inst, precise), false; });
}
void F_mp_grid_path(RRun& g, CInstance*, CInstance*, int32_t, RValue& r, RValue* a) {
    CGrid* grid = GridArg(g, a);
    const int32_t path = RoundToInt(a[1].real);
    // A missing grid or path leaves the result untouched.
    if (!grid || !ResourceExists(g.resources, kPaths, path) || path >= static_cast<int32_t>(g.resources.paths.size())) return;
    const bool found =
        grid->FindPath(g.resources.paths[path], a[2].real, a[3].real, a[4].real, a[5].real, a[6].real >= 0.5);
    r.SetReal(found ? 1 : 0);
}

// Every cell's rectangle filled, red when forbidden and green when free, with the current
// alpha.
void F_mp_grid_draw(RRun& g, CInstance*, CInstance*, int32_t, RValue&, RValue* a) {
    const CGrid* grid = GridArg(g, a);
    if (!grid) return;
    const uint32_t forbidden = ColorWithAlpha(g.graphics, 255), free = ColorWithAlpha(g.graphics, 32768);
    for (int32_t c = 0; c < grid->hcells; ++c) {
        for (int32_t r = 0; r < grid->vcells; ++r) {
            const uint32_t color = grid->At(c, r) == kCellForbidden ? forbidden : free;
            const uint32_t colors[4] = {color, color, color, color};
            // Each cell is drawn corner to corner minus one, inclusive; e.g. left 0, cellWidth 32,
            // column 2 covers x 64 to 95.
            const double x1 = grid->left + static_cast<double>(c) * grid->cellWidth;
            const double y1 = grid->top + static_cast<double>(r) * grid->cellHeight;
            DrawRectangle(g.graphics, x1, y1, x1 + grid->cellWidth - 1, y1 + grid->cellHeight - 1, colors, false);
        }
    }
}

}  // namespace

// Negative counts become 0, giving an empty grid where At answers forbidden everywhere; cell sizes
// are kept as given and checked where they divide.
CGrid::CGrid(int32_t left_, int32_t top_, int32_t hcells_, int32_t vcells_, int32_t cellWidth_, int32_t cellHeight_)
    : left(left_), top(top_), hcells(std::max(hcells_, 0)), vcells(std::max(vcells_, 0)), cellWidth(cellWidth_),
      cellHeight(cellHeight_), cells(static_cast<size_t>(hcells) * vcells, kCellFree) {}

void CGrid::Set(int32_t column, int32_t row, int32_t value) {
    // Column-major index: column 2, row 3 with vcells 10 is cell 23.
    if (Contains(column, row)) cells[static_cast<size_t>(column) * vcells + row] = value;
}

void CGrid::SetAll(int32_t value) { std::fill(cells.begin(), cells.end(), value); }

void CGrid::SetRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value) {
    // A zero or negative cell size would make ColumnOf and RowOf divide by it, so nothing is set.
    if (cellWidth <= 0 || cellHeight <= 0) return;
    // Clamped to the grid; a rectangle wholly outside gives c1 > c2 and an empty loop.
    const int32_t c1 = std::max(ColumnOf(std::min(x1, x2)), 0), c2 = std::min(ColumnOf(std::max(x1, x2)), hcells - 1);
    const int32_t r1 = std::max(RowOf(std::min(y1, y2)), 0), r2 = std::min(RowOf(std::max(y1, y2)), vcells - 1);
    for (int32_t c = c1; c <= c2; ++c)
        for (int32_t r = r1; r <= r2; ++r) Set(c, r, value);
}

void CGrid::AddInstance(const RRun& run, const CInstance& inst, bool precise) {
    if (cellWidth <= 0 || cellHeight <= 0) return;
    const int32_t c1 = std::max(ColumnOf(inst.bboxLeft), 0), c2 = std::min(ColumnOf(inst.bboxRight), hcells - 1);
    const int32_t r1 = std::max(RowOf(inst.bboxTop), 0), r2 = std::min(RowOf(inst.bboxBottom), vcells - 1);
    for (int32_t c = c1; c <= c2; ++c) {
        for (int32_t r = r1; r <= r2; ++r) {
            // Cells already forbidden skip the rectangle test.
            if (At(c, r) == kCellForbidden) continue;
            const double x1 = left + c * cellWidth, y1 = top + r * cellHeight;
            if (RectangleTest(run, inst, precise, x1, y1, x1 + cellWidth - 1, y1 + cellHeight - 1))
                Set(c, r, kCellForbidden);
        }
    }
}

bool CGrid::FindPath(CPath& path, double xstart, double ystart, double xgoal, double ygoal, bool diagonals) {
    if (cellWidth <= 0 || cellHeight <= 0) return false;
    // Far edges in 64 bits, so hcells * cellWidth cannot overflow.
    const int64_t right = int64_t{left} + int64_t{hcells} * cellWidth;
    const int64_t bottom = int64_t{top} + int64_t{vcells} * cellHeight;
    const int32_t xs = RoundToInt(xstart), ys = RoundToInt(ystart), xg = RoundToInt(xgoal), yg = RoundToInt(ygoal);
    auto inside = [&](int32_t x, int32_t y) { return x >= left && x < right && y >= top && y < bottom; };
    if (!inside(xs, ys) || !inside(xg, yg)) return false;
    const int32_t sc = ColumnOf(xs), sr = RowOf(ys), gc = ColumnOf(xg), gr = RowOf(yg);
    // A start or goal in a forbidden cell fails at once, leaving the grid unchanged.
    if (At(sc, sr) == kCellForbidden || At(gc, gr) == kCellForbidden) return false;

    // Breadth-first, first in first out: each cell reached holds its step number. A
    // diagonal needs both cells beside it unreached and free when its cell is taken.
    std::vector<std::pair<int32_t, int32_t>> queue{{sc, sr}};
    // Step 1 at the start keeps reached cells positive, apart from free (0) and forbidden (-1).
    Set(sc, sr, 1);
    bool found = false;
    // The queue only grows; head walks it in order, giving breadth-first order without popping.
    for (size_t head = 0; head < queue.size(); ++head) {
        const auto [c, r] = queue[head];
        if (c == gc && r == gr) {
            found = true;
            break;
        }
        const int32_t next = At(c, r) + 1;
        // Read once, before the straight moves below can set those cells, so the diagonal tests
        // see them as they were at the start of this cell's turn.
        const bool l = At(c - 1, r) == kCellFree, rt = At(c + 1, r) == kCellFree;
        const bool up = At(c, r - 1) == kCellFree, dn = At(c, r + 1) == kCellFree;
        auto reach = [&](bool open, int32_t nc, int32_t nr) {
            // A reached cell is never overwritten, so each keeps its first, smallest step number.
            if (!open || At(nc, nr) != kCellFree) return;
            Set(nc, nr, next);
            queue.emplace_back(nc, nr);
        };
        reach(l, c - 1, r);
        reach(rt, c + 1, r);
        reach(up, c, r - 1);
        reach(dn, c, r + 1);
        if (diagonals) {
            reach(l && dn, c - 1, r + 1);
            reach(l && up, c - 1, r - 1);
            reach(rt && dn, c + 1, r + 1);
            reach(rt && up, c + 1, r - 1);
        }
    }

    if (found) {
        // Back from the goal through cells one step nearer the start each, then turned round.
        // A diagonal step is not taken past a forbidden corner: another cell one step
        // nearer may sit diagonally behind one, while the cell the search came from never does.
        static constexpr int32_t kBack[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
        const int32_t tries = diagonals ? 8 : 4;
        std::vector<RPathPoint> points{{xgoal, ygoal, 100}};
        for (int32_t c = gc, r = gr; c != sc || r != sr;) {
            // The step number a neighbour must hold; e.g. a goal at step 5 looks for 4.
            const int32_t previous = At(c, r) - 1;
            auto nearer = [&](const int32_t* d) {
                if (At(c + d[0], r + d[1]) != previous) return false;
                return d[0] == 0 || d[1] == 0 ||
                       (At(c + d[0], r) != kCellForbidden && At(c, r + d[1]) != kCellForbidden);
            };
            int32_t k = 0;
            while (k < tries && !nearer(kBack[k])) ++k;
            if (k == tries) break;  // cannot happen: every cell reached has a cell one step nearer
            c += kBack[k][0], r += kBack[k][1];
            // The start and goal cells add no centre: the exact start and goal coordinates stand
            // for them.
            if (c != sc || r != sr) points.push_back({CentreX(c), CentreY(r), 100});
        }
        points.push_back({xstart, ystart, 100});
        // Points were gathered from the goal backwards.
        std::reverse(points.begin(), points.end());
        SetStraightPath(path, std::move(points));
    }
    // Runs on both outcomes, so the grid holds only free and forbidden again; forbidden cells (-1)
    // stay.
    for (int32_t& cell : cells)
        if (cell > 0) cell = kCellFree;
    return found;
}

int32_t CreateGrid(RRun& run, int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth, int32_t cellHeight) {
    auto grid = std::make_unique<CGrid>(left, top, hcells, vcells, cellWidth, cellHeight);
    // Ids of destroyed grids are given out again; with grids 0 and 2 and slot 1 empty, the new
    // grid gets id 1. With no empty slot one is added at the end.
    auto slot = std::find(run.world.grids.begin(), run.world.grids.end(), nullptr);
    if (slot == run.world.grids.end()) slot = run.world.grids.insert(slot, nullptr);
    *slot = std::move(grid);
    return static_cast<int32_t>(slot - run.world.grids.begin());
}

CGrid* FindGrid(RRun& run, int32_t id) {
    // Ids out of range or destroyed give null.
    return id >= 0 && id < static_cast<int32_t>(run.world.grids.size()) ? run.world.grids[id].get() : nullptr;
}

void DestroyGrid(RRun& run, int32_t id) {
    // Reset, not erased: later ids keep their slots and CreateGrid can reuse this one.
    if (FindGrid(run, id)) run.world.grids[id].reset();
}

namespace {

// Name, handler and argument count of each script function.
const RFunctionDefinition<RRun> kFunctions[] = {
    {"mp_grid_create", Fn<F_mp_grid_create>, 6},
    {"mp_grid_destroy", Fn<F_mp_grid_destroy>, 1},
    {"mp_grid_clear_all", Fn<F_mp_grid_clear_all>, 1},
    {"mp_grid_clear_cell", Fn<F_GridCell<kCellFree>>, 3},
    {"mp_grid_clear_rectangle", Fn<F_GridRectangle<kCellFree>>, 5},
    {"mp_grid_add_cell", Fn<F_GridCell<kCellForbidden>>, 3},
    {"mp_grid_add_rectangle", Fn<F_GridRectangle<kCellForbidden>>, 5},
    {"mp_grid_add_instances", Fn<F_mp_grid_add_instances>, 3},
    {"mp_grid_path", Fn<F_mp_grid_path>, 7},
    {"mp_grid_draw", Fn<F_mp_grid_draw>, 1},
};

}  // namespace

void RegisterGridFunctions(RLanguage& language, RRun& run) {
    RegisterFunctions(language.functions, run, kFunctions);
}
