/*
 * Shows messages, yes/no questions and reports, either on standard error alone or, when a display
 * is there and the run is not headless, in SDL message boxes as well. Every path first writes the
 * text to standard error through TerminalText. CreateDialogs picks between the two kinds by
 * looking at the DISPLAY and WAYLAND_DISPLAY variables. A report first tries a window of its own,
 * drawn frame by frame with the GUI on a device made over a hidden host window. When that window
 * cannot be made, it falls back to a plain SDL box that holds the text and the details together.
 */
#include "platform/Platform_Dialog.h"

#include <SDL.h>

#include <cstdio>

#include <algorithm>

#include "platform/Platform_CodePage.h"
#include "platform/Platform_Device.h"
#include "platform/Platform_File.h"
#include "platform/Platform_Gui.h"
#include "platform/Platform_System.h"
#include "platform/Platform_Window.h"

// Each CR, or CR LF pair, becomes one LF, and lone LFs stay as they are; for example "a\r\nb\rc"
// becomes "a\nb\nc". The code page conversion runs on the result.
std::string TerminalText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            // Skipping the LF of a CR LF pair makes the pair give one line feed, not two.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return Platform::CodePageToUtf8(out);
}

namespace {

void ToStderr(const std::string& text) {
    std::string t = TerminalText(text);
    std::fprintf(stderr, "%s\n", t.c_str());
    std::fflush(stderr);
}

class CHeadlessDialogs : public IDialogs {
public:
    void ShowMessage(const std::string& text) override { ToStderr(text); }
    // Headless, nobody can answer: the question and the chosen answer are logged, and the default
    // is returned.
    bool AskYesNo(const std::string& text, bool defaultYes) override {
        ToStderr(text);
        ToStderr(defaultYes ? "(answered Yes)" : "(answered No)");
        return defaultYes;
    }
};

// A window of the runner's own showing a message and a long report below it, until OK,
// Return, Escape or its close button. False when it cannot be made.
bool ShowTextWindow(const std::string& title, const std::string& text, const std::string& details) {
    using namespace Platform;
    // Any failure during setup returns false, so the caller can fall back to a simple message box.
    if (!VideoStart(false)) return false;
    CWindow host;  // hidden: it carries the drawing context the window draws with
    CDevice device;
    if (!host.Create(title, 1, 1, true) || !device.Create(host, 1, 1, false)) return false;
    RGuiToolLook look;
    look.title = title, look.width = 640, look.height = 420, look.onTop = false;
    look.font = "Courier New", look.fontPixels = 14;
    CGuiTool window;
    if (!window.Open(device, look)) return false;
    const RGuiTheme theme;
    const std::string report = TerminalText(details);
    // Draws one GUI frame per pass. The loop ends on the OK button, on key 13 or 27, on a close
    // request, or when BeginFrame fails.
    for (bool open = true; open;) {
        RGuiInput in;
        if (!window.BeginFrame(in)) break;
        const float w = static_cast<float>(in.windowWidth), h = static_cast<float>(in.windowHeight);
        GuiPushTheme(theme);
        GuiBeginPanel("report", "", 0, 0, w, h, 0xFFECE9D8u, false);
        GuiLabel(text, theme.text);
        // The memo takes the width less 16 and the height less 80, but never less than 40 pixels;
        // with the 420-pixel look, that is 340.
        GuiMemo("details", report, w - 16, std::max(40.0f, h - 80), false);
        // Places the 75 × 25 button 16 pixels from the right edge and 8 from the bottom (91 = 75 +
        // 16, 33 = 25 + 8).
        GuiSetCursor(w - 91, h - 33);
        if (GuiButton("OK", 75, 25)) open = false;
        GuiEndPanel();
        GuiPopTheme();
        window.EndFrame(device, 0xECE9D8);
        // Any 13 or 27 among this frame's keys closes the window, after the frame has been drawn.
        for (int32_t vk : in.keys) open = open && vk != 13 && vk != 27;
        open = open && !in.closeRequest;
        // Sleeps only while the window stays open, so closing it does not wait another 15 ms.
        if (open) SleepMicroseconds(15000);
    }
    return true;
}

class CSDLDialogs : public IDialogs {
public:
    explicit CSDLDialogs(std::string title) : title_(std::move(title)) {}
    // Only the message goes to standard error. In the fallback box, the two CRs between text and
    // details become a blank line once TerminalText has run.
    void ShowReport(const std::string& text, const std::string& details) override {
        ToStderr(text);
        if (ShowTextWindow(title_, text, details)) return;
        const std::string t = TerminalText(text + "\r\r" + details);
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title_.c_str(), t.c_str(), nullptr);
    }
    void ShowMessage(const std::string& text) override {
        ToStderr(text);
        const std::string t = TerminalText(text);  // the window system reads UTF-8
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title_.c_str(), t.c_str(), nullptr);
    }
    bool AskYesNo(const std::string& text, bool defaultYes) override {
        ToStderr(text);
        const std::string t = TerminalText(text);
        // The Return key picks whichever button matches defaultYes; button id 1 is Yes and 0 is
        // No.
        const SDL_MessageBoxButtonData buttons[] = {
            {defaultYes ? Uint32(SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT) : 0u, 1, "Yes"},
            {defaultYes ? 0u : Uint32(SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT), 0, "No"},
        };
        SDL_MessageBoxData data{SDL_MESSAGEBOX_WARNING, nullptr, title_.c_str(), t.c_str(), 2, buttons, nullptr};
        int answer = -1;
        // If the box cannot be shown at all, the default stands as the answer.
        if (SDL_ShowMessageBox(&data, &answer) != 0) return defaultYes;
        return answer == 1;  // closing the box counts as No
    }

private:
    std::string title_;
};

}  // namespace

bool DisplayPresent() {
    auto x = Platform::GetEnv("DISPLAY");
    auto w = Platform::GetEnv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display.
    return (x && !x->empty()) || (w && !w->empty());
}

std::unique_ptr<IDialogs> CreateDialogs(bool headless, const std::string& title) {
    // Either the headless flag or a missing display gives dialogs that only write to standard
    // error.
    if (headless || !DisplayPresent()) return std::make_unique<CHeadlessDialogs>();
    return std::make_unique<CSDLDialogs>(title);
}
