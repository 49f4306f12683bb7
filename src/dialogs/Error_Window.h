// The error window: every error shown since the start in one report, with Abort, Ignore
// (where the game may go on), Copy to the clipboard and Clear.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "code/Code_Error.h"
#include "dialogs/Dialog_State.h"

// Appends an error to the report: an empty line, a rule of 43 underscores and the
// message's lines (carriage returns break lines, line feeds are dropped).
void AppendErrorReport(std::string& report, const std::string& message);

class CErrorWindow : public IErrorWindow {
public:
    explicit CErrorWindow(RDialogsCalls& calls) : c_(calls) {}
    // Shown to a player when one sits at the window; otherwise as headless: Ignore where
    // it may be, Abort otherwise. Either way the report goes to standard error; an error
    // that comes again at the same place is written once, and the count of its repeats
    // follows when the game ends.
    bool AskAbort(const std::string& message, bool canIgnore) override;
    void ReportRepeats();

private:
    void WriteReport(const std::string& message);
    RDialogsCalls& c_;
    std::unordered_map<std::string, int64_t> written_;  // headless: each message written, with its count
};
