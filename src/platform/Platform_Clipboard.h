// The system clipboard's text. Through the window system when a display is there and the
// caller allows it; otherwise through a store of this process, so that text put on the
// clipboard is the text read back.
#pragma once

#include <string>

namespace Platform {

// Whether the clipboard holds text (an empty text counts as none).
bool ClipboardHasText(bool useSystem);
// The clipboard's text, or "" when it holds none.
std::string ClipboardGetText(bool useSystem);
// Puts the text on the clipboard. The system clipboard takes text up to its first zero byte.
void ClipboardSetText(const std::string& text, bool useSystem);

}  // namespace Platform
