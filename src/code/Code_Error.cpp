/*
 * Builds and delivers the error messages of game code. FormatCodeError turns a character position
 * into a line, a column and a caret display, and RecordCodeError keeps only the first error until
 * ClearRecordedError. Run-time errors get a header naming the action and its event or time-line
 * step; ShowError then passes the message to the error window and the host, and sets error_last
 * and error_occurred.
 */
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
    // The source line: back to the last line break, up to the next. A line feed alone
    // (without a carriage return before it) breaks lines too.
    auto breaksAt = [&](int32_t i) { return t[i - 1] == 13 || (t[i - 1] == 10 && (i == 1 || t[i - 2] != 13)); };
    std::string source;
    if (n > 0) {
        int32_t i = p;
        while (i >= 2 && !breaksAt(i - 1)) --i;
        while (i <= n && !breaksAt(i)) source += t[i++ - 1];
    }
    // The caret stands under the character; the line feed of a carriage return and line
    // feed, which the source line then starts with, counts as a column.
    const size_t indent = static_cast<size_t>(column) + (!source.empty() && source[0] == 10 ? 1 : 2);
    return "Error in code at line " + std::to_string(line) + ":" + CR + "   " + source + CR + std::string(indent, ' ') +
           "^" + CR + "at position " + std::to_string(column) + ": " + message;
}

void RecordCodeError(RLanguage& language, const CCode& code, int32_t position, const std::string& message) {
    // Later errors are dropped until ClearRecordedError, so the message keeps the first error's
    // place.
    if (language.errorRecorded) return;
    language.errorRecorded = true;
    language.recordedMessage = FormatCodeError(code, position, message);
}

void ClearRecordedError(RLanguage& language) { language.errorRecorded = false; }

namespace {

std::string NameOf(const RLanguage& language, EResourceKind kind, int32_t index) {
    const auto& names = (*language.resourceNames)[kind];
    return index >= 0 && index < static_cast<int32_t>(names.size()) && !names[index].empty() ? names[index] : "<undefined>";
}

// The event or time-line moment whose actions run, in two lines.
std::string EventLines(const RLanguage& language, const std::string& lineBreak) {
    // This eventType value selects the text of a time step and a time line instead of an event and
    // an object.
    if (language.eventType == 100000)
        return "at time step " + std::to_string(language.eventNumber) + lineBreak + "of time line " +
               NameOf(language, kTimeLines, language.eventObject);
    return "of " + EventDescription(language, language.eventType, language.eventNumber) + lineBreak + "for object " +
           NameOf(language, kObjects, language.eventObject);
}

}  // namespace

std::string RuntimeErrorHeader(const RLanguage& language, bool fatal) {
    const std::string crlf = "\r\n";
    // The action number is eventAction plus one, so an eventAction of 1 reads as action number 2.
    return std::string(fatal ? "FATAL " : "") + "ERROR in" + crlf + "action number " + std::to_string(language.eventAction + 1) +
           crlf + EventLines(language, crlf) + ":" + crlf + crlf;
}

std::string ActionPlace(const RLanguage& language) {
    return "action number " + std::to_string(language.eventAction + 1) + " " + EventLines(language, " ");
}

void RuntimeError(RLanguage& language, const std::string& message, bool fatal) {
    ShowError(language, RuntimeErrorHeader(language, fatal) + message, fatal);
}

bool ServiceInterrupt(RLanguage& language) {
    // The poll bit is cleared in one atomic step. The host is asked about a close only when that
    // bit was set, and a yes sets the stop bit, which stays set so that later calls keep returning
    // true.
    if (language.interrupt.fetch_and(~kInterruptPoll) & kInterruptPoll)
        if (language.host && language.host->CloseRequested()) language.interrupt.fetch_or(kInterruptStop);
    if (!(language.interrupt.load() & kInterruptStop)) return false;
    if (!language.stopping && language.host) language.host->EndOnStop();
    language.stopping = true;
    return true;
}

void ShowError(RLanguage& language, const std::string& message, bool fatal) {
    // Once a fatal error or a stop has begun, further reports are dropped.
    if (language.aborting || language.stopping) return;
    if (language.abortOnError) fatal = true;
    // The count grows on every report that gets this far; with maxErrors 3 the third report turns
    // fatal, and a maxErrors of 0 turns the limit off.
    if (++language.errorsReported >= language.maxErrors && language.maxErrors > 0) fatal = true;
    if (language.showErrors && language.errorWindow) {
        // A fatal error only informs the player; otherwise the window's answer decides whether the
        // error becomes fatal.
        if (fatal) language.errorWindow->AskAbort(message, false);
        else fatal = language.errorWindow->AskAbort(message, true);
    }
    if (language.host) language.host->ClearInput();
    if (language.logErrors && language.host) language.host->LogError(message);
    language.errorLast = message;
    language.errorOccurred = true;
    if (fatal) {
        language.aborting = true;
        if (language.host) language.host->EndAfterFatalError();
    }
}
