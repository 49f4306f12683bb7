#include "code/Code_Error.h"

#include "code/Code_Main.h"
#include "code/Code_State.h"
#include "code/Event_Name.h"

namespace {

constexpr char CR = '\r';

}  // namespace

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

void RecordCodeError(RLanguage& language, const CCode& code, int32_t position, const std::string& message) {
    if (language.errorRecorded) return;
    language.errorRecorded = true;
    language.recordedMessage = FormatCodeError(code, position, message);
}

void ClearRecordedError(RLanguage& language) { language.errorRecorded = false; }

std::string RuntimeErrorHeader(const RLanguage& language, bool fatal) {
    const std::string crlf = "\r\n";
    std::string h = std::string(fatal ? "FATAL " : "") + "ERROR in" + crlf + "action number " +
                    std::to_string(language.eventAction + 1) + crlf;
    if (language.eventType == 100000) {
        const auto& names = (*language.resourceNames)[kTimeLines];
        const int32_t t = language.eventObject;
        const std::string name = t >= 0 && t < static_cast<int32_t>(names.size()) && !names[t].empty() ? names[t] : "<undefined>";
        return h + "at time step " + std::to_string(language.eventNumber) + crlf + "of time line " + name + ":" + crlf + crlf;
    }
    const auto& names = (*language.resourceNames)[kObjects];
    const int32_t o = language.eventObject;
    const std::string name = o >= 0 && o < static_cast<int32_t>(names.size()) && !names[o].empty() ? names[o] : "<undefined>";
    return h + "of " + EventDescription(language, language.eventType, language.eventNumber) + crlf + "for object " + name + ":" +
           crlf + crlf;
}

void RuntimeError(RLanguage& language, const std::string& message, bool fatal) {
    ShowError(language, RuntimeErrorHeader(language, fatal) + message, fatal);
}

void ShowError(RLanguage& language, const std::string& message, bool fatal) {
    if (language.aborting) return;
    if (language.abortOnError) fatal = true;
    if (language.showErrors && language.errorWindow) {
        if (fatal) language.errorWindow->AskAbort(message, false);
        else fatal = language.errorWindow->AskAbort(message, true);
    }
    if (language.logErrors && language.host) language.host->LogError(message);
    language.errorLast = message;
    language.errorOccurred = true;
    if (fatal) {
        language.aborting = true;
        if (language.host) language.host->EndAfterFatalError();
    }
}
