/*
 * Provides the script functions for stacks, queues, lists, maps, priority queues and grids. Each
 * kind has its own table of owned containers in RDataStructures, and a container's id is its slot
 * index, returned as a real. Every function takes a container through Get. For an id that is bad
 * or destroyed, Get reports a runtime error and returns null, and the function then leaves r as it
 * was. Comparisons inside lists, maps, priority queues and grid searches use the precision shared
 * by all containers, which ds_set_precision sets. Write and Read move a container to and from a
 * hex string through a CStream.
 */
#include "library/Function_Data_Structures.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "code/Code_Error.h"
#include "code/Code_Function.h"
#include "code/Code_State.h"
#include "code/Variable_Class.h"
#include "data/Support_Stream.h"
#include "library/Function_Math.h"
#include "library/Library_Calls.h"
#include "library/Support_Data_Structures.h"

namespace {

// Every handler has this signature. Only game, r and a are used, and the two instance arguments
// and the count are ignored.
#define DS_ARGS RLibraryCalls& game, CInstance *, CInstance *, int32_t, RValue &r, RValue *a

const char kNoSuchStructure[] = "Data structure with index does not exist.";
const char kDamagedText[] = "Trying to read a data structure from damaged text.";
const char kGridTooLarge[] = "Trying to create a grid that is too large.";

// ---- Tables and ids ----

template <class T> std::vector<std::unique_ptr<T>>& Table(RDataStructures& d);
// Table picks each kind's vector, and kTableIndex picks the same kind's entry in freeSlots. The
// two must stay in step, or ids of one kind would be freed into another kind's set.
template <> std::vector<std::unique_ptr<CDS_Stack>>& Table(RDataStructures& d) { return d.stacks; }
template <> std::vector<std::unique_ptr<CDS_Queue>>& Table(RDataStructures& d) { return d.queues; }
template <> std::vector<std::unique_ptr<CDS_List>>& Table(RDataStructures& d) { return d.lists; }
template <> std::vector<std::unique_ptr<CDS_Map>>& Table(RDataStructures& d) { return d.maps; }
template <> std::vector<std::unique_ptr<CDS_Priority>>& Table(RDataStructures& d) { return d.priorities; }
template <> std::vector<std::unique_ptr<CDS_Grid>>& Table(RDataStructures& d) { return d.grids; }

// Stacks use the primary template's index 0.
template <class T> constexpr size_t kTableIndex = 0;
template <> constexpr size_t kTableIndex<CDS_Queue> = 1;
template <> constexpr size_t kTableIndex<CDS_List> = 2;
template <> constexpr size_t kTableIndex<CDS_Map> = 3;
template <> constexpr size_t kTableIndex<CDS_Priority> = 4;
template <> constexpr size_t kTableIndex<CDS_Grid> = 5;

template <class T>
std::set<size_t>& FreeSlots(RDataStructures& d) { return d.freeSlots[kTableIndex<T>]; }

// The slot an id names, or -1 after reporting that it does not exist.
template <class T>
int64_t Slot(RLanguage& language, RDataStructures& dataStructures, const RValue& id) {
    auto& table = Table<T>(dataStructures);
    // The id is rounded to the nearest integer, so 2.4 names slot 2. A negative id, an id past the
    // end of the table, or a slot emptied by destroy are all rejected.
    const int64_t i = RoundToInt64(id.real);
    if (i < 0 || i >= static_cast<int64_t>(table.size()) || !table[static_cast<size_t>(i)]) {
        RuntimeError(language, kNoSuchStructure, false);
        return -1;
    }
    return i;
}

template <class T>
T* Get(RLanguage& language, RDataStructures& dataStructures, const RValue& id) {
    const int64_t i = Slot<T>(language, dataStructures, id);
    return i < 0 ? nullptr : Table<T>(dataStructures)[static_cast<size_t>(i)].get();
}

// A new container takes the lowest empty slot of its kind.
template <class T>
double Place(RDataStructures& dataStructures, std::unique_ptr<T> c) {
    auto& table = Table<T>(dataStructures);
    std::set<size_t>& free = FreeSlots<T>(dataStructures);
    // std::set is ordered, so begin() is the lowest free slot. For example, after slots 0 and 1
    // are destroyed, the next create gets 0 and the one after gets 1. The table only grows when no
    // slot is free.
    if (!free.empty()) {
        const size_t i = *free.begin();
        free.erase(free.begin());
        table[i] = std::move(c);
        return static_cast<double>(i);
    }
    table.push_back(std::move(c));
    return static_cast<double>(table.size() - 1);
}

double Precision(const RDataStructures& dataStructures) { return dataStructures.precision; }

// An index argument as a 64-bit integer (nearest, ties to even).
int64_t Index(const RValue& v) { return RoundToInt64(v.real); }

// ---- What every kind shares ----

void ClearOf(CDS_Stack& c) { c.items.clear(); }
// Grids have no ClearOf or SizeOf, so the generic clear, size and empty handlers are never made
// for them. ds_grid_clear fills the cells instead.
void ClearOf(CDS_Queue& c) { c.Clear(); }
void ClearOf(CDS_List& c) { c.items.clear(); }
void ClearOf(CDS_Map& c) { c.Clear(); }
void ClearOf(CDS_Priority& c) { c.Clear(); }
int64_t SizeOf(const CDS_Stack& c) { return static_cast<int64_t>(c.items.size()); }
int64_t SizeOf(const CDS_Queue& c) { return c.Size(); }
int64_t SizeOf(const CDS_List& c) { return static_cast<int64_t>(c.items.size()); }
int64_t SizeOf(const CDS_Map& c) { return c.Count(); }
int64_t SizeOf(const CDS_Priority& c) { return c.Count(); }

template <class T>
void F_Create(DS_ARGS) {
    // The new id goes to the script as r.real.
    r.real = Place(game.dataStructures, std::make_unique<T>());
}

template <class T>
void F_Destroy(DS_ARGS) {
    const int64_t i = Slot<T>(game.language, game.dataStructures, a[0]);
    if (i < 0) return;
    // The slot is emptied before it is freed. A later call with the old id then fails in Slot, and
    // a second destroy reports an error instead of freeing the slot twice.
    Table<T>(game.dataStructures)[static_cast<size_t>(i)].reset();
    FreeSlots<T>(game.dataStructures).insert(static_cast<size_t>(i));
}

template <class T>
void F_Clear(DS_ARGS) {
    if (T* c = Get<T>(game.language, game.dataStructures, a[0])) ClearOf(*c);
}

template <class T>
void F_Copy(DS_ARGS) {
    T* c = Get<T>(game.language, game.dataStructures, a[0]);
    // The target is checked first, so a bad target gives a single error and the source is never
    // looked up. Copying a container onto itself does nothing. Otherwise T's copy assignment
    // replaces the target's contents.
    if (!c) return;
    const T* source = Get<T>(game.language, game.dataStructures, a[1]);
    if (source && source != c) *c = *source;
}

template <class T>
void F_Size(DS_ARGS) {
    if (const T* c = Get<T>(game.language, game.dataStructures, a[0])) r.real = static_cast<double>(SizeOf(*c));
}

template <class T>
void F_Empty(DS_ARGS) {
    if (const T* c = Get<T>(game.language, game.dataStructures, a[0])) r.real = SizeOf(*c) == 0 ? 1 : 0;
}

template <class T>
void F_Write(DS_ARGS) {
    const T* c = Get<T>(game.language, game.dataStructures, a[0]);
    if (!c) return;
    CStream s;
    c->Write(s);
    // Each stream byte becomes two hex characters, so the byte limit is half the string limit. On
    // overflow, r is left unchanged.
    if (static_cast<uint64_t>(s.Size()) > kMaxStringLength / 2) return RuntimeError(game.language, "String too long.", false);
    r.SetString(RString(StreamToHex(s)));
}

// Invalid hex digits or text that ends early leave the container as it was and report
// an error; text of another kind leaves it unchanged silently.
template <class T>
void F_Read(DS_ARGS) {
    T* c = Get<T>(game.language, game.dataStructures, a[0]);
    if (!c) return;
    CStream s;
    if (!HexToStream(a[1].str.str(), s)) return RuntimeError(game.language, kDamagedText, false);
    if (c->Read(s) == kReadDamaged) RuntimeError(game.language, kDamagedText, false);
}

// ---- Stacks ----

void F_ds_stack_push(DS_ARGS) {
    if (CDS_Stack* c = Get<CDS_Stack>(game.language, game.dataStructures, a[0])) c->items.push_back(a[1]);
}

void F_ds_stack_pop(DS_ARGS) {
    CDS_Stack* c = Get<CDS_Stack>(game.language, game.dataStructures, a[0]);
    // Popping an empty stack leaves r unchanged and reports nothing.
    if (!c || c->items.empty()) return;
    // The value is moved out before pop_back destroys it.
    r = std::move(c->items.back());
    c->items.pop_back();
}

void F_ds_stack_top(DS_ARGS) {
    const CDS_Stack* c = Get<CDS_Stack>(game.language, game.dataStructures, a[0]);
    if (c && !c->items.empty()) r = c->items.back();
}

// ---- Queues ----

void F_ds_queue_enqueue(DS_ARGS) {
    if (CDS_Queue* c = Get<CDS_Queue>(game.language, game.dataStructures, a[0])) c->Enqueue(a[1]);
}

void F_ds_queue_dequeue(DS_ARGS) {
    // Dequeue writes the removed value into r itself, as that method decides.
    if (CDS_Queue* c = Get<CDS_Queue>(game.language, game.dataStructures, a[0])) c->Dequeue(r);
}

void F_ds_queue_head(DS_ARGS) {
    const CDS_Queue* c = Get<CDS_Queue>(game.language, game.dataStructures, a[0]);
    if (c && c->Size() > 0) r = c->items[static_cast<size_t>(c->head)];
}

void F_ds_queue_tail(DS_ARGS) {
    const CDS_Queue* c = Get<CDS_Queue>(game.language, game.dataStructures, a[0]);
    // tail indexes one past the newest item, so tail - 1 is the last one enqueued.
    if (c && c->Size() > 0) r = c->items[static_cast<size_t>(c->tail - 1)];
}

// ---- Lists ----

void F_ds_list_add(DS_ARGS) {
    if (CDS_List* c = Get<CDS_List>(game.language, game.dataStructures, a[0])) c->items.push_back(a[1]);
}

void F_ds_list_insert(DS_ARGS) {
    CDS_List* c = Get<CDS_List>(game.language, game.dataStructures, a[0]);
    if (!c) return;
    const int64_t pos = Index(a[1]);
    // pos may equal the size, which appends. Any other position outside the list is ignored
    // without an error.
    if (pos >= 0 && pos <= static_cast<int64_t>(c->items.size())) c->items.insert(c->items.begin() + pos, a[2]);
}

void F_ds_list_replace(DS_ARGS) {
    CDS_List* c = Get<CDS_List>(game.language, game.dataStructures, a[0]);
    if (!c) return;
    const int64_t pos = Index(a[1]);
    // Only an existing position can be replaced. An index at or past the end does nothing.
    if (pos >= 0 && pos < static_cast<int64_t>(c->items.size())) c->items[static_cast<size_t>(pos)] = a[2];
}

void F_ds_list_delete(DS_ARGS) {
    CDS_List* c = Get<CDS_List>(game.language, game.dataStructures, a[0]);
    if (!c) return;
    const int64_t pos = Index(a[1]);
    if (pos >= 0 && pos < static_cast<int64_t>(c->items.size())) c->items.erase(c->items.begin() + pos);
}

void F_ds_list_find_index(DS_ARGS) {
    if (const CDS_List* c = Get<CDS_List>(game.language, game.dataStructures, a[0])) r.real = c->FindIndex(a[1], Precision(game.dataStructures));
}

void F_ds_list_find_value(DS_ARGS) {
    const CDS_List* c = Get<CDS_List>(game.language, game.dataStructures, a[0]);
    if (!c) return;
    const int64_t pos = Index(a[1]);
    if (pos >= 0 && pos < static_cast<int64_t>(c->items.size())) r = c->items[static_cast<size_t>(pos)];
}

void F_ds_list_sort(DS_ARGS) {
    // The truth of the second argument is passed to Sort as its flag, together with the shared
    // precision.
    if (CDS_List* c = Get<CDS_List>(game.language, game.dataStructures, a[0])) c->Sort(IsTrue(a[1].real), Precision(game.dataStructures));
}

// 8n swaps of two positions drawn one after the other.
void F_ds_list_shuffle(DS_ARGS) {
    CDS_List* c = Get<CDS_List>(game.language, game.dataStructures, a[0]);
    if (!c) return;
    const int32_t n = static_cast<int32_t>(c->items.size());
    // The count is computed in 64 bits. An empty list loops zero times, so RandomBelow is never
    // asked for a value below 0. A 3-item list gets 24 swaps, using 48 draws in the order i, then
    // j.
    for (int64_t k = 0; k < 8 * int64_t(n); ++k) {
        const uint32_t i = RandomBelow(game.random, n);
        const uint32_t j = RandomBelow(game.random, n);
        std::swap(c->items[i], c->items[j]);
    }
}

// ---- Maps ----

// The first entry whose key equals k, or none.
CDS_Map::RPlace FindKey(const CDS_Map& m, const RValue& k, double precision) {
    const CDS_Map::RPlace at = m.Lower(k, precision);
    // The lower search gives only a candidate, and that candidate counts only when its key equals
    // k within the precision.
    return at && m.KeyEquals(at, k, precision) ? at : CDS_Map::RPlace{};
}

void F_ds_map_add(DS_ARGS) {
    CDS_Map* c = Get<CDS_Map>(game.language, game.dataStructures, a[0]);
    if (!c) return;
    // No check for an existing key is made here. The entry is put after the place the upper search
    // returns.
    c->InsertAfter(c->Upper(a[1], Precision(game.dataStructures)), a[1], a[2]);
}

void F_ds_map_replace(DS_ARGS) {
    CDS_Map* c = Get<CDS_Map>(game.language, game.dataStructures, a[0]);
    if (!c) return;
    // Only a value that already exists is changed. A missing key adds nothing.
    if (RValue* v = c->FindValue(a[1], Precision(game.dataStructures))) *v = a[2];
}

void F_ds_map_delete(DS_ARGS) {
    CDS_Map* c = Get<CDS_Map>(game.language, game.dataStructures, a[0]);
    if (!c) return;
    if (const CDS_Map::RPlace at = FindKey(*c, a[1], Precision(game.dataStructures))) c->Erase(at);
}

void F_ds_map_exists(DS_ARGS) {
    // Gives 1 or 0, from whether a value is found for the key.
    if (const CDS_Map* c = Get<CDS_Map>(game.language, game.dataStructures, a[0])) r.real = c->FindValue(a[1], Precision(game.dataStructures)) ? 1 : 0;
}

void F_ds_map_find_value(DS_ARGS) {
    const CDS_Map* c = Get<CDS_Map>(game.language, game.dataStructures, a[0]);
    if (!c) return;
    if (const RValue* v = c->FindValue(a[1], Precision(game.dataStructures))) r = *v;
}

// The entry before the lower search's (the last one when it finds none).
void F_ds_map_find_previous(DS_ARGS) {
    const CDS_Map* c = Get<CDS_Map>(game.language, game.dataStructures, a[0]);
    if (!c) return;
    const CDS_Map::RPlace at = c->Lower(a[1], Precision(game.dataStructures));
    // r receives the neighbouring key, not its value. With no neighbour, r is left unchanged.
    if (const CDS_Map::RPlace q = at ? c->Prev(at) : c->Last()) r = c->KeyAt(q);
}

// The entry after the upper search's (the first one when it finds none).
void F_ds_map_find_next(DS_ARGS) {
    const CDS_Map* c = Get<CDS_Map>(game.language, game.dataStructures, a[0]);
    if (!c) return;
    const CDS_Map::RPlace at = c->Upper(a[1], Precision(game.dataStructures));
    if (const CDS_Map::RPlace q = at ? c->Next(at) : c->First()) r = c->KeyAt(q);
}

void F_ds_map_find_first(DS_ARGS) {
    const CDS_Map* c = Get<CDS_Map>(game.language, game.dataStructures, a[0]);
    if (!c) return;
    if (const CDS_Map::RPlace at = c->First()) r = c->KeyAt(at);
}

void F_ds_map_find_last(DS_ARGS) {
    const CDS_Map* c = Get<CDS_Map>(game.language, game.dataStructures, a[0]);
    if (!c) return;
    if (const CDS_Map::RPlace at = c->Last()) r = c->KeyAt(at);
}

// ---- Priority queues ----

void F_ds_priority_add(DS_ARGS) {
    // The value is a[1] and the priority is a[2], which matches how change_priority below looks up
    // a[1] and sets a[2].
    if (CDS_Priority* c = Get<CDS_Priority>(game.language, game.dataStructures, a[0])) c->Add(a[1], a[2]);
}

void F_ds_priority_change_priority(DS_ARGS) {
    CDS_Priority* c = Get<CDS_Priority>(game.language, game.dataStructures, a[0]);
    if (!c) return;
    // FindValue gives a negative index when no entry holds the value, and then nothing changes.
    const int32_t i = c->FindValue(a[1], Precision(game.dataStructures));
    if (i >= 0) c->SetPriority(i, a[2]);
}

void F_ds_priority_find_priority(DS_ARGS) {
    CDS_Priority* c = Get<CDS_Priority>(game.language, game.dataStructures, a[0]);
    if (!c) return;
    const int32_t i = c->FindValue(a[1], Precision(game.dataStructures));
    if (i >= 0) r = c->Priority(i);
}

void F_ds_priority_delete_value(DS_ARGS) {
    CDS_Priority* c = Get<CDS_Priority>(game.language, game.dataStructures, a[0]);
    if (!c) return;
    const int32_t i = c->FindValue(a[1], Precision(game.dataStructures));
    if (i >= 0) c->Remove(i);
}

void F_ds_priority_delete_min(DS_ARGS) {
    CDS_Priority* c = Get<CDS_Priority>(game.language, game.dataStructures, a[0]);
    if (!c) return;
    const int32_t i = c->FindMin(Precision(game.dataStructures));
    if (i < 0) return;
    // The value is copied into r before Remove, since the index no longer names that entry
    // afterwards.
    r = c->Value(i);
    c->Remove(i);
}

void F_ds_priority_find_min(DS_ARGS) {
    CDS_Priority* c = Get<CDS_Priority>(game.language, game.dataStructures, a[0]);
    if (!c) return;
    const int32_t i = c->FindMin(Precision(game.dataStructures));
    if (i >= 0) r = c->Value(i);
}

void F_ds_priority_delete_max(DS_ARGS) {
    CDS_Priority* c = Get<CDS_Priority>(game.language, game.dataStructures, a[0]);
    if (!c) return;
    const int32_t i = c->FindMax(Precision(game.dataStructures));
    if (i < 0) return;
    r = c->Value(i);
    c->Remove(i);
}

void F_ds_priority_find_max(DS_ARGS) {
    CDS_Priority* c = Get<CDS_Priority>(game.language, game.dataStructures, a[0]);
    if (!c) return;
    const int32_t i = c->FindMax(Precision(game.dataStructures));
    if (i >= 0) r = c->Value(i);
}

// ---- Grids ----

// A grid size argument: negative sizes count as 0. False for sizes beyond what a grid may hold.
bool GridSize(const RValue* a, int32_t& w, int32_t& h) {
    // Sizes are rounded, so 3.6 by -2 becomes 4 by 0. Each side is capped at the int32 maximum
    // before multiplying, so x * y stays below 2^62 and cannot overflow int64.
    const int64_t x = std::max<int64_t>(Index(a[0]), 0), y = std::max<int64_t>(Index(a[1]), 0);
    if (x > std::numeric_limits<int32_t>::max() || y > std::numeric_limits<int32_t>::max() || x * y > CDS_Grid::kMaxCells)
        return false;
    w = static_cast<int32_t>(x);
    h = static_cast<int32_t>(y);
    return true;
}

// A cell coordinate, kept in a range where sums and differences cannot overflow.
int64_t Coord(const RValue& v) {
    // With coordinates within ±2^40, a sum or difference of two coordinates stays far inside
    // int64. Out-of-grid values stay out of the grid after clamping.
    constexpr int64_t kLimit = int64_t(1) << 40;
    return std::clamp<int64_t>(RoundToInt64(v.real), -kLimit, kLimit);
}

enum ECombine { kSet, kAdd, kMultiply };

// Set replaces the cell, kind included; add adds reals, appends strings and sets the cell
// when the kinds differ; multiply multiplies reals and leaves anything else alone.
void Combine(RValue& cell, const RValue& v, ECombine op) {
    switch (op) {
    case kSet:
        if (&cell != &v) cell = v;  // a grid set onto itself in place; self-assignment would drop the text
        break;
    case kAdd:
        // When the kinds differ, the cell takes v, so 2 plus "a" gives "a". Two strings
        // concatenate, so "ab" plus "cd" gives "abcd". If the result would exceed
        // kMaxStringLength, the cell is left as it was.
        if (cell.IsString() != v.IsString()) cell = v;
        else if (!cell.IsString()) cell.real += v.real;
        else if (cell.str.size() + v.str.size() <= kMaxStringLength) cell.SetString(RString::Concat(cell.str.view(), v.str.view()));
        break;
    case kMultiply:
        // A real times a string, or two strings, leaves the cell unchanged.
        if (!cell.IsString() && !v.IsString()) cell.real *= v.real;
        break;
    }
}

struct RArea {
    int64_t x1, x2, y1, y2;  // inclusive; empty when x1 > x2 or y1 > y2
};

// Corners in any order, clipped to the grid.
RArea ClipRect(const CDS_Grid& g, const RValue* a) {
    const int64_t x1 = Coord(a[0]), y1 = Coord(a[1]), x2 = Coord(a[2]), y2 = Coord(a[3]);
    // For corners (5,1) and (-2,3) on a 4×4 grid the area is x 0..3 and y 1..3. A grid of width 0
    // gives x2 = -1, so the area is empty.
    return {std::max<int64_t>(std::min(x1, x2), 0), std::min<int64_t>(std::max(x1, x2), g.width - 1),
            std::max<int64_t>(std::min(y1, y2), 0), std::min<int64_t>(std::max(y1, y2), g.height - 1)};
}

// Visits the rectangle column by column; f returns true to stop. True when stopped.
template <class F>
bool VisitRect(CDS_Grid& g, const RArea& r, F f) {
    // Columns are the outer loop, so a search stops at the matching cell with the lowest x, and
    // among those the lowest y.
    for (int64_t x = r.x1; x <= r.x2; ++x)
        for (int64_t y = r.y1; y <= r.y2; ++y)
            if (f(x, y, g.Cell(x, y))) return true;
    return false;
}

// The cells within the disk, column by column. Centre and radius are not rounded.
template <class F>
bool VisitDisk(CDS_Grid& g, double xm, double ym, double radius, F f) {
    // The bounding box is clipped to the grid. A negative radius makes it empty: for a centre of 2
    // and a radius of -1, xlo is 3 and xhi is 1.
    const double xlo = std::max(std::floor(xm - radius), 0.0), xhi = std::min(std::ceil(xm + radius), g.width - 1.0);
    const double ylo = std::max(std::floor(ym - radius), 0.0), yhi = std::min(std::ceil(ym + radius), g.height - 1.0);
    if (!(xlo <= xhi) || !(ylo <= yhi)) return false;  // empty, or NaN
    const double r2 = radius * radius;
    for (int64_t x = static_cast<int64_t>(xlo); x <= static_cast<int64_t>(xhi); ++x) {
        const double dx = static_cast<double>(x) - xm;
        for (int64_t y = static_cast<int64_t>(ylo); y <= static_cast<int64_t>(yhi); ++y) {
            const double dy = static_cast<double>(y) - ym;
            // A cell belongs to the disk when the squared distance from its integer coordinates to
            // the centre is at most radius squared. A radius of 0 at an integer centre gives one
            // cell.
            if (dx * dx + dy * dy <= r2 && f(x, y, g.Cell(x, y))) return true;
        }
    }
    return false;
}

void F_ds_grid_create(DS_ARGS) {
    int32_t w, h;
    if (!GridSize(a, w, h)) {
        // On failure the script gets -1 and no slot is taken.
        r.real = -1;
        return RuntimeError(game.language, kGridTooLarge, false);
    }
    auto g = std::make_unique<CDS_Grid>();
    g->Resize(w, h);
    r.real = Place(game.dataStructures, std::move(g));
}

void F_ds_grid_resize(DS_ARGS) {
    CDS_Grid* g = Get<CDS_Grid>(game.language, game.dataStructures, a[0]);
    if (!g) return;
    int32_t w, h;
    // A size that is too large leaves the grid as it was.
    if (!GridSize(a + 1, w, h)) return RuntimeError(game.language, kGridTooLarge, false);
    g->Resize(w, h);
}

void F_ds_grid_width(DS_ARGS) {
    if (const CDS_Grid* g = Get<CDS_Grid>(game.language, game.dataStructures, a[0])) r.real = g->width;
}

void F_ds_grid_height(DS_ARGS) {
    if (const CDS_Grid* g = Get<CDS_Grid>(game.language, game.dataStructures, a[0])) r.real = g->height;
}

void F_ds_grid_clear(DS_ARGS) {
    // Every cell takes a copy of a[1], string or real.
    if (CDS_Grid* g = Get<CDS_Grid>(game.language, game.dataStructures, a[0])) std::fill(g->cells.begin(), g->cells.end(), a[1]);
}

template <ECombine op>
void F_GridCell(DS_ARGS) {
    CDS_Grid* g = Get<CDS_Grid>(game.language, game.dataStructures, a[0]);
    if (!g) return;
    const int64_t x = Coord(a[1]), y = Coord(a[2]);
    // A coordinate outside the grid is ignored without an error.
    if (g->Has(x, y)) Combine(g->Cell(x, y), a[3], op);
}

template <ECombine op>
void F_GridRegion(DS_ARGS) {
    CDS_Grid* g = Get<CDS_Grid>(game.language, game.dataStructures, a[0]);
    if (!g) return;
    // a[1] to a[4] are the corners and a[5] is the value. The lambda returns false so that every
    // cell is visited.
    const RValue& v = a[5];
    VisitRect(*g, ClipRect(*g, a + 1), [&](int64_t, int64_t, RValue& cell) { return Combine(cell, v, op), false; });
}

template <ECombine op>
void F_GridDisk(DS_ARGS) {
    CDS_Grid* g = Get<CDS_Grid>(game.language, game.dataStructures, a[0]);
    if (!g) return;
    // a[1] and a[2] are the centre, a[3] is the radius and a[4] is the value.
    const RValue& v = a[4];
    VisitDisk(*g, a[1].real, a[2].real, a[3].real, [&](int64_t, int64_t, RValue& cell) { return Combine(cell, v, op), false; });
}

// Combines the source rectangle into the target at (xpos, ypos). A negative target start
// moves the source start by the same amount; the rectangle is then cut to fit the target.
// Each axis runs ascending when the source start is at or after the target start, else
// descending, so a grid combined with itself reads every cell before overwriting it.
template <ECombine op>
void F_GridFromGrid(DS_ARGS) {
    CDS_Grid* t = Get<CDS_Grid>(game.language, game.dataStructures, a[0]);
    if (!t) return;
    const CDS_Grid* s = Get<CDS_Grid>(game.language, game.dataStructures, a[1]);
    if (!s) return;
    RArea src = ClipRect(*s, a + 2);
    int64_t xpos = Coord(a[6]), ypos = Coord(a[7]);
    // For example, a source x range of 2..5 placed at xpos -1 becomes 3..5 placed at 0. On a
    // target of width 2, the next line cuts it to 3..4.
    if (xpos < 0) src.x1 -= xpos, xpos = 0;
    if (ypos < 0) src.y1 -= ypos, ypos = 0;
    src.x2 = std::min(src.x2, src.x1 + (t->width - 1 - xpos));
    src.y2 = std::min(src.y2, src.y1 + (t->height - 1 - ypos));
    // A target start past the target's edge, or a shift that pushes x1 past x2, leaves nothing to
    // combine.
    if (src.x1 > src.x2 || src.y1 > src.y2) return;
    const int64_t nx = src.x2 - src.x1 + 1, ny = src.y2 - src.y1 + 1;
    const bool upX = src.x1 >= xpos, upY = src.y1 >= ypos;
    for (int64_t i = 0; i < nx; ++i) {
        const int64_t dx = upX ? i : nx - 1 - i;
        for (int64_t j = 0; j < ny; ++j) {
            const int64_t dy = upY ? j : ny - 1 - j;
            // When both grids are one grid and the area does not move, s->Cell and t->Cell are the
            // same cell. Combine's self-check for kSet covers that case.
            Combine(t->Cell(xpos + dx, ypos + dy), s->Cell(src.x1 + dx, src.y1 + dy), op);
        }
    }
}

void F_ds_grid_get(DS_ARGS) {
    const CDS_Grid* g = Get<CDS_Grid>(game.language, game.dataStructures, a[0]);
    if (!g) return;
    const int64_t x = Coord(a[1]), y = Coord(a[2]);
    // A cell outside the grid leaves r unchanged.
    if (g->Has(x, y)) r = g->Cell(x, y);
}

// Statistics over the real cells (strings are skipped).
enum EStatistic { kSum, kMax, kMin, kMean };

struct RStatistics {
    // Over an area with no real cells, the sum and the mean are 0, the max is -100000000 and the
    // min is 100000000.
    double sum = 0, max = -100000000, min = 100000000;
    int64_t count = 0;
    bool Add(const RValue& v) {
        if (v.IsString()) return false;
        sum += v.real;
        if (v.real > max) max = v.real;
        if (v.real < min) min = v.real;
        ++count;
        // Add always returns false, so the visit never stops early.
        return false;
    }
    double Result(EStatistic what) const {
        switch (what) {
        case kSum: return sum;
        case kMax: return max;
        case kMin: return min;
        case kMean: return count > 0 ? sum / static_cast<double>(count) : 0;
        }
        return 0;
    }
};

template <EStatistic what>
void F_GridStatistic(DS_ARGS) {
    CDS_Grid* g = Get<CDS_Grid>(game.language, game.dataStructures, a[0]);
    if (!g) return;
    RStatistics st;
    // a[1] to a[4] give the rectangle's corners.
    VisitRect(*g, ClipRect(*g, a + 1), [&](int64_t, int64_t, const RValue& v) { return st.Add(v); });
    r.real = st.Result(what);
}

template <EStatistic what>
void F_GridDiskStatistic(DS_ARGS) {
    CDS_Grid* g = Get<CDS_Grid>(game.language, game.dataStructures, a[0]);
    if (!g) return;
    RStatistics st;
    VisitDisk(*g, a[1].real, a[2].real, a[3].real, [&](int64_t, int64_t, const RValue& v) { return st.Add(v); });
    r.real = st.Result(what);
}

// Searches for the first cell equal to the value: whether found, its x, its y.
enum ESearch { kExists, kX, kY };

template <ESearch what>
void Answer(RValue& r, bool found, int64_t x, int64_t y) {
    if (!found) return;
    // When nothing is found, r keeps its earlier value. Otherwise it gets 1, or the x, or the y of
    // the first match.
    r.real = what == kExists ? 1.0 : static_cast<double>(what == kX ? x : y);
}

template <ESearch what>
void F_GridValue(DS_ARGS) {
    CDS_Grid* g = Get<CDS_Grid>(game.language, game.dataStructures, a[0]);
    if (!g) return;
    const double precision = Precision(game.dataStructures);
    const RValue& v = a[5];
    int64_t fx = 0, fy = 0;
    const bool found = VisitRect(*g, ClipRect(*g, a + 1), [&](int64_t x, int64_t y, const RValue& cell) {
        // CompareValues returning 0 means the values are equal within the precision. The first
        // match in column order is recorded and stops the visit.
        return CompareValues(cell, v, precision) == 0 ? (fx = x, fy = y, true) : false;
    });
    Answer<what>(r, found, fx, fy);
}

template <ESearch what>
void F_GridValueDisk(DS_ARGS) {
    CDS_Grid* g = Get<CDS_Grid>(game.language, game.dataStructures, a[0]);
    if (!g) return;
    const double precision = Precision(game.dataStructures);
    const RValue& v = a[4];
    int64_t fx = 0, fy = 0;
    const bool found = VisitDisk(*g, a[1].real, a[2].real, a[3].real, [&](int64_t x, int64_t y, const RValue& cell) {
        return CompareValues(cell, v, precision) == 0 ? (fx = x, fy = y, true) : false;
    });
    Answer<what>(r, found, fx, fy);
}

// 8 × w × h swaps of two cells; the draws are column, column, row, row.
void F_ds_grid_shuffle(DS_ARGS) {
    CDS_Grid* g = Get<CDS_Grid>(game.language, game.dataStructures, a[0]);
    if (!g) return;
    // A grid of width or height 0 gives zero swaps, so RandomBelow is never asked for a value
    // below 0. A 2×3 grid gets 48 swaps, using four draws each.
    const int64_t swaps = 8 * int64_t(g->width) * g->height;
    for (int64_t k = 0; k < swaps; ++k) {
        const uint32_t x1 = RandomBelow(game.random, g->width);
        const uint32_t x2 = RandomBelow(game.random, g->width);
        const uint32_t y1 = RandomBelow(game.random, g->height);
        const uint32_t y2 = RandomBelow(game.random, g->height);
        std::swap(g->Cell(x1, y1), g->Cell(x2, y2));
    }
}

// Only the magnitude is kept, so -0.01 sets a precision of 0.01.
void F_ds_set_precision(DS_ARGS) { game.dataStructures.precision = std::fabs(a[0].real); }

#undef DS_ARGS

}  // namespace

