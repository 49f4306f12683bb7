// Data structures: the registry entries, ids and missing ids, the comparison and its
// precision, each kind's operations, the sorting, searching, region and disk rules, the
// text forms with damaged input, and the fast map, priority and sort paths checked
// against plain reference versions of the same rules on randomised input.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <initializer_list>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "code/Code_Error.h"
#include "code/Code_Function.h"
#include "data/Support_Stream.h"
#include "game/Game_State.h"
#include "library/Function_Data_Structures.h"
#include "library/Function_Math.h"
#include "library/Support_Data_Structures.h"

// Lets gtest print RValue in failures and in PrintToString traces. Strings are quoted so that the
// string "1" cannot be mistaken for the real 1.
static void PrintTo(const RValue& v, std::ostream* os) {
    if (v.IsString()) *os << '"' << v.str.str() << '"';
    else *os << v.real;
}

namespace {

// The text every function reports when its id names no live container of its kind.
const std::string kMissing = "Data structure with index does not exist.";
// The text the readers report for text they cannot parse.
const std::string kDamaged = "Trying to read a data structure from damaged text.";

RValue S(const char* s) { return RValue::Str(s); }

// Collects each reported error instead of showing a window. AskAbort answers false for every
// report, and the tests then check the value the function returned.
class CErrorLog : public IErrorWindow {
public:
    std::vector<std::string> messages;
    bool AskAbort(const std::string& message, bool) override {
        // Keeps only the text after the last newline. When there is no newline, rfind gives npos,
        // npos + 1 wraps to 0, and the whole message is kept.
        messages.push_back(message.substr(message.rfind('\n') + 1));  // without the header
        return false;
    }
};

// Each test gets a fresh RGame, so container ids start at 0 and the precision starts at its
// default.
class DataStructures : public ::testing::Test {
protected:
    RGame game;
    CErrorLog errors;

    void SetUp() override {
        game.language.errorWindow = &errors;
    }

    // Runs a registered builtin by name through CallBuiltin. Num and Text take the real or the
    // string part of the result.
    RValue Call(const std::string& name, std::initializer_list<RValue> args = {}) {
        return CallBuiltin(game.language, name, args);
    }
    double Num(const std::string& name, std::initializer_list<RValue> args = {}) { return Call(name, args).real; }
    std::string Text(const std::string& name, std::initializer_list<RValue> args = {}) { return Call(name, args).str.str(); }

    // Reads the list by index through ds_list_find_value. The size is re-read on each pass.
    std::vector<RValue> ListItems(double id) {
        std::vector<RValue> out;
        for (int i = 0; i < Num("ds_list_size", {id}); ++i) out.push_back(Call("ds_list_find_value", {id, double(i)}));
        return out;
    }
    // Walks the keys with ds_map_find_first and then ds_map_find_next from the previous key, size
    // times. find_next skips past all equal keys, so with duplicate keys 1, 5, 5 and 9 the result
    // would be 1, 5, 9 and then 0. The callers below use it only on maps whose keys are distinct.
    std::vector<RValue> MapKeys(double id) {
        std::vector<RValue> out;
        for (int i = 0, n = int(Num("ds_map_size", {id})); i < n; ++i)
            out.push_back(i == 0 ? Call("ds_map_find_first", {id}) : Call("ds_map_find_next", {id, out.back()}));
        return out;
    }
    // Returns the collected messages and leaves the log empty for the next check.
    std::vector<std::string> TakeErrors() { return std::exchange(errors.messages, {}); }
};

// ---- Registry and ids ----

TEST_F(DataStructures, EveryFunctionIsRegisteredWithItsArgumentCount) {
    // Name and argument count for every data structure builtin that must be registered.
    const std::pair<const char*, int> kFunctions[] = {
        {"ds_set_precision", 1}, {"ds_stack_create", 0}, {"ds_stack_destroy", 1}, {"ds_stack_clear", 1}, {"ds_stack_copy", 2},
        {"ds_stack_size", 1}, {"ds_stack_empty", 1}, {"ds_stack_push", 2}, {"ds_stack_pop", 1}, {"ds_stack_top", 1},
        {"ds_stack_write", 1}, {"ds_stack_read", 2}, {"ds_queue_create", 0}, {"ds_queue_destroy", 1}, {"ds_queue_clear", 1},
        {"ds_queue_copy", 2}, {"ds_queue_size", 1}, {"ds_queue_empty", 1}, {"ds_queue_enqueue", 2}, {"ds_queue_dequeue", 1},
        {"ds_queue_head", 1}, {"ds_queue_tail", 1}, {"ds_queue_write", 1}, {"ds_queue_read", 2}, {"ds_list_create", 0},
        {"ds_list_destroy", 1}, {"ds_list_clear", 1}, {"ds_list_copy", 2}, {"ds_list_size", 1}, {"ds_list_empty", 1},
        {"ds_list_add", 2}, {"ds_list_insert", 3}, {"ds_list_replace", 3}, {"ds_list_delete", 2}, {"ds_list_find_index", 2},
        {"ds_list_find_value", 2}, {"ds_list_sort", 2}, {"ds_list_shuffle", 1}, {"ds_list_write", 1}, {"ds_list_read", 2},
        {"ds_map_create", 0}, {"ds_map_destroy", 1}, {"ds_map_clear", 1}, {"ds_map_copy", 2}, {"ds_map_size", 1},
        {"ds_map_empty", 1}, {"ds_map_add", 3}, {"ds_map_replace", 3}, {"ds_map_delete", 2}, {"ds_map_exists", 2},
        {"ds_map_find_value", 2}, {"ds_map_find_previous", 2}, {"ds_map_find_next", 2}, {"ds_map_find_first", 1},
        {"ds_map_find_last", 1}, {"ds_map_write", 1}, {"ds_map_read", 2}, {"ds_priority_create", 0}, {"ds_priority_destroy", 1},
        {"ds_priority_clear", 1}, {"ds_priority_copy", 2}, {"ds_priority_size", 1}, {"ds_priority_empty", 1},
        {"ds_priority_add", 3}, {"ds_priority_change_priority", 3}, {"ds_priority_find_priority", 2},
        {"ds_priority_delete_value", 2}, {"ds_priority_delete_min", 1}, {"ds_priority_find_min", 1},
        {"ds_priority_delete_max", 1}, {"ds_priority_find_max", 1}, {"ds_priority_write", 1}, {"ds_priority_read", 2},
        {"ds_grid_create", 2}, {"ds_grid_destroy", 1}, {"ds_grid_copy", 2}, {"ds_grid_resize", 3}, {"ds_grid_width", 1},
        {"ds_grid_height", 1}, {"ds_grid_clear", 2}, {"ds_grid_set", 4}, {"ds_grid_add", 4}, {"ds_grid_multiply", 4},
        {"ds_grid_set_region", 6}, {"ds_grid_add_region", 6}, {"ds_grid_multiply_region", 6}, {"ds_grid_set_disk", 5},
        {"ds_grid_add_disk", 5}, {"ds_grid_multiply_disk", 5}, {"ds_grid_set_grid_region", 8},
        {"ds_grid_add_grid_region", 8}, {"ds_grid_multiply_grid_region", 8}, {"ds_grid_get", 3}, {"ds_grid_get_sum", 5},
        {"ds_grid_get_max", 5}, {"ds_grid_get_min", 5}, {"ds_grid_get_mean", 5}, {"ds_grid_get_disk_sum", 4},
        {"ds_grid_get_disk_max", 4}, {"ds_grid_get_disk_min", 4}, {"ds_grid_get_disk_mean", 4}, {"ds_grid_value_exists", 6},
        {"ds_grid_value_x", 6}, {"ds_grid_value_y", 6}, {"ds_grid_value_disk_exists", 5}, {"ds_grid_value_disk_x", 5},
        {"ds_grid_value_disk_y", 5}, {"ds_grid_shuffle", 1}, {"ds_grid_write", 1}, {"ds_grid_read", 2},
    };
    // Counting the table means a row dropped from it is noticed, not just a wrong count.
    EXPECT_EQ(std::size(kFunctions), 110u);
    for (const auto& [name, argc] : kFunctions) {
        const int32_t id = game.language.functions.Find(name);
        // ASSERT stops this name before Entry is called with a negative id.
        ASSERT_GE(id, 0) << name;
        EXPECT_EQ(game.language.functions.Entry(id).argumentCount, argc) << name;
    }
}

// For every kind, ids 0, 1 and 2 are made, then 1 and 0 are freed. The next three creates reuse 0,
// then 1, then skip the live 2 and take 3. Grids need a size to be created.
TEST_F(DataStructures, NewContainersTakeTheLowestEmptySlotOfTheirKind) {
    for (const char* kind : {"stack", "queue", "list", "map", "priority", "grid"}) {
        SCOPED_TRACE(kind);
        const std::string create = std::string("ds_") + kind + "_create", destroy = std::string("ds_") + kind + "_destroy";
        auto make = [&] { return std::string(kind) == "grid" ? Num(create, {2.0, 2.0}) : Num(create); };
        EXPECT_EQ(make(), 0);
        EXPECT_EQ(make(), 1);
        EXPECT_EQ(make(), 2);
        Call(destroy, {1.0});
        Call(destroy, {0.0});
        EXPECT_EQ(make(), 0);
        EXPECT_EQ(make(), 1);
        EXPECT_EQ(make(), 3);
    }
    EXPECT_TRUE(TakeErrors().empty());
}

// Every registered function whose name starts with ds_ and takes arguments is called with a
// missing id as its first argument. ds_set_precision and ds_grid_create are left out, since their
// first argument is not an id. -1 is negative, 1 is a destroyed slot, 7 was never made, 1.4 rounds
// to 1 and -0.6 rounds to -1. Each call must return the real 0 and report exactly one error.
TEST_F(DataStructures, EveryFunctionOnAMissingIdReportsAndReturnsZero) {
    Num("ds_list_create");                           // list 0 exists
    Num("ds_list_create");
    Call("ds_list_destroy", {1.0});                  // list 1 is an empty slot
    Num("ds_grid_create", {3.0, 3.0});               // grid 0 exists
    for (int32_t id = 0; id < game.language.functions.Count(); ++id) {
        const RFunctionEntry& e = game.language.functions.Entry(id);
        if (e.name.rfind("ds_", 0) != 0 || e.argumentCount == 0 || e.name == "ds_set_precision" || e.name == "ds_grid_create")
            continue;
        for (double missing : {-1.0, 1.0, 7.0, 1.4, -0.6}) {
            SCOPED_TRACE(std::string(e.name) + " " + std::to_string(missing));
            // The array holds kMaxArguments values, so a handler can read every argument up to its
            // count. The ones not set stay default RValues.
            RValue a[kMaxArguments];
            a[0] = missing;
            RValue r;
            // The handler is called directly, with no self or other instance, so none of these may
            // depend on one.
            e.handler(e.state, nullptr, nullptr, e.argumentCount, r, a);
            EXPECT_TRUE(r.IsReal());
            EXPECT_EQ(r.real, 0);
            EXPECT_EQ(TakeErrors(), std::vector<std::string>{kMissing});
        }
    }
    // Copies need both containers; rounding is to the nearest with ties to even.
    Call("ds_list_copy", {0.0, 1.0});
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{kMissing});
    Call("ds_grid_copy", {0.0, 5.0});
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{kMissing});
    // Both 0.5 and -0.5 round to 0 under ties to even, so they name list 0 and no error is
    // reported.
    Call("ds_list_add", {0.5, 9.0});    // 0.5 names list 0
    Call("ds_list_add", {-0.5, 8.0});   // so does -0.5
    EXPECT_EQ(ListItems(0), (std::vector<RValue>{9.0, 8.0}));
    EXPECT_TRUE(TakeErrors().empty());
}

