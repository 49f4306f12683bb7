// Errors of game code: recording the first error of a compile or an execution, and
// reporting run-time errors with their header to the player, the log and error_last.
#pragma once

#include <cstdint>
#include <string>

struct RGame;
class CCode;

// The error window's decision. The headless form writes the report to standard error
// and answers Ignore where it may, Abort otherwise.
class IErrorWindow {
public:
    virtual ~IErrorWindow() = default;
    // True to abort the game.
    virtual bool AskAbort(const std::string& message, bool canIgnore) = 0;
};
IErrorWindow& HeadlessErrorWindow();

// Records the message with the place in `code` it refers to; only the first error after
// a clear is kept.
void RecordCodeError(RGame& game, const CCode& code, int32_t position, const std::string& message);
void ClearRecordedError(RGame& game);
// The message RecordCodeError builds, for tests and owners that format it themselves.
std::string FormatCodeError(const CCode& code, int32_t position, const std::string& message);

// Reports with the header of the running event and action.
void RuntimeError(RGame& game, const std::string& message, bool fatal);
// Reports the message as it is.
void ShowError(RGame& game, const std::string& message, bool fatal);
std::string RuntimeErrorHeader(const RGame& game, bool fatal);

// Registers show_error.
void RegisterErrorFunctions();
