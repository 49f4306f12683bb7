// Events performed through parents, action lists with questions, blocks, else, exit and
// repeat, and the event functions.
#include "code/Variable_Main.h"
#include "run/Action_Main.h"
#include "run/Event_Main.h"
#include "run/Instance_Main.h"
#include "run/Run_Main.h"
#include "TestSupport.h"

namespace {

CAction Code(const std::string& text) { return CAction::CodeAction(text); }
CAction Kind(int32_t kind) {
    CAction a;
    a.kind = kind;
    return a;
}
// A question whose truth is the expression `text`.
CAction Question(const std::string& text, bool negate = false) {
    CAction a = CAction::CodeAction("return " + text + ";");
    a.isQuestion = true;
    a.negate = negate;
    return a;
}
CAction Repeat(const std::string& count) {
    CAction a = Kind(kActionRepeat);
    a.argumentCount = 1;
    a.argumentKinds = {0};
    a.argumentValues = {count};
    return a;
}

struct REventGame : RTestGame {
    REventGame() {
        game.resources.objects.resize(3);  // 0 parent, 1 child of 0, 2 unrelated
        game.resources.objects[1].parent = 0;
        game.resources.resourceNames[kObjects] = {"obj_parent", "obj_child", "obj_other"};
        game.resources.resourceExists[kObjects] = {true, true, true};
        Log("");
    }
    ~REventGame() { FreeAllInstances(game.run); }
    void Log(const std::string& text) { game.language.globals.Set(VariableId(game.language, "log"), 0, RValue::Str(text)); }
    std::string Logged() {
        int32_t flat = 0;
        const RValue* v = game.language.globals.Find(VariableId(game.language, "log"), flat);
        return v ? std::string(v->str.str()) : "?";
    }
    // Prepares the list as the game start does and runs it for a fresh instance.
    std::string RunList(std::vector<CAction> list) {
        for (CAction& a : list) EXPECT_TRUE(PrepareAction(game.language, a)) << game.language.recordedMessage;
        Log("");
        CInstance* self = AddInstance(game.run, 2, 0, 0);
        RunActionList(game.run, self, self, list);
        return Logged();
    }
    void SetEvent(int32_t object, int type, int32_t number, std::vector<CAction> list) {
        for (CAction& a : list) EXPECT_TRUE(PrepareAction(game.language, a));
        game.resources.objects[object].Event(type, number).actions = std::move(list);
    }
};

}  // namespace

TEST(Actions, QuestionsBlocksElseExitAndRepeat) {
    REventGame t;
    auto log = [](const char* s) { return Code(std::string("global.log += \"") + s + "\";"); };
    struct Case {
        const char* what;
        std::vector<CAction> list;
        std::string expected;
    } cases[] = {
        {"true question runs B, skips C", {Question("1"), log("B"), Kind(kActionElse), log("C")}, "B"},
        {"false question runs C", {Question("0"), log("B"), Kind(kActionElse), log("C")}, "C"},
        {"not inverts", {Question("1", true), log("B"), Kind(kActionElse), log("C")}, "C"},
        {"false question skips a block, takes the else after it",
         {Question("0"), Kind(kActionBegin), log("B"), log("b"), Kind(kActionEnd), Kind(kActionElse), log("C"), log("D")},
         "CD"},
        {"repeat 0 skips once", {Repeat("0"), log("R"), log("A")}, "A"},
        {"repeat a block", {Repeat("2"), Kind(kActionBegin), log("x"), log("y"), Kind(kActionEnd), log("!")}, "xyxy!"},
        {"exit in a block ends the list", {Kind(kActionBegin), log("a"), Kind(kActionExit), log("b"), Kind(kActionEnd), log("c")},
         "a"},
        {"a string result counts as false", {Question("\"1\""), log("B"), Kind(kActionElse), log("C")}, "C"},
    };
    for (Case& c : cases) EXPECT_EQ(t.RunList(c.list), c.expected) << c.what;

    // Applied to an object without instances: an action does nothing, a question holds.
    CAction q = Question("0");
    q.hasAppliesTo = true;
    q.appliesTo = 0;
    EXPECT_EQ(t.RunList({q, log("T"), Kind(kActionElse), log("F")}), "T");

    // Set variable, relative: the code is built as `x += 5`.
    CAction set = Kind(kActionVariable);
    set.relative = true;
    set.executionType = 2;
    set.argumentValues = {"global.n", "5"};
    set.argumentCount = 2;
    t.game.language.globals.Set(VariableId(t.game.language, "n"), 0, RValue(1.0));
    t.RunList({set});
    int32_t flat = 0;
    EXPECT_EQ(*t.game.language.globals.Find(VariableId(t.game.language, "n"), flat), RValue(6.0));
}