// ---- Comparison ----

TEST_F(DataStructures, ComparisonUsesThePrecisionAndOrdersRealsBeforeStrings) {
    // Each case gives CompareValues two values, a precision and the sign it must return. At
    // precision 0.5, 2.0 against 2.4 differs by 0.4 and counts as equal, while 2.6 differs by 0.6
    // and is smaller. Strings compare by bytes, so "B" at 66 comes before "a" at 97.
    struct Case {
        RValue a, b;
        double precision;
        int expected;
    } cases[] = {
        {0.1 + 0.2, 0.3, kDefaultPrecision, 0},
        {0.1 + 0.2, 0.3, 0, 0},
        {1.0, 1.000000005, kDefaultPrecision, 0},
        {1.0, 1.00000002, kDefaultPrecision, -1},
        {1.00000002, 1.0, kDefaultPrecision, 1},
        {1e6, 1e6 + 1e-7, 0, 0},      // relative: 1e6 * 1e-12 = 1e-6
        {1e6, 1e6 + 1e-5, 0, -1},
        {0.0, 5e-13, 0, 0},           // never below 1e-12
        {0.0, 2e-12, 0, -1},
        {2.0, 2.4, 0.5, 0},
        {2.0, 2.6, 0.5, -1},
        {S("a"), S("b"), 1, -1},
        {S("B"), S("a"), 1, -1},      // bytes, with case
        {S("ab"), S("a"), 1, 1},
        {S("a"), S("a"), 0, 0},
        {1e300, S(""), 0, -1},        // a real is smaller than any string
        {S(""), -1e300, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.a) + " vs " + ::testing::PrintToString(c.b));
        EXPECT_EQ(CompareValues(c.a, c.b, c.precision), c.expected);
    }
    // Through the functions: the precision is global and taken as its absolute value.
    const double l = Num("ds_list_create");
    Call("ds_list_add", {l, 2.0});
    EXPECT_EQ(Num("ds_list_find_index", {l, 2.3}), -1);
    // The negative precision is stored as 0.5, after which 2.3 is within 0.5 of 2.0 and is found
    // at index 0.
    Call("ds_set_precision", {-0.5});
    EXPECT_EQ(game.dataStructures.precision, 0.5);
    EXPECT_EQ(Num("ds_list_find_index", {l, 2.3}), 0);
    Call("ds_set_precision", {0.0});
    // Even at precision 0, 2.0 + 1e-13 is still equal to 2.0, because the tolerance never drops
    // below 1e-12.
    EXPECT_EQ(Num("ds_list_find_index", {l, 2.0 + 1e-13}), 0);
}

// ---- Stacks and queues ----

TEST_F(DataStructures, StackIsLastInFirstOut) {
    // Pushes 1, "two" and 3 and copies the stack before popping, so the copy keeps all three.
    const double s = Num("ds_stack_create");
    EXPECT_EQ(Num("ds_stack_empty", {s}), 1);
    for (RValue v : {RValue(1.0), S("two"), RValue(3.0)}) Call("ds_stack_push", {s, v});
    EXPECT_EQ(Num("ds_stack_size", {s}), 3);
    EXPECT_EQ(Num("ds_stack_empty", {s}), 0);
    EXPECT_EQ(Call("ds_stack_top", {s}), RValue(3.0));
    const double c = Num("ds_stack_create");
    Call("ds_stack_copy", {c, s});
    EXPECT_EQ(Call("ds_stack_pop", {s}), RValue(3.0));
    EXPECT_EQ(Call("ds_stack_pop", {s}), S("two"));
    EXPECT_EQ(Call("ds_stack_pop", {s}), RValue(1.0));
    // Popping or reading the top of an empty stack gives the real 0 and reports nothing.
    EXPECT_EQ(Call("ds_stack_pop", {s}), RValue(0.0));  // empty: 0 and no error
    EXPECT_EQ(Call("ds_stack_top", {s}), RValue(0.0));
    EXPECT_EQ(Num("ds_stack_size", {c}), 3);           // the copy is independent
    Call("ds_stack_clear", {c});
    EXPECT_EQ(Num("ds_stack_empty", {c}), 1);
    EXPECT_TRUE(TakeErrors().empty());
}

// The ints of a text form, for checking headers.
std::vector<int32_t> HeaderInts(const std::string& hex, int n) {
    // Reads the text back through HexToStream and returns its first n ints. The conversion must
    // succeed, or the ints mean nothing.
    CStream s;
    EXPECT_TRUE(HexToStream(hex, s));
    std::vector<int32_t> out;
    for (int i = 0; i < n; ++i) out.push_back(s.ReadInt());
    return out;
}

