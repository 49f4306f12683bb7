// The resource functions of game code for paths, scripts, time lines, objects and rooms:
// results, messages and the changes they make to the resources.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "code/Code_Main.h"
#include "game/Game_State.h"
#include "run/Instance_Main.h"
#include "TestSupport.h"

namespace {

// A game with one object, one background, one room and two scripts, one of which fails.
struct RResourceGame : RTestGame {
    // The instance passed as the caller to every Call and CallEach in these tests.
    CInstance self{0, 0};
    RResourceGame() {
        // Each kind gets its storage, its name and its existence flag filled at the same index, so
        // index 0 of objects, backgrounds and rooms is a resource the tests can use, and later
        // adds start at index 1.
        game.resources.objects.resize(1);
        game.resources.resourceNames[kObjects] = {"obj_a"};
        game.resources.resourceExists[kObjects] = {true};
        game.resources.backgrounds.resize(1);
        game.resources.resourceNames[kBackgrounds] = {"bg"};
        game.resources.resourceExists[kBackgrounds] = {true};
        game.resources.rooms.resize(1);
        game.resources.resourceNames[kRooms] = {"rm"};
        game.resources.resourceExists[kRooms] = {true};
        // New ids count on from these values: the Rooms test expects the first room instance to
        // get 100001 and the first tile 1000001.
        game.resources.lastInstanceId = 100000;
        game.resources.lastTileId = 1000000;
        // Pairs of name and source. scr_sum reads argument14 so the test can show that a fifteenth
        // argument reaches the script. scr_bad divides by a variable holding zero, so running it
        // ends in a runtime error.
        const char* scripts[][2] = {{"scr_sum", "return argument0 + argument1 + argument14;"},
                                    {"scr_bad", "a = 0; return 1 / a;"}};
        for (const auto& s : scripts) {
            game.resources.resourceNames[kScripts].push_back(s[0]);
            game.resources.resourceExists[kScripts].push_back(true);
            // The text is stored beside the compiled code because script_get_text returns the text
            // while script_execute runs the code.
            game.resources.scripts.emplace_back().text = s[1];
            game.resources.scripts.back().code = std::make_unique<CCode>(s[1], false);
            // A failed compile prints the language's recorded message, so a broken fixture shows
            // its cause.
            EXPECT_TRUE(game.resources.scripts.back().code->Compile(game.language)) << game.language.recordedMessage;
        }
    }
    // Frees the instances made by instance_create in the tests when the fixture goes away.
    ~RResourceGame() { FreeAllInstances(game.run); }
    // Evaluates an expression as self and keeps only its number; Text keeps only its string.
    double Real(const std::string& e) { return Call(&self, e).real; }
    // Runs a list of calls separated by semicolons, only for their effects.
    void Do(const std::string& calls) { CallEach(&self, calls); }
    std::string Text(const std::string& e) { return Call(&self, e).str.str(); }
    // Whether the last error holds `message`; forgets it.
    bool Reported(const std::string& message) {
        // A substring match lets a check such as "In script scr_bad" pass when the error text
        // around it is longer.
        const bool found = game.language.errorLast.find(message) != std::string::npos;
        // Cleared so that the next check cannot find a message left by an earlier call.
        game.language.errorLast.clear();
        return found;
    }
};

// An expression and the number it is expected to evaluate to.
struct RCase {
    const char* expression;
    double value;
};

TEST(ResourceFunctions, Paths) {
    RResourceGame t;
    // The first path takes index 0 because the fixture has no paths.
    ASSERT_EQ(t.Real("path_add()"), 0);
    // Points (0,0) at speed 100, (100,0) at speed 50 and (100,100) at speed 100, with the path
    // open. Its length is 100 + 100 = 200. Fraction 0.25 lies at x 50 on the first segment, and
    // 0.75 at y 50 on the second.
    t.Do("path_add_point(0, 0, 0, 100); path_add_point(0, 100, 0, 50); path_add_point(0, 100, 100, 100)");
    t.Call(&t.self, "path_set_closed(0, false)");
    const RCase cases[] = {
        {"path_exists(0)", 1},
        {"path_get_number(0)", 3},
        {"path_get_length(0)", 200},
        {"path_get_closed(0)", 0},
        {"path_get_point_x(0, 1)", 100},
        {"path_get_point_speed(0, 1)", 50},
        {"path_get_point_x(0, 5)", 0},       // outside the points
        {"path_get_point_speed(0, -1)", 1},
        {"path_get_x(0, 0.25)", 50},
        {"path_get_y(0, 0.75)", 50},
        {"path_get_kind(7)", -1},            // no such path
    };
    // Compared with a tolerance because positions and lengths along the path come from
    // floating-point sums.
    for (const RCase& c : cases) EXPECT_NEAR(t.Real(c.expression), c.value, 1e-9) << c.expression;

    // The shift moves the points to x 10, 110, 110. Inserting (-10,0) at the front gives four
    // points, and deleting index 3 removes the last. Points 0 and 1 are then at -10 and 10, which
    // sum to 0, and three points remain.
    t.Do("path_shift(0, 10, 0); path_insert_point(0, 0, -10, 0, 100); path_delete_point(0, 3)");
    EXPECT_EQ(t.Real("path_get_point_x(0, 0) + path_get_point_x(0, 1)"), 0);
    EXPECT_EQ(t.Real("path_get_number(0)"), 3);
    // The duplicate gets index 1 with 3 points. Appending path 0 to it makes 6, and path_assign(0,
    // 1) then copies those 6 into path 0, so the first argument is the target.
    EXPECT_EQ(t.Real("path_duplicate(0)"), 1);
    t.Call(&t.self, "path_append(1, 0)");
    EXPECT_EQ(t.Real("path_get_number(1)"), 6);
    t.Call(&t.self, "path_assign(0, 1)");
    EXPECT_EQ(t.Real("path_get_number(0)"), 6);
    // Delete returns 1. After it, the name and the length read as those of a missing path.
    EXPECT_EQ(t.Real("path_delete(1)"), 1);
    EXPECT_EQ(t.Text("path_get_name(1)"), "<undefined>");
    EXPECT_EQ(t.Real("path_get_length(1)"), -1);
    // Slot 1 is not reused: the next add gets index 2.
    EXPECT_EQ(t.Real("path_add()"), 2);  // new resources are appended
    // The deleted slot stays, holding neither a path nor a name: a pointer each.
    EXPECT_FALSE(t.game.resources.paths.Holds(1));
    EXPECT_FALSE(t.game.resources.resourceNames[kPaths].Holds(1));
    EXPECT_TRUE(t.game.resources.paths.Holds(2));
    EXPECT_EQ(t.Text("path_get_name(2)"), "__newpath2");

    // Each call uses a missing index and is expected to leave its message in the last error.
    // path_assign fails whichever of its two arguments is missing.
    const struct {
        const char* call;
        const char* message;
    } errors[] = {
        {"path_delete(1)", "Trying to delete non-existing path."},
        {"path_duplicate(1)", "Trying to duplicate non-existing path."},
        {"path_assign(0, 1)", "Error assigning a path."},
        {"path_assign(9, 0)", "Error assigning a path."},
        {"path_append(1, 0)", "Appending to non-existing path."},
        {"path_append(0, 1)", "Appending a non-existing path."},
    };
    // Reported clears the error after each check, so one message cannot satisfy a later call.
    for (const auto& e : errors) {
        t.Call(&t.self, e.call);
        EXPECT_TRUE(t.Reported(e.message)) << e.call;
    }
}

TEST(ResourceFunctions, Scripts) {
    RResourceGame t;
    // 1 + 2 + 4 = 7, from the first, second and fifteenth arguments.
    EXPECT_EQ(t.Real("script_execute(scr_sum, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4)"), 7);
    EXPECT_EQ(t.Text("script_get_text(scr_sum)"), "return argument0 + argument1 + argument14;");
    EXPECT_EQ(t.Text("script_get_text(5)"), "");
    // The runtime error yields the string ERROR and an error text naming the script.
    EXPECT_EQ(t.Text("script_execute(scr_bad)"), "ERROR");
    EXPECT_TRUE(t.Reported("In script scr_bad"));
    // A missing script gives 0 and reports.
    EXPECT_EQ(t.Real("script_execute(9)"), 0);
    EXPECT_TRUE(t.Reported("Trying to execute non-existing script."));
}

TEST(ResourceFunctions, TimeLinesAndObjects) {
    RResourceGame t;
    // Moments are added at 30, 10 and 30 again. The second 30 joins the existing moment instead of
    // making a new one. Two moments remain, sorted with 10 first, and the 30 moment holds two
    // actions.
    ASSERT_EQ(t.Real("timeline_add()"), 0);
    t.Do("timeline_moment_add(0, 30, 'x = 1'); timeline_moment_add(0, 10, 'x = 2'); "
                    "timeline_moment_add(0, 30, 'x = 3')");
    ASSERT_EQ(t.game.resources.timeLines[0].moments.size(), 2u);
    EXPECT_EQ(t.game.resources.timeLines[0].moments[0].position, 10);  // in order
    EXPECT_EQ(t.game.resources.timeLines[0].moments[1].event.actions.size(), 2u);
    // Clearing moment 10 removes it from the list rather than leaving it empty.
    t.Call(&t.self, "timeline_moment_clear(0, 10)");
    EXPECT_EQ(t.game.resources.timeLines[0].moments.size(), 1u);
    // Delete returns 1 and exists then returns 0, so the sum is 1.
    EXPECT_EQ(t.Real("timeline_delete(0) + timeline_exists(0)"), 1);
    t.Call(&t.self, "timeline_delete(0)");
    EXPECT_TRUE(t.Reported("Trying to delete non-existing timeline."));

    // A new object with code added to its Create event, a parent chain and its cycles.
    ASSERT_EQ(t.Real("object_add()"), 1);
    // Object 1 is the first added, after obj_a at 0. Its Create event stores the new instance's id
    // in a global, so the test can see whether the event ran.
    t.Do("object_event_add(1, ev_create, 0, 'global.made = id'); object_set_depth(1, -5)");
    const double first = t.Real("instance_create(0, 0, 1)");
    EXPECT_EQ(t.Real("global.made"), first);
    EXPECT_EQ(t.Real("object_get_depth(1)"), -5);
    t.Call(&t.self, "object_event_clear(1, ev_create, 0)");
    // The new instance gets a different id while the global still holds the first one, so the
    // cleared event ran no code.
    EXPECT_NE(t.Real("instance_create(0, 0, 1)"), first);
    EXPECT_EQ(t.Real("global.made"), first);  // the cleared event ran nothing
    ASSERT_EQ(t.Real("object_add()"), 2);
    // Builds the chain 2 → 1 → 0.
    t.Do("object_set_parent(1, 0); object_set_parent(2, 1)");
    // object_is_ancestor(2, 0) is 1, so the first argument is the descendant. A missing object
    // gives -1.
    const RCase cases[] = {
        {"object_get_parent(2)", 1},
        {"object_is_ancestor(2, 0)", 1},
        {"object_is_ancestor(0, 2)", 0},
        {"object_is_ancestor(9, 0)", -1},
        {"object_get_visible(2)", 1},
        {"object_get_sprite(9)", -1},
    };
    for (const RCase& c : cases) EXPECT_EQ(t.Real(c.expression), c.value) << c.expression;
    // Making 0 a child of 2 would close the loop 0 → 2 → 1 → 0, and an object as its own parent is
    // the shortest loop. Both are refused with the same message.
    t.Call(&t.self, "object_set_parent(0, 2)");
    EXPECT_TRUE(t.Reported("Creating a cycle in the parent relation."));
    t.Call(&t.self, "object_set_parent(1, 1)");
    EXPECT_TRUE(t.Reported("Creating a cycle in the parent relation."));
    t.Call(&t.self, "object_set_parent(1, 8)");
    EXPECT_TRUE(t.Reported("Setting a non-existing parent."));
    // A negative parent leaves object 2 with no parent, read back as -1.
    t.Call(&t.self, "object_set_parent(2, -5)");
    EXPECT_EQ(t.Real("object_get_parent(2)"), -1);
    // Delete 1 plus exists 0 gives 1.
    EXPECT_EQ(t.Real("object_delete(2) + object_exists(2)"), 1);
}

TEST(ResourceFunctions, Rooms) {
    RResourceGame t;
    // Room 1 is the first added, after rm at 0.
    ASSERT_EQ(t.Real("room_add()"), 1);
    t.Do("room_set_width(1, 300); room_set_caption(1, 'Two'); room_set_view_enabled(1, true)");
    // The values checked below are visible true, x 4, horizontal tiling false and, last, alpha
    // 0.5.
    t.Call(&t.self, "room_set_background(1, 2, true, false, bg, 4, 5, false, true, 1, 0, 0.5)");
    t.Call(&t.self, "room_set_background(1, 8, true, false, bg, 4, 5, false, true, 1, 0, 0.5)");  // no layer 8
    // The port width 320 and the follow value 0 are read back below.
    t.Call(&t.self, "room_set_view(1, 0, true, 0, 0, 160, 120, 0, 0, 320, 240, 8, 8, 2, 2, 0)");
    // A reference into the room list, read only after all the setters above have run.
    const CRoom& r = t.game.resources.rooms[1];
    EXPECT_EQ(r.width, 300);
    EXPECT_EQ(r.caption, "Two");
    EXPECT_TRUE(r.viewsEnabled);
    EXPECT_TRUE(r.backgrounds[2].visible);
    EXPECT_EQ(r.backgrounds[2].x, 4);
    EXPECT_FALSE(r.backgrounds[2].tileH);
    EXPECT_EQ(r.backgrounds[2].alpha, 0.5);
    EXPECT_EQ(r.views[0].portWidth, 320);
    EXPECT_EQ(r.views[0].follow, 0);
    // Ids count on from lastInstanceId and lastTileId. A missing room gives -1.
    EXPECT_EQ(t.Real("room_instance_add(1, 10, 20, obj_a)"), 100001);
    EXPECT_EQ(t.Real("room_instance_add(7, 10, 20, obj_a)"), -1);
    EXPECT_EQ(t.Real("room_tile_add(1, bg, 0, 0, 16, 16, 32, 32, 1000)"), 1000001);
    EXPECT_EQ(t.Real("room_tile_add_ext(1, bg, 0, 0, 16, 16, 48, 32, 1000, 2, 2, 0.5)"), 1000002);
    // Index 1 is the tile added by room_tile_add_ext, with xscale 2.
    EXPECT_EQ(t.game.resources.rooms[1].tiles[1].xscale, 2);
    // Background 5 does not exist, so the tile is refused with a message.
    EXPECT_EQ(t.Real("room_tile_add(1, 5, 0, 0, 16, 16, 32, 32, 1000)"), -1);
    EXPECT_TRUE(t.Reported("Background does not exist."));
    // The copy gets index 2 and keeps both tiles. Clearing its tiles and instances then empties
    // the copy.
    EXPECT_EQ(t.Real("room_duplicate(1)"), 2);
    EXPECT_EQ(t.game.resources.rooms[2].tiles.size(), 2u);
    t.Do("room_tile_clear(2); room_instance_clear(2)");
    EXPECT_TRUE(t.game.resources.rooms[2].tiles.empty() && t.game.resources.rooms[2].instances.empty());
    t.Call(&t.self, "room_duplicate(9)");
    EXPECT_TRUE(t.Reported("Trying to duplicate non-existing room."));
    // Room 9 is missing, so the assign fails. room_assign(0, 1) then copies room 1's width of 300
    // into room 0.
    t.Call(&t.self, "room_assign(0, 9)");
    EXPECT_TRUE(t.Reported("Error assigning a room."));
    t.Call(&t.self, "room_assign(0, 1)");
    EXPECT_EQ(t.game.resources.rooms[0].width, 300);
}

}  // namespace

