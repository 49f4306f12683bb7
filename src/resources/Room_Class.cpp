/*
 * Reads and writes a room's record through one field list, RoomFields, that both the stream reader
 * and the stream writer walk, so the two directions keep the same order of settings, layers,
 * views, instances and tiles. Loading clears the room first and then gives stretched layers their
 * scales from the game's backgrounds. AddInstance and AddTile draw their ids from counters kept in
 * RResources. The room order functions look up neighbours in a plain list of room indices and
 * return -1 where there is none.
 */
#include "resources/Room_Class.h"

#include "data/Support_Stream.h"
#include "resources/Resource_Tables.h"

namespace {

// Positions, speeds and depths are whole numbers in the record.
template <typename V>
void LayerFields(V& v, CBack& b) {
    v.Bool(b.visible);
    v.Bool(b.foreground);
    v.Int(b.background);
    v.Whole(b.x);
    v.Whole(b.y);
    v.Bool(b.tileH);
    v.Bool(b.tileV);
    v.Whole(b.hspeed);
    v.Whole(b.vspeed);
    v.Bool(b.stretch);
}

template <typename V>
void ViewFields(V& v, CView& w) {
    v.Bool(w.visible);
    ViewAreaFields(v, w);
    ViewFollowFields(v, w);
}

template <typename V>
void InstanceFields(V& v, RRoomInstance& i) {
    v.Whole(i.x);
    v.Whole(i.y);
    v.Int(i.object);
    v.Int(i.id);
    v.String(i.creationCode);
}

template <typename V>
void TileFields(V& v, RTile& t) {
    v.Whole(t.x);
    v.Whole(t.y);
    v.Int(t.background);
    v.Int(t.left);
    v.Int(t.top);
    v.Int(t.width);
    v.Int(t.height);
    v.Whole(t.depth);
    v.Int(t.id);
}

// All eight layers and views are written; a record may hold fewer.
template <typename V>
bool RoomFields(V& v, CRoom& r) {
    if (!v.Expect(CRoom::kVersion)) return false;
    RoomSettingsFields(v, r);
    const int32_t layers = v.Count(CRoom::kLayers, 40, CRoom::kLayers);
    for (int32_t i = 0; i < layers; ++i) LayerFields(v, r.backgrounds[i]);
    v.Bool(r.viewsEnabled);
    const int32_t views = v.Count(CRoom::kLayers, 56, CRoom::kLayers);
    for (int32_t i = 0; i < views; ++i) ViewFields(v, r.views[i]);
    // The visitor handles the list itself first; the loop then reads or writes each element's
    // fields in order.
    v.List(r.instances, 20);
    for (RRoomInstance& i : r.instances) InstanceFields(v, i);
    v.List(r.tiles, 36);
    for (RTile& t : r.tiles) TileFields(v, t);
    return true;
}

}  // namespace

bool CRoom::LoadRecord(CStream& s, const RRecordContext& context) {
    // Resetting first means layers and views that a shorter record leaves out, and fields the
    // record never holds, such as scales, blend and alpha, keep their defaults rather than earlier
    // content.
    Clear();
    CStreamReader reader(s);
    if (!RoomFields(reader, *this)) return false;
    // A stretched layer's scales make its background fill the room.
    for (CBack& b : backgrounds) {
        // The index must also lie inside the background list, not only be marked as existing,
        // before it is used. For example, a 640 by 480 room over a 320 by 240 background gets
        // scales 2.0 and 2.0.
        if (b.stretch && ResourceExists(context.resources, kBackgrounds, b.background) &&
            b.background < static_cast<int32_t>(context.resources.backgrounds.size())) {
            const CBackground& bg = context.resources.backgrounds[b.background];
            // A background with no width or height leaves that scale at 1.0 and avoids a division
            // by zero.
            if (bg.Width() >= 1) b.xscale = static_cast<double>(width) / bg.Width();
            if (bg.Height() >= 1) b.yscale = static_cast<double>(height) / bg.Height();
        }
    }
    return true;
}

void CRoom::WriteRecord(CStream& s) const {
    CStreamWriter writer(s);
    RoomFields(writer, const_cast<CRoom&>(*this));
}

int32_t CRoom::AddInstance(RResources& resources, double x, double y, int32_t object) {
    int32_t id = 0;
    // The result is not checked: once the counter reaches INT32_MAX, each further instance gets
    // that same last id.
    NextId(resources.lastInstanceId, id);
    instances.push_back({x, y, object, id, {}});
    return id;
}

int32_t CRoom::AddTile(RResources& resources, RTile tile) {
    // Any id the caller put in the tile is replaced.
    NextId(resources.lastTileId, tile.id);
    tiles.push_back(tile);
    return tile.id;
}

int32_t RoomFirst(const std::vector<int32_t>& order) { return order.empty() ? -1 : order.front(); }
int32_t RoomLast(const std::vector<int32_t>& order) { return order.empty() ? -1 : order.back(); }

int32_t RoomPrevious(const std::vector<int32_t>& order, int32_t room) {
    // The loop starts at 1 because the first room has no previous one. For order {3, 5, 7}, room 5
    // gives 3 and room 3 gives -1.
    for (size_t i = 1; i < order.size(); ++i)
        if (order[i] == room) return order[i - 1];
    return -1;
}

int32_t RoomNext(const std::vector<int32_t>& order, int32_t room) {
    if (order.empty()) return -1;
    // The empty check above keeps size() - 1 from wrapping. The loop tests indices size - 2 down
    // to 0, so the last room never matches. For order {3, 5, 7}, room 5 gives 7 and room 7 gives
    // -1.
    for (size_t i = order.size() - 1; i-- > 0;)
        if (order[i] == room) return order[i + 1];
    return -1;
}
