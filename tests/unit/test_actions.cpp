// The library action functions: relative and absolute settings, questions, instances,
// sprites, rooms, time lines and scripts.
#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "code/Code_Exec.h"
#include "code/Code_Function.h"
#include "code/Code_Main.h"
#include "code/Variable_Main.h"
#include "run/Action_Main.h"
#include "run/Instance_Main.h"
#include "TestSupport.h"

namespace {

// Objects obj_a (logs its speed when created, "L" on No More Lives) and obj_b; two
// sprites; rooms 0, 1, 2 in order; scripts that sum their arguments and that fail.
struct RActionGame : RTestGame {
    // Builds two objects, two sprites, three rooms and two compiled scripts; room 1 is the current
    // one, so both a previous room (0) and a next room (2) exist for the room questions and room
    // actions.
    RActionGame() {
        game.resources.lastInstanceId = 100000;
        game.resources.objects.resize(2);
        game.resources.resourceNames[kObjects] = {"obj_a", "obj_b"};
        game.resources.resourceExists[kObjects] = {true, true};
        // obj_a's Create event appends its speed and a comma to global.log, so the log shows each
        // creation and the speed it had when its Create event ran.
        SetEvent(0, kEventCreate, 0, "global.log += string(speed) + \",\";");
        // Event 6 of the Other type is No More Lives; each time it runs it appends one "L", so a
        // count of L's is a count of raises.
        SetEvent(0, kEventOther, 6, "global.log += \"L\";");
        game.resources.sprites.push_back(TwoImageSprite());
        game.resources.sprites.push_back(TwoImageSprite());
        game.resources.resourceNames[kSprites] = {"spr_a", "spr_b"};
        game.resources.resourceExists[kSprites] = {true, true};
        game.resources.rooms.resize(3);
        game.resources.resourceNames[kRooms] = {"r0", "r1", "r2"};
        game.resources.resourceExists[kRooms] = {true, true, true};
        game.resources.roomOrder = {0, 1, 2};
        game.world.room = 1;
        // scr_sum adds argument0, argument1 and argument4 only: with arguments 1, 2, 0, 0, 4 it
        // logs 7. scr_bad divides by a zero variable, which is a run-time error.
        const char* scripts[][2] = {{"scr_sum", "global.log = string(argument0 + argument1 + argument4);"},
                                    {"scr_bad", "a = 0; b = 1 / a;"}};
        for (const auto& s : scripts) {
            game.resources.resourceNames[kScripts].push_back(s[0]);
            game.resources.resourceExists[kScripts].push_back(true);
            // Each script is compiled at once, and a failure shows the compiler's recorded
            // message.
            game.resources.scripts.emplace_back().code = std::make_unique<CCode>(s[1], false);
            EXPECT_TRUE(game.resources.scripts.back().code->Compile(game.language)) << game.language.recordedMessage;
        }
        // global.log starts as an empty string, so the events' += joins text to it from the very
        // first call.
        Log("");
    }
    ~RActionGame() { FreeAllInstances(game.run); }
    void SetEvent(int32_t object, int type, int32_t number, const std::string& code) {
        CAction a = CAction::CodeAction(code);
        EXPECT_TRUE(PrepareAction(game.language, a));
        game.resources.objects[object].Event(type, number).actions = {a};
    }
    void Log(const std::string& text) { game.language.globals.Set(VariableId(game.language, "log"), 0, RValue::Str(text)); }
    // The lookup returns null when no global named log exists, and "?" is returned then.
    std::string Logged() {
        int32_t flat = 0;
        const RValue* v = game.language.globals.Find(VariableId(game.language, "log"), flat);
        return v ? v->str.str() : "?";
    }
    // Whether the last error shown holds `message`; forgets it.
    bool Reported(const std::string& message) {
        // Clearing errorLast here means each later check sees only errors raised after it.
        const bool found = game.language.errorLast.find(message) != std::string::npos;
        game.language.errorLast.clear();
        return found;
    }
};

}  // namespace

