// Errors of game code: recording the first error of a compile or an execution, and
// reporting run-time errors with their header to the player, the log and error_last.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct RLanguage;
struct RValue;
class CCode;
class CInstance;

// The error window's decision. The headless form writes the report to standard error
// and answers Ignore where it may, Abort otherwise.
class IErrorWindow {
public:
    virtual ~IErrorWindow() = default;
    // True to abort the game.
    virtual bool AskAbort(const std::string& message, bool canIgnore) = 0;
};

// The functions of extension packages, set by the game: found by name when code is
// compiled (ids from 0; the language adds its base) and called by the executor.
class IExtensionFunctions {
public:
    virtual ~IExtensionFunctions() = default;
    virtual int32_t Find(std::string_view name) const = 0;  // -1 when none has the name
    virtual int32_t ArgumentCount(int32_t id) const = 0;    // -1 for any number
    // False with the recorded message saying why.
    virtual bool Call(int32_t id, CInstance* self, CInstance* other, RValue& result, const RValue* args, int32_t n) = 0;
};

// What the game does with a reported error beyond the language's own record: set by the
// game the language runs in.
class IErrorHost {
public:
    virtual ~IErrorHost() = default;
    // Appends the report to the game's error log (when the game logs errors).
    virtual void LogError(const std::string& message) = 0;
    // Ends the run after a fatal error.
    virtual void EndAfterFatalError() = 0;
    // Clears the keyboard and mouse state (after every reported error, so that keys held
    // when it came do not stay down).
    virtual void ClearInput() {}
    // Looks whether the player closed the window while code runs long: true to stop.
    virtual bool CloseRequested() { return false; }
    // Ends the run after a stop request, through the game's normal end.
    virtual void EndOnStop() {}
};

// Called when the interrupt word is set: true when the running code is to stop and unwind.
bool ServiceInterrupt(RLanguage& language);

// Records the message with the place in `code` it refers to; only the first error after
// a clear is kept.
void RecordCodeError(RLanguage& language, const CCode& code, int32_t position, const std::string& message);
void ClearRecordedError(RLanguage& language);
// The message RecordCodeError builds, for tests and owners that format it themselves.
std::string FormatCodeError(const CCode& code, int32_t position, const std::string& message);

// Reports with the header of the running event and action.
void RuntimeError(RLanguage& language, const std::string& message, bool fatal);
// Reports the message as it is.
void ShowError(RLanguage& language, const std::string& message, bool fatal);
// The fatal error of a game whose memory ran out.
inline constexpr char kOutOfMemoryMessage[] =
    "Out of memory: the game asked for more memory than this machine could give it.";
std::string RuntimeErrorHeader(const RLanguage& language, bool fatal);
// The running action and its event on one line: "action number 2 of Step Event for object obj".
std::string ActionPlace(const RLanguage& language);

