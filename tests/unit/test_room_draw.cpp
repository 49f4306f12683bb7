// Room drawing without a device: the depth order of instances and tiles, views following
// instances, the caption, the region size, and the tile and room-drawing variables.
#include "code/Code_Error.h"
#include "code/Code_Exec.h"
#include "code/Code_Function.h"
#include "code/Code_Main.h"
#include "code/Variable_Main.h"
#include "platform/Platform_Window.h"
#include "run/Action_Main.h"
#include "run/Instance_Main.h"
#include "run/Room_Draw.h"
#include "TestSupport.h"

namespace {

// Non-fatal errors are ignored quietly; the tests read error_last.
class CQuietErrors : public IErrorWindow {
public:
    bool AskAbort(const std::string&, bool) override { return false; }
};

// A current room 2000 x 1000 with one background, objects 0 (draws: appends its `tag` to
// global.log), 1 (no draw event) and 2 (child of 0).
struct RRoomGame : RTestGame {
    RRoomGame() {
        game.language.errorWindow = &quiet;
        game.resources.lastInstanceId = 100000;  // ids from 100001, as in a game
        game.resources.objects.resize(3);
        // Every prompt gets false whatever its second argument, and nothing is shown, so errors
        // raised by the code under test leave only their text in errorLast.
        game.resources.objects[2].parent = 0;
        game.resources.resourceNames[kObjects] = {"obj_drawn", "obj_plain", "obj_child"};
        game.resources.resourceExists[kObjects] = {true, true, true};
        CAction draw = CAction::CodeAction("global.log += tag;");
        EXPECT_TRUE(PrepareAction(game.language, draw));
        game.resources.objects[0].Event(kEventDraw, 0).actions = {draw};
        game.resources.backgrounds.resize(1);
        game.resources.resourceNames[kBackgrounds] = {"back"};
        game.resources.resourceExists[kBackgrounds] = {true};
        game.world.runRooms.resize(1);
        game.world.runRooms[0] = std::make_unique<RRunRoom>();
        game.world.room = 0;
        Room().width = 2000, Room().height = 1000;
        Room().caption = "Room";
        // Setting the global here means Logged finds it from the start; a name never set would
        // read back as "?".
        Log("");
    }
    ~RRoomGame() {
        // Every instance made by Add lives in the game's lists, so it is freed here rather than by
        // the test bodies.
        FreeAllInstances(game.run);
    }
    CQuietErrors quiet;
    CInstance self{0, 1};  // runs the code of the tests, outside the room
    // Dereferences without a check, so it is valid only once runRooms[0] exists and world.room is
    // 0, as the constructor arranges.
    CRoom& Room() { return *CurrentRoom(game.world); }
    void Log(const std::string& text) { game.language.globals.Set(VariableId(game.language, "log"), 0, RValue::Str(text)); }
    std::string Logged() {
        int32_t flat = 0;
        const RValue* v = game.language.globals.Find(VariableId(game.language, "log"), flat);
        return v ? std::string(v->str.str()) : "?";
    }
    // The tag variable is what the draw event of object 0 (and of its child, object 2) appends to
    // global.log, so each drawn instance leaves its tag in the log.
    CInstance* Add(int32_t object, double depth, const std::string& tag, double x = 0, double y = 0) {
        CInstance* i = AddInstance(game.run, object, x, y);
        i->depth = depth;
        i->variables.Set(VariableId(game.language, "tag"), 0, RValue::Str(tag));
        return i;
    }
    // Returns the id the room gives the tile; with lastTileId at 10000000 the first tile gets
    // 10000001.
    int32_t AddTile(double depth, double x = 0, double y = 0) {
        RTile t;
        t.background = 0;
        t.width = t.height = 16;
        t.x = x, t.y = y, t.depth = depth;
        return Room().AddTile(game.resources, t);
    }
    // One frame; the log holds what was drawn, tiles as T<id>.
    std::string Frame() {
        // The log is cleared each frame so the result holds only this frame's drawing.
        Log("");
        // Tiles run no code, so this callback appends "T" and the id for each tile drawn,
        // interleaving tiles with instance tags in draw order.
        game.world.tileDrawn = [](RLanguage& language, const RTile& tile) {
            const int32_t id = VariableId(language, "log");
            int32_t flat = 0;
            const RValue* v = language.globals.Find(id, flat);
            language.globals.Set(id, 0, RValue::Str(std::string(v ? v->str.str() : "") + "T" + std::to_string(tile.id)));
        };
        DrawRoom(game.run);
        return Logged();
    }
    void Run(const std::string& statements) {
        CCode code(statements, false);
        // ASSERT inside a void helper only returns from Run, so a failed compile skips execution
        // but the test carries on.
        ASSERT_TRUE(code.Compile(game.language)) << statements << ": " << game.language.recordedMessage;
        RValue result;
        // The test instance is both self and other, so statements act on it and on globals only.
        EXPECT_TRUE(Execute(game.language, &self, &self, code, result)) << statements << ": " << game.language.recordedMessage;
    }
    double Num(const std::string& expression) { return Call(&self, expression).real; }
};

}  // namespace

