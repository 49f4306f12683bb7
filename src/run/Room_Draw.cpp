/*
 * Draws the current room each frame and exposes its tiles, background layers, views and caption
 * settings to scripts. DrawRoom moves following views, fills the window's port table, sorts
 * instances and tiles by depth (greatest first) and then, for each visible view or the whole room,
 * calls DrawRoomArea. DrawRoomArea draws backgrounds, then DepthMerge interleaves tiles, instances
 * and the depth drawer, then foregrounds and the cursor. Draw events may change or leave the room,
 * so the room is fetched again after each step that can run them. The script functions and
 * variables find their tile, layer or view in the current room on every call.
 */
#include "run/Room_Draw.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "code/Code_Error.h"
#include "code/Code_Function.h"
#include "code/Instance_Class.h"
#include "code/Variable_BuiltIn.h"
#include "code/Variable_Main.h"
#include "graphics/Graphics_Device.h"
#include "graphics/Graphics_Texture.h"
#include "graphics/Graphics_Window.h"
#include "platform/Platform_Window.h"
#include "run/Event_Main.h"
#include "run/Run_Context.h"

namespace {

// True only when ResourceExists agrees and the index is below the backgrounds list size, so
// indexing run.resources.backgrounds[b] afterwards stays in range.
bool BackgroundExists(const RRun& run, int64_t b) {
    return ResourceExists(run.resources, kBackgrounds, b) && b < static_cast<int64_t>(run.resources.backgrounds.size());
}
// Same two checks for sprites, guarding run.resources.sprites[s].
bool SpriteExists(const RRun& run, int64_t s) {
    return ResourceExists(run.resources, kSprites, s) && s < static_cast<int64_t>(run.resources.sprites.size());
}

// The scan, then the stable straight insertion sort, greatest depth first.
template <class T, class Depth>
void SortByDepth(std::vector<T>& list, Depth depth) {
    // The scan stops at the first element deeper than its predecessor; an already ordered list
    // returns without any swap.
    bool ordered = true;
    for (size_t k = 1; k < list.size() && ordered; ++k)
        if (depth(list[k]) > depth(list[k - 1])) ordered = false;
    if (ordered) return;
    for (size_t k = 1; k < list.size(); ++k) {
        size_t m = k;
        // Swaps only while strictly deeper, so equal depths keep their order: depths [5, 10, 10]
        // become [10, 10, 5] with the two 10s in their original order.
        while (m > 0 && depth(list[m]) > depth(list[m - 1])) {
            std::swap(list[m], list[m - 1]);
            --m;
        }
    }
}

// The instance a view follows, or null.
CInstance* FollowedInstance(RRun& run, int32_t follow) {
    // Values of 100000 and above are taken as instance ids; smaller ones as object indices, giving
    // the first instance of that object. The caller has already skipped negative values.
    if (follow >= 100000) return FindInstance(run.language, follow);
    if (!ResourceExists(run.resources, kObjects, follow)) return nullptr;
    return FirstOfObject(run.language, follow);
}

// One axis of following: position, size, instance coordinate, border, speed, room size.
int32_t FollowAxis(int32_t pos, int32_t size, int32_t at, int32_t border, int32_t speed, int32_t roomSize) {
    // Example: pos 0, size 640, at 600, border 64, speed 8, room 1000: 600 + 64 > 640, so n = 24;
    // inside the room; 24 - 0 > 8, so the result is 8.
    int32_t n = pos;
    // A border of at least half the view centres the view on the instance: size 640, border 320,
    // at 500 gives 180.
    if (2 * border >= size) n = at - size / 2;
    else if (at - border < pos) n = at - border;
    else if (pos + size < at + border) n = at + border - size;
    if (n < 0) n = 0;
    // Applied after the clamp at 0, so a view larger than the room ends at roomSize - size, which
    // is negative.
    if (roomSize < n + size) n = roomSize - size;
    // A negative speed means no limit; otherwise the view moves at most speed pixels per call in
    // either direction.
    if (speed >= 0) {
        if (n < pos && pos - n > speed) n = pos - speed;
        if (n > pos && n - pos > speed) n = pos + speed;
    }
    return n;
}

void FollowViews(RRun& run, CRoom& room) {
    for (CView& v : room.views) {
        if (!v.visible || v.follow < 0) continue;
        CInstance* inst = FollowedInstance(run, v.follow);
        if (!inst) continue;
        // Instance coordinates are rounded first, so the view positions stay whole numbers.
        const int32_t ix = RoundToInt(inst->x), iy = RoundToInt(inst->y);
        v.viewX = FollowAxis(v.viewX, v.viewWidth, ix, v.hborder, v.hspeed, room.width);
        v.viewY = FollowAxis(v.viewY, v.viewHeight, iy, v.vborder, v.vspeed, room.height);
    }
}

// Every port is reset first, so hidden views or disabled views leave their entry inactive;
// activePorts is then the number of active entries, 0 when views are off.
void FillPortTable(RRun& run, const CRoom& room) {
    RWindowState& win = run.graphics.win;
    for (int k = 0; k < CRoom::kLayers; ++k) {
        RViewPort& p = win.ports[k];
        p = RViewPort();
        const CView& v = room.views[k];
        if (!room.viewsEnabled || !v.visible) continue;
        p.active = true;
        p.viewX = v.viewX, p.viewY = v.viewY, p.viewWidth = v.viewWidth, p.viewHeight = v.viewHeight;
        p.portX = v.portX, p.portY = v.portY, p.portWidth = v.portWidth, p.portHeight = v.portHeight;
        p.angle = v.angle;
    }
    win.activePorts = static_cast<int32_t>(std::count_if(win.ports.begin(), win.ports.end(),
                                                         [](const RViewPort& p) { return p.active; }));
}

// Backgrounds (foreground false) or foregrounds over the drawn rectangle.
void DrawLayers(RRun& run, const CRoom& room, bool foreground, double x1, double y1, double x2, double y2) {
    // Layers are drawn in list order; only visible ones of the asked kind with an existing
    // background, tiled over the rectangle's width and height.
    for (const CBack& b : room.backgrounds) {
        if (!b.visible || b.foreground != foreground || !BackgroundExists(run, b.background)) continue;
        DrawTextureTiled(run.graphics, run.resources.backgrounds[b.background].texture, b.tileH, b.tileV, 0, 0, b.x, b.y, b.xscale,
                         b.yscale, x1, y1, x2 - x1, y2 - y1, b.blend, b.alpha);
    }
}

void DrawTile(RRun& run, const RTile& t, double x1, double y1, double x2, double y2) {
    // The callback runs before the bounds and background checks, so it is called for each visible
    // tile the merge reaches, even one that is then skipped.
    if (run.world.tileDrawn) run.world.tileDrawn(run.language, t);
    // Capped at 11000 so a tile never reaches the 12000 given to backgrounds.
    SetCurrentDepth(run.graphics, std::min(t.depth, 11000.0));
    // With a negative scale the far edge lies left of or above t.x: x 100, width 32, xscale -1
    // gives ex 68 and a range of 68 to 100.
    const double ex = t.x + t.width * t.xscale, ey = t.y + t.height * t.yscale;
    const double minX = std::min(t.x, ex), maxX = std::max(t.x, ex);
    const double minY = std::min(t.y, ey), maxY = std::max(t.y, ey);
    // The test includes the edges: a tile touching the rectangle is still drawn.
    if (x2 < minX || y2 < minY || x1 > maxX || y1 > maxY || !BackgroundExists(run, t.background)) return;
    DrawTexturePart(run.graphics, run.resources.backgrounds[t.background].texture, t.blend, t.left, t.top, t.width, t.height, t.x,
                    t.y, t.xscale, t.yscale, 0, t.alpha);
}

bool HasDrawEvent(const RRun& run, int32_t object) { return FindEvent(run, object, kEventDraw, 0) != nullptr; }

void DrawInstance(RRun& run, CInstance* inst) {
    SetCurrentDepth(run.graphics, std::min(inst->depth, 11000.0));
    // An object with a draw event draws only through that event; the sprite is not drawn for it.
    if (HasDrawEvent(run, inst->objectIndex)) {
        PerformEvent(run, inst, inst, kEventDraw, 0);
        return;
    }
    if (!SpriteExists(run, inst->spriteIndex)) return;
    const CSprite& sprite = run.resources.sprites[inst->spriteIndex];
    // The frame is the floor of image_index: 2.7 gives 2, -0.5 gives -1, then sprite.ImageIndex
    // maps it to an image.
    const double f = std::floor(inst->imageIndex);
    // 9e18 lies under the int64 limit, so the cast is defined; infinities, NaN and larger values
    // become frame 0.
    const int64_t sub = std::isfinite(f) && std::fabs(f) < 9e18 ? static_cast<int64_t>(f) : 0;
    DrawSpriteImage(run.graphics, run.resources, inst->spriteIndex, sprite.ImageIndex(sub), inst->x, inst->y, inst->imageXscale,
                    inst->imageYscale, inst->imageAngle, inst->imageBlend, inst->imageAlpha);
}

// The depth merge of tiles, instances and what the depth drawer draws (particle systems).
// Draw events may add or remove instances and tiles, so both lists are read afresh at every
// turn.
void DepthMerge(RRun& run, double x1, double y1, double x2, double y2) {
    // i walks the tiles, j the instances and p is the depth drawer's next depth; all three go from
    // greatest depth down, and p at kDepthDrawerFloor means the drawer has nothing left.
    size_t i = 0, j = 0;
    IDepthDrawer* drawer = run.world.depthDrawer;
    // Without a drawer p starts at the floor, so the drawer branch is never taken.
    double p = drawer ? drawer->HighestDepthBelow(std::numeric_limits<double>::infinity()) : kDepthDrawerFloor;
    for (;;) {
        CRoom* room = CurrentRoom(run.world);
        if (!room) return;
        const auto& tiles = room->tiles;
        const bool hasTile = i < tiles.size();
        const bool hasInst = j < run.world.instances.size();
        // Ends only when both lists are used up and the drawer has no depth left.
        if (!hasTile && !hasInst && !(p > kDepthDrawerFloor)) return;
        CInstance* inst = hasInst ? run.world.instances[j] : nullptr;
        // Marked and invisible instances are passed over without drawing.
        if (inst && (inst->marked || !inst->visible)) {
            ++j;
            continue;
        }
        if (hasTile && !tiles[i].visible) {
            ++i;
            continue;
        }
        // The drawer goes first when neither the next instance nor the next tile is deeper than p,
        // so on equal depth it wins: with a tile, an instance and the drawer all at 10, the order
        // is drawer, instance, tile.
        if (!(inst && p < inst->depth) && !(hasTile && p < tiles[i].depth) && p > kDepthDrawerFloor) {
            SetCurrentDepth(run.graphics, std::min(p, 11000.0));
            drawer->DrawAtDepth(p);
            p = drawer->HighestDepthBelow(p);
            continue;
        }
        // A tile goes before an instance only when strictly deeper; on equal depth the instance is
        // drawn first.
        if (!inst || (hasTile && tiles[i].depth > inst->depth)) {
            // Copied so DrawTile works on its own value even if the tile list changes during the
            // callback.
            const RTile tile = tiles[i];
            DrawTile(run, tile, x1, y1, x2, y2);
            ++i;
        } else {
            DrawInstance(run, inst);
            ++j;
        }
    }
}

void DrawRoomArea(RRun& run, double x1, double y1, double x2, double y2) {
    CRoom* room = CurrentRoom(run.world);
    if (!room) return;
    // In 3D mode the depth buffer is cleared for each drawn area, since each view draws the room
    // again.
    if (run.graphics.states.mode3D) ClearDepth(run.graphics);
    if (room->drawBackgroundColor) ClearTarget(run.graphics, room->backgroundColor);
    SetCurrentDepth(run.graphics, 12000);
    DrawLayers(run, *room, false, x1, y1, x2, y2);
    DepthMerge(run, x1, y1, x2, y2);
    // Fetched again because draw events in the merge may have changed or ended the room; without
    // one the foregrounds and cursor are skipped.
    room = CurrentRoom(run.world);
    if (!room) return;
    SetCurrentDepth(run.graphics, -12000);
    DrawLayers(run, *room, true, x1, y1, x2, y2);
    SetCurrentDepth(run.graphics, -13000);
    // The cursor sprite is drawn last, at depth -13000, at the mouse position mapped from window
    // to room coordinates through the views.
    if (SpriteExists(run, run.world.cursorSprite)) {
        double mx = 0, my = 0;
        WindowToRoomViews(run.graphics, run.graphics.win.mouseX, run.graphics.win.mouseY, mx, my);
        DrawSpriteImage(run.graphics, run.resources, run.world.cursorSprite, run.graphics.cursorImage, mx, my, 1, 1, 0, 16777215, 1);
    }
}

}  // namespace


