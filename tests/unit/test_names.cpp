// The built-in constant table and the event names used in error headers.
#include <gtest/gtest.h>

#include <cstring>
#include <numbers>
#include <set>
#include <string>

#include "code/Event_Name.h"
#include "game/Game_Constants.h"
#include "game/Game_State.h"

namespace {

// Linear scan with an exact, case-sensitive strcmp; returns a pointer into the table, or nullptr
// when no entry has the name, so callers must check before reading the value.
const RBuiltinConstant* FindConstant(const char* name) {
    for (size_t i = 0; i < kBuiltinConstantCount; ++i)
        if (std::strcmp(kBuiltinConstants[i].name, name) == 0) return &kBuiltinConstants[i];
    return nullptr;
}

}  // namespace

// Pins the table size and its first and last entries, so adding, dropping or reordering constants
// fails here; set::insert reports false for a second entry of a name, and the streamed name says
// which one.
TEST(Constants, CountAndUniqueNames) {
    EXPECT_EQ(kBuiltinConstantCount, 289u);
    std::set<std::string> names;
    for (size_t i = 0; i < kBuiltinConstantCount; ++i)
        EXPECT_TRUE(names.insert(kBuiltinConstants[i].name).second) << kBuiltinConstants[i].name;
    EXPECT_STREQ(kBuiltinConstants[0].name, "self");
    EXPECT_STREQ(kBuiltinConstants[kBuiltinConstantCount - 1].name, "ef_snow");
}

TEST(Constants, SpotValues) {
    // Values are compared exactly, and different names may share a value: c_silver and c_ltgray
    // are both 12632256, while self and mb_any are both -1.
    const struct {
        const char* name;
        double value;
    } cases[] = {
        {"self", -1},
        {"local", -7},
        {"true", 1},
        {"pi", std::numbers::pi},
        {"pr_trianglefan", 6},
        {"c_orange", 4235519},
        {"c_silver", 12632256},
        {"c_ltgray", 12632256},
        {"bm_src_alpha_sat", 11},
        {"se_equalizer", 64},
        {"mb_any", -1},
        {"vk_return", 13},
        {"vk_f12", 123},
        {"vk_numpad9", 105},
        {"vk_ralt", 165},
        {"ev_trigger", 11},
        {"ev_global_release", 13},
        {"ev_joystick2_button8", 43},
        {"ev_mouse_wheel_down", 61},
        {"ev_user15", 25},
        {"ev_close_button", 30},
        {"fa_archive", 32},
        {"cr_arrrow", -2},
        {"cr_size_all", -22},
        {"pt_shape_snow", 13},
        {"ps_change_motion", 2},
        {"ef_snow", 11},
    };
    for (const auto& c : cases) {
        const RBuiltinConstant* k = FindConstant(c.name);
        // ASSERT ends the test at the first missing name instead of dereferencing nullptr below.
        ASSERT_NE(k, nullptr) << c.name;
        EXPECT_EQ(k->value, c.value) << c.name;  // exact: pi must be the nearest double
    }
}

// Collision and trigger descriptions look up the game's object and trigger names by event number,
// so the names set here decide those strings.
TEST(Names, EventDescriptions) {
    RGame game;
    // Slot 1 has an empty name and reads as <undefined>, just like the out-of-range numbers 3 and
    // -1; for triggers, empty slot 1 and out-of-range 5 both read as <Deleted>.
    game.resources.resourceNames[kObjects] = {"obj_player", "", "obj_wall"};
    game.resources.triggerNames = {"tr_ready", ""};
    // Keyboard numbers fall into ranges: 48 to 57 are digits, 65 to 90 letters, 96 to 105 keypad
    // digits and 112 to 123 function keys, while gaps such as 47, 91, 108 and 124 give <unknown>.
    // Step number 0 has an empty prefix, hence the leading space.
    const struct {
        int type, number;
        const char* expected;
    } cases[] = {
        {0, 0, "Create Event"},
        {1, 0, "Destroy Event"},
        {2, 11, "Alarm Event for alarm 11"},
        {3, 0, " Step Event"},
        {3, 1, "Begin Step Event"},
        {3, 2, "End Step Event"},
        {3, 3, "<unknown> Step Event"},
        {4, 2, "Collision Event with object obj_wall"},
        {4, 1, "Collision Event with object <undefined>"},
        {4, 3, "Collision Event with object <undefined>"},
        {4, -1, "Collision Event with object <undefined>"},
        {5, 37, "Keyboard Event for <Left> Key"},
        {5, 47, "Keyboard Event for <unknown> Key"},
        {5, 48, "Keyboard Event for 0-key Key"},
        {5, 57, "Keyboard Event for 9-key Key"},
        {5, 65, "Keyboard Event for A-key Key"},
        {5, 90, "Keyboard Event for Z-key Key"},
        {5, 91, "Keyboard Event for <unknown> Key"},
        {5, 96, "Keyboard Event for Keypad 0 Key"},
        {5, 105, "Keyboard Event for Keypad 9 Key"},
        {5, 108, "Keyboard Event for <unknown> Key"},
        {5, 111, "Keyboard Event for Keypad / Key"},
        {5, 112, "Keyboard Event for F1 Key"},
        {5, 123, "Keyboard Event for F12 Key"},
        {5, 124, "Keyboard Event for <unknown> Key"},
        {6, 4, "Mouse Event for Left Pressed"},
        {6, 12, "Mouse Event for <unknown>"},
        {6, 28, "Mouse Event for Joystick 1 Button 8"},
        {6, 36, "Mouse Event for Joystick 2 Button 1"},
        {6, 58, "Mouse Event for Glob Middle Released"},
        {6, 61, "Mouse Event for Mouse Wheel Down"},
        {7, 1, "Other Event: Intersect Boundary"},
        {7, 25, "Other Event: User Defined 15"},
        {7, 30, "Other Event: Close Button"},
        {7, 47, "Other Event: Outside View 7"},
        {7, 50, "Other Event: Boundary View 0"},
        {7, 58, "Other Event: <unknown>"},
        {8, 0, "Draw Event"},
        {9, 32, "Key Press Event for <Space> Key"},
        {10, 1, "Key Release Event for <any key> Key"},
        {11, 0, "Trigger Event: tr_ready"},
        {11, 1, "Trigger Event: <Deleted>"},
        {11, 5, "Trigger Event: <Deleted>"},
        {12, 0, "<Unknown Event>"},
        {-1, 0, "<Unknown Event>"},
    };
    // Streams type and number so that a failing case can be told apart.
    for (const auto& c : cases)
        EXPECT_EQ(EventDescription(game.language, c.type, c.number), c.expected)
            << c.type << "," << c.number;
}