TEST(RoomDraw, DepthOrderIsStableAndInstancesComeBeforeTilesAtEqualDepth) {
    RRoomGame t;
    t.game.resources.lastTileId = 10000000;
    t.Add(0, 0, "A");
    t.Add(2, 0, "B");                  // a child inherits the draw event
    t.Add(0, 100, "C");
    t.Add(0, -50, "D")->visible = false;
    t.Add(0, 0, "E")->marked = true;
    t.Add(1, 200, "F")->spriteIndex = 5;  // no draw event, no such sprite: nothing
    t.AddTile(100);                       // T10000001
    t.AddTile(-10);                       // T10000002
    const int32_t hidden = t.AddTile(50);
    t.Room().tiles.back().visible = false;
    // Depth 100 first, the instance C before the tile of equal depth, then A and B at 0, then the
    // tile at -10; D is invisible, E marked, F has nothing to draw, and the depth-50 tile is
    // hidden.
    const std::string order = "CT10000001ABT10000002";
    EXPECT_EQ(t.Frame(), order);
    EXPECT_EQ(t.Frame(), order);  // the same every frame
    // The lists themselves stay sorted, equal depths in their old order.
    std::string tags;
    for (CInstance* i : t.game.world.instances) {
        int32_t flat = 0;
        tags += i->variables.Find(VariableId(t.game.language, "tag"), flat)->str.str();
    }
    // Sorted by falling depth, F at 200, C at 100, then A, B, E at 0 in the order they were added,
    // then D at -50.
    EXPECT_EQ(tags, "FCABED");
    // Tiles sorted by falling depth are 100, 50, -10, so the hidden depth-50 tile sits at index 1.
    EXPECT_EQ(t.Room().tiles[1].id, hidden);

    // tile_layer_depth, then the next frame sorts the tiles again.
    t.Call(&t.self, "tile_layer_depth(100, -20)");
    // The tile moved from depth 100 to -20 now comes after the depth -10 tile and after every
    // instance.
    EXPECT_EQ(t.Frame(), "CABT10000002T10000001");
    EXPECT_EQ(t.game.graphics.viewCurrent, 0);
}