namespace {

// Each entry gives the script name, the handler wrapped by Fn, and the number of arguments it
// takes.
const RFunctionDefinition<RLibraryCalls> kFunctions[] = {
    {"ds_set_precision", Fn<F_ds_set_precision>, 1},
    {"ds_stack_create", Fn<F_Create<CDS_Stack>>, 0},
    {"ds_stack_destroy", Fn<F_Destroy<CDS_Stack>>, 1},
    {"ds_stack_clear", Fn<F_Clear<CDS_Stack>>, 1},
    {"ds_stack_copy", Fn<F_Copy<CDS_Stack>>, 2},
    {"ds_stack_size", Fn<F_Size<CDS_Stack>>, 1},
    {"ds_stack_empty", Fn<F_Empty<CDS_Stack>>, 1},
    {"ds_stack_push", Fn<F_ds_stack_push>, 2},
    {"ds_stack_pop", Fn<F_ds_stack_pop>, 1},
    {"ds_stack_top", Fn<F_ds_stack_top>, 1},
    {"ds_stack_write", Fn<F_Write<CDS_Stack>>, 1},
    {"ds_stack_read", Fn<F_Read<CDS_Stack>>, 2},
    {"ds_queue_create", Fn<F_Create<CDS_Queue>>, 0},
    {"ds_queue_destroy", Fn<F_Destroy<CDS_Queue>>, 1},
    {"ds_queue_clear", Fn<F_Clear<CDS_Queue>>, 1},
    {"ds_queue_copy", Fn<F_Copy<CDS_Queue>>, 2},
    {"ds_queue_size", Fn<F_Size<CDS_Queue>>, 1},
    {"ds_queue_empty", Fn<F_Empty<CDS_Queue>>, 1},
    {"ds_queue_enqueue", Fn<F_ds_queue_enqueue>, 2},
    {"ds_queue_dequeue", Fn<F_ds_queue_dequeue>, 1},
    {"ds_queue_head", Fn<F_ds_queue_head>, 1},
    {"ds_queue_tail", Fn<F_ds_queue_tail>, 1},
    {"ds_queue_write", Fn<F_Write<CDS_Queue>>, 1},
    {"ds_queue_read", Fn<F_Read<CDS_Queue>>, 2},
    {"ds_list_create", Fn<F_Create<CDS_List>>, 0},
    {"ds_list_destroy", Fn<F_Destroy<CDS_List>>, 1},
    {"ds_list_clear", Fn<F_Clear<CDS_List>>, 1},
    {"ds_list_copy", Fn<F_Copy<CDS_List>>, 2},
    {"ds_list_size", Fn<F_Size<CDS_List>>, 1},
    {"ds_list_empty", Fn<F_Empty<CDS_List>>, 1},
    {"ds_list_add", Fn<F_ds_list_add>, 2},
    {"ds_list_insert", Fn<F_ds_list_insert>, 3},
    {"ds_list_replace", Fn<F_ds_list_replace>, 3},
    {"ds_list_delete", Fn<F_ds_list_delete>, 2},
    {"ds_list_find_index", Fn<F_ds_list_find_index>, 2},
    {"ds_list_find_value", Fn<F_ds_list_find_value>, 2},
    {"ds_list_sort", Fn<F_ds_list_sort>, 2},
    {"ds_list_shuffle", Fn<F_ds_list_shuffle>, 1},
    {"ds_list_write", Fn<F_Write<CDS_List>>, 1},
    {"ds_list_read", Fn<F_Read<CDS_List>>, 2},
    {"ds_map_create", Fn<F_Create<CDS_Map>>, 0},
    {"ds_map_destroy", Fn<F_Destroy<CDS_Map>>, 1},
    {"ds_map_clear", Fn<F_Clear<CDS_Map>>, 1},
    {"ds_map_copy", Fn<F_Copy<CDS_Map>>, 2},
    {"ds_map_size", Fn<F_Size<CDS_Map>>, 1},
    {"ds_map_empty", Fn<F_Empty<CDS_Map>>, 1},
    {"ds_map_add", Fn<F_ds_map_add>, 3},
    {"ds_map_replace", Fn<F_ds_map_replace>, 3},
    {"ds_map_delete", Fn<F_ds_map_delete>, 2},
    {"ds_map_exists", Fn<F_ds_map_exists>, 2},
    {"ds_map_find_value", Fn<F_ds_map_find_value>, 2},
    {"ds_map_find_previous", Fn<F_ds_map_find_previous>, 2},
    {"ds_map_find_next", Fn<F_ds_map_find_next>, 2},
    {"ds_map_find_first", Fn<F_ds_map_find_first>, 1},
    {"ds_map_find_last", Fn<F_ds_map_find_last>, 1},
    {"ds_map_write", Fn<F_Write<CDS_Map>>, 1},
    {"ds_map_read", Fn<F_Read<CDS_Map>>, 2},
    {"ds_priority_create", Fn<F_Create<CDS_Priority>>, 0},
    {"ds_priority_destroy", Fn<F_Destroy<CDS_Priority>>, 1},
    {"ds_priority_clear", Fn<F_Clear<CDS_Priority>>, 1},
    {"ds_priority_copy", Fn<F_Copy<CDS_Priority>>, 2},
    {"ds_priority_size", Fn<F_Size<CDS_Priority>>, 1},
    {"ds_priority_empty", Fn<F_Empty<CDS_Priority>>, 1},
    {"ds_priority_add", Fn<F_ds_priority_add>, 3},
    {"ds_priority_change_priority", Fn<F_ds_priority_change_priority>, 3},
    {"ds_priority_find_priority", Fn<F_ds_priority_find_priority>, 2},
    {"ds_priority_delete_value", Fn<F_ds_priority_delete_value>, 2},
    {"ds_priority_delete_min", Fn<F_ds_priority_delete_min>, 1},
    {"ds_priority_find_min", Fn<F_ds_priority_find_min>, 1},
    {"ds_priority_delete_max", Fn<F_ds_priority_delete_max>, 1},
    {"ds_priority_find_max", Fn<F_ds_priority_find_max>, 1},
    {"ds_priority_write", Fn<F_Write<CDS_Priority>>, 1},
    {"ds_priority_read", Fn<F_Read<CDS_Priority>>, 2},
    {"ds_grid_create", Fn<F_ds_grid_create>, 2},
    {"ds_grid_destroy", Fn<F_Destroy<CDS_Grid>>, 1},
    {"ds_grid_copy", Fn<F_Copy<CDS_Grid>>, 2},
    {"ds_grid_resize", Fn<F_ds_grid_resize>, 3},
    {"ds_grid_width", Fn<F_ds_grid_width>, 1},
    {"ds_grid_height", Fn<F_ds_grid_height>, 1},
    {"ds_grid_clear", Fn<F_ds_grid_clear>, 2},
    {"ds_grid_set", Fn<F_GridCell<kSet>>, 4},
    {"ds_grid_add", Fn<F_GridCell<kAdd>>, 4},
    {"ds_grid_multiply", Fn<F_GridCell<kMultiply>>, 4},
    {"ds_grid_set_region", Fn<F_GridRegion<kSet>>, 6},
    {"ds_grid_add_region", Fn<F_GridRegion<kAdd>>, 6},
    {"ds_grid_multiply_region", Fn<F_GridRegion<kMultiply>>, 6},
    {"ds_grid_set_disk", Fn<F_GridDisk<kSet>>, 5},
    {"ds_grid_add_disk", Fn<F_GridDisk<kAdd>>, 5},
    {"ds_grid_multiply_disk", Fn<F_GridDisk<kMultiply>>, 5},
    {"ds_grid_set_grid_region", Fn<F_GridFromGrid<kSet>>, 8},
    {"ds_grid_add_grid_region", Fn<F_GridFromGrid<kAdd>>, 8},
    {"ds_grid_multiply_grid_region", Fn<F_GridFromGrid<kMultiply>>, 8},
    {"ds_grid_get", Fn<F_ds_grid_get>, 3},
    {"ds_grid_get_sum", Fn<F_GridStatistic<kSum>>, 5},
    {"ds_grid_get_max", Fn<F_GridStatistic<kMax>>, 5},
    {"ds_grid_get_min", Fn<F_GridStatistic<kMin>>, 5},
    {"ds_grid_get_mean", Fn<F_GridStatistic<kMean>>, 5},
    {"ds_grid_get_disk_sum", Fn<F_GridDiskStatistic<kSum>>, 4},
    {"ds_grid_get_disk_max", Fn<F_GridDiskStatistic<kMax>>, 4},
    {"ds_grid_get_disk_min", Fn<F_GridDiskStatistic<kMin>>, 4},
    {"ds_grid_get_disk_mean", Fn<F_GridDiskStatistic<kMean>>, 4},
    {"ds_grid_value_exists", Fn<F_GridValue<kExists>>, 6},
    {"ds_grid_value_x", Fn<F_GridValue<kX>>, 6},
    {"ds_grid_value_y", Fn<F_GridValue<kY>>, 6},
    {"ds_grid_value_disk_exists", Fn<F_GridValueDisk<kExists>>, 5},
    {"ds_grid_value_disk_x", Fn<F_GridValueDisk<kX>>, 5},
    {"ds_grid_value_disk_y", Fn<F_GridValueDisk<kY>>, 5},
    {"ds_grid_shuffle", Fn<F_ds_grid_shuffle>, 1},
    {"ds_grid_write", Fn<F_Write<CDS_Grid>>, 1},
    {"ds_grid_read", Fn<F_Read<CDS_Grid>>, 2},
};

}  // namespace

void RegisterDataStructureFunctions(RLanguage& language, RLibraryCalls& calls) {
    // Puts every entry of kFunctions into the language's function table, each bound to calls.
    RegisterFunctions(language.functions, calls, kFunctions);
}
