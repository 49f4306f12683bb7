/*
 * Builds the readable name of an event from its type and number. The type picks a fixed phrase,
 * and for most types the number is named by a helper for keys, mouse and joystick events, other
 * events or step kinds. Collision and trigger events look the number up in the language's object
 * and trigger names. Numbers the helpers do not know give "<unknown>", and an unknown type gives
 * "<Unknown Event>".
 */
#include "code/Event_Name.h"

#include <cstddef>
#include <string>
#include <vector>

#include "code/Code_State.h"

namespace {

// The name at `index`, or `missing` when the slot does not exist or is empty.
template <typename Names>
std::string NameOrMissing(const Names& names, int index, const char* missing) {
    // A negative index, one past the end or an empty name all give `missing`: index 5 in a list of
    // three names does.
    if (index < 0 || static_cast<size_t>(index) >= names.size() || names[index].empty())
        return missing;
    return names[index];
}

// Number 1 yields "Begin Step Event" and 2 "End Step Event" once EventDescription appends its
// suffix.
const char* StepName(int number) {
    switch (number) {
        case 0: return "";
        case 1: return "Begin";
        case 2: return "End";
        default: return "<unknown>";
    }
}

}  // namespace

std::string KeyName(int key) {
    // Digits and capital letters are named by their own character: key 65 gives "A-key", shown as
    // "Keyboard Event for A-key Key".
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
        return std::string(1, static_cast<char>(key)) + "-key";
    // Keypad digits are codes 96 to 105: 96 gives "Keypad 0", 105 gives "Keypad 9".
    if (key >= 96 && key <= 105) return "Keypad " + std::to_string(key - 96);
    // Function keys start at 112: 112 gives "F1", 123 gives "F12".
    if (key >= 112 && key <= 123) return "F" + std::to_string(key - 111);
    switch (key) {
        case 0: return "<no key>";
        case 1: return "<any key>";
        case 8: return "<Backspace>";
        case 9: return "<Tab>";
        case 13: return "<Enter>";
        case 16: return "<Shift>";
        case 17: return "<Ctrl>";
        case 18: return "<Alt>";
        case 27: return "<Escape>";
        case 32: return "<Space>";
        case 33: return "<Page Up>";
        case 34: return "<Page Down>";
        case 35: return "<End>";
        case 36: return "<Home>";
        case 37: return "<Left>";
        case 38: return "<Up>";
        case 39: return "<Right>";
        case 40: return "<Down>";
        case 45: return "<Insert>";
        case 46: return "<Delete>";
        case 106: return "Keypad *";
        case 107: return "Keypad +";
        case 109: return "Keypad -";
        case 110: return "Keypad .";
        case 111: return "Keypad /";
        default: return "<unknown>";
    }
}

std::string MouseEventName(int number) {
    // Joystick buttons come in runs of eight after each stick's four directions.
    if (number >= 21 && number <= 28) return "Joystick 1 Button " + std::to_string(number - 20);
    // Stick 2's buttons follow its directions at 31 to 34: 36 gives "Joystick 2 Button 1", 43
    // gives "Joystick 2 Button 8".
    if (number >= 36 && number <= 43) return "Joystick 2 Button " + std::to_string(number - 35);
    switch (number) {
        case 0: return "Left Button";
        case 1: return "Right Button";
        case 2: return "Middle Button";
        case 3: return "No Button";
        case 4: return "Left Pressed";
        case 5: return "Right Pressed";
        case 6: return "Middle Pressed";
        case 7: return "Left Released";
        case 8: return "Right Released";
        case 9: return "Middle Released";
        case 10: return "Mouse Enter";
        case 11: return "Mouse Leave";
        case 16: return "Joystick 1 Left";
        case 17: return "Joystick 1 Right";
        case 18: return "Joystick 1 Up";
        case 19: return "Joystick 1 Down";
        case 31: return "Joystick 2 Left";
        case 32: return "Joystick 2 Right";
        case 33: return "Joystick 2 Up";
        case 34: return "Joystick 2 Down";
        case 50: return "Glob Left Button";
        case 51: return "Glob Right Button";
        case 52: return "Glob Middle Button";
        case 53: return "Glob Left Pressed";
        case 54: return "Glob Right Pressed";
        case 55: return "Glob Middle Pressed";
        case 56: return "Glob Left Released";
        case 57: return "Glob Right Released";
        case 58: return "Glob Middle Released";
        case 60: return "Mouse Wheel Up";
        case 61: return "Mouse Wheel Down";
        default: return "<unknown>";  // 12 and 13 (global press/release) have no name of their own
    }
}

std::string OtherEventName(int number) {
    // Sixteen user events start at 10: 10 gives "User Defined 0", 25 gives "User Defined 15".
    if (number >= 10 && number <= 25) return "User Defined " + std::to_string(number - 10);
    // Eight per view: 42 gives "Outside View 2", and the boundary runs from 50 in the same way.
    if (number >= 40 && number <= 47) return "Outside View " + std::to_string(number - 40);
    if (number >= 50 && number <= 57) return "Boundary View " + std::to_string(number - 50);
    switch (number) {
        case 0: return "Outside Room";
        case 1: return "Intersect Boundary";
        case 2: return "Game Start";
        case 3: return "Game End";
        case 4: return "Room Start";
        case 5: return "Room End";
        case 6: return "No More Lives";
        case 7: return "Animation End";
        case 8: return "End Of Path";
        case 9: return "No More Health";
        case 30: return "Close Button";
        default: return "<unknown>";
    }
}

// The name tables are read through the language's pointers, which its constructor aims at empty
// tables. Before the game sets them, a collision reads "<undefined>" and a trigger "<Deleted>".
std::string EventDescription(const RLanguage& language, int type, int number) {
    switch (type) {
        case 0: return "Create Event";
        case 1: return "Destroy Event";
        // The alarm number is shown as given, without range checks.
        case 2: return "Alarm Event for alarm " + std::to_string(number);
        case 3: return std::string(StepName(number)) + " Step Event";
        case 4:
            return "Collision Event with object " +
                   NameOrMissing((*language.resourceNames)[kObjects], number, "<undefined>");
        case 5: return "Keyboard Event for " + KeyName(number) + " Key";
        case 6: return "Mouse Event for " + MouseEventName(number);
        case 7: return "Other Event: " + OtherEventName(number);
        case 8: return "Draw Event";
        case 9: return "Key Press Event for " + KeyName(number) + " Key";
        case 10: return "Key Release Event for " + KeyName(number) + " Key";
        case 11: return "Trigger Event: " + NameOrMissing((*language.triggerNames), number, "<Deleted>");
        default: return "<Unknown Event>";
    }
}