TEST(RoomDraw, TheDepthDrawerTakesItsPlaceAmongTilesAndInstances) {
    // Something drawn by depth beside tiles and instances (as particle systems are): before
    // what stands at its depth, and never at the floor or below.
    class CDrawer : public IDepthDrawer {
    public:
        explicit CDrawer(RRoomGame& t) : t_(t) {}
        // Gives the greatest listed depth strictly below the one asked; below -20 that is the
        // floor, which is never drawn.
        double HighestDepthBelow(double depth) override {
            for (double d : {150.0, 0.0, -20.0, kDepthDrawerFloor, kDepthDrawerFloor - 1})
                if (d < depth) return d;
            return kDepthDrawerFloor - 2;
        }
        // The depth is truncated to an int, so 150.0 logs as P150.
        void DrawAtDepth(double depth) override { t_.Log(t_.Logged() + "P" + std::to_string(int(depth))); }

    private:
        RRoomGame& t_;
    };
    RRoomGame t;
    t.game.resources.lastTileId = 10000000;
    t.Add(0, 0, "A");
    t.Add(0, 100, "C");
    t.AddTile(100);  // T10000001
    t.AddTile(-10);  // T10000002
    CDrawer drawer(t);
    t.game.world.depthDrawer = &drawer;
    // P150 comes before the depth-100 items, P0 before A at its own depth, and P-20 after the
    // depth -10 tile; the floor depths never appear.
    EXPECT_EQ(t.Frame(), "P150CT10000001P0AT10000002P-20");
    t.game.world.depthDrawer = nullptr;
    EXPECT_EQ(t.Frame(), "CT10000001AT10000002");
}

// Worked case: border 32, width 640, viewX 0, x 700; the right limit is 0 + 640 - 32 = 608, so
// viewX becomes 700 - 608 = 92.
TEST(RoomDraw, ViewsFollowTheirInstance) {
    struct Case {
        const char* what;
        int32_t border, width, viewX, speed, roomWidth;
        double x;
        int32_t expected;
    } cases[] = {
        {"past the right border", 32, 640, 0, -1, 2000, 700, 92},
        {"speed limit", 32, 640, 0, 10, 2000, 700, 10},
        {"speed limit to the left", 32, 640, 500, 10, 2000, 100, 490},
        {"past the left border", 32, 640, 500, -1, 2000, 510.4, 478},
        {"inside the borders", 32, 640, 500, -1, 2000, 800, 500},
        {"borders wider than the view: centred", 400, 640, 0, -1, 2000, 1000, 680},
        {"kept inside the room", 32, 640, 1300, -1, 2000, 1990, 1360},
        {"kept inside the room on the left", 32, 640, 100, -1, 2000, 10, 0},
        {"view wider than the room", 32, 640, 0, -1, 500, 300, -140},
    };
    // Further traces: x 510.4 against the left limit 500 + 32 gives 478.4, stored as 478; borders
    // 400 + 400 exceed the 640 width, so the view centres, 1000 - 320 = 680; x 1990 would give
    // 1382 but the room edge 2000 - 640 = 1360 stops it.
    for (const Case& c : cases) {
        RRoomGame t;
        // With a 500-wide room the view stays at 0, then the clamp to the room's right edge
        // applies last, giving 500 - 640 = -140.
        t.Room().width = c.roomWidth;
        t.Room().viewsEnabled = true;
        CView& v = t.Room().views[0];
        v.visible = true, v.follow = 1;
        v.hborder = c.border, v.viewWidth = c.width, v.viewX = c.viewX, v.hspeed = c.speed;
        v.viewY = 0, v.vborder = 32, v.viewHeight = 480;
        // Object 1 has no draw event, and follow 1 names that object, so the instance only steers
        // the view.
        t.Add(1, 0, "", c.x, 100);
        DrawRoom(t.game.run);
        EXPECT_EQ(v.viewX, c.expected) << c.what;
        EXPECT_EQ(v.viewY, 0) << c.what;
    }

    // Vertically likewise; an instance id; a marked instance is not followed; the port table.
    RRoomGame t;
    t.Room().viewsEnabled = true;
    CView& v = t.Room().views[1];
    v.visible = true, v.viewHeight = 480, v.vborder = 32, v.viewX = 10;
    v.portX = 5, v.portWidth = 300, v.angle = 30;
    // A marked instance at the same place is added first, so following by id must pick the second
    // one.
    t.Add(1, 0, "", 0, 600)->marked = true;
    CInstance* target = t.Add(1, 0, "", 0, 600);
    v.follow = target->id;
    DrawRoom(t.game.run);
    // Vertically, 600 - (480 - 32) = 152.
    EXPECT_EQ(v.viewY, 152);
    EXPECT_EQ(v.viewX, 0);  // moved into the room horizontally
    target->marked = true;
    target->y = 900;
    DrawRoom(t.game.run);
    // At y 900 the view would move to 452, but a marked instance is not followed, so viewY stays
    // 152.
    EXPECT_EQ(v.viewY, 152);  // no instance: no move
    const RWindowState& win = t.game.graphics.win;
    EXPECT_FALSE(win.ports[0].active);
    EXPECT_TRUE(win.ports[1].active);
    EXPECT_EQ(win.ports[1].portWidth, 300);
    EXPECT_EQ(win.ports[1].angle, 30);
    EXPECT_EQ(win.activePorts, 1);
    t.Room().viewsEnabled = false;
    DrawRoom(t.game.run);
    EXPECT_FALSE(win.ports[1].active);
    EXPECT_EQ(win.activePorts, 0);
}

