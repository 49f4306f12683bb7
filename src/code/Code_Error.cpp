#include "code/Code_Error.h"

#include <cstdio>

#include "code/Code_Function.h"
#include "code/Code_Main.h"
#include "code/Event_Name.h"
#include "platform/Platform_Dialog.h"
#include "platform/Platform_File.h"
#include "run/Run_Global.h"

namespace {

class CHeadlessErrorWindow : public IErrorWindow {
public:
    bool AskAbort(const std::string& message, bool canIgnore) override {
        std::string text = TerminalText(message);
        std::fprintf(stderr, "___________________________________________\n%s\n", text.c_str());
        std::fflush(stderr);
        return !canIgnore;
    }
};

constexpr char CR = '\r';

}  // namespace

IErrorWindow& HeadlessErrorWindow() {
    static CHeadlessErrorWindow window;
    return window;
}

std::string FormatCodeError(const CCode& code, int32_t position, const std::string& message) {
    const std::string t = code.SourceText();
    const int32_t n = static_cast<int32_t>(t.size());
    int32_t p = position;
    if (p > n) p = n;
    if (p < 1) p = 1;
    int32_t line = 1, column = 0;
    for (int32_t i = 1; i <= p && i <= n; ++i) {
        const char c = t[i - 1];
        if (c == 13 || (c == 10 && (i == 1 || t[i - 2] != 13))) {
            ++line;
            column = 0;
        } else {
            ++column;
        }
    }
    if (code.kind != kCodeProgram) {
        return "Error in expression:" + t + CR + " position " + std::to_string(column) + ": " + message;
    }
    std::string source;
    if (n > 0) {
        int32_t i = p;
        while (i >= 2 && t[i - 2] != 13) --i;
        while (i <= n && t[i - 1] != 13) source += t[i++ - 1];
    }
    return "Error in code at line " + std::to_string(line) + ":" + CR + "   " + source + CR +
           std::string(static_cast<size_t>(column) + 1, ' ') + "^" + CR + "at position " + std::to_string(column) +
           ": " + message;
}

void RecordCodeError(RGame& game, const CCode& code, int32_t position, const std::string& message) {
    if (game.language.errorRecorded) return;
    game.language.errorRecorded = true;
    game.language.recordedMessage = FormatCodeError(code, position, message);
}

void ClearRecordedError(RGame& game) { game.language.errorRecorded = false; }

std::string RuntimeErrorHeader(const RGame& game, bool fatal) {
    const std::string crlf = "\r\n";
    std::string h = std::string(fatal ? "FATAL " : "") + "ERROR in" + crlf + "action number " +
                    std::to_string(game.language.eventAction + 1) + crlf;
    if (game.language.eventType == 100000) {
        const auto& names = game.resources.resourceNames[kTimeLines];
        const int32_t t = game.language.eventObject;
        const std::string name = t >= 0 && t < static_cast<int32_t>(names.size()) && !names[t].empty() ? names[t] : "<undefined>";
        return h + "at time step " + std::to_string(game.language.eventNumber) + crlf + "of time line " + name + ":" + crlf + crlf;
    }
    const auto& names = game.resources.resourceNames[kObjects];
    const int32_t o = game.language.eventObject;
    const std::string name = o >= 0 && o < static_cast<int32_t>(names.size()) && !names[o].empty() ? names[o] : "<undefined>";
    return h + "of " + EventDescription(game, game.language.eventType, game.language.eventNumber) + crlf + "for object " + name + ":" +
           crlf + crlf;
}

void RuntimeError(RGame& game, const std::string& message, bool fatal) {
    ShowError(game, RuntimeErrorHeader(game, fatal) + message, fatal);
}

void ShowError(RGame& game, const std::string& message, bool fatal) {
    if (game.language.aborting) return;
    if (game.resources.settings.abortOnError) fatal = true;
    if (game.resources.settings.showErrors) {
        IErrorWindow& window = game.language.errorWindow ? *game.language.errorWindow : HeadlessErrorWindow();
        if (fatal) window.AskAbort(message, false);
        else fatal = window.AskAbort(message, true);
    }
    if (game.resources.settings.logErrors) {
        if (FILE* f = std::fopen("game_errors.log", game.language.logUntouched ? "wb" : "ab")) {
            std::fwrite(message.data(), 1, message.size(), f);
            std::fputs("\r\n\r\n\r\n", f);
            std::fclose(f);
        }
        game.language.logUntouched = false;
    }
    game.language.errorLast = message;
    game.language.errorOccurred = true;
    if (fatal) {
        game.language.aborting = true;
        game.world.roomChangeRequest = -400;
        game.world.running = false;
    }
}

namespace {

void F_show_error(RGame& game, CInstance*, CInstance*, int32_t, RValue&, RValue* args) {
    RuntimeError(game, args[0].str.str(), IsTrue(args[1].real));
}

}  // namespace

void RegisterErrorFunctions() { RegisterFunction("show_error", F_show_error, 2); }