// Follows the queue's written header through a compaction. After 20 enqueues it reads 201, 20, 0
// and 32. Sixteen dequeues only move the third int to 16. The seventeenth dequeue turns the second
// int into 3 and the third into 0, so the consumed slots are dropped while the fourth int stays
// 32.
TEST_F(DataStructures, QueueIsFirstInFirstOutAndCompactsItsArray) {
    const double q = Num("ds_queue_create");
    // Dequeuing from an empty queue gives 0 and reports nothing.
    EXPECT_EQ(Call("ds_queue_dequeue", {q}), RValue(0.0));
    for (int i = 0; i < 20; ++i) Call("ds_queue_enqueue", {q, double(i)});
    EXPECT_EQ(Call("ds_queue_head", {q}), RValue(0.0));
    EXPECT_EQ(Call("ds_queue_tail", {q}), RValue(19.0));
    EXPECT_EQ(HeaderInts(Text("ds_queue_write", {q}), 4), (std::vector<int32_t>{201, 20, 0, 32}));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(Call("ds_queue_dequeue", {q}), RValue(double(i)));
    EXPECT_EQ(HeaderInts(Text("ds_queue_write", {q}), 4), (std::vector<int32_t>{201, 20, 16, 32}));
    EXPECT_EQ(Call("ds_queue_dequeue", {q}), RValue(16.0));  // head 17 > 20 div 2: compacted
    EXPECT_EQ(HeaderInts(Text("ds_queue_write", {q}), 4), (std::vector<int32_t>{201, 3, 0, 32}));
    EXPECT_EQ(Call("ds_queue_dequeue", {q}), RValue(17.0));
    EXPECT_EQ(HeaderInts(Text("ds_queue_write", {q}), 4), (std::vector<int32_t>{201, 3, 1, 32}));
    EXPECT_EQ(Num("ds_queue_size", {q}), 2);
    EXPECT_EQ(Call("ds_queue_head", {q}), RValue(18.0));
    EXPECT_EQ(Call("ds_queue_tail", {q}), RValue(19.0));
    Call("ds_queue_clear", {q});
    EXPECT_EQ(Num("ds_queue_empty", {q}), 1);
    EXPECT_EQ(Call("ds_queue_head", {q}), RValue(0.0));
    // After a clear, every header int but the first is 0.
    EXPECT_EQ(HeaderInts(Text("ds_queue_write", {q}), 4), (std::vector<int32_t>{201, 0, 0, 0}));
    EXPECT_TRUE(TakeErrors().empty());
}

// ---- Lists ----

TEST_F(DataStructures, ListEditsOnlyWithinRange) {
    // Each step calls a list function with the id first and then checks the whole list. An insert
    // at index 3 of a three-item list appends, while inserts past the end or at -1 change nothing.
    // A replace or delete outside the list also changes nothing, and fractional indexes round with
    // ties to even.
    const double l = Num("ds_list_create");
    struct Step {
        const char* fn;
        std::vector<RValue> args;  // after the id
        std::vector<RValue> after;
    } steps[] = {
        {"ds_list_add", {1.0}, {1.0}},
        {"ds_list_add", {S("b")}, {1.0, S("b")}},
        {"ds_list_insert", {0.0, 0.0}, {0.0, 1.0, S("b")}},
        {"ds_list_insert", {3.0, 3.0}, {0.0, 1.0, S("b"), 3.0}},      // at the end
        {"ds_list_insert", {5.0, 9.0}, {0.0, 1.0, S("b"), 3.0}},      // beyond: nothing
        {"ds_list_insert", {-1.0, 9.0}, {0.0, 1.0, S("b"), 3.0}},
        {"ds_list_replace", {2.0, 2.0}, {0.0, 1.0, 2.0, 3.0}},
        {"ds_list_replace", {4.0, 9.0}, {0.0, 1.0, 2.0, 3.0}},
        {"ds_list_delete", {0.0}, {1.0, 2.0, 3.0}},
        {"ds_list_delete", {3.0}, {1.0, 2.0, 3.0}},
        {"ds_list_delete", {2.5}, {1.0, 2.0}},                          // 2.5 rounds to 2
        {"ds_list_delete", {0.5}, {2.0}},                               // 0.5 rounds to 0
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.fn);
        RValue a[kMaxArguments];
        a[0] = l;
        for (size_t i = 0; i < s.args.size(); ++i) a[i + 1] = s.args[i];
        RValue r;
        // Called through the function table with the argument count the step actually passes: its
        // own arguments plus the id.
        game.language.functions.Call(game.language.functions.Find(s.fn), nullptr, nullptr, int32_t(s.args.size() + 1), r, a);
        EXPECT_EQ(ListItems(l), s.after);
    }
    Call("ds_list_add", {l, S("c")});
    EXPECT_EQ(Num("ds_list_find_index", {l, S("c")}), 1);
    EXPECT_EQ(Num("ds_list_find_index", {l, 7.0}), -1);
    // The list holds 2.0 and "c", so indexes 2 and -1 are outside it and read as 0.
    EXPECT_EQ(Call("ds_list_find_value", {l, 2.0}), RValue(0.0));
    EXPECT_EQ(Call("ds_list_find_value", {l, -1.0}), RValue(0.0));
    const double c = Num("ds_list_create");
    Call("ds_list_copy", {c, l});
    Call("ds_list_clear", {l});
    EXPECT_EQ(Num("ds_list_empty", {l}), 1);
    EXPECT_EQ(ListItems(c), (std::vector<RValue>{2.0, S("c")}));
    EXPECT_TRUE(TakeErrors().empty());
}

// Each case fills a new list and sorts it under its own precision. The sort flag 0.5 counts as
// ascending and 0.49 as descending. With tolerance 0.06, the list 0.3, 0.1, 0.2, 0.15 sorts to
// 0.1, 0.2, 0.15, 0.3. Here 0.15 moves left only past 0.3, since 0.2 is within 0.06 of it, and the
// sort compares only neighbours.
TEST_F(DataStructures, ListSortFollowsTheInsertionSortRules) {
    const double a = 1.0, a2 = 1.000000001;  // equal under the default precision, yet distinguishable
    struct Case {
        std::vector<RValue> items;
        bool ascending;
        double precision;
        std::vector<RValue> expected;
    } cases[] = {
        {{3.0, 1.0, 2.0}, true, kDefaultPrecision, {1.0, 2.0, 3.0}},
        {{3.0, 1.0, 2.0}, false, kDefaultPrecision, {3.0, 2.0, 1.0}},
        {{S("b"), 2.0, S("a"), 1.0, S("B")}, true, kDefaultPrecision, {1.0, 2.0, S("B"), S("a"), S("b")}},
        {{a, S("x"), a2}, false, kDefaultPrecision, {S("x"), a2, a}},   // descending reverses equal items
        {{a2, a, 0.5}, true, kDefaultPrecision, {0.5, a2, a}},          // ascending keeps them
        {{0.2, 0.15, 0.1}, true, 0.06, {0.2, 0.15, 0.1}},              // each neighbour within the tolerance
        {{0.1, 0.2, 0.15}, true, 0.06, {0.1, 0.2, 0.15}},
        {{0.3, 0.1, 0.2, 0.15}, true, 0.06, {0.1, 0.2, 0.15, 0.3}},
        {{0.1, 0.15, 0.2}, false, 0.06, {0.2, 0.15, 0.1}},
        {{}, true, kDefaultPrecision, {}},
        {{INFINITY, 1.0, INFINITY}, true, kDefaultPrecision, {1.0, INFINITY, INFINITY}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.items) + (c.ascending ? " ascending" : " descending"));
        game.dataStructures.precision = c.precision;
        const double l = Num("ds_list_create");
        for (const RValue& v : c.items) Call("ds_list_add", {l, v});
        Call("ds_list_sort", {l, c.ascending ? 0.5 : 0.49});
        EXPECT_EQ(ListItems(l), c.expected);
    }
}

// The plain insertion sort the list sort must agree with.
void ReferenceSort(std::vector<RValue>& v, bool ascending, double precision) {
    // Moves each item left while it and its left neighbour are out of order. Ascending stops as
    // soon as the pair compares equal or smaller, so equal items keep their order. Descending
    // swaps unless the pair is strictly greater, so equal items pass each other and an equal run
    // comes out reversed.
    for (size_t i = 1; i < v.size(); ++i)
        for (size_t j = i; j > 0; --j) {
            const int c = CompareValues(v[j - 1], v[j], precision);
            if (ascending ? c <= 0 : c > 0) break;
            std::swap(v[j - 1], v[j]);
        }
}

// Dense values: many neighbours within the tolerance, exact repeats, strings, and
// occasionally a non-finite real.
RValue DenseValue(std::mt19937& rng, bool nonFinite) {
    // k runs from 0 to 39. 0 to 3 give one of the strings "a" to "d". When non-finite values are
    // asked for, 4 gives an infinity and 5 gives NaN. Everything else is one of 25 steps of 0.025
    // from 0 to 0.6, so under tolerance 0.06 values up to two steps apart compare equal.
    const int k = int(rng() % 40);
    if (k < 4) return RValue::Str(std::string(1, char('a' + k)));
    if (nonFinite && k == 4) return RValue((rng() & 1) ? INFINITY : -INFINITY);
    if (nonFinite && k == 5) return RValue(NAN);
    return RValue(int(rng() % 25) * 0.025);
}