// Every getter of a resource that does not exist: -1 for a number, "" for a text, and
// nothing reported.
TEST(ResourceFunctions, GettersOfAMissingResource) {
    RResourceGame t;
    // Index 99 is past every list, and -1 tests a negative index. Each call must give the number
    // -1, not a string.
    const std::vector<std::string> numbers = {
        "sprite_get_number(99)", "sprite_get_width(99)", "sprite_get_height(99)", "sprite_get_xoffset(99)",
        "sprite_get_yoffset(99)", "sprite_get_bbox_left(99)", "sprite_get_bbox_right(99)", "sprite_get_bbox_top(99)",
        "sprite_get_bbox_bottom(99)", "background_get_width(99)", "background_get_height(99)", "sound_get_kind(99)",
        "sound_get_preload(99)", "font_get_bold(99)", "font_get_italic(99)", "font_get_first(99)",
        "font_get_last(99)", "font_get_size(99)", "path_get_length(99)", "path_get_kind(99)", "path_get_closed(99)",
        "path_get_precision(99)", "path_get_number(99)", "path_get_point_x(99, 0)", "path_get_point_y(99, 0)",
        "path_get_point_speed(99, 0)", "path_get_x(99, 0.5)", "path_get_y(99, 0.5)", "path_get_speed(99, 0.5)",
        "object_get_sprite(99)", "object_get_solid(99)", "object_get_visible(99)", "object_get_depth(99)",
        "object_get_persistent(99)", "object_get_mask(99)", "object_get_parent(99)", "object_is_ancestor(99, 0)",
        "sound_get_kind(-1)", "sprite_get_width(-1)"};
    for (const std::string& call : numbers) {
        SCOPED_TRACE(call);
        const RValue v = t.Call(&t.self, call);
        EXPECT_FALSE(v.IsString());
        EXPECT_EQ(v.real, -1);
    }
    // These give strings: empty ones, except sprite_get_name, which gives "<undefined>".
    for (const std::string& call : {"font_get_fontname(99)", "script_get_text(99)", "sprite_get_name(99)"}) {
        SCOPED_TRACE(call);
        const RValue v = t.Call(&t.self, call);
        EXPECT_TRUE(v.IsString());
        EXPECT_EQ(v.str.str(), std::string(call).rfind("sprite_get_name", 0) == 0 ? "<undefined>" : "");
    }
    // None of these getters may set the error flag.
    EXPECT_FALSE(t.game.language.errorOccurred) << t.game.language.errorLast;
}
