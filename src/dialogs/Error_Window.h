// The error window: every error shown since the start in one report, with Abort, Ignore
// (where the game may go on), Copy to the clipboard and Clear.
#pragma once

#include <string>

#include "code/Code_Error.h"
#include "dialogs/Dialog_State.h"

// Appends an error to the report: an empty line, a rule of 43 underscores and the
// message's lines (carriage returns break lines, line feeds are dropped).
void AppendErrorReport(std::string& report, const std::string& message);

class CErrorWindow : public IErrorWindow {
public:
    explicit CErrorWindow(RDialogsCalls& calls) : c_(calls) {}
    // Shown to a player when one sits at the window; otherwise as headless: the report
    // on standard error, Ignore where it may be, Abort otherwise.
    bool AskAbort(const std::string& message, bool canIgnore) override;

private:
    RDialogsCalls& c_;
};
