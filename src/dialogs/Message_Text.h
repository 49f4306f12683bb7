// The texts of the message window and the pop-up menu: how a value becomes the text shown,
// the shortcut letter of a button caption and the items of a menu string.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RValue;

// A real as `string` writes it, a string as it is; then every "#" is a line break (a
// carriage return) except "\#", which is a "#".
std::string PrepareMessageText(const RValue& value);
std::string PrepareMessageText(const std::string& text);

// The character after the first "&" of a caption, upper-cased; 0 when there is none.
char ShortcutLetter(const std::string& caption);
// The caption as shown: every "&" that marks a shortcut removed, "&&" kept as "&".
std::string CaptionWithoutShortcut(const std::string& caption);

struct RMenuItem {
    std::string text;
    int32_t number = -1;  // -1 for a separator line
};
// The items of "a|-|b": split at every "|", "-" alone is a separator, the others numbered
// from 0.
std::vector<RMenuItem> ParseMenu(const std::string& text);