TEST(RoomDraw, Caption) {
    struct Case {
        const char* what;
        const char* assign;  // statements run first
        int32_t score, lives;
        double health;
        const char* expected;
    } cases[] = {
        {"score 0 not shown by default", "", 0, 3, 100, "Room"},
        {"score above 0 shown", "", 10, 3, 100, "Room Score: 10"},
        {"score 0 shown once assigned", "show_score = true", 0, 3, 100, "Room Score: 0"},
        {"show_score 0.5 rounds to 0", "show_score = 0.5", 10, 3, 100, "Room"},
        {"lives and health", "show_lives = 1; show_health = 1; caption_lives = \"L:\"", 0, 3, 99.5,
         "Room L:3 Health: 100"},
        {"health halves to even", "show_health = 1; caption_health = \"H\"; show_score = 0", 5, 3, 98.5, "Room H98"},
    };
    for (const Case& c : cases) {
        RRoomGame t;
        // The statements run before score, lives and health are set, so show_score and the caption
        // strings are in place when DrawRoom builds the caption.
        if (*c.assign) t.Run(c.assign);
        t.game.world.score = c.score, t.game.world.lives = c.lives, t.game.world.health = c.health;
        DrawRoom(t.game.run);
        EXPECT_EQ(t.game.graphics.win.caption, c.expected) << c.what;
    }
}