// Each case runs twice, absolute and relative, on a fresh instance at (10, 20) from the same base
// state. Relative values add to that base. For example, hspeed is 2 + 3 = 5, gravity_direction is
// 90 + 180 = 270, x is 10 + 5 = 15, alarm[0] is 4 + 3 = 7, timeline_position is 10 + 5 = 15, and
// health is 100 - 10 = 90.
TEST(ActionFunctions, AbsoluteAndRelativeSettings) {
    RActionGame t;
    struct Case {
        const char* call;
        const char* read;  // variables, read as text
        const char *absolute, *relative;
    } cases[] = {
        {"action_set_hspeed(3)", "hspeed vspeed", "3 -1", "5 -1"},
        {"action_set_vspeed(3)", "vspeed", "3", "2"},
        {"action_set_friction(0.25)", "friction", "0.25", "0.75"},
        {"action_set_gravity(180, 2)", "gravity_direction gravity", "180 2", "270 3"},
        {"action_set_motion(90, 4)", "hspeed vspeed", "0 -4", "2.00 -5"},  // motion added: cos(90) is not quite 0
        {"action_move_to(5, 6)", "x y", "5 6", "15 26"},
        {"action_move_to(5, 6) + action_move_start()", "x y", "10 20", "10 20"},
        {"action_reverse_xdir() + action_reverse_ydir()", "hspeed vspeed", "-2 1", "-2 1"},
        {"action_set_alarm(3.4, 0) + action_set_alarm(3, 1)", "alarm[0] alarm[1]", "3 3", "7 3"},
        {"action_set_timeline_position(5) + action_set_timeline_speed(1)", "timeline_position timeline_speed", "5 1",
         "15 2"},
        {"action_set_score(10) + action_set_life(2) + action_set_health(-10)", "score lives health", "10 2 -10",
         "15 5 90"},
    };
    for (const Case& c : cases) {
        for (bool relative : {false, true}) {
            // A new instance for each run keeps one case's motion from leaking into the next. The
            // global score, lives and health are reset by the base call below.
            CInstance* i = AddInstance(t.game.run, 1, 10, 20);
            // The base state that every relative expectation is worked from: vspeed -1, hspeed 2,
            // friction 0.5, gravity 1 at 90, alarm[0] 4, timeline position 10, speed 1, score 5,
            // lives 3 and health 100.
            t.Call(i, "action_set_vspeed(-1) + action_set_hspeed(2) + action_set_friction(0.5)"
                      "+ action_set_gravity(90, 1) + action_set_alarm(4, 0) + action_set_timeline_position(10)"
                      "+ action_set_timeline_speed(1) + action_set_score(5) + action_set_life(3)"
                      "+ action_set_health(100)");
            t.Call(i, c.call, relative);
            std::string read, name;
            // Joins each variable named in the case into one expression. For "x y" it gives
            // string(x) + " " + string(y), so the whole state is compared as one string.
            for (std::istringstream names(c.read); names >> name;)
                read += (read.empty() ? "" : " + \" \" + ") + ("string(" + name + ")");
            EXPECT_EQ(t.Call(i, read).str.str(), relative ? c.relative : c.absolute)
                << c.call << (relative ? " relative" : "");
        }
    }
    // Lives falling from above 0 to 0 raise No More Lives for every instance, once.
    CInstance* a = AddInstance(t.game.run, 0, 0, 0);
    t.game.world.lives = 3;
    t.Call(a, "action_set_life(-3)", true);
    t.Call(a, "action_set_life(-1)");
    EXPECT_EQ(t.game.world.lives, -1);
    EXPECT_EQ(t.Logged(), "L");
}

// action_move takes a string of nine marks, laid out like a numeric keypad. Index 0 is the
// lower-left key (225 degrees) and index 8 is the upper-right key (45). The centre mark stops the
// instance.
TEST(ActionFunctions, MoveByKeypadDirections) {
    RActionGame t;
    CInstance* i = AddInstance(t.game.run, 1, 0, 0);
    // A number instead of a string, and a string of four marks instead of nine, are both reported
    // as a wrong argument.
    for (const char* bad : {"action_move(5, 2)", "action_move(\"1111\", 2)"}) {
        t.Call(i, bad);
        EXPECT_TRUE(t.Reported("Wrong argument to action_move().")) << bad;
    }
    t.Call(i, "action_move(\"000000000\", 4)");
    EXPECT_EQ(i->speed, 0);
    const double expected[9] = {225, 270, 315, 180, 0, 0, 135, 90, 45};
    for (int p = 0; p < 9; ++p) {
        std::string marks(9, '0');
        marks[p] = '1';
        // Resetting to speed 1 before each relative move makes the expected speed 1 + 4 = 5 for
        // every mark except the centre one, which leaves speed 0.
        t.Call(i, "action_set_motion(10, 1)");
        t.Call(i, "action_move(\"" + marks + "\", 4)", true);
        EXPECT_EQ(i->direction, expected[p]) << p + 1;
        EXPECT_EQ(i->speed, p == 4 ? 0 : 5) << p + 1;  // relative: added to the speed 1
    }
    // With two marks set, the direction is picked at random between them. seen[1] counts 45 and
    // seen[0] counts 225, and over 40 calls both should turn up.
    int seen[2] = {0, 0};
    for (int k = 0; k < 40; ++k) {
        t.Call(i, "action_move(\"100000001\", 1)");
        ++seen[i->direction == 45];
        EXPECT_TRUE(i->direction == 45 || i->direction == 225);
    }
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
}