TEST_F(DataStructures, ListSortAgreesWithThePlainInsertionSort) {
    // A fixed seed makes any failing round repeat exactly.
    std::mt19937 rng(11);
    for (int round = 0; round < 3000; ++round) {
        // 3000 rounds cycle through five precisions, each with up to 39 items. Every seventh round
        // mixes in infinities and NaN.
        const double precision = std::vector<double>{0.06, 0.03, kDefaultPrecision, 0, 0.5}[round % 5];
        std::vector<RValue> items(rng() % 40);
        for (RValue& v : items) v = DenseValue(rng, round % 7 == 0);
        const bool ascending = rng() & 1;
        CDS_List list;
        list.items = items;
        // Sorts a bare CDS_List directly, with no game or function table involved.
        list.Sort(ascending, precision);
        ReferenceSort(items, ascending, precision);
        ASSERT_EQ(list.items.size(), items.size());
        for (size_t i = 0; i < items.size(); ++i)
            ASSERT_TRUE(list.items[i] == items[i]) << "round " << round << " position " << i;
    }
}

// The expected order is replayed with a separate generator using the same seed. The list takes 80
// swaps, each of two positions drawn below 10. The game's seed must then equal the replay's, which
// proves the shuffle drew exactly that many numbers.
TEST_F(DataStructures, ShufflesDrawFromTheGameGenerator) {
    const double l = Num("ds_list_create");
    std::vector<RValue> expected;
    for (int i = 0; i < 10; ++i) {
        Call("ds_list_add", {l, double(i)});
        expected.push_back(double(i));
    }
    game.random.seed = 4242;
    RRandom r{4242};
    for (int k = 0; k < 80; ++k) {  // 8n swaps of two independently drawn positions
        const uint32_t i = RandomBelow(r, 10), j = RandomBelow(r, 10);
        std::swap(expected[i], expected[j]);
    }
    Call("ds_list_shuffle", {l});
    EXPECT_EQ(ListItems(l), expected);
    EXPECT_EQ(game.random.seed, r.seed);

    // The grid is filled as x * 10 + y and mirrored in cells by column: index x * 2 + y.
    const double g = Num("ds_grid_create", {3.0, 2.0});
    std::vector<RValue> cells;
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 2; ++y) {
            Call("ds_grid_set", {g, double(x), double(y), double(x * 10 + y)});
            cells.push_back(double(x * 10 + y));
        }
    // 48 swaps for the six cells. Each draws two columns and then two rows in that order,
    // continuing the same sequence after the list shuffle.
    for (int k = 0; k < 48; ++k) {  // column, column, row, row
        const uint32_t x1 = RandomBelow(r, 3), x2 = RandomBelow(r, 3), y1 = RandomBelow(r, 2), y2 = RandomBelow(r, 2);
        std::swap(cells[x1 * 2 + y1], cells[x2 * 2 + y2]);
    }
    Call("ds_grid_shuffle", {g});
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 2; ++y) EXPECT_EQ(Call("ds_grid_get", {g, double(x), double(y)}), cells[x * 2 + y]);
}

// ---- Maps ----

TEST_F(DataStructures, MapKeepsKeysSortedWithRealsFirstAndDuplicatesInOrder) {
    // On an empty map, find_first and find_previous give 0. Keys stay sorted with reals before
    // strings, whatever order they were added in.
    const double m = Num("ds_map_create");
    EXPECT_EQ(Call("ds_map_find_first", {m}), RValue(0.0));
    EXPECT_EQ(Call("ds_map_find_previous", {m, 3.0}), RValue(0.0));
    Call("ds_map_add", {m, S("b"), 1.0});
    Call("ds_map_add", {m, 3.0, 2.0});
    Call("ds_map_add", {m, S("a"), 3.0});
    EXPECT_EQ(MapKeys(m), (std::vector<RValue>{3.0, S("a"), S("b")}));
    EXPECT_EQ(Call("ds_map_find_last", {m}), S("b"));
    EXPECT_EQ(Call("ds_map_find_value", {m, S("a")}), RValue(3.0));

    // Keys are 9, then 5, then 1, then 5 again. The second 5 is placed after the first, so the map
    // holds 1, 5, 5 and 9.
    const double n = Num("ds_map_create");
    Call("ds_map_add", {n, 9.0, S("nine")});
    Call("ds_map_add", {n, 5.0, S("first")});
    Call("ds_map_add", {n, 1.0, S("one")});
    Call("ds_map_add", {n, 5.0, S("second")});  // after the equal key
    // Previous is the greatest key below the probe, and next is the smallest key above it; there
    // is none past either end. find_value gives the first of equal keys, even for 5.000000001
    // under the default precision. The string "9" is not the real 9. "x" lies above every real, so
    // its previous is 9.
    struct Probe {
        const char* fn;
        RValue key, expected;
    } probes[] = {
        {"ds_map_find_previous", 5.0, 1.0}, {"ds_map_find_next", 5.0, 9.0},   {"ds_map_find_previous", 1.0, 0.0},
        {"ds_map_find_next", 9.0, 0.0},     {"ds_map_find_previous", 100.0, 9.0}, {"ds_map_find_next", -3.0, 1.0},
        {"ds_map_find_previous", 6.0, 5.0}, {"ds_map_find_next", 4.0, 5.0},    {"ds_map_find_value", 5.0, S("first")},
        {"ds_map_find_value", 5.000000001, S("first")}, {"ds_map_find_value", 4.0, 0.0}, {"ds_map_exists", 9.0, 1.0},
        {"ds_map_exists", S("9"), 0.0},     {"ds_map_find_previous", S("x"), 9.0},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(std::string(p.fn) + " " + ::testing::PrintToString(p.key));
        EXPECT_EQ(Call(p.fn, {n, p.key}), p.expected);
    }
    // Replace changes the first of the two 5s and adds nothing for the missing key 4. Delete then
    // removes that changed entry, and the second 5 takes over.
    Call("ds_map_replace", {n, 5.0, S("changed")});
    Call("ds_map_replace", {n, 4.0, S("nothing")});
    EXPECT_EQ(Call("ds_map_find_value", {n, 5.0}), S("changed"));
    Call("ds_map_delete", {n, 5.0});  // the first of the two
    EXPECT_EQ(Call("ds_map_find_value", {n, 5.0}), S("second"));
    Call("ds_map_delete", {n, 7.0});
    // Four entries, less the deleted 5 and nothing for the missing 7, leave 3.
    EXPECT_EQ(Num("ds_map_size", {n}), 3);
    const double c = Num("ds_map_create");
    Call("ds_map_copy", {c, n});
    Call("ds_map_clear", {n});
    EXPECT_EQ(Num("ds_map_empty", {n}), 1);
    EXPECT_EQ(MapKeys(c), (std::vector<RValue>{1.0, 5.0, 9.0}));
    EXPECT_TRUE(TakeErrors().empty());
}

// The map as one flat array with the halving searches written out plainly.
struct RReferenceMap {
    // Lower is the first index whose key is at least k, and Upper is the last whose key is at most
    // k; both give -1 when there is none. Each halves the range until fewer than 8 keys are left,
    // then scans them. Keys can be out of exact order under a tolerance, so the map must reproduce
    // this exact halving and scan, not just any correct search.
    std::vector<RValue> keys, values;
    int32_t Lower(const RValue& k, double p) const {
        int32_t a = 0, b = int32_t(keys.size()) - 1;
        while (b - a >= 8) {
            const int32_t m = (a + b) / 2;
            if (CompareValues(keys[m], k, p) < 0) a = m + 1;
            else b = m;
        }
        for (int32_t i = a; i <= b; ++i)
            if (CompareValues(keys[i], k, p) >= 0) return i;
        return -1;
    }
    int32_t Upper(const RValue& k, double p) const {
        int32_t a = 0, b = int32_t(keys.size()) - 1;
        while (b - a >= 8) {
            const int32_t m = (a + b) / 2;
            if (CompareValues(keys[m], k, p) > 0) b = m - 1;
            else a = m;
        }
        for (int32_t i = b; i >= a; --i)
            if (CompareValues(keys[i], k, p) <= 0) return i;
        return -1;
    }
};

// Strings sharing long prefixes, some of them prefixes of others, now and then a real;
// narrow ones all start with "ke".
RValue PrefixedKey(std::mt19937& rng, bool narrow) {
    // Narrow keys use only the first six stems, all starting with "ke". Wide keys may also use the
    // empty and the one-letter stem, and one in twenty is a real from 0 to 49. Each key then gains
    // up to three digits from 0 to 2.
    static const char* kStems[] = {"key", "key_1", "key_12", "kez", "key_", "key_1\xff", "", "k"};
    if (!narrow && rng() % 20 == 0) return RValue(double(rng() % 50));
    std::string s = kStems[rng() % (narrow ? 6 : 8)];
    for (int n = int(rng() % 4); n > 0; --n) s += char('0' + rng() % 3);
    return RValue::Str(s);
}

