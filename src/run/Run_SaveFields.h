// The field lists of a saved game's rooms and instances, used for both directions with the
// stream's reader and writer (see CStreamReader); tests fill and compare them with visitors
// of their own.
#pragma once

#include <cstdint>
#include <vector>

#include "code/Instance_Class.h"
#include "code/Variable_Class.h"
#include "resources/Room_Class.h"

constexpr int32_t kSaveVersion = 540;
constexpr int32_t kGlobalsMark = 700;

// Raised for a stream that holds something else than the layout promises.
struct EDamagedSave {};

// The field lists of a saved room (see CStreamReader). Saved games keep positions, speeds
// and depths as reals, and what the game data leaves out: scales, blends, alphas, angles.

template <typename V>
void SavedInstanceFields(V& v, CInstance& i) {
    v.Int(i.id);
    v.Int(i.spriteIndex);
    v.Real(i.imageIndex);
    v.Real(i.imageSpeed);
    v.Real(i.imageXscale);
    v.Real(i.imageYscale);
    v.Real(i.imageAngle);
    v.Real(i.imageAlpha);
    v.Int(i.imageBlend);
    v.Int(i.maskIndex);
    v.Real(i.depth);
    v.Real(i.x);
    v.Real(i.y);
    v.Real(i.xstart);
    v.Real(i.ystart);
    v.Real(i.xprevious);
    v.Real(i.yprevious);
    v.Real(i.direction);
    v.Real(i.speed);
    v.Real(i.friction);
    v.Real(i.gravityDirection);
    v.Real(i.gravity);
    v.Real(i.hspeed);
    v.Real(i.vspeed);
    v.Int(i.bboxLeft);
    v.Int(i.bboxRight);
    v.Int(i.bboxTop);
    v.Int(i.bboxBottom);
    v.Bool(i.visible);
    v.Bool(i.solid);
    v.Bool(i.persistent);
    v.Int(i.objectIndex);
    for (int32_t& a : i.alarm) v.Int(a);
    v.Bool(i.marked);
    v.Bool(i.deactivateMark);
    v.Int(i.pathIndex);
    v.Real(i.pathPosition);
    v.Real(i.pathPositionPrevious);
    v.Real(i.pathSpeed);
    v.Real(i.pathScale);
    v.Real(i.pathOrientation);
    v.Int(i.pathEndAction);
    v.Real(i.pathXstart);
    v.Real(i.pathYstart);
    v.Int(i.timelineIndex);
    v.Real(i.timelinePosition);
    v.Real(i.timelineSpeed);
    v.Bool(i.timelineRunning);
    v.Bool(i.timelineLoop);
    v.String(i.creationCode);
    if constexpr (V::kReads) i.variables.Load(v.stream);
    else i.variables.Save(v.stream);
}

// Reading makes the instances; whoever holds the list owns them.
template <typename V>
void SavedInstancesFields(V& v, std::vector<CInstance*>& list) {
    v.List(list, 4);
    for (CInstance*& i : list) {
        if constexpr (V::kReads) i = new CInstance();
        SavedInstanceFields(v, *i);
    }
}

template <typename V>
void SavedLayerFields(V& v, CBack& b) {
    v.Bool(b.visible);
    v.Bool(b.foreground);
    v.Int(b.background);
    v.Real(b.x);
    v.Real(b.y);
    v.Bool(b.tileH);
    v.Bool(b.tileV);
    v.Real(b.xscale);
    v.Real(b.yscale);
    v.Real(b.hspeed);
    v.Real(b.vspeed);
    v.Int(b.blend);
    v.Real(b.alpha);
}

template <typename V>
void SavedViewFields(V& v, CView& w) {
    v.Bool(w.visible);
    ViewAreaFields(v, w);
    v.Real(w.angle);
    ViewFollowFields(v, w);
}

template <typename V>
void SavedTileFields(V& v, RTile& t) {
    v.Real(t.x);
    v.Real(t.y);
    v.Int(t.background);
    v.Int(t.left);
    v.Int(t.top);
    v.Int(t.width);
    v.Int(t.height);
    v.Real(t.depth);
    v.Int(t.id);
    v.Real(t.xscale);
    v.Real(t.yscale);
    v.Int(t.blend);
    v.Real(t.alpha);
    v.Bool(t.visible);
}

// A room with its active and its deactivated instances; every layer and view is stored.
template <typename V>
void SavedRoomFields(V& v, CRoom& r, std::vector<CInstance*>& instances, std::vector<CInstance*>& deactivated) {
    if (!v.Expect(kSaveVersion)) throw EDamagedSave();
    RoomSettingsFields(v, r);
    if (!v.Expect(CRoom::kLayers)) throw EDamagedSave();
    for (CBack& b : r.backgrounds) SavedLayerFields(v, b);
    v.Bool(r.viewsEnabled);
    if (!v.Expect(CRoom::kLayers)) throw EDamagedSave();
    for (CView& w : r.views) SavedViewFields(v, w);
    SavedInstancesFields(v, instances);
    SavedInstancesFields(v, deactivated);
    v.List(r.tiles, 4);
    for (RTile& t : r.tiles) SavedTileFields(v, t);
}