TEST(ActionFunctions, Questions) {
    RActionGame t;
    // Two obj_b instances exist, so in the count cases action_if_number compares against 2. For
    // example, (2, 0) holds as equal, (3, 1) holds as 2 < 3, and (2, 1) fails.
    CInstance* i = AddInstance(t.game.run, 1, 32, 48);
    AddInstance(t.game.run, 1, 0, 0);
    t.game.world.score = 5, t.game.world.lives = 4, t.game.world.health = 100;
    t.game.world.input.mouseDown[1] = true;
    t.game.world.input.mouseReleased[2] = true;
    struct Case {
        const char* call;
        double answer;
    } cases[] = {
        {"action_if(0.5)", 1}, {"action_if(0.4)", 0}, {"action_if(\"1\")", 0},
        {"action_if_number(obj_b, 2, 0)", 1}, {"action_if_number(obj_b, 3, 1)", 1},
        {"action_if_number(obj_b, 1, 2)", 1}, {"action_if_number(obj_b, 2, 1)", 0},
        {"action_if_number(obj_a, 0, 7)", 1},
        {"action_if_dice(1)", 1}, {"action_if_dice(-3)", 1},
        {"action_if_mouse(1)", 1}, {"action_if_mouse(2)", 1}, {"action_if_mouse(3)", 0}, {"action_if_mouse(0)", 0},
        {"action_if_aligned(16, 16)", 1}, {"action_if_aligned(0, 0)", 1}, {"action_if_aligned(-1, 5)", 0},
        {"action_if_aligned(20, 0)", 0}, {"action_if_aligned(31.9995, 47.9995)", 1},
        {"action_if_variable(3, 3, 0)", 1}, {"action_if_variable(3, 3.00000000000001, 1)", 0},
        {"action_if_variable(\"a\", \"b\", 1)", 1}, {"action_if_variable(\"B\", \"a\", 1)", 1},
        {"action_if_variable(\"a\", \"a\", 2)", 0}, {"action_if_variable(\"a\", \"a\", 5)", 1},
        {"action_if_score(5, 0)", 1}, {"action_if_score(6, 1)", 1}, {"action_if_life(3, 2)", 1},
        {"action_if_life(3, 0)", 0}, {"action_if_health(100, 0)", 1},
        {"action_if_previous_room()", 1}, {"action_if_next_room()", 1},
    };
    // The aligned cases use the instance at (32, 48). Both are multiples of 16, so (16, 16) holds,
    // while a 20-pixel grid does not divide 32. A position short of the grid by 0.0005 still
    // counts as aligned.
    for (const Case& c : cases) EXPECT_EQ(t.Call(i, c.call), RValue(c.answer)) << c.call;
    // Comparing a number with a string gives false and reports an error, rather than converting
    // one side.
    EXPECT_EQ(t.Call(i, "action_if_variable(1, \"1\", 0)"), RValue(0.0));
    EXPECT_TRUE(t.Reported("Cannot compare arguments."));
    t.game.world.input.mouseDown[1] = false;
    EXPECT_EQ(t.Call(i, "action_if_mouse(-1)"), RValue(1.0));  // no button held
    t.game.world.room = 2;
    EXPECT_EQ(t.Call(i, "action_if_next_room()"), RValue(0.0));
    t.game.world.room = 0;
    EXPECT_EQ(t.Call(i, "action_if_previous_room()"), RValue(0.0));
    // One chance in three.
    int hits = 0;
    // 3000 rolls at one chance in three expect 1000 hits. The standard deviation is about 26, so
    // the band of plus or minus 100 is nearly four of them.
    for (int k = 0; k < 3000; ++k) hits += t.Call(i, "action_if_dice(3)").real == 1;
    EXPECT_NEAR(hits, 1000, 100);
}

