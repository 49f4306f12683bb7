// Objects with their events and actions, time lines, rooms, the room order and the game
// information, as stored.
#include "code/Code_Function.h"
#include "data/Support_Stream.h"
#include "resources/Resource_List.h"
#include "TestSupport.h"

namespace {

// Writes the record to an in-memory stream and rewinds to 0 before loading it into a
// default-constructed T, with the game's context resolving names. EXPECT rather than ASSERT lets
// the caller still compare the copy.
template <typename T>
T Reload(RGame& game, const T& original) {
    CStream s;
    original.WriteRecord(s);
    s.Seek(0);
    T copy;
    EXPECT_TRUE(copy.LoadRecord(s, RecordContext(game)));
    return copy;
}

// Add keeps objects and exists the same length, so each object's index is its insertion order;
// List hands both to RObjectList.
struct RObjects {
    TSlotList<CObject> objects;
    std::vector<bool> exists;
    RObjectList List() const { return {objects, exists}; }
    CObject& Add(int32_t parent) {
        objects.emplace_back().parent = parent;
        exists.push_back(true);
        return objects.back();
    }
};

}  // namespace

TEST(Objects, EventListsAreDenseAndEmptyEventsAreAbsent) {
    RTestGame t;
    CStream s;
    s.WriteInt(CObject::kVersion);
    for (int32_t v : {-1, 0, 1, 0, 0, -1, -1}) s.WriteInt(v);  // sprite .. mask
    s.WriteInt(3);                                             // event types 0 to 3
    // Event types 0 to 2 hold no events, since each of their lists ends at once with -1.
    for (int i = 0; i < 3; ++i) s.WriteInt(-1);
    // Type 3, the step type, holds event number 2 followed by its record, and the -1 after it ends
    // that list.
    s.WriteInt(2);
    CEvent step;
    step.actions.push_back(CAction::CodeAction("x += 1"));
    step.WriteRecord(s);
    s.WriteInt(-1);
    s.Seek(0);
    CObject o;
    ASSERT_TRUE(o.LoadRecord(s, RecordContext(t.game)));
    // The list is sized to the highest event number plus one, so numbers 0 and 1 are slots with
    // nothing present.
    EXPECT_EQ(o.events[kEventStep].size(), 3u);
    EXPECT_EQ(o.PresentEvent(kEventStep, 0), nullptr);
    EXPECT_EQ(o.PresentEvent(kEventStep, 1), nullptr);
    ASSERT_NE(o.PresentEvent(kEventStep, 2), nullptr);
    EXPECT_TRUE(o.HasEventType(kEventStep));
    EXPECT_FALSE(o.HasEventType(kEventDraw));
    EXPECT_EQ(Reload(t.game, o), o);
}

TEST(Objects, InheritanceWalksParentsAndTheOtherObjectsParents) {
    RObjects g;
    g.Add(-1);                                                          // 0: P
    g.Add(0);                                                           // 1: O, child of P
    g.Add(-1);                                                          // 2: R
    g.Add(2);                                                           // 3: Q, child of R
    g.Add(-1);                                                          // 4: S
    g.objects[0].Event(kEventCollision, 3).actions.push_back(CAction::CodeAction("pq"));
    g.objects[1].Event(kEventCollision, 2).actions.push_back(CAction::CodeAction("or"));
    const RObjectList list = g.List();
    // P's collision with Q serves O; O's own collision with R serves Q's children only.
    EXPECT_EQ(list.FindEvent(1, kEventCollision, 3)->actions[0].argumentValues[0], "pq");
    // The first lookup shows that Q is tried against both O and P before Q's parent is. With P's
    // handler gone, neither O nor P handles Q, so the lookup moves to R and finds O's own event.
    g.objects[0].events[kEventCollision].clear();
    EXPECT_EQ(list.FindEvent(1, kEventCollision, 3)->actions[0].argumentValues[0], "or");
    // S has no parent, and neither O nor P handles it.
    EXPECT_EQ(list.FindEvent(1, kEventCollision, 4), nullptr);
    EXPECT_TRUE(list.HasEventType(1, kEventCollision));
    // IsAncestor(a, b) asks whether a is on b's parent chain; an object is not its own ancestor.
    EXPECT_TRUE(list.IsAncestor(0, 1));
    EXPECT_FALSE(list.IsAncestor(1, 1));
    EXPECT_FALSE(list.IsAncestor(2, 1));
}

TEST(Objects, ParentCyclesAndMissingParentsEndTheWalk) {
    RObjects g;
    g.Add(2);
    g.Add(0);
    g.Add(1);   // 0 -> 2 -> 1 -> 0
    g.Add(7);   // a parent that does not exist
    const RObjectList list = g.List();
    // Despite the cycle, the lookups must end and find nothing, since no object has events.
    EXPECT_EQ(list.FindEvent(0, kEventStep, 0), nullptr);
    EXPECT_FALSE(list.HasEventType(0, kEventStep));
    // 3 is not on 0's looping chain, and 7, a parent that no object fills, does not count as 3's
    // ancestor.
    EXPECT_FALSE(list.IsAncestor(3, 0));
    EXPECT_FALSE(list.IsAncestor(7, 3));
}