// The score is shown only when show_score is on and either a script has assigned show_score or the
// score is above 0: with the flag never assigned and score 0 it is left out, with score 5 the
// caption gets " " + captionScore + "5". Health is rounded, so 99.6 shows as 100.
std::string ComposeCaption(const RRun& run, const std::string& roomCaption) {
    const RGraphics& g = run.graphics;
    std::string caption = roomCaption;
    if (g.showScore && (g.showScoreAssigned || run.world.score > 0))
        caption += " " + g.captionScore + std::to_string(run.world.score);
    if (g.showLives) caption += " " + g.captionLives + std::to_string(run.world.lives);
    if (g.showHealth) caption += " " + g.captionHealth + std::to_string(RoundToInt64(run.world.health));
    return caption;
}

void DrawRoom(RRun& run) {
    CRoom* room = CurrentRoom(run.world);
    if (!room) return;
    // Views follow before the port table is filled, so the ports get this step's positions.
    FollowViews(run, *room);
    FillPortTable(run, *room);
    // Sorting here lets DepthMerge walk both lists once from greatest depth down.
    SortByDepth(run.world.instances, [](const CInstance* i) { return i->depth; });
    SortByDepth(room->tiles, [](const RTile& t) { return t.depth; });

    if (room->viewsEnabled) {
        const int32_t rw = run.graphics.win.regionWidth, rh = run.graphics.win.regionHeight;
        SetViewport(run.graphics, 0, 0, rw, rh);
        // The whole region is cleared with the window colour before the views draw into their
        // ports.
        ClearTarget(run.graphics, run.graphics.win.color);
        for (int k = 0; k < CRoom::kLayers; ++k) {
            // Fetched again per view because the previous view's draw events may have changed or
            // ended the room.
            room = CurrentRoom(run.world);
            if (!room) break;
            // Taken by value so the view's settings stay fixed while its draw events run.
            const CView v = room->views[k];
            if (!v.visible) continue;
            // view_current holds the view being drawn, so draw events can read it.
            run.graphics.viewCurrent = k;
            SetViewport(run.graphics, v.portX, v.portY, v.portWidth, v.portHeight);
            SetCamera2D(run.graphics, v.viewX, v.viewY, v.viewWidth, v.viewHeight, v.angle);
            // A rotated view widens the drawn area by half the other side on each edge so rotated
            // corners are not culled: a 640x480 view at 0,0 draws -240,-320 to 880,800.
            if (std::fabs(v.angle) < 0.01) {
                DrawRoomArea(run, v.viewX, v.viewY, v.viewX + v.viewWidth, v.viewY + v.viewHeight);
            } else {
                DrawRoomArea(run, v.viewX - v.viewHeight / 2, v.viewY - v.viewWidth / 2,
                              v.viewX + v.viewWidth + v.viewHeight / 2, v.viewY + v.viewHeight + v.viewWidth / 2);
            }
        }
        // Viewport and camera go back to the whole region for what draws after the room.
        SetViewport(run.graphics, 0, 0, rw, rh);
        SetCamera2D(run.graphics, 0, 0, rw, rh, 0);
    } else {
        // Without views the room is drawn once at its own size and view_current reads 0.
        run.graphics.viewCurrent = 0;
        SetViewport(run.graphics, 0, 0, room->width, room->height);
        SetCamera2D(run.graphics, 0, 0, room->width, room->height, 0);
        DrawRoomArea(run, 0, 0, room->width, room->height);
    }

    room = CurrentRoom(run.world);
    if (room) SetWindowCaption(run.graphics, ComposeCaption(run, room->caption));
    // Reset so view_current reads 0 outside drawing.
    run.graphics.viewCurrent = 0;
}