TEST(ActionFunctions, CreateChangeAndKill) {
    RActionGame t;
    CInstance* self = AddInstance(t.game.run, 1, 10, 20);
    // Relative creation is offset from self at (10, 20), which puts the new instance at (15, 25).
    t.Call(self, "action_create_object(obj_a, 5, 5)", true);
    CInstance* made = t.game.world.instances.back();
    EXPECT_EQ(std::vector<double>({made->x, made->y}), std::vector<double>({15, 25}));
    t.Call(self, "action_create_object(7, 0, 0)");
    EXPECT_TRUE(t.Reported("Creating instance for non-existing object: 7"));
    // Only objects 0 and 1 exist, so indexes 7 and 9 are reported and create nothing.
    t.Call(self, "action_create_object_motion(9, 0, 0, 3, 90)");
    EXPECT_TRUE(t.Reported("Creating instance for non-existing object: 9"));
    t.Call(self, "action_create_object_motion(obj_a, 1, 2, 3, 90)");
    made = t.game.world.instances.back();
    EXPECT_EQ(std::vector<double>({made->x, made->vspeed}), std::vector<double>({1, -3}));
    // Only the two successful obj_a creations logged: the plain one logs speed 0, and the motion
    // one logs 3 because its speed was set before its Create event ran. Speed 3 at direction 90
    // gives vspeed -3.
    EXPECT_EQ(t.Logged(), "0,3,");  // the speed is set before the Create event
    const size_t count = t.game.world.instances.size();
    t.Call(self, "action_create_object_random(-1, -1, -1, -1, 0, 0)");
    EXPECT_EQ(t.game.world.instances.size(), count);
    // Of the four candidates, only obj_a exists: -1 and 9 are skipped. So each of the five calls
    // creates one obj_a.
    for (int k = 0; k < 5; ++k) t.Call(self, "action_create_object_random(-1, obj_a, 9, -1, 1, 2)");
    for (size_t k = count; k < t.game.world.instances.size(); ++k) EXPECT_EQ(t.game.world.instances[k]->objectIndex, 0);
    EXPECT_EQ(t.game.world.instances.size(), count + 5);

    // Changing the object marks the old instance and appends a new obj_a instance that keeps the
    // same id.
    const int32_t id = self->id;
    t.Call(self, "action_change_object(obj_a, 1)");
    EXPECT_TRUE(self->marked);
    EXPECT_EQ(t.game.world.instances.back()->id, id);
    EXPECT_EQ(t.game.world.instances.back()->objectIndex, 0);
    // Killing marks the instance rather than taking it out of the list at once.
    t.Call(made, "action_kill_object()");
    EXPECT_TRUE(made->marked);
}

TEST(ActionFunctions, SpriteActions) {
    RActionGame t;
    CInstance* i = AddInstance(t.game.run, 1, 0, 0);
    struct Case {
        const char* call;
        // An image argument of -1 leaves the image index as it was, which is 1 in the second and
        // third cases.
        std::vector<double> sprite;  // index, image, speed
    } cases[] = {
        {"action_set_sprite(1, 1)", {1, 1, 0}},
        {"action_set_sprite(0, -1)", {0, 1, 1}},
        {"action_sprite_set(1, -1, 0.5)", {1, 1, 0.5}},
        {"action_sprite_set(0, 0, 2)", {0, 0, 2}},
    };
    for (const Case& c : cases) {
        t.Call(i, c.call);
        EXPECT_EQ(std::vector<double>({double(i->spriteIndex), i->imageIndex, i->imageSpeed}), c.sprite) << c.call;
    }
    // Sprite 9 does not exist, so the call is reported and the sprite index stays at 0.
    t.Call(i, "action_sprite_set(9, 0, 1)");
    EXPECT_TRUE(t.Reported("Setting instance to non-existing sprite: 9"));
    EXPECT_EQ(i->spriteIndex, 0);
    // Mirror 1 negates the x scale, 2 negates the y scale, and 3 negates both; 0 and 4 flip
    // neither.
    for (int mirror = 0; mirror < 5; ++mirror) {
        t.Call(i, "action_sprite_transform(2, 3, 45, " + std::to_string(mirror) + ")");
        const bool h = mirror == 1 || mirror == 3, v = mirror == 2 || mirror == 3;
        EXPECT_EQ(std::vector<double>({i->imageXscale, i->imageYscale, i->imageAngle}),
                  std::vector<double>({h ? -2.0 : 2.0, v ? -3.0 : 3.0, 45}))
            << mirror;
    }
    t.Call(i, "action_sprite_color(255, 0.5)");
    EXPECT_EQ(i->imageBlend, 255);
    EXPECT_EQ(i->imageAlpha, 0.5);
}