TEST_F(DataStructures, MapSearchesMatchTheFlatArrayAtEverySize) {
    // A fixed seed keeps every run alike.
    std::mt19937 rng(5);
    // The tolerance of 0.06 puts keys out of exact order (the plain halving then runs);
    // the others keep them in order (the fenced search runs), until a NaN key arrives.
    // The last rounds use keys with long shared prefixes, probed with others.
    for (double precision : {0.06, kDefaultPrecision, 0.0, -1.0, -2.0, -3.0}) {
        // The negative entries of the list are markers: -1 adds a NaN key at step 3000, while -2
        // and -3 use prefixed keys, narrow for -3. Each of them then runs at the default
        // precision.
        const bool addNaN = precision == -1.0, prefixed = precision <= -2.0, narrow = precision == -3.0;
        if (precision < 0) precision = kDefaultPrecision;
        auto nextKey = [&] { return prefixed ? PrefixedKey(rng, narrow) : DenseValue(rng, false); };
        auto nextProbe = [&] { return prefixed ? PrefixedKey(rng, false) : DenseValue(rng, true); };
        SCOPED_TRACE(precision);
        CDS_Map map;
        RReferenceMap ref;
        auto check = [&](const RValue& probe) {
            const int32_t lower = ref.Lower(probe, precision);
            // The map's positions from Lower and Upper must equal the reference's indexes for
            // every probe, including -1 when there is no such key.
            ASSERT_EQ(map.PositionOf(map.Lower(probe, precision)), lower);
            ASSERT_EQ(map.PositionOf(map.Upper(probe, precision)), ref.Upper(probe, precision));
            // The value of the first equal entry (through the string index once the map is large).
            const RValue* found = map.FindValue(probe, precision);
            if (lower >= 0 && CompareValues(ref.keys[lower], probe, precision) == 0) {
                ASSERT_NE(found, nullptr);
                ASSERT_TRUE(*found == ref.values[lower]);
            } else {
                ASSERT_EQ(found, nullptr);
            }
        };
        for (int step = 0; step < 6000; ++step) {
            RValue key = nextKey();
            if (addNaN && step == 3000) key = RValue(NAN);
            const int op = int(rng() % 10);
            // Seven steps in ten insert, as does any step while the map is empty. The key goes
            // after the last equal key, so equal keys keep their insertion order. A key smaller
            // than all gets an Upper of -1 and goes in at 0.
            if (op < 7 || ref.keys.empty()) {  // grows past several block splits
                const int32_t pos = ref.Upper(key, precision) + 1;
                const CDS_Map::RPlace at = map.Upper(key, precision);
                ASSERT_EQ(map.PositionOf(at) + 1, pos);
                map.InsertAfter(at, key, double(step));
                ref.keys.insert(ref.keys.begin() + pos, key);
                ref.values.insert(ref.values.begin() + pos, double(step));
            } else {
                // Otherwise the first key at or above the drawn key is erased, if there is one.
                const int32_t pos = ref.Lower(key, precision);
                const CDS_Map::RPlace at = map.Lower(key, precision);
                ASSERT_EQ(map.PositionOf(at), pos);
                // A place that found nothing is false. Its position is then -1, and nothing is
                // erased from either side.
                if (at) {
                    map.Erase(at);
                    ref.keys.erase(ref.keys.begin() + pos);
                    ref.values.erase(ref.values.begin() + pos);
                }
            }
            check(nextProbe());
            // Copy construction followed by assignment, at steps 0, 1500, 3000 and 4500. Both must
            // carry the index along.
            if (step % 1500 == 0) {  // copies carry the index along
                CDS_Map copy(map);
                map = copy;
            }
        }
        // Only a tolerance of 0.06 or a NaN key may leave the keys out of exact order.
        EXPECT_EQ(map.InOrder(), precision != 0.06 && !addNaN);
        ASSERT_EQ(map.Count(), int32_t(ref.keys.size()));
        for (int32_t i = 0; i < map.Count(); ++i) {
            ASSERT_TRUE(map.KeyAt(map.PlaceOf(i)) == ref.keys[i]);
            ASSERT_TRUE(map.ValueAt(map.PlaceOf(i)) == ref.values[i]);
        }
        // And while shrinking to nothing, which merges and drops blocks.
        while (map.Count() > 0) {
            const int32_t pos = int32_t(rng() % uint32_t(map.Count()));
            map.Erase(map.PlaceOf(pos));
            ref.keys.erase(ref.keys.begin() + pos);
            ref.values.erase(ref.values.begin() + pos);
            check(nextProbe());
        }
        EXPECT_TRUE(map.InOrder());
    }
}

// The string table built over a map of many blocks, where runs of equal keys cross block
// edges: the first entry of each run is the one found, after inserts into the searched map
// and after the first of a run is erased.
TEST_F(DataStructures, MapIndexBuiltOverManyBlocksFindsTheFirstOfEachRun) {
    // 300 string keys get 6000 random inserts, each after its equal run, so runs[k] lists a key's
    // values in map order and its front is the one FindValue must return.
    constexpr int kKeys = 300;
    CDS_Map map;
    std::vector<std::vector<double>> runs(kKeys);  // each key's values in map order
    auto key = [](int k) { return RValue::Str("key" + std::to_string(k)); };
    auto insert = [&](int k, double value) {
        map.InsertAfter(map.Upper(key(k), kDefaultPrecision), key(k), value);
        runs[k].push_back(value);
    };
    auto check = [&] {
        for (int k = 0; k < kKeys; ++k) {
            const RValue* found = map.FindValue(key(k), kDefaultPrecision);
            if (runs[k].empty()) {
                ASSERT_EQ(found, nullptr) << k;
            } else {
                ASSERT_NE(found, nullptr) << k;
                ASSERT_TRUE(*found == RValue(runs[k].front())) << k;
            }
        }
    };
    std::mt19937 rng(11);
    for (int i = 0; i < 6000; ++i) insert(int(rng() % kKeys), double(i));
    ASSERT_TRUE(map.InOrder());
    // Then 3000 more inserts go into a map that has already been searched. After that, the first
    // entry of every third key is erased through Lower.
    check();  // the first search builds the table
    for (int i = 6000; i < 9000; ++i) insert(int(rng() % kKeys), double(i));
    check();
    for (int k = 0; k < kKeys; k += 3) {  // the second of each run takes over
        if (runs[k].empty()) continue;
        map.Erase(map.Lower(key(k), kDefaultPrecision));
        runs[k].erase(runs[k].begin());
    }
    check();
    // "key" is a prefix of every stored key but is not one itself, so it must not be found.
    EXPECT_EQ(map.FindValue(RValue::Str("key"), kDefaultPrecision), nullptr);
}

// ---- Priority queues ----

TEST_F(DataStructures, PriorityQueueKeepsInsertionOrderAndTheFirstOfEqualPriorities) {
    // On an empty queue, find_min and delete_max give 0. The priorities are a 1, b 0, c 2, d 0 and
    // e 2. The minimum is b, ahead of the equal d, and the maximum is c, ahead of the equal e.
    // Both ties go to the entry that was added first.
    const double p = Num("ds_priority_create");
    EXPECT_EQ(Call("ds_priority_find_min", {p}), RValue(0.0));
    EXPECT_EQ(Call("ds_priority_delete_max", {p}), RValue(0.0));
    const std::pair<RValue, double> entries[] = {{S("a"), 1}, {S("b"), 0}, {S("c"), 2}, {S("d"), 0}, {S("e"), 2}};
    for (const auto& [v, prio] : entries) Call("ds_priority_add", {p, v, prio});
    EXPECT_EQ(Call("ds_priority_find_min", {p}), S("b"));
    EXPECT_EQ(Call("ds_priority_find_max", {p}), S("c"));
    EXPECT_EQ(Call("ds_priority_delete_min", {p}), S("b"));  // e moves into b's place
    // With e now in b's old slot, e comes before c and wins the tie for maximum. The minimum is d,
    // at priority 0.
    EXPECT_EQ(Call("ds_priority_find_max", {p}), S("e"));
    EXPECT_EQ(Call("ds_priority_find_min", {p}), S("d"));
    // Looking up a missing value gives 0.
    EXPECT_EQ(Call("ds_priority_find_priority", {p, S("c")}), RValue(2.0));
    EXPECT_EQ(Call("ds_priority_find_priority", {p, S("z")}), RValue(0.0));
    Call("ds_priority_change_priority", {p, S("a"), -1.0});
    EXPECT_EQ(Call("ds_priority_delete_min", {p}), S("a"));
    Call("ds_priority_delete_value", {p, S("e")});
    Call("ds_priority_delete_value", {p, S("nothing")});
    // Of the five, b and a were deleted from the minimum and e by value; deleting "nothing"
    // changes nothing. That leaves c and d.
    EXPECT_EQ(Num("ds_priority_size", {p}), 2);
    const double c = Num("ds_priority_create");
    Call("ds_priority_copy", {c, p});
    EXPECT_EQ(Call("ds_priority_delete_max", {p}), S("c"));
    EXPECT_EQ(Call("ds_priority_delete_max", {p}), S("d"));
    EXPECT_EQ(Num("ds_priority_empty", {p}), 1);
    EXPECT_EQ(Num("ds_priority_size", {c}), 2);
    Call("ds_priority_clear", {c});
    EXPECT_EQ(Num("ds_priority_empty", {c}), 1);
    // With a tolerance the scan keeps its first entry while later ones stay within it.
    Call("ds_set_precision", {0.1});
    // Adds values 2, 1.5 and 1.1 at priorities 0.2, 0.15 and 0.11. Each later priority is within
    // 0.1 of 0.2, the best so far (0.11 by 0.09), so value 2 stays the minimum.
    for (double prio : {0.2, 0.15, 0.11}) Call("ds_priority_add", {c, prio * 10, prio});
    EXPECT_EQ(Call("ds_priority_find_min", {c}), RValue(2.0));
    EXPECT_TRUE(TakeErrors().empty());
}

