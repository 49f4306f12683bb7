// CRoom: a room's design as stored: settings, background layers, views, the instances
// placed in it and its tiles. Entering a room turns this design into live instances.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CStream;
struct RRecordContext;
struct RResources;

struct CBack {
    bool visible = false;
    bool foreground = false;
    int32_t background = -1;
    double x = 0, y = 0;
    bool tileH = true, tileV = true;
    double hspeed = 0, vspeed = 0;
    double xscale = 1.0, yscale = 1.0;
    int32_t blend = 16777215;
    double alpha = 1.0;
    bool stretch = false;  // as stored; the scales are computed from it when loading
    bool operator==(const CBack&) const = default;
};

struct CView {
    bool visible = false;
    int32_t viewX = 0, viewY = 0, viewWidth = 640, viewHeight = 480;
    int32_t portX = 0, portY = 0, portWidth = 640, portHeight = 480;
    double angle = 0;
    int32_t hborder = 32, vborder = 32;
    int32_t hspeed = -1, vspeed = -1;
    int32_t follow = -1;  // object followed
    bool operator==(const CView&) const = default;
};

// An instance placed in the room's design.
struct RRoomInstance {
    double x = 0, y = 0;
    int32_t object = 0;
    int32_t id = 0;
    std::string creationCode;
    bool operator==(const RRoomInstance&) const = default;
};

struct RTile {
    double x = 0, y = 0;
    int32_t background = -1;
    int32_t left = 0, top = 0, width = 0, height = 0;  // source rectangle in the background
    double depth = 0;
    int32_t id = 0;
    double xscale = 1.0, yscale = 1.0;
    int32_t blend = 16777215;
    double alpha = 1.0;
    bool visible = true;
    bool operator==(const RTile&) const = default;
};

class CRoom {
public:
    static constexpr int kLayers = 8;
    std::string caption;
    int32_t width = 640, height = 480;
    int32_t speed = 30;
    bool persistent = false;
    int32_t backgroundColor = 12632256;
    bool drawBackgroundColor = true;
    std::string creationCode;
    std::array<CBack, kLayers> backgrounds;
    bool viewsEnabled = false;
    std::array<CView, kLayers> views;
    std::vector<RRoomInstance> instances;
    std::vector<RTile> tiles;

    static constexpr int32_t kVersion = 541;
    // Stretched layers take their scales from the game's backgrounds, read before rooms.
    bool LoadRecord(CStream& s, const RRecordContext& context);
    void WriteRecord(CStream& s) const;
    void Clear() { *this = CRoom(); }
    // Adds to the design with the game's next instance or tile id; returns the id.
    int32_t AddInstance(RResources& resources, double x, double y, int32_t object);
    int32_t AddTile(RResources& resources, RTile tile);
    bool operator==(const CRoom&) const = default;
};

// Field lists (see CStreamReader) of the parts the game data and saved games store alike.
template <typename V>
void RoomSettingsFields(V& v, CRoom& r) {
    v.String(r.caption);
    v.Int(r.width);
    v.Int(r.height);
    v.Int(r.speed);
    v.Bool(r.persistent);
    v.Int(r.backgroundColor);
    v.Bool(r.drawBackgroundColor);
    v.String(r.creationCode);
}

// The view's area in the room and its port on the screen.
template <typename V>
void ViewAreaFields(V& v, CView& w) {
    v.Int(w.viewX);
    v.Int(w.viewY);
    v.Int(w.viewWidth);
    v.Int(w.viewHeight);
    v.Int(w.portX);
    v.Int(w.portY);
    v.Int(w.portWidth);
    v.Int(w.portHeight);
}

// How the view follows an object.
template <typename V>
void ViewFollowFields(V& v, CView& w) {
    v.Int(w.hborder);
    v.Int(w.vborder);
    v.Int(w.hspeed);
    v.Int(w.vspeed);
    v.Int(w.follow);
}

// The room order: first, last, previous and next room; -1 where there is none.
int32_t RoomFirst(const std::vector<int32_t>& order);
int32_t RoomLast(const std::vector<int32_t>& order);
int32_t RoomPrevious(const std::vector<int32_t>& order, int32_t room);
int32_t RoomNext(const std::vector<int32_t>& order, int32_t room);