TEST(RoomDraw, TileFunctions) {
    RRoomGame t;
    t.game.resources.lastTileId = 10000000;
    // Argument order is background, left, top, width, height, x, y, depth; background 3 does not
    // exist, so the call gives -1 and records an error.
    EXPECT_EQ(t.Num("tile_add(3, 0, 0, 16, 16, 0, 0, 0)"), -1);
    EXPECT_NE(t.game.language.errorLast.find("Background does not exist."), std::string::npos);
    t.game.language.errorLast.clear();
    const double a = t.Num("tile_add(0, 1, 2, 16, 8, 100, 50, 0)");
    EXPECT_EQ(a, 10000001);
    EXPECT_EQ(t.game.resources.lastTileId, 10000001);
    struct Case {
        const char* expression;
        double expected;
    } reads[] = {
        {"tile_get_left(10000001)", 1},   {"tile_get_top(10000001)", 2},       {"tile_get_width(10000001)", 16},
        {"tile_get_height(10000001)", 8}, {"tile_get_x(10000001)", 100},       {"tile_get_visible(10000001)", 1},
        {"tile_get_blend(10000001)", 16777215}, {"tile_get_alpha(10000001)", 1}, {"tile_get_xscale(10000001)", 1},
        {"tile_exists(10000001)", 1},     {"tile_exists(5)", 0},
        // Half-open for tile_find, closed for tile_delete_at; the foreground rules.
        {"tile_find(115.99, 57.99, 0)", a}, {"tile_find(116, 50, 0)", -1}, {"tile_find(100, 58, 0)", -1},
        {"tile_find(100, 50, 1)", -1},    {"tile_layer_find(0, 100, 50)", a},  {"tile_layer_find(0, 116, 50)", -1},
    };
    // Tile a covers x 100 to 116 and y 50 to 58: tile_find takes 115.99, 57.99 but not 116 or 58,
    // and its foreground search skips a tile of depth 0.
    for (const Case& c : reads) EXPECT_EQ(t.Num(c.expression), c.expected) << c.expression;
    EXPECT_TRUE(t.game.language.errorLast.empty()) << t.game.language.errorLast;

    // The closed range of tile_delete_at takes the corner 116, 58 and so removes tile a.
    t.Call(&t.self, "tile_delete_at(116, 58, 0)");
    EXPECT_EQ(t.Num("tile_exists(10000001)"), 0);
    const double b = t.Num("tile_add(0, 0, 0, 16, 16, 0, 0, 0)");
    t.Call(&t.self, "tile_delete_at(0, 0, 1)");  // foreground counts depth 0 here
    EXPECT_EQ(t.Num("tile_exists(" + std::to_string(b) + ")"), 0);
    const double c = t.Num("tile_add(0, 0, 0, 16, 16, 0, 0, 5)");
    t.Call(&t.self, "tile_delete_at(0, 0, 1)");
    // A tile at depth 5 is not foreground, so it survives.
    EXPECT_EQ(t.Num("tile_exists(" + std::to_string(c) + ")"), 1);

    // Invalid ids.
    EXPECT_EQ(t.Num("tile_get_x(42)"), 0);
    EXPECT_NE(t.game.language.errorLast.find("Tile does not exist."), std::string::npos);
    // An unknown tile reads as 0 for its position but as -1 for its background.
    EXPECT_EQ(t.Num("tile_get_background(42)"), -1);
    t.game.language.errorLast.clear();
    t.Call(&t.self, "tile_set_background(" + std::to_string(c) + ", 7)");
    EXPECT_NE(t.game.language.errorLast.find("Background does not exist."), std::string::npos);

    // Setters and layers; removals keep the order of the rest.
    const std::string id = std::to_string(static_cast<int64_t>(c));
    // All five setters run in one expression joined by +; 1.4 and 2.6 round to left 1 and top 3,
    // and visible 0.5 counts as true.
    t.Call(&t.self, "tile_set_region(" + id + ", 1.4, 2.6, 3, 4) + tile_set_scale(" + id + ", 2, -1) + tile_set_visible(" +
                        id + ", 0.5) + tile_set_depth(" + id + ", 7) + tile_set_position(" + id + ", 9, 8)");
    const RTile& tile = t.Room().tiles.back();
    EXPECT_EQ(tile.left, 1);
    EXPECT_EQ(tile.top, 3);
    EXPECT_EQ(tile.yscale, -1);
    EXPECT_TRUE(tile.visible);
    EXPECT_EQ(tile.depth, 7);
    EXPECT_EQ(tile.x, 9);
    // After this the tiles run c (depth 7, x 9), then depth 7 at x 50, depth 8 at x 0 and depth 7
    // at x 0, in the order added.
    t.Call(&t.self, "tile_add(0, 0, 0, 16, 16, 50, 0, 7) + tile_add(0, 0, 0, 16, 16, 0, 0, 8) + tile_add(0, 0, 0, 16, 16, 0, 0, 7)");
    // Hiding and shifting touch only depth 7: x goes 9 to 10, 50 to 51 and 0 to 1, while the
    // depth-8 tile stays visible at 0.
    t.Call(&t.self, "tile_layer_hide(7) + tile_layer_shift(7, 1, 2)");
    std::string layer;
    for (const RTile& u : t.Room().tiles) layer += std::to_string(u.visible) + "@" + std::to_string(static_cast<int>(u.x)) + " ";
    EXPECT_EQ(layer, "0@10 0@51 1@0 0@1 ");
    // Only the depth-7 tile at 51, 2 contains that point; c now lies at y 10 to 14, so three tiles
    // remain.
    t.Call(&t.self, "tile_layer_delete_at(7, 51, 2)");
    EXPECT_EQ(t.Room().tiles.size(), 3u);
    t.Call(&t.self, "tile_layer_delete(7)");
    ASSERT_EQ(t.Room().tiles.size(), 1u);
    EXPECT_EQ(t.Room().tiles[0].depth, 8);
    t.Call(&t.self, "tile_delete(" + std::to_string(t.Room().tiles[0].id) + ")");
    EXPECT_TRUE(t.Room().tiles.empty());
}

