#include "platform/Platform_Dialog.h"

#include <SDL.h>

#include <cstdio>

#include "platform/Platform_CodePage.h"
#include "platform/Platform_File.h"

std::string TerminalText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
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
    bool AskYesNo(const std::string& text, bool defaultYes) override {
        ToStderr(text);
        ToStderr(defaultYes ? "(answered Yes)" : "(answered No)");
        return defaultYes;
    }
};

class CSDLDialogs : public IDialogs {
public:
    explicit CSDLDialogs(std::string title) : title_(std::move(title)) {}
    void ShowMessage(const std::string& text) override {
        ToStderr(text);
        const std::string t = TerminalText(text);  // the window system reads UTF-8
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title_.c_str(), t.c_str(), nullptr);
    }
    bool AskYesNo(const std::string& text, bool defaultYes) override {
        ToStderr(text);
        const std::string t = TerminalText(text);
        const SDL_MessageBoxButtonData buttons[] = {
            {defaultYes ? Uint32(SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT) : 0u, 1, "Yes"},
            {defaultYes ? 0u : Uint32(SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT), 0, "No"},
        };
        SDL_MessageBoxData data{SDL_MESSAGEBOX_WARNING, nullptr, title_.c_str(), t.c_str(), 2, buttons, nullptr};
        int answer = -1;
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
    return (x && !x->empty()) || (w && !w->empty());
}

std::unique_ptr<IDialogs> CreateDialogs(bool headless, const std::string& title) {
    if (headless || !DisplayPresent()) return std::make_unique<CHeadlessDialogs>();
    return std::make_unique<CSDLDialogs>(title);
}
