#include "platform/Platform_Clipboard.h"

#include <SDL.h>

#include "platform/Platform_CodePage.h"
#include "platform/Platform_Dialog.h"

namespace Platform {

namespace {

struct RClipboard {
    bool tried = false;   // the video subsystem was asked for once
    bool system = false;  // SDL serves the clipboard
    std::string local;    // the text when it does not
};

RClipboard& State() {
    static RClipboard c;
    return c;
}

// SDL keeps the clipboard in its video subsystem, which is started on first use and only
// when there is a display to talk to.
bool SystemReady() {
    RClipboard& c = State();
    if (!c.tried) {
        c.tried = true;
        c.system = DisplayPresent() && (SDL_WasInit(SDL_INIT_VIDEO) != 0 || SDL_InitSubSystem(SDL_INIT_VIDEO) == 0);
    }
    return c.system;
}

}  // namespace

bool ClipboardHasText(bool useSystem) {
    if (useSystem && SystemReady()) return SDL_HasClipboardText() == SDL_TRUE;
    return !State().local.empty();
}

std::string ClipboardGetText(bool useSystem) {
    if (useSystem && SystemReady()) {
        char* text = SDL_GetClipboardText();
        std::string s;
        Utf8ToCodePage(text ? text : "", s);  // the system's clipboard holds UTF-8
        SDL_free(text);
        return s;
    }
    return State().local;
}

void ClipboardSetText(const std::string& text, bool useSystem) {
    if (useSystem && SystemReady()) {
        if (SDL_SetClipboardText(CodePageToUtf8(text).c_str()) == 0) return;
        State().system = false;  // the window system refused: keep the text here from now on
    }
    State().local = text;
}

}  // namespace Platform