TEST(RoomDraw, LayerAndViewVariablesBackgroundMotionAndRegion) {
    RRoomGame t;
    t.game.resources.backgrounds[0].image.width = 64;
    t.game.resources.backgrounds[0].image.height = 32;
    t.Run("background_x[2] = 5; background_hspeed[2] = 1.5; background_vspeed[2] = -2; background_visible[2] = 0.5;"
          "background_index[2] = 0; view_xview[3] = 7.5; view_enabled = 1; view_object[3] = 2; view_angle[3] = 12.5;"
          "background_color = 255; background_showcolor = 0; view_xview[9] = 4;");
    const CRoom& room = t.Room();
    EXPECT_EQ(room.backgrounds[2].x, 5);
    EXPECT_TRUE(room.backgrounds[2].visible);
    // A view position of 7.5 is stored rounded, as 8.
    EXPECT_EQ(room.views[3].viewX, 8);
    EXPECT_EQ(room.views[3].follow, 2);
    EXPECT_EQ(room.views[3].angle, 12.5);
    EXPECT_TRUE(room.viewsEnabled);
    EXPECT_EQ(room.backgroundColor, 255);
    EXPECT_FALSE(room.drawBackgroundColor);
    // Slot 2 shows background 0, 64 wide and 32 high, so the sum is 64 + 32 * 1000 = 32064.
    EXPECT_EQ(t.Num("background_width[2] + background_height[2] * 1000"), 32064);
    EXPECT_EQ(t.Num("background_width[1]"), 0);
    // Index 9 gets no view, so the assignment above changed nothing and the read gives 0.
    EXPECT_EQ(t.Num("view_xview[9]"), 0);
    EXPECT_EQ(t.Num("view_current"), 0);
    MoveBackgrounds(t.game.run);
    MoveBackgrounds(t.game.run);
    // Two moves of 1.5 take x from 5 to 8, and two of -2 take y from 0 to -4.
    EXPECT_EQ(room.backgrounds[2].x, 8);
    EXPECT_EQ(room.backgrounds[2].y, -4);

    // The region: the visible ports with views, else the room, cut to the desktop.
    CRoom& r = t.Room();
    r.views[0].visible = true;
    r.views[0].portX = 10, r.views[0].portY = 20, r.views[0].portWidth = 300, r.views[0].portHeight = 200;
    r.views[3].portX = 400;  // invisible: not counted
    SizeRegionForRoom(t.game.run);
    // The region reaches from the origin to the port's far corner: 10 + 300 = 310 wide and 20 +
    // 200 = 220 high.
    EXPECT_EQ(t.game.graphics.win.regionWidth, 310);
    EXPECT_EQ(t.game.graphics.win.regionHeight, 220);
    r.viewsEnabled = false;
    r.width = 100000, r.height = 200;
    SizeRegionForRoom(t.game.run);
    // With views off the room sets the region, and its 100000 width is cut to the desktop width
    // while the 200 height is kept.
    EXPECT_EQ(t.game.graphics.win.regionWidth, Platform::DesktopMode().width);
    EXPECT_EQ(t.game.graphics.win.regionHeight, 200);
}