TEST(Objects, ActionFunctionsResolveAndMissingOnesAreReported) {
    RTestGame t;
    t.game.resources.resourceNames[kScripts] = {"scr_move"};
    CAction a;
    // Execution type 1 makes the load resolve functionName: script 0 maps to kScriptFunctionBase,
    // a built-in to its language id, and an unknown name to -1 with one dialog message.
    a.executionType = 1;
    for (auto [name, id] : std::vector<std::pair<std::string, int32_t>>{
             {"scr_move", kScriptFunctionBase}, {"abs", t.game.language.functions.Find("abs")}, {"no_such", -1}}) {
        a.functionName = name;
        EXPECT_EQ(Reload(t.game, a).function, id) << name;
    }
    EXPECT_EQ(t.dialogs.messages, (std::vector<std::string>{"Failed to locate action function no_such"}));
    a.executionType = 0;
    Reload(t.game, a);
    EXPECT_EQ(t.dialogs.messages.size(), 1u);  // no message for an action that calls nothing
}

TEST(Objects, WrongEventAndActionVersionsLeaveThemEmpty) {
    RTestGame t;
    CStream s;
    s.WriteInt(400);
    s.WriteInt(2);
    s.WriteInt(439);  // an action of another version: nothing more is read for it
    CAction::CodeAction("a").WriteRecord(s);
    s.Seek(0);
    CEvent e;
    // The event load still succeeds: the rejected action stays default, and the second action is
    // read normally after it.
    ASSERT_TRUE(e.LoadRecord(s, RecordContext(t.game)));
    ASSERT_EQ(e.actions.size(), 2u);
    EXPECT_EQ(e.actions[0], CAction());
    EXPECT_TRUE(e.actions[1].IsPlainCode());
}

TEST(Objects, DamagedRecordsFailWithoutHugeLists) {
    RTestGame t;
    // A type count of 0 gives one type list, whose first event number is the damaged value; -7 and
    // 1 << 30 both throw rather than size the list.
    for (int32_t number : {-7, 1 << 30}) {
        CStream s;
        s.WriteInt(CObject::kVersion);
        for (int32_t v : {-1, 0, 1, 0, 0, -1, -1, 0, number}) s.WriteInt(v);
        s.Seek(0);
        CObject o;
        EXPECT_THROW(o.LoadRecord(s, RecordContext(t.game)), EStreamError) << number;
    }
    CStream bad;
    // An unknown object version makes LoadRecord return false instead of throwing.
    bad.WriteInt(429);
    bad.Seek(0);
    CObject o;
    EXPECT_FALSE(o.LoadRecord(bad, RecordContext(t.game)));
}

TEST(TimeLines, MomentsStaySortedAndAreFoundAroundPositions) {
    RTestGame t;
    // Position 10 lands between the moments at 0 and 30, so positions stay ascending.
    CTimeLine tl = SampleTimeLine();
    tl.AddAction(10, CAction::CodeAction("c"));
    ASSERT_EQ(tl.moments.size(), 3u);
    EXPECT_EQ(tl.moments[1].position, 10);
    EXPECT_EQ(Reload(t.game, tl), tl);
    // Past the last moment FirstAtOrAfter gives 3, the count, and before the first LastAtOrBefore
    // gives -1; 5 lies between 0 and 10, giving 1 and 0.
    const std::vector<std::tuple<int32_t, int32_t, int32_t>> cases = {
        // position, first at or after, last at or before
        {-5, 0, -1}, {0, 0, 0}, {5, 1, 0}, {10, 1, 1}, {30, 2, 2}, {31, 3, 2}};
    for (auto [p, first, last] : cases) {
        EXPECT_EQ(tl.FirstAtOrAfter(p), first) << p;
        EXPECT_EQ(tl.LastAtOrBefore(p), last) << p;
    }
    tl.ClearMoment(10);
    EXPECT_EQ(tl.moments.size(), 2u);
    // An empty time line gives -1 here, not its size 0.
    EXPECT_EQ(CTimeLine().FirstAtOrAfter(0), -1);
}