// The priority queue written out plainly: scans from the first entry.
struct RReferencePriority {
    // Scan keeps the first entry and replaces it only when a later one is strictly better by the
    // signed comparison: -1 for the minimum, 1 for the maximum. Each entry is compared with the
    // current best, not with its neighbour. Remove moves the last entry into the gap and shrinks
    // the array by one.
    std::vector<RValue> values, priorities;
    int32_t Scan(double p, int sign) const {
        if (values.empty()) return -1;
        int32_t best = 0;
        for (int32_t i = 1; i < int32_t(values.size()); ++i)
            if (CompareValues(priorities[i], priorities[best], p) * sign > 0) best = i;
        return best;
    }
    int32_t Find(const RValue& v, double p) const {
        for (int32_t i = 0; i < int32_t(values.size()); ++i)
            if (CompareValues(values[i], v, p) == 0) return i;
        return -1;
    }
    void Remove(int32_t i) {
        if (i + 1 < int32_t(values.size())) {
            values[i] = values.back();
            priorities[i] = priorities.back();
        }
        values.pop_back();
        priorities.pop_back();
    }
};

TEST_F(DataStructures, PriorityQueueAgreesWithThePlainScans) {
    // Eight rounds cycle four precisions, and the last two rounds add infinities and NaN.
    std::mt19937 rng(8);
    for (int round = 0; round < 8; ++round) {
        const double precision = std::vector<double>{0.06, kDefaultPrecision, 0.0, 0.03}[round % 4];
        const bool nonFinite = round >= 6;
        SCOPED_TRACE(round);
        CDS_Priority pq;
        RReferencePriority ref;
        for (int step = 0; step < 4000; ++step) {
            // Six steps in twelve add, as does any step while the queue is empty. 6 deletes the
            // minimum and 7 the maximum. 8 deletes a found value and 9 changes its priority. 10
            // copies only on every fiftieth step, and 11 does nothing.
            const int op = int(rng() % 12);
            const RValue v = DenseValue(rng, nonFinite), prio = DenseValue(rng, nonFinite);
            if (op < 6 || ref.values.empty()) {
                pq.Add(v, prio);
                ref.values.push_back(v);
                ref.priorities.push_back(prio);
            } else if (op < 8) {
                const int32_t i = ref.Scan(precision, op == 6 ? -1 : 1);
                // The found index must match the reference's before both remove it, so the order
                // of entries stays the same on both sides.
                ASSERT_EQ(op == 6 ? pq.FindMin(precision) : pq.FindMax(precision), i) << step;
                pq.Remove(i);
                ref.Remove(i);
            } else if (op < 10) {
                const int32_t i = ref.Find(v, precision);
                ASSERT_EQ(pq.FindValue(v, precision), i) << step;
                if (i >= 0 && op == 8) {
                    pq.Remove(i);
                    ref.Remove(i);
                } else if (i >= 0) {
                    pq.SetPriority(i, prio);
                    ref.priorities[i] = prio;
                }
            } else if (op == 10 && step % 50 == 0) {  // copies start a fresh index
                CDS_Priority copy(pq);
                pq = copy;
            }
            // After every step, whatever it did, the minimum and maximum must agree with the plain
            // scans.
            ASSERT_EQ(pq.FindMin(precision), ref.Scan(precision, -1)) << step;
            ASSERT_EQ(pq.FindMax(precision), ref.Scan(precision, 1)) << step;
        }
        // The final arrays must match entry by entry, which checks that removal moved the same
        // entries.
        for (int32_t i = 0; i < pq.Count(); ++i) {
            ASSERT_TRUE(pq.Value(i) == ref.values[i]);
            ASSERT_TRUE(pq.Priority(i) == ref.priorities[i]);
        }
    }
}

// ---- Grids ----

TEST_F(DataStructures, GridCellsCombineOnlyInside) {
    // Cell (1, 1) takes each step in turn. Adding a string to a real replaces it, and "s" plus "t"
    // gives "st". Multiplying a string leaves it alone, and adding 4 to "st" replaces it with 4.
    // 2.5 and 0.5 round with ties to even to (2, 0).
    const double g = Num("ds_grid_create", {3.0, 2.0});
    EXPECT_EQ(Num("ds_grid_width", {g}), 3);
    EXPECT_EQ(Num("ds_grid_height", {g}), 2);
    struct Step {
        const char* fn;
        double x, y;
        RValue v, expected;  // the cell afterwards
    } steps[] = {
        {"ds_grid_set", 1, 1, 5.0, 5.0},          {"ds_grid_add", 1, 1, 2.0, 7.0},
        {"ds_grid_multiply", 1, 1, 3.0, 21.0},    {"ds_grid_add", 1, 1, S("s"), S("s")},   // kinds differ: set
        {"ds_grid_add", 1, 1, S("t"), S("st")},   {"ds_grid_multiply", 1, 1, 2.0, S("st")},
        {"ds_grid_add", 1, 1, 4.0, 4.0},          {"ds_grid_set", 2.5, 0.5, 6.0, 6.0},     // rounds to (2, 0)
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.fn) + " " + ::testing::PrintToString(s.v));
        Call(s.fn, {g, s.x, s.y, s.v});
        EXPECT_EQ(Call("ds_grid_get", {g, s.x, s.y}), s.expected);
    }
    // Writes outside the 3 by 2 grid are ignored, and reads outside it give 0.
    const std::pair<double, double> outside[] = {{3.0, 0.0}, {0.0, 2.0}, {-1.0, 0.0}};
    for (auto [x, y] : outside) {
        Call("ds_grid_set", {g, x, y, 9.0});
        EXPECT_EQ(Call("ds_grid_get", {g, x, y}), RValue(0.0));
    }
    Call("ds_grid_clear", {g, S("c")});
    EXPECT_EQ(Call("ds_grid_get", {g, 0.0, 1.0}), S("c"));
    // Resizing to 2 by 3 keeps the overlapping cells, and the new row reads 0.
    Call("ds_grid_resize", {g, 2.0, 3.0});
    EXPECT_EQ(Call("ds_grid_get", {g, 1.0, 1.0}), S("c"));
    EXPECT_EQ(Call("ds_grid_get", {g, 1.0, 2.0}), RValue(0.0));
    EXPECT_EQ(Num("ds_grid_height", {g}), 3);
    const double e = Num("ds_grid_create", {-4.0, 3.0});  // a negative size counts as 0
    EXPECT_EQ(Num("ds_grid_width", {e}), 0);
    Call("ds_grid_set_region", {e, 0.0, 0.0, 5.0, 5.0, 1.0});
    EXPECT_EQ(Num("ds_grid_get_sum", {e, 0.0, 0.0, 5.0, 5.0}), 0);
    EXPECT_TRUE(TakeErrors().empty());
    // A grid this large is refused with -1 and a message. A resize this large leaves the old width
    // of 2 and reports one error.
    EXPECT_EQ(Num("ds_grid_create", {1e6, 1e6}), -1);
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{"Trying to create a grid that is too large."});
    Call("ds_grid_resize", {g, 1e9, 1e9});
    EXPECT_EQ(Num("ds_grid_width", {g}), 2);
    EXPECT_EQ(TakeErrors().size(), 1u);
}