TEST(ActionFunctions, TimeLines) {
    RActionGame t;
    CInstance* i = AddInstance(t.game.run, 1, 0, 0);
    auto state = [&] {
        return std::vector<double>{double(i->timelineIndex), i->timelinePosition, double(i->timelineRunning),
                                   double(i->timelineLoop)};
    };
    struct Case {
        const char* call;
        // In action_timeline_set, a third argument of 0 leaves the time line running and 1 leaves
        // it stopped. Start and pause change only the running flag, and stop also puts the
        // position back to 0.
        std::vector<double> state;  // index, position, running, loop
    } cases[] = {
        {"action_set_timeline(2, 5)", {2, 5, 1, 0}},
        {"action_timeline_set(1, 3, 1, 1)", {1, 3, 0, 1}},
        {"action_timeline_start()", {1, 3, 1, 1}},
        {"action_timeline_pause()", {1, 3, 0, 1}},
        {"action_timeline_set(0, 4, 0, 0)", {0, 4, 1, 0}},
        {"action_timeline_stop()", {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        t.Call(i, c.call);
        EXPECT_EQ(state(), c.state) << c.call;
    }
}

TEST(ActionFunctions, RoomsAndGame) {
    RActionGame t;
    CInstance* i = AddInstance(t.game.run, 1, 0, 0);
    struct Case {
        const char* call;
        int32_t request;
    } cases[] = {
        {"action_another_room(2, 5)", 2}, {"action_current_room(0)", 1}, {"action_previous_room(0)", 0},
        {"action_next_room(0)", 2},        {"action_end_game()", -100},   {"action_restart_game()", -200},
    };
    // Resetting the request to -1 before each call makes every case show only the request its own
    // call made. From room 1, the previous room is 0 and the next is 2, and end and restart use
    // the negative codes -100 and -200.
    for (const Case& c : cases) {
        t.game.world.roomChangeRequest = -1;
        t.Call(i, c.call);
        EXPECT_EQ(t.game.world.roomChangeRequest, c.request) << c.call;
    }
    t.game.world.roomChangeRequest = -1;
    // From the last room there is no next room: the request becomes -400 and an error is reported.
    t.game.world.room = 2;
    t.Call(i, "action_next_room(0)");
    EXPECT_EQ(t.game.world.roomChangeRequest, -400);
    EXPECT_TRUE(t.Reported("Moving to next room after the last room."));
}

TEST(ActionFunctions, ScriptsSleepAndObsoleteNames) {
    RActionGame t;
    CInstance* i = AddInstance(t.game.run, 1, 0, 0);
    t.Call(i, "action_execute_script(scr_sum, 1, 2, 0, 0, 4)");
    EXPECT_EQ(t.Logged(), "7");
    t.Call(i, "action_execute_script(scr_bad, 0, 0, 0, 0, 0)");
    // The error text names the script first, and the division message follows it. Reported then
    // finds that message and clears the error.
    EXPECT_NE(t.game.language.errorLast.find("In script scr_bad"), std::string::npos);
    EXPECT_TRUE(t.Reported("Division by 0."));
    t.Call(i, "action_execute_script(7, 0, 0, 0, 0, 0)");
    EXPECT_TRUE(t.Reported("Trying to execute non-existing script."));

    // Sleeping 30 ms must hold the caller for at least that long on a steady clock.
    const auto start = std::chrono::steady_clock::now();
    t.Call(i, "action_sleep(30, 0)");
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));

    // The obsolete names are still callable and raise no error.
    t.Call(i, "action_path_old(0, 0, 0) + action_draw_font(0) + action_draw_font_old(0, 0, 0, 0, 0, 0)"
              "+ action_fill_color(0) + action_line_color(0) + action_highscore()");
    EXPECT_TRUE(t.game.language.errorLast.empty());
    // Each name's registered argument count, looked up through the function table.
    for (auto [name, count] : {std::pair{"action_kill_object", 0}, {"action_another_room", 2}, {"action_next_room", 1},
                               {"action_execute_script", 6}, {"action_inherited", 0}})
        EXPECT_EQ(t.game.language.functions.Entry(t.game.language.functions.Find(name)).argumentCount, count) << name;
}