TEST(Rooms, RecordRoundTripsAndStretchUsesTheBackgroundSize) {
    RTestGame t;
    t.game.resources.backgrounds.resize(2);
    t.game.resources.backgrounds[0].image.SetSize(30, 20);
    t.game.resources.resourceExists[kBackgrounds] = {true, true};  // background 1 has width 0
    CRoom room = SampleRoom();
    room.backgrounds[2] = room.backgrounds[1];
    room.backgrounds[2].background = 1;
    CRoom copy = Reload(t.game, room);
    // Stretched background 1 gets scales derived on load from the 30 by 20 image, while background
    // 2 uses the zero-width background 1 and keeps scale 1.
    EXPECT_EQ(copy.backgrounds[1].xscale, 3.0);
    EXPECT_EQ(copy.backgrounds[1].yscale, 3.0);
    EXPECT_EQ(copy.backgrounds[2].xscale, 1.0);
    copy.backgrounds[1].xscale = copy.backgrounds[1].yscale = 1;
    EXPECT_EQ(copy, room);
    const int32_t last = t.game.resources.lastInstanceId;
    // New instances take the id after the game's last one.
    EXPECT_EQ(room.AddInstance(t.game.resources, 1, 2, 0), last + 1);
}

TEST(Rooms, OrderGivesFirstLastPreviousAndNext) {
    const std::vector<int32_t> order = {3, 1, 3, 2};
    EXPECT_EQ(RoomFirst(order), 3);
    EXPECT_EQ(RoomLast(order), 2);
    EXPECT_EQ(RoomPrevious(order, 3), 1);  // first occurrence at positions 1 on
    EXPECT_EQ(RoomNext(order, 3), 2);      // last occurrence before the end
    EXPECT_EQ(RoomPrevious(order, 2), 3);
    EXPECT_EQ(RoomNext(order, 2), -1);
    // With a single room there is no neighbour, and an empty order gives -1 as well.
    EXPECT_EQ(RoomPrevious({5}, 5), -1);
    EXPECT_EQ(RoomNext({5}, 5), -1);
    EXPECT_EQ(RoomNext({}, 5), -1);
}

TEST(GameInformation, WindowIsCappedAndCentred) {
    RGameInformation info;
    info.left = -1, info.top = 10, info.width = 2000, info.height = 300;
    // Width 2000 is capped to the 1280 screen, left -1 comes out as 0, and top and height stay as
    // given.
    const RWindowPlace p = GameInformationPlace(info, 1280, 1024);
    EXPECT_EQ(std::vector<int32_t>({p.left, p.top, p.width, p.height}), std::vector<int32_t>({0, 10, 1280, 300}));
}

TEST(ResourceLists, AddReplaceDeleteDuplicateAndAssign) {
    RTestGame t;
    RGame& g = t.game;
    g.resources.resourceNames[kBackgrounds] = {"bg_a", ""};
    g.resources.resourceExists[kBackgrounds] = {true, false};
    g.resources.backgrounds.resize(2);
    g.resources.backgrounds[0].image.SetSize(2, 2);

    // Slots that do not exist and negative indexes read as <undefined>, and name lookup is
    // case-sensitive.
    EXPECT_EQ(ResourceName(g.resources, kBackgrounds, 1), "<undefined>");
    EXPECT_EQ(ResourceName(g.resources, kBackgrounds, -1), "<undefined>");
    EXPECT_EQ(FindResource(g.resources, kBackgrounds, "bg_a"), 0);
    EXPECT_EQ(FindResource(g.resources, kBackgrounds, "BG_A"), -1);

    // A failed load drops the new slot again.
    EXPECT_EQ(AddResource<kBackgrounds>(g.resources, [](CBackground&) { return false; }), -1);
    EXPECT_EQ(g.resources.resourceNames[kBackgrounds].size(), 2u);
    // The duplicate is appended at index 2 with a generated name and a copy of the image; a slot
    // that does not exist cannot be duplicated.
    EXPECT_EQ(DuplicateResource<kBackgrounds>(g.resources, 0), 2);
    EXPECT_EQ(ResourceName(g.resources, kBackgrounds, 2), "__newbackground2");
    EXPECT_EQ(g.resources.backgrounds[2].Width(), 2);
    EXPECT_EQ(DuplicateResource<kBackgrounds>(g.resources, 1), -1);

    // Assigning into the empty slot makes the resource there; the name stays empty.
    EXPECT_TRUE(AssignResource<kBackgrounds>(g.resources, 1, 0));
    EXPECT_TRUE(ResourceExists(g.resources, kBackgrounds, 1));
    // Indexes past the end, 5 here and 3 below, are refused.
    EXPECT_FALSE(AssignResource<kBackgrounds>(g.resources, 5, 0));
    EXPECT_FALSE(ReplaceResource<kBackgrounds>(g.resources, 3, [](CBackground&) { return true; }));

    // Deleting removes the resource, its name and its lookup.
    DeleteResource<kBackgrounds>(g.resources, 0);
    EXPECT_EQ(GetResource<kBackgrounds>(g.resources, 0), nullptr);
    EXPECT_EQ(ResourceName(g.resources, kBackgrounds, 0), "<undefined>");
    EXPECT_EQ(FindResource(g.resources, kBackgrounds, "bg_a"), -1);
    // Generated names are a prefix for the type followed by the index.
    EXPECT_EQ(NewResourceName(kTimeLines, 7), "__newtimeline7");
}