// The room size is stored even when the region does not change.
void SizeRegionForRoom(RRun& run) {
    CRoom* room = CurrentRoom(run.world);
    if (!room) return;
    run.graphics.roomWidth = room->width;
    run.graphics.roomHeight = room->height;
    int32_t w = room->width, h = room->height;
    if (room->viewsEnabled) {
        // With views the region is the extent of the visible ports, at least 8x8: ports at 0,0 and
        // 320,0, each 320x240, give 640x240.
        w = 8, h = 8;
        for (const CView& v : room->views) {
            if (!v.visible) continue;
            w = std::max(w, v.portX + v.portWidth);
            h = std::max(h, v.portY + v.portHeight);
        }
    }
    const Platform::RDisplayMode desktop = Platform::DesktopMode();
    // Both sides are capped to the desktop mode.
    w = std::min(w, desktop.width);
    h = std::min(h, desktop.height);
    // An unchanged size leaves the window alone; otherwise region, window defaults and screen size
    // are set in that order.
    if (w == run.graphics.win.regionWidth && h == run.graphics.win.regionHeight) return;
    SetRegionSize(run.graphics, w, h, true);
    WindowDefault(run.graphics);
    SetScreenSize(run.graphics, w, h);
}

// Each call adds one step of each layer's speed to its position, without wrapping.
void MoveBackgrounds(RRun& run) {
    CRoom* room = CurrentRoom(run.world);
    if (!room) return;
    for (CBack& b : room->backgrounds) {
        b.x += b.hspeed;
        b.y += b.vspeed;
    }
}

