// The colour, file and directory dialogs: the desktop's own (zenity) when it is there, a
// window drawn by the runner otherwise, and the answers of a headless run.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "dialogs/Dialog_State.h"

// "Text files|*.txt|All|*.*": description and masks (masks separated by ";").
std::vector<std::pair<std::string, std::string>> ParseFileFilter(const std::string& filter);

// The chosen colour (a game colour), or -1 when cancelled.
int32_t AskColor(RDialogsCalls& c, int32_t start);
// The chosen full file name, or "" when cancelled.
std::string AskFileName(RDialogsCalls& c, bool save, const std::string& filter, const std::string& name);
// The chosen directory, or "" when cancelled; `caption` titles the dialog when not empty.
std::string AskDirectory(RDialogsCalls& c, const std::string& caption, const std::string& start);