// A code action's arguments replace the first ones for its code only, each argument seeing
// the ones before it; the others stay the caller's, and nothing its code writes outlives it.
TEST(Actions, CodeActionArgumentsLastForTheAction) {
    REventGame t;
    RArguments& args = t.game.language.arguments;
    args.Write(0, RValue(1.0));
    args.Write(2, RValue::Str("c"));
    CAction a;
    a.executionType = 2;
    a.code = "global.log = string(argument0) + string(argument1) + argument2; argument1 = 5; argument[6] = 6;";
    a.argumentCount = 2;
    a.argumentKinds = {0, 0};
    a.argumentValues = {"7", "argument0 + 1"};
    EXPECT_EQ(t.RunList({a}), "78c");
    EXPECT_EQ(args.inUse, 3);
    const RValue expected[] = {RValue(1.0), RValue(0.0), RValue::Str("c"), RValue(0.0), RValue(0.0), RValue(0.0), RValue(0.0)};
    for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(args[i], expected[i]) << i;
}

TEST(Events, ParentsUserEventsAndInheritance) {
    REventGame t;
    t.SetEvent(0, kEventStep, 0, {Code("global.log += \"P\";")});
    t.SetEvent(1, kEventStep, 0, {});  // empty: does not hide the parent's event
    t.SetEvent(0, kEventOther, 13, {Code("global.log += \"U\" + string(event_object);")});
    t.SetEvent(1, kEventCreate, 0, {Code("global.log += \"c\"; event_inherited();")});
    t.SetEvent(0, kEventCreate, 0, {Code("global.log += \"p\" + string(event_type); event_inherited();")});
    BuildDispatch(t.game.run);
    CInstance* child = AddInstance(t.game.run, 1, 0, 0);
    PerformEvent(t.game.run, child, child, kEventStep, 0);
    PerformEvent(t.game.run, child, child, kEventCreate, 0);
    EXPECT_EQ(t.Logged(), "Pcp0");
    t.Log("");
    PerformEvent(t.game.run, child, child, kEventOther, 13);
    EXPECT_EQ(t.Logged(), "U0");  // the defining object
    EXPECT_EQ(t.game.world.dispatch.List(kEventStep, 0), (std::vector<int32_t>{0, 1}));
    EXPECT_TRUE(t.game.world.dispatch.List(kEventKeyboard, 200).empty());

    // A pending room change stops performing.
    t.Log("");
    t.game.world.roomChangeRequest = 0;
    PerformEvent(t.game.run, child, child, kEventStep, 0);
    EXPECT_EQ(t.Logged(), "");
    t.game.world.roomChangeRequest = -1;
}

// The mouse phase of a step: local events only under the mouse (precise), global ones for
// every listed instance, enter and leave from the previous position, the wheel.
TEST(Events, MousePhaseOfAStep) {
    REventGame t;
    CSprite s;
    s.images.resize(1);
    s.images[0].SetSize(10, 10);
    for (uint32_t& p : s.images[0].pixels) p = 0xFF000000;
    s.BuildMasks(false, 1, 0, 0, 0, 0, 1, 0);
    t.game.resources.sprites = {s};
    t.game.resources.resourceNames[kSprites] = {"spr"};
    t.game.resources.resourceExists[kSprites] = {true};
    t.game.resources.objects[0].sprite = 0;
    const struct {
        int32_t number;
        const char* mark;
    } events[] = {{0, "L"}, {3, "N"}, {4, "P"}, {7, "R"}, {10, "E"}, {11, "X"}, {12, "p"}, {50, "g"}, {56, "r"}, {60, "W"}};
    for (const auto& e : events)
        t.SetEvent(0, kEventMouse, e.number, {Code("global.log += \"" + std::string(e.mark) + "\" + string(id mod 10);")});
    BuildDispatch(t.game.run);
    t.game.resources.lastInstanceId = 100000;
    AddInstance(t.game.run, 0, 0, 0);    // id 100001, covers 0..9
    AddInstance(t.game.run, 0, 100, 0);  // id 100002
    RInputState& in = t.game.world.input;
    in.mousePreviousX = in.mousePreviousY = 50;  // as game start leaves it
    const struct {
        double x, y;
        bool down, pressed, released, wheel;
        const char* expected;
    } steps[] = {
        {50, 50, false, false, false, false, ""},  // nothing under the mouse
        {5, 5, true, true, false, false, "L1g1g2P1p1p2E1"},
        {5, 5, false, false, true, true, "N1R1r1r2W1W2"},
        {105, 5, false, false, false, false, "N2E2X1"},
    };
    for (const auto& st : steps) {
        t.game.graphics.win.mouseX = st.x, t.game.graphics.win.mouseY = st.y;
        in.mouseDown[1] = st.down, in.mousePressed[1] = st.pressed, in.mouseReleased[1] = st.released;
        in.wheelUp = st.wheel;
        t.Log("");
        Step(t.game.run);
        EXPECT_EQ(t.Logged(), st.expected) << "mouse at " << st.x << ", " << st.y;
    }
}