// ---------------------------------------------------------------------------------------
// The tile functions.

namespace {

// Every tile function takes the run, two unnamed instance pointers, the argument count, the result
// r and the arguments a.
#define TILE_ARGS RRun &run, CInstance *, CInstance *, int32_t, RValue &r, RValue *a

const char kNoTile[] = "Tile does not exist.";
const char kNoBackground[] = "Background does not exist.";

// Null without a room; callers then act as if there were no tiles.
std::vector<RTile>* Tiles(RRun& run) {
    CRoom* room = CurrentRoom(run.world);
    return room ? &room->tiles : nullptr;
}

// The tile with the id, or null after reporting that it does not exist.
RTile* TileOf(RRun& run, const RValue& idValue) {
    // The id is rounded and searched linearly; when none matches, or without a room, the error is
    // reported and null returned.
    const int64_t id = RoundToInt64(idValue.real);
    if (std::vector<RTile>* tiles = Tiles(run))
        for (RTile& t : *tiles)
            if (t.id == id) return &t;
    RuntimeError(run.language, kNoTile, false);
    return nullptr;
}

// Closed includes the right and bottom edges, open excludes them: a tile at x 0 with width 32
// contains x 32 only when closed. The scales are not applied.
bool Contains(const RTile& t, double x, double y, bool closed) {
    if (closed) return x >= t.x && x <= t.x + t.width && y >= t.y && y <= t.y + t.height;
    return x >= t.x && x < t.x + t.width && y >= t.y && y < t.y + t.height;
}

template <class Pred>
void RemoveTiles(RRun& run, Pred pred) {
    // Removes every matching tile, not only the first.
    if (std::vector<RTile>* tiles = Tiles(run)) std::erase_if(*tiles, pred);
}

void F_tile_add(TILE_ARGS) {
    // Arguments: background, left, top, width, height, x, y, depth. A missing background reports
    // an error and returns -1; a missing room returns -1 without one.
    const int64_t b = RoundToInt64(a[0].real);
    if (!BackgroundExists(run, b)) {
        RuntimeError(run.language, kNoBackground, false);
        r.SetReal(-1);
        return;
    }
    CRoom* room = CurrentRoom(run.world);
    if (!room) {
        r.SetReal(-1);
        return;
    }
    RTile t;
    t.background = static_cast<int32_t>(b);
    t.left = RoundToInt(a[1].real), t.top = RoundToInt(a[2].real);
    t.width = RoundToInt(a[3].real), t.height = RoundToInt(a[4].real);
    t.x = a[5].real, t.y = a[6].real;
    t.depth = a[7].real;
    r.SetReal(room->AddTile(run.resources, t));
}

void F_tile_delete(TILE_ARGS) {
    // TileOf reports a missing id; every tile with that id is then removed.
    if (!TileOf(run, a[0])) return;
    const int64_t id = RoundToInt64(a[0].real);
    RemoveTiles(run, [id](const RTile& t) { return t.id == id; });
}

void F_tile_exists(TILE_ARGS) {
    // The result is set to 1 only when a tile matches; otherwise it is left untouched.
    const int64_t id = RoundToInt64(a[0].real);
    if (std::vector<RTile>* tiles = Tiles(run))
        for (const RTile& t : *tiles)
            if (t.id == id) {
                r.SetReal(1);
                return;
            }
}

template <int Field>
void F_tile_get(TILE_ARGS) {
    // Field picks the member as listed in kFunctions; 12 falls to the default and gives the
    // background. For a missing tile only that variant sets -1; the others leave the result
    // untouched.
    const RTile* t = TileOf(run, a[0]);
    if (!t) {
        if constexpr (Field == 12) r.SetReal(-1);
        return;
    }
    double v = 0;
    switch (Field) {
        case 0: v = t->x; break;
        case 1: v = t->y; break;
        case 2: v = t->left; break;
        case 3: v = t->top; break;
        case 4: v = t->width; break;
        case 5: v = t->height; break;
        case 6: v = t->depth; break;
        case 7: v = t->visible ? 1 : 0; break;
        case 8: v = t->xscale; break;
        case 9: v = t->yscale; break;
        case 10: v = t->blend; break;
        case 11: v = t->alpha; break;
        default: v = t->background; break;
    }
    r.SetReal(v);
}

void F_tile_set_position(TILE_ARGS) {
    if (RTile* t = TileOf(run, a[0])) t->x = a[1].real, t->y = a[2].real;
}
void F_tile_set_region(TILE_ARGS) {
    if (RTile* t = TileOf(run, a[0])) {
        t->left = RoundToInt(a[1].real), t->top = RoundToInt(a[2].real);
        t->width = RoundToInt(a[3].real), t->height = RoundToInt(a[4].real);
    }
}
void F_tile_set_background(TILE_ARGS) {
    // A missing tile or background reports an error and leaves the tile as it is.
    RTile* t = TileOf(run, a[0]);
    if (!t) return;
    const int64_t b = RoundToInt64(a[1].real);
    if (!BackgroundExists(run, b)) {
        RuntimeError(run.language, kNoBackground, false);
        return;
    }
    t->background = static_cast<int32_t>(b);
}
void F_tile_set_visible(TILE_ARGS) {
    if (RTile* t = TileOf(run, a[0])) t->visible = IsTrue(a[1].real);
}
void F_tile_set_depth(TILE_ARGS) {
    if (RTile* t = TileOf(run, a[0])) t->depth = a[1].real;
}
void F_tile_set_scale(TILE_ARGS) {
    if (RTile* t = TileOf(run, a[0])) t->xscale = a[1].real, t->yscale = a[2].real;
}
void F_tile_set_blend(TILE_ARGS) {
    if (RTile* t = TileOf(run, a[0])) t->blend = RoundToInt(a[1].real);
}
void F_tile_set_alpha(TILE_ARGS) {
    if (RTile* t = TileOf(run, a[0])) t->alpha = a[1].real;
}

void F_tile_find(TILE_ARGS) {
    r.SetReal(-1);
    // Above 0.5 searches tiles of negative depth, otherwise those of depth 0 or more; the first
    // match in list order wins, and -1 means none.
    const bool foreground = a[2].real > 0.5;
    if (std::vector<RTile>* tiles = Tiles(run))
        for (const RTile& t : *tiles)
            if ((foreground ? t.depth < 0 : t.depth >= 0) && Contains(t, a[0].real, a[1].real, false)) {
                r.SetReal(t.id);
                return;
            }
}
void F_tile_delete_at(TILE_ARGS) {
    const bool foreground = a[2].real > 0.5;
    const double x = a[0].real, y = a[1].real;
    RemoveTiles(run, [&](const RTile& t) {
        // Unlike tile_find, the foreground test includes depth 0 and containment is closed, so a
        // depth-0 tile is removed either way and a point on an edge counts.
        return (foreground ? t.depth <= 0 : t.depth >= 0) && Contains(t, x, y, true);
    });
}

void F_tile_layer_hide(TILE_ARGS) {
    if (std::vector<RTile>* tiles = Tiles(run))
        for (RTile& t : *tiles)
            if (t.depth == a[0].real) t.visible = false;
}
void F_tile_layer_show(TILE_ARGS) {
    if (std::vector<RTile>* tiles = Tiles(run))
        for (RTile& t : *tiles)
            if (t.depth == a[0].real) t.visible = true;
}
void F_tile_layer_delete(TILE_ARGS) {
    const double d = a[0].real;
    RemoveTiles(run, [d](const RTile& t) { return t.depth == d; });
}
void F_tile_layer_shift(TILE_ARGS) {
    if (std::vector<RTile>* tiles = Tiles(run))
        for (RTile& t : *tiles)
            if (t.depth == a[0].real) t.x += a[1].real, t.y += a[2].real;
}
// Arguments are depth, x, y; containment is open and the first match in list order is returned, -1
// if none.
void F_tile_layer_find(TILE_ARGS) {
    r.SetReal(-1);
    if (std::vector<RTile>* tiles = Tiles(run))
        for (const RTile& t : *tiles)
            if (t.depth == a[0].real && Contains(t, a[1].real, a[2].real, false)) {
                r.SetReal(t.id);
                return;
            }
}
void F_tile_layer_delete_at(TILE_ARGS) {
    const double d = a[0].real, x = a[1].real, y = a[2].real;
    // Open containment here, unlike tile_delete_at.
    RemoveTiles(run, [&](const RTile& t) { return t.depth == d && Contains(t, x, y, false); });
}
void F_tile_layer_depth(TILE_ARGS) {
    if (std::vector<RTile>* tiles = Tiles(run))
        for (RTile& t : *tiles)
            if (t.depth == a[0].real) t.depth = a[1].real;
}

#undef TILE_ARGS

// ---------------------------------------------------------------------------------------
// The game variables of the room's layers and views, view_current and the caption
// settings. Indexed ones take the flat index as the layer or view number; outside 0 to 7
// they read 0 and ignore writes. Without a room they read 0 and ignore writes.

bool Flag(const RValue& v) { return IsTrue(v.real); }

// Layer and View return null without a room or for an index outside the room's layers, which makes
// getters read 0 and setters do nothing.
CBack* Layer(RRun& g, int32_t index) {
    CRoom* room = CurrentRoom(g.world);
    return room && index >= 0 && index < CRoom::kLayers ? &room->backgrounds[index] : nullptr;
}
CView* View(RRun& g, int32_t index) {
    CRoom* room = CurrentRoom(g.world);
    return room && index >= 0 && index < CRoom::kLayers ? &room->views[index] : nullptr;
}

// Fields by member pointer: reals, int32 (rounded on writing) and flags (true from 0.5).
template <class Rec, Rec* (*Find)(RRun&, int32_t), double Rec::*F>
bool GetRealField(RRun& g, CInstance*, int32_t i, RValue& r) {
    const Rec* rec = Find(g, i);
    r.SetReal(rec ? rec->*F : 0);
    return true;
}
template <class Rec, Rec* (*Find)(RRun&, int32_t), double Rec::*F>
bool SetRealField(RRun& g, CInstance*, int32_t i, const RValue& v) {
    if (Rec* rec = Find(g, i)) rec->*F = v.real;
    return true;
}
template <class Rec, Rec* (*Find)(RRun&, int32_t), int32_t Rec::*F>
bool GetIntField(RRun& g, CInstance*, int32_t i, RValue& r) {
    const Rec* rec = Find(g, i);
    r.SetReal(rec ? rec->*F : 0);
    return true;
}
template <class Rec, Rec* (*Find)(RRun&, int32_t), int32_t Rec::*F>
bool SetIntField(RRun& g, CInstance*, int32_t i, const RValue& v) {
    // Int fields are rounded on writing, since scripts pass reals.
    if (Rec* rec = Find(g, i)) rec->*F = RoundToInt(v.real);
    return true;
}
template <class Rec, Rec* (*Find)(RRun&, int32_t), bool Rec::*F>
bool GetFlagField(RRun& g, CInstance*, int32_t i, RValue& r) {
    const Rec* rec = Find(g, i);
    r.SetReal(rec && rec->*F ? 1 : 0);
    return true;
}
template <class Rec, Rec* (*Find)(RRun&, int32_t), bool Rec::*F>
bool SetFlagField(RRun& g, CInstance*, int32_t i, const RValue& v) {
    if (Rec* rec = Find(g, i)) rec->*F = Flag(v);
    return true;
}

template <double CBack::*F>
RVariableDefinition<RRun> LayerReal(const char* name) {
    // Each helper binds a variable name to the getter and setter instantiated for one member
    // pointer and one lookup.
    return {name, Getter<GetRealField<CBack, Layer, F>>, Setter<SetRealField<CBack, Layer, F>>};
}
template <int32_t CBack::*F>
RVariableDefinition<RRun> LayerInt(const char* name) {
    return {name, Getter<GetIntField<CBack, Layer, F>>, Setter<SetIntField<CBack, Layer, F>>};
}
template <bool CBack::*F>
RVariableDefinition<RRun> LayerFlag(const char* name) {
    return {name, Getter<GetFlagField<CBack, Layer, F>>, Setter<SetFlagField<CBack, Layer, F>>};
}
template <double CView::*F>
RVariableDefinition<RRun> ViewReal(const char* name) {
    return {name, Getter<GetRealField<CView, View, F>>, Setter<SetRealField<CView, View, F>>};
}
template <int32_t CView::*F>
RVariableDefinition<RRun> ViewInt(const char* name) {
    return {name, Getter<GetIntField<CView, View, F>>, Setter<SetIntField<CView, View, F>>};
}
template <bool CView::*F>
RVariableDefinition<RRun> ViewFlag(const char* name) {
    return {name, Getter<GetFlagField<CView, View, F>>, Setter<SetFlagField<CView, View, F>>};
}

// background_width and background_height: the size of the layer's background, 0 when none.
template <bool Height>
bool GetLayerSize(RRun& g, CInstance*, int32_t i, RValue& r) {
    // Reads the size of the background the layer uses, 0 when the layer or background does not
    // exist.
    const CBack* b = Layer(g, i);
    double v = 0;
    if (b && BackgroundExists(g, b->background)) {
        const CBackground& bg = g.resources.backgrounds[b->background];
        v = Height ? bg.Height() : bg.Width();
    }
    r.SetReal(v);
    return true;
}

bool GetBackgroundColor(RRun& g, CInstance*, int32_t, RValue& r) {
    const CRoom* room = CurrentRoom(g.world);
    r.SetReal(room ? room->backgroundColor : 0);
    return true;
}
bool SetBackgroundColor(RRun& g, CInstance*, int32_t, const RValue& v) {
    // The colour is rounded to an integer on writing.
    if (CRoom* room = CurrentRoom(g.world)) room->backgroundColor = RoundToInt(v.real);
    return true;
}
bool GetShowColor(RRun& g, CInstance*, int32_t, RValue& r) {
    const CRoom* room = CurrentRoom(g.world);
    r.SetReal(room && room->drawBackgroundColor ? 1 : 0);
    return true;
}
bool SetShowColor(RRun& g, CInstance*, int32_t, const RValue& v) {
    if (CRoom* room = CurrentRoom(g.world)) room->drawBackgroundColor = Flag(v);
    return true;
}
bool GetViewEnabled(RRun& g, CInstance*, int32_t, RValue& r) {
    const CRoom* room = CurrentRoom(g.world);
    r.SetReal(room && room->viewsEnabled ? 1 : 0);
    return true;
}
bool SetViewEnabled(RRun& g, CInstance*, int32_t, const RValue& v) {
    if (CRoom* room = CurrentRoom(g.world)) room->viewsEnabled = Flag(v);
    return true;
}
bool GetViewCurrent(RRun& g, CInstance*, int32_t, RValue& r) {
    // Read-only; DrawRoom sets it to the view being drawn and back to 0 afterwards.
    r.SetReal(g.graphics.viewCurrent);
    return true;
}

// The caption settings.
bool GetShowScore(RRun& g, CInstance*, int32_t, RValue& r) {
    r.SetReal(g.graphics.showScore ? 1 : 0);
    return true;
}
bool SetShowScore(RRun& g, CInstance*, int32_t, const RValue& v) {
    g.graphics.showScore = RoundToInt64(v.real) > 0;  // the rounded value above 0.5
    // Set on any write, even of false, so turning the score on later shows it at 0.
    g.graphics.showScoreAssigned = true;
    return true;
}
template <bool RGraphics::*F>
bool GetGraphicsFlag(RRun& g, CInstance*, int32_t, RValue& r) {
    r.SetReal(g.graphics.*F ? 1 : 0);
    return true;
}
template <bool RGraphics::*F>
bool SetGraphicsFlag(RRun& g, CInstance*, int32_t, const RValue& v) {
    g.graphics.*F = Flag(v);
    return true;
}
template <std::string RGraphics::*F>
bool GetGraphicsText(RRun& g, CInstance*, int32_t, RValue& r) {
    r.SetString(RString(g.graphics.*F));
    return true;
}
template <std::string RGraphics::*F>
bool SetGraphicsText(RRun& g, CInstance*, int32_t, const RValue& v) {
    // The string is copied into the graphics settings.
    g.graphics.*F = std::string(v.str.str());
    return true;
}

}  // namespace