TEST_F(DataStructures, GridRegionsAndDisksClipAndSearchColumnByColumn) {
    // Every cell holds x * 10 + y, so each value tells its own place.
    const double g = Num("ds_grid_create", {5.0, 4.0});
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 4; ++y) Call("ds_grid_set", {g, double(x), double(y), double(x * 10 + y)});
    // Corners may come in either order and are clipped to the grid, so (3, 2) and (1, 1) sum x 1
    // to 3 and y 1 to 2 to 129. A disk holds the cells within the radius of the centre: from (0.4,
    // 0.4), the cell (0, 0) is about 0.57 away, so that disk is empty and its maximum is
    // -100000000. Searches give the place of the value, or 0 when it is absent.
    struct Query {
        const char* fn;
        std::vector<double> args;  // after the id
        double expected;
    } queries[] = {
        {"ds_grid_get_sum", {3, 2, 1, 1}, 11 + 12 + 21 + 22 + 31 + 32},       // corners in any order
        {"ds_grid_get_sum", {-5, -5, 0, 0}, 0},                              // clipped to (0, 0)
        {"ds_grid_get_max", {0, 0, 9, 9}, 43},
        {"ds_grid_get_min", {2, 1, 4, 3}, 21},
        {"ds_grid_get_mean", {0, 0, 1, 1}, (0 + 1 + 10 + 11) / 4.0},
        {"ds_grid_get_sum", {6, 6, 9, 9}, 0},                                // entirely outside
        {"ds_grid_get_disk_sum", {2, 2, 1}, 22 + 12 + 32 + 21 + 23},         // distance ≤ r
        {"ds_grid_get_disk_max", {0.2, 0.2, 0.5}, 0},                        // only (0, 0) is within 0.5
        {"ds_grid_get_disk_max", {0.4, 0.4, 0.5}, -100000000},               // (0, 0) is 0.57 away: nothing
        {"ds_grid_get_disk_min", {4.4, 3.4, 0.9}, 43},                       // only (4, 3)
        {"ds_grid_get_disk_mean", {10, 10, 1}, 0},
        {"ds_grid_value_exists", {0, 0, 4, 3, 31}, 1},
        {"ds_grid_value_x", {0, 0, 4, 3, 31}, 3},
        {"ds_grid_value_y", {0, 0, 4, 3, 31}, 1},
        {"ds_grid_value_x", {0, 0, 4, 3, 99}, 0},                            // absent: 0
        {"ds_grid_value_exists", {0, 0, 2, 3, 31}, 0},                       // outside the rectangle
        {"ds_grid_value_disk_exists", {3, 1, 0.5, 31.000000001}, 1},
        {"ds_grid_value_disk_y", {3, 3, 2, 32}, 2},
        {"ds_grid_value_disk_x", {0, 0, 1, 32}, 0},
    };
    for (const Query& q : queries) {
        SCOPED_TRACE(std::string(q.fn) + " " + ::testing::PrintToString(q.args));
        RValue a[kMaxArguments];
        a[0] = g;
        for (size_t i = 0; i < q.args.size(); ++i) a[i + 1] = q.args[i];
        RValue r;
        game.language.functions.Call(game.language.functions.Find(q.fn), nullptr, nullptr, int32_t(q.args.size() + 1), r, a);
        EXPECT_EQ(r.real, q.expected);
    }
    // The first equal cell in column order: (1, 3) comes before (2, 0).
    Call("ds_grid_set", {g, 1.0, 3.0, 7.0});
    Call("ds_grid_set", {g, 2.0, 0.0, 7.0});
    EXPECT_EQ(Num("ds_grid_value_x", {g, 0.0, 0.0, 4.0, 3.0, 7.0}), 1);
    EXPECT_EQ(Num("ds_grid_value_y", {g, 0.0, 0.0, 4.0, 3.0, 7.0}), 3);
    // Strings are skipped by the statistics.
    Call("ds_grid_clear", {g, S("s")});
    EXPECT_EQ(Num("ds_grid_get_max", {g, 0.0, 0.0, 4.0, 3.0}), -100000000);
    EXPECT_EQ(Num("ds_grid_get_min", {g, 0.0, 0.0, 4.0, 3.0}), 100000000);
    EXPECT_EQ(Num("ds_grid_get_mean", {g, 0.0, 0.0, 4.0, 3.0}), 0);
    EXPECT_EQ(Num("ds_grid_value_disk_exists", {g, 2.0, 2.0, 9.0, S("s")}), 1);
    // Region and disk combinations.
    Call("ds_grid_clear", {g, 1.0});
    Call("ds_grid_add_region", {g, 4.0, 3.0, 3.0, 2.0, 1.0});
    Call("ds_grid_multiply_disk", {g, 0.0, 0.0, 1.0, 5.0});
    Call("ds_grid_set_disk", {g, 4.0, 0.0, 0.0, S("p")});
    const char* kExpected[4] = {"55111", "51111", "11122", "11122"};  // rows, top first
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            const RValue cell = Call("ds_grid_get", {g, double(x), double(y)});
            if (x == 4 && y == 0) EXPECT_EQ(cell, S("p"));
            else EXPECT_EQ(cell, RValue(double(kExpected[y][x] - '0'))) << x << "," << y;
        }
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(DataStructures, GridRegionsCombineIntoGridsEvenIntoThemselves) {
    // Builds a grid of the given size with each cell x * 10 + y, as above.
    auto numbered = [&](double w, double h) {
        const double g = Num("ds_grid_create", {w, h});
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y) Call("ds_grid_set", {g, double(x), double(y), double(x * 10 + y)});
        return g;
    };
    // Lists cells row by row, top row first.
    auto cells = [&](double g) {
        std::vector<double> out;
        for (int y = 0; y < Num("ds_grid_height", {g}); ++y)
            for (int x = 0; x < Num("ds_grid_width", {g}); ++x) out.push_back(Num("ds_grid_get", {g, double(x), double(y)}));
        return out;
    };
    // Shifted one to the right onto itself: every cell gains its left neighbour's old value.
    double g = numbered(3, 2);
    // The two-by-three source region lands one column to the right, and its last column falls off
    // the grid. Each cell adds the old value of its left neighbour: (2, 1) becomes 21 + 11 = 32,
    // not 21 + 12, so the source is read as it was before the call.
    Call("ds_grid_add_grid_region", {g, g, 0.0, 0.0, 2.0, 1.0, 1.0, 0.0});
    EXPECT_EQ(cells(g), (std::vector<double>{0, 10, 30, 1, 12, 32}));
    // Onto itself in place: nothing changes, strings included.
    g = numbered(2, 2);
    Call("ds_grid_set", {g, 1.0, 1.0, S("keep")});
    Call("ds_grid_set_grid_region", {g, g, 0.0, 0.0, 1.0, 1.0, 0.0, 0.0});
    EXPECT_EQ(Call("ds_grid_get", {g, 1.0, 1.0}), S("keep"));
    // Shifted left and up onto itself.
    g = numbered(3, 2);
    // Source (1, 1) to (2, 1) goes to (0, 0), so the top row starts 11 and 21. The rest of the
    // grid is untouched.
    Call("ds_grid_set_grid_region", {g, g, 1.0, 1.0, 2.0, 1.0, 0.0, 0.0});
    EXPECT_EQ(cells(g), (std::vector<double>{11, 21, 20, 1, 11, 21}));
    // Negative target start: the source start moves by the same amount.
    const double src = numbered(4, 4), dst = Num("ds_grid_create", {3.0, 3.0});
    // The target x of -1 is clipped to 0, and the source x moves from 0 to 1 with it. Row 1 of dst
    // therefore takes 10, 20 and 30 from source row 0, and row 2 takes 11, 21 and 31.
    Call("ds_grid_set_grid_region", {dst, src, 3.0, 3.0, 0.0, 0.0, -1.0, 1.0});
    EXPECT_EQ(cells(dst), (std::vector<double>{0, 0, 0, 10, 20, 30, 11, 21, 31}));
    // Placed at (2, 2), only one cell fits: 31 times source (0, 0), which is 0.
    Call("ds_grid_multiply_grid_region", {dst, src, 0.0, 0.0, 9.0, 9.0, 2.0, 2.0});  // cut to one cell
    EXPECT_EQ(cells(dst), (std::vector<double>{0, 0, 0, 10, 20, 30, 11, 21, 0}));
    Call("ds_grid_set_grid_region", {dst, src, 0.0, 0.0, 1.0, 1.0, 3.0, 0.0});  // entirely outside
    EXPECT_EQ(cells(dst)[2], 0);
    const double copy = Num("ds_grid_create", {1.0, 1.0});
    // Copying into a 1 by 1 grid gives it the source's size, since cells walks the target's own
    // width and height.
    Call("ds_grid_copy", {copy, src});
    EXPECT_EQ(cells(copy), cells(src));
    EXPECT_TRUE(TakeErrors().empty());
}

