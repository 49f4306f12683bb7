// Motion-planning grids: cells free or forbidden, searched breadth-first for a path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CInstance;
class CPath;
struct RRun;
struct RLanguage;

constexpr int32_t kCellFree = 0;
constexpr int32_t kCellForbidden = -1;

class CGrid {
public:
    CGrid(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth, int32_t cellHeight);

    int32_t left, top;  // room position of the grid's corner
    int32_t hcells, vcells, cellWidth, cellHeight;
    // One value per cell, column by column: free, forbidden, or a step number while a
    // search runs.
    std::vector<int32_t> cells;

    bool Contains(int32_t column, int32_t row) const {
        return column >= 0 && column < hcells && row >= 0 && row < vcells;
    }
    // The cell's value; forbidden outside the grid.
    int32_t At(int32_t column, int32_t row) const {
        return Contains(column, row) ? cells[static_cast<size_t>(column) * vcells + row] : kCellForbidden;
    }
    // Sets a cell; nothing outside the grid.
    void Set(int32_t column, int32_t row, int32_t value);
    void SetAll(int32_t value);
    // Every cell from the column of min(x1, x2) to that of max(x1, x2), likewise for rows,
    // as far as they lie in the grid.
    void SetRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value);
    // Forbids the cells whose rectangle meets the instance (its box first, then the
    // rectangle test).
    void AddInstance(const RRun& run, const CInstance& inst, bool precise);
    // The shortest route from the start to the goal through free cells, into `path`
    // (straight, open, from start to goal through the cell centres); false, leaving the
    // path as it was, when the start or goal is outside or forbidden or no route exists.
    bool FindPath(CPath& path, double xstart, double ystart, double xgoal, double ygoal, bool diagonals);

private:
    // The column or row of a room coordinate, unclamped.
    int32_t ColumnOf(int32_t x) const { return (x - left) / cellWidth; }
    int32_t RowOf(int32_t y) const { return (y - top) / cellHeight; }
    // The cell centre added to the route.
    double CentreX(int32_t column) const { return left + column * cellWidth + cellWidth / 2; }
    double CentreY(int32_t row) const { return top + row * cellHeight + cellHeight / 2; }
};

// The grids of the game, by id: a new grid takes the lowest free id.
int32_t CreateGrid(RRun& run, int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth, int32_t cellHeight);
// The grid with that id, or null.
CGrid* FindGrid(RRun& run, int32_t id);
void DestroyGrid(RRun& run, int32_t id);

void RegisterGridFunctions(RLanguage& language, RRun& run);