namespace {

void F_set_automatic_draw(RRun& g, CInstance*, CInstance*, int32_t, RValue&, RValue* a) {
    // Values of 0.5 and above turn automatic drawing on.
    g.world.automaticDraw = a[0].real >= 0.5;
}

void F_screen_redraw(RRun& g, CInstance*, CInstance*, int32_t, RValue&, RValue*) {
    // Draws the room, presents the frame and begins a new scene so further drawing has one to go
    // into.
    DrawRoom(g);
    EndSceneAndPresent(g.graphics);
    BeginScene(g.graphics);
}

// The third value is the argument count; the tile_get functions share one template, told apart by
// the field number.
const RFunctionDefinition<RRun> kFunctions[] = {
    {"set_automatic_draw", Fn<F_set_automatic_draw>, 1},
    {"screen_redraw", Fn<F_screen_redraw>, 0},
    {"tile_add", Fn<F_tile_add>, 8},
    {"tile_delete", Fn<F_tile_delete>, 1},
    {"tile_exists", Fn<F_tile_exists>, 1},
    {"tile_get_x", Fn<F_tile_get<0>>, 1},
    {"tile_get_y", Fn<F_tile_get<1>>, 1},
    {"tile_get_left", Fn<F_tile_get<2>>, 1},
    {"tile_get_top", Fn<F_tile_get<3>>, 1},
    {"tile_get_width", Fn<F_tile_get<4>>, 1},
    {"tile_get_height", Fn<F_tile_get<5>>, 1},
    {"tile_get_depth", Fn<F_tile_get<6>>, 1},
    {"tile_get_visible", Fn<F_tile_get<7>>, 1},
    {"tile_get_xscale", Fn<F_tile_get<8>>, 1},
    {"tile_get_yscale", Fn<F_tile_get<9>>, 1},
    {"tile_get_blend", Fn<F_tile_get<10>>, 1},
    {"tile_get_alpha", Fn<F_tile_get<11>>, 1},
    {"tile_get_background", Fn<F_tile_get<12>>, 1},
    {"tile_set_visible", Fn<F_tile_set_visible>, 2},
    {"tile_set_background", Fn<F_tile_set_background>, 2},
    {"tile_set_region", Fn<F_tile_set_region>, 5},
    {"tile_set_position", Fn<F_tile_set_position>, 3},
    {"tile_set_depth", Fn<F_tile_set_depth>, 2},
    {"tile_set_scale", Fn<F_tile_set_scale>, 3},
    {"tile_set_blend", Fn<F_tile_set_blend>, 2},
    {"tile_set_alpha", Fn<F_tile_set_alpha>, 2},
    {"tile_find", Fn<F_tile_find>, 3},
    {"tile_delete_at", Fn<F_tile_delete_at>, 3},
    {"tile_layer_hide", Fn<F_tile_layer_hide>, 1},
    {"tile_layer_show", Fn<F_tile_layer_show>, 1},
    {"tile_layer_delete", Fn<F_tile_layer_delete>, 1},
    {"tile_layer_shift", Fn<F_tile_layer_shift>, 3},
    {"tile_layer_find", Fn<F_tile_layer_find>, 3},
    {"tile_layer_delete_at", Fn<F_tile_layer_delete_at>, 3},
    {"tile_layer_depth", Fn<F_tile_layer_depth>, 2},
};

// Entries with an empty setter (background_width, background_height, view_current) are read-only;
// the indexed layer and view variables come from the helper templates.
const RVariableDefinition<RRun> kVariables[] = {
    {"background_color", Getter<GetBackgroundColor>, Setter<SetBackgroundColor>},
    {"background_showcolor", Getter<GetShowColor>, Setter<SetShowColor>},
    {"background_width", Getter<GetLayerSize<false>>, {}},
    {"background_height", Getter<GetLayerSize<true>>, {}},
    {"view_enabled", Getter<GetViewEnabled>, Setter<SetViewEnabled>},
    {"view_current", Getter<GetViewCurrent>, {}},
    {"show_score", Getter<GetShowScore>, Setter<SetShowScore>},
    {"show_lives", Getter<GetGraphicsFlag<&RGraphics::showLives>>, Setter<SetGraphicsFlag<&RGraphics::showLives>>},
    {"show_health", Getter<GetGraphicsFlag<&RGraphics::showHealth>>, Setter<SetGraphicsFlag<&RGraphics::showHealth>>},
    {"caption_score", Getter<GetGraphicsText<&RGraphics::captionScore>>, Setter<SetGraphicsText<&RGraphics::captionScore>>},
    {"caption_lives", Getter<GetGraphicsText<&RGraphics::captionLives>>, Setter<SetGraphicsText<&RGraphics::captionLives>>},
    {"caption_health", Getter<GetGraphicsText<&RGraphics::captionHealth>>, Setter<SetGraphicsText<&RGraphics::captionHealth>>},
    LayerFlag<&CBack::visible>("background_visible"),
    LayerFlag<&CBack::foreground>("background_foreground"),
    LayerInt<&CBack::background>("background_index"),
    LayerReal<&CBack::x>("background_x"),
    LayerReal<&CBack::y>("background_y"),
    LayerFlag<&CBack::tileH>("background_htiled"),
    LayerFlag<&CBack::tileV>("background_vtiled"),
    LayerReal<&CBack::xscale>("background_xscale"),
    LayerReal<&CBack::yscale>("background_yscale"),
    LayerReal<&CBack::hspeed>("background_hspeed"),
    LayerReal<&CBack::vspeed>("background_vspeed"),
    LayerInt<&CBack::blend>("background_blend"),
    LayerReal<&CBack::alpha>("background_alpha"),
    ViewFlag<&CView::visible>("view_visible"),
    ViewInt<&CView::viewX>("view_xview"),
    ViewInt<&CView::viewY>("view_yview"),
    ViewInt<&CView::viewWidth>("view_wview"),
    ViewInt<&CView::viewHeight>("view_hview"),
    ViewInt<&CView::portX>("view_xport"),
    ViewInt<&CView::portY>("view_yport"),
    ViewInt<&CView::portWidth>("view_wport"),
    ViewInt<&CView::portHeight>("view_hport"),
    ViewReal<&CView::angle>("view_angle"),
    ViewInt<&CView::hborder>("view_hborder"),
    ViewInt<&CView::vborder>("view_vborder"),
    ViewInt<&CView::hspeed>("view_hspeed"),
    ViewInt<&CView::vspeed>("view_vspeed"),
    ViewInt<&CView::follow>("view_object"),
};

}  // namespace

// Both tables are registered with run as the context passed to every function and accessor.
void RegisterRoomDrawFunctions(RLanguage& language, RRun& run) {
    RegisterFunctions(language.functions, run, kFunctions);
    RegisterVariables(language.variables, run, kVariables);
}