// ---- Text forms ----

TEST_F(DataStructures, TextFormsAreUppercaseHexOfTheStreamLayout) {
    // The expected strings fix the written layout byte for byte, in uppercase digits, for a stack,
    // a map, a grid and a priority queue.
    const double s = Num("ds_stack_create");
    Call("ds_stack_push", {s, 1.0});
    Call("ds_stack_push", {s, S("A")});
    EXPECT_EQ(Text("ds_stack_write", {s}),
              "65000000" "02000000"
              "00000000" "000000000000F03F" "00000000"
              "01000000" "0000000000000000" "01000000" "41");
    const double m = Num("ds_map_create");
    Call("ds_map_add", {m, S("k"), 2.0});
    EXPECT_EQ(Text("ds_map_write", {m}),
              "91010000" "01000000"
              "01000000" "0000000000000000" "01000000" "6B"
              "00000000" "0000000000000040" "00000000");
    const double g = Num("ds_grid_create", {2.0, 1.0});
    Call("ds_grid_set", {g, 1.0, 0.0, -2.0});
    EXPECT_EQ(Text("ds_grid_write", {g}),
              "59020000" "02000000" "01000000"
              "00000000" "0000000000000000" "00000000"
              "00000000" "00000000000000C0" "00000000");
    const double p = Num("ds_priority_create");
    Call("ds_priority_add", {p, S("v"), 1.0});
    EXPECT_EQ(Text("ds_priority_write", {p}),
              "F5010000" "01000000"
              "00000000" "000000000000F03F" "00000000"
              "01000000" "0000000000000000" "01000000" "76");
}

TEST_F(DataStructures, EveryKindReadsBackWhatItWrote) {
    // Every kind gets the same awkward values: negative zero, the empty string, 1e300, and a
    // nine-character string with a zero byte inside. The map uses each value as a key, and the
    // priority queue uses each value as a priority.
    const double s = Num("ds_stack_create"), q = Num("ds_queue_create"), l = Num("ds_list_create");
    const double m = Num("ds_map_create"), p = Num("ds_priority_create"), g = Num("ds_grid_create", {3.0, 2.0});
    const RValue values[] = {1.5, S("text"), -0.0, S(""), 1e300, RValue::Str(std::string_view("with\0byte", 9))};
    int i = 0;
    for (const RValue& v : values) {
        Call("ds_stack_push", {s, v});
        Call("ds_queue_enqueue", {q, v});
        Call("ds_list_add", {l, v});
        Call("ds_map_add", {m, v, double(i)});
        Call("ds_priority_add", {p, double(i), v});
        Call("ds_grid_set", {g, double(i % 3), double(i / 3), v});
        ++i;
    }
    // Three dequeues move the queue's head off the start, and that state must also survive the
    // text form.
    for (int k = 0; k < 3; ++k) Call("ds_queue_dequeue", {q});
    for (const char* kind : {"stack", "queue", "list", "map", "priority", "grid"}) {
        SCOPED_TRACE(kind);
        const std::string prefix = std::string("ds_") + kind;
        const double id = prefix == "ds_stack" ? s : prefix == "ds_queue" ? q : prefix == "ds_list" ? l
                          : prefix == "ds_map" ? m : prefix == "ds_priority" ? p : g;
        const std::string text = Text(prefix + "_write", {id});
        // Reads into a new container, a 1 by 1 grid for the grid, which must then write out the
        // same text.
        const double fresh = prefix == "ds_grid" ? Num("ds_grid_create", {1.0, 1.0}) : Num(prefix + "_create");
        Call(prefix + "_read", {fresh, RValue::Str(text)});
        EXPECT_EQ(Text(prefix + "_write", {fresh}), text);
        // Lowercase digits read as well.
        std::string lower = text;
        for (char& c : lower) c = char(std::tolower(c));
        const double again = prefix == "ds_grid" ? Num("ds_grid_create", {1.0, 1.0}) : Num(prefix + "_create");
        Call(prefix + "_read", {again, RValue::Str(lower)});
        EXPECT_EQ(Text(prefix + "_write", {again}), text);
    }
    // After three dequeues the head is the fourth value, the empty string.
    EXPECT_EQ(Call("ds_queue_head", {q}), S(""));
    EXPECT_EQ(Call("ds_map_find_value", {m, S("text")}), RValue(1.0));
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(DataStructures, DamagedOrForeignTextLeavesTheContainerAlone) {
    // Every case below must leave the list holding just 7.
    const double l = Num("ds_list_create");
    Call("ds_list_add", {l, 7.0});
    const std::string good = Text("ds_list_write", {l});
    const double s = Num("ds_stack_create");
    Call("ds_stack_push", {s, 1.0});
    const std::string stackText = Text("ds_stack_write", {s});
    // Text for another kind is ignored without a report. Text that is short, not hexadecimal, or
    // has a count it cannot hold or a negative count is reported as damaged.
    struct Case {
        std::string text;
        bool reported;
    } cases[] = {
        {stackText, false},                                 // another kind: silently unchanged
        {"", true},                                         // ends before the kind number
        {"2D01", true},
        {good.substr(0, good.size() - 2), true},            // one byte short
        {"ZZ" + good.substr(2), true},                      // not hexadecimal
        {good.substr(0, 40) + "G" + good.substr(41), true},
        {"2D010000FFFFFF7F", true},                         // a count the text cannot hold
        {"2D010000FFFFFFFF", true},                         // a negative count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Call("ds_list_read", {l, RValue::Str(c.text)});
        EXPECT_EQ(Text("ds_list_write", {l}), good);
        EXPECT_EQ(TakeErrors(), c.reported ? std::vector<std::string>{kDamaged} : std::vector<std::string>{});
    }
    // An unpaired last character is ignored.
    Call("ds_list_read", {l, RValue::Str(good + "F")});
    EXPECT_TRUE(TakeErrors().empty());

    // Checks of single kinds: a queue whose head passes its tail, a grid of negative width.
    const double q = Num("ds_queue_create"), g = Num("ds_grid_create", {1.0, 1.0});
    // The four texts are bad as a whole for their own kind, and each must be reported once. The
    // grid keeps its width of 1 and the queue stays empty.
    Call("ds_queue_read", {q, S("C9000000" "01000000" "02000000" "00000000")});
    Call("ds_queue_read", {q, S("C9000000" "05000000" "00000000" "00000000")});
    Call("ds_grid_read", {g, S("59020000" "FFFFFFFF" "01000000")});
    Call("ds_grid_read", {g, S("59020000" "FFFF0000" "FFFF0000")});
    EXPECT_EQ(TakeErrors(), std::vector<std::string>(4, kDamaged));
    EXPECT_EQ(Num("ds_grid_width", {g}), 1);
    EXPECT_EQ(Num("ds_queue_size", {q}), 0);
}

// For every kind, the written text gets 400 rounds of one to three random hex digit changes, and
// one round in three also cuts it short. Each result is read, and whatever was accepted is written
// out again. No read may fail harmfully; the number of reports is not checked, so they are cleared
// at the end.
TEST_F(DataStructures, MutatedTextNeverBreaksAReader) {
    const double ids[6] = {Num("ds_stack_create"), Num("ds_queue_create"), Num("ds_list_create"),
                           Num("ds_map_create"),   Num("ds_priority_create"), Num("ds_grid_create", {2.0, 2.0})};
    const char* kinds[6] = {"stack", "queue", "list", "map", "priority", "grid"};
    Call("ds_stack_push", {ids[0], S("x")});
    Call("ds_queue_enqueue", {ids[1], 2.0});
    Call("ds_list_add", {ids[2], S("y")});
    Call("ds_map_add", {ids[3], 1.0, S("z")});
    Call("ds_priority_add", {ids[4], 3.0, 4.0});
    std::mt19937 rng(3);
    const char kDigits[] = "0123456789ABCDEF";
    for (int k = 0; k < 6; ++k) {
        const std::string prefix = std::string("ds_") + kinds[k];
        const std::string text = Text(prefix + "_write", {ids[k]});
        const double target = k == 5 ? Num("ds_grid_create", {1.0, 1.0}) : Num(prefix + "_create");
        for (int round = 0; round < 400; ++round) {
            std::string t = text;
            // rng() % t.size() stays inside the string, which is never empty at this point.
            for (int n = 1 + int(rng() % 3); n > 0; --n) t[rng() % t.size()] = kDigits[rng() % 16];
            if (rng() % 3 == 0) t.resize(rng() % t.size());
            Call(prefix + "_read", {target, RValue::Str(t)});
            Text(prefix + "_write", {target});  // whatever was accepted writes out again
        }
    }
    TakeErrors();
}

}  // namespace
