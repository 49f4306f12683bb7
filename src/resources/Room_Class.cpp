#include "resources/Room_Class.h"

#include "data/Support_Stream.h"
#include "resources/Resource_Tables.h"

namespace {

// A count of background layers or views: at most 8.
int32_t ReadLayerCount(CStream& s) {
    const int32_t n = s.ReadInt();
    if (n < 0 || n > CRoom::kLayers) throw EStreamError("bad room layer count");
    return n;
}

}  // namespace

bool CRoom::LoadRecord(CStream& s, const RRecordContext& context) {
    Clear();
    if (s.ReadInt() != kVersion) return false;
    caption = s.ReadString();
    width = s.ReadInt();
    height = s.ReadInt();
    speed = s.ReadInt();
    persistent = s.ReadBool();
    backgroundColor = s.ReadInt();
    drawBackgroundColor = s.ReadBool();
    creationCode = s.ReadString();
    const int32_t nb = ReadLayerCount(s);
    for (int32_t i = 0; i < nb; ++i) {
        CBack& b = backgrounds[i];
        b.visible = s.ReadBool();
        b.foreground = s.ReadBool();
        b.background = s.ReadInt();
        b.x = s.ReadInt();
        b.y = s.ReadInt();
        b.tileH = s.ReadBool();
        b.tileV = s.ReadBool();
        b.hspeed = s.ReadInt();
        b.vspeed = s.ReadInt();
        b.stretch = s.ReadBool();
        if (b.stretch && ResourceExists(context.resources, kBackgrounds, b.background) &&
            b.background < static_cast<int32_t>(context.resources.backgrounds.size())) {
            const CBackground& bg = context.resources.backgrounds[b.background];
            if (bg.Width() >= 1) b.xscale = static_cast<double>(width) / bg.Width();
            if (bg.Height() >= 1) b.yscale = static_cast<double>(height) / bg.Height();
        }
    }
    viewsEnabled = s.ReadBool();
    const int32_t nv = ReadLayerCount(s);
    for (int32_t i = 0; i < nv; ++i) {
        CView& v = views[i];
        v.visible = s.ReadBool();
        for (int32_t* field : v.StoredInts()) *field = s.ReadInt();
    }
    const int32_t ni = s.ReadInt();
    s.CheckCount(ni, 20);
    instances.resize(static_cast<size_t>(ni));
    for (RRoomInstance& in : instances) {
        in.x = s.ReadInt();
        in.y = s.ReadInt();
        in.object = s.ReadInt();
        in.id = s.ReadInt();
        in.creationCode = s.ReadString();
    }
    const int32_t nt = s.ReadInt();
    s.CheckCount(nt, 36);
    tiles.resize(static_cast<size_t>(nt));
    for (RTile& t : tiles) {
        t.x = s.ReadInt();
        t.y = s.ReadInt();
        t.background = s.ReadInt();
        t.left = s.ReadInt();
        t.top = s.ReadInt();
        t.width = s.ReadInt();
        t.height = s.ReadInt();
        t.depth = s.ReadInt();
        t.id = s.ReadInt();
    }
    return true;
}

// Positions, speeds and depths are whole numbers in the record.
void CRoom::WriteRecord(CStream& s) const {
    auto whole = [&](double v) { s.WriteInt(static_cast<int32_t>(v)); };
    s.WriteInt(kVersion);
    s.WriteString(caption);
    s.WriteInt(width);
    s.WriteInt(height);
    s.WriteInt(speed);
    s.WriteBool(persistent);
    s.WriteInt(backgroundColor);
    s.WriteBool(drawBackgroundColor);
    s.WriteString(creationCode);
    s.WriteInt(kLayers);
    for (const CBack& b : backgrounds) {
        s.WriteBool(b.visible);
        s.WriteBool(b.foreground);
        s.WriteInt(b.background);
        whole(b.x);
        whole(b.y);
        s.WriteBool(b.tileH);
        s.WriteBool(b.tileV);
        whole(b.hspeed);
        whole(b.vspeed);
        s.WriteBool(b.stretch);
    }
    s.WriteBool(viewsEnabled);
    s.WriteInt(kLayers);
    for (const CView& v : views) {
        s.WriteBool(v.visible);
        for (int32_t* field : const_cast<CView&>(v).StoredInts()) s.WriteInt(*field);
    }
    s.WriteInt(static_cast<int32_t>(instances.size()));
    for (const RRoomInstance& in : instances) {
        whole(in.x);
        whole(in.y);
        s.WriteInt(in.object);
        s.WriteInt(in.id);
        s.WriteString(in.creationCode);
    }
    s.WriteInt(static_cast<int32_t>(tiles.size()));
    for (const RTile& t : tiles) {
        whole(t.x);
        whole(t.y);
        for (int32_t x : {t.background, t.left, t.top, t.width, t.height}) s.WriteInt(x);
        whole(t.depth);
        s.WriteInt(t.id);
    }
}

int32_t CRoom::AddInstance(RResources& resources, double x, double y, int32_t object) {
    const int32_t id = ++resources.lastInstanceId;
    instances.push_back({x, y, object, id, {}});
    return id;
}

int32_t CRoom::AddTile(RResources& resources, RTile tile) {
    tile.id = ++resources.lastTileId;
    tiles.push_back(tile);
    return tile.id;
}

int32_t RoomFirst(const std::vector<int32_t>& order) { return order.empty() ? -1 : order.front(); }
int32_t RoomLast(const std::vector<int32_t>& order) { return order.empty() ? -1 : order.back(); }

int32_t RoomPrevious(const std::vector<int32_t>& order, int32_t room) {
    for (size_t i = 1; i < order.size(); ++i)
        if (order[i] == room) return order[i - 1];
    return -1;
}

int32_t RoomNext(const std::vector<int32_t>& order, int32_t room) {
    if (order.empty()) return -1;
    for (size_t i = order.size() - 1; i-- > 0;)
        if (order[i] == room) return order[i + 1];
    return -1;
}
