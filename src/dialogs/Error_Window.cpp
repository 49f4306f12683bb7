/*
 * Collects error messages into one growing report, echoes each distinct message once to standard
 * error, and, when a player is present, shows the report in a modal window where the player
 * chooses Abort or Ignore. AskAbort appends to the report, writes to the terminal and then asks;
 * without a player, the decision depends only on whether the error can be ignored. WriteReport
 * counts repeats in written_, and ReportRepeats later prints each count above one and clears the
 * counts.
 */
#include "dialogs/Error_Window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "dialogs/Dialog_Modal.h"
#include "platform/Platform_Clipboard.h"
#include "platform/Platform_Dialog.h"
#include "platform/Platform_Gui.h"

// Each entry starts after a blank line with a rule of 43 underscores. CR becomes LF and LF is
// dropped, so "a\r\nb" becomes "a\nb", while a bare LF joins its lines.
void AppendErrorReport(std::string& report, const std::string& message) {
    if (!report.empty()) report += '\n';
    report += "\n" + std::string(43, '_') + "\n";
    for (char ch : message) {
        if (ch == '\r') report += '\n';
        else if (ch != '\n') report += ch;
    }
}

namespace {

constexpr float kCaption = 22;           // the title bar above the client area
constexpr uint32_t kFace = 0xFFECE9D8u;  // the dialog's face

}  // namespace

// Runs of spaces, tabs and line feeds collapse into one space, so each repeated message fits on
// one line. Clearing the counts means a second call prints nothing.
void CErrorWindow::ReportRepeats() {
    for (const auto& [message, count] : written_) {
        if (count < 2) continue;
        std::string line;  // the report on one line
        for (char ch : TerminalText(message)) {
            if (ch == '\n' || ch == '\t' || ch == ' ') {
                if (!line.empty() && line.back() != ' ') line += ' ';
            } else line += ch;
        }
        std::fprintf(stderr, "kelvra-run: this error came %lld times in all: %s\n", static_cast<long long>(count), line.c_str());
    }
    written_.clear();
}

void CErrorWindow::WriteReport(const std::string& message) {
    // Only the first occurrence of a message is written; later ones only raise its count.
    if (++written_[message] > 1) return;  // the count follows when the game ends
    std::fprintf(stderr, "%s\n%s\n", std::string(43, '_').c_str(), TerminalText(message).c_str());
    std::fflush(stderr);
}

bool CErrorWindow::AskAbort(const std::string& message, bool canIgnore) {
    AppendErrorReport(c_.dialogs.errorReport, message);
    // Every report also goes to standard error (and so to --log), whatever the player does.
    WriteReport(message);
    // With no one to ask, an error that can be ignored is ignored, and any other aborts.
    if (!PlayerPresent(c_)) return !canIgnore;
    // toEnd is passed as true only on the first frame, then cleared.
    bool abort = true, toEnd = true;
    const int32_t font = Platform::GuiFont("Courier New", 12, false, false);
    // Black on white and on light grey buttons: legible (about 15:1 and 12:1).
    const Platform::RGuiTheme theme;
    constexpr float kWidth = 499, kHeight = 361 + kCaption;
    RunModal(
        c_,
        [&](const Platform::RGuiInput& in) {
            // The window is centred on whole pixels, and its position is clamped at 0 when the
            // window is smaller than the box.
            const float x = std::max(0.0f, std::floor((in.windowWidth - kWidth) / 2));
            const float y = std::max(0.0f, std::floor((in.windowHeight - kHeight) / 2));
            bool open = true;
            Platform::GuiPushTheme(theme);
            Platform::GuiBeginPanel("error-window", "Error Messages", x, y, kWidth, kHeight, kFace, true);
            Platform::GuiSetCursor(8, kCaption + 8);
            Platform::GuiPushFont(font);
            Platform::GuiMemo("report", c_.dialogs.errorReport, 481, 305, toEnd);
            Platform::GuiPopFont();
            toEnd = false;
            Platform::GuiSetCursor(8, kCaption + 328);
            if (Platform::GuiButton("Abort", 75, 25)) open = false, abort = true;
            Platform::GuiHint("Abort the execution of the game");
            if (canIgnore) {
                Platform::GuiSetCursor(96, kCaption + 328);
                if (Platform::GuiButton("Ignore", 75, 25)) open = false, abort = false;
                Platform::GuiHint("Ignore the error and continue the game");
            }
            Platform::GuiSetCursor(328, kCaption + 328);
            if (Platform::GuiButton("Copy", 75, 25)) Platform::ClipboardSetText(c_.dialogs.errorReport, true);
            Platform::GuiHint("Copy the error messages to the clipboard");
            Platform::GuiSetCursor(416, kCaption + 328);
            if (Platform::GuiButton("Clear", 75, 25)) c_.dialogs.errorReport.clear();
            Platform::GuiHint("Clear the list of error messages");
            Platform::GuiEndPanel();
            Platform::GuiPopTheme();
            for (int32_t vk : in.keys) {
                if (vk == 13) open = false, abort = true;  // Abort is the default button
                if (vk == 27) open = false, abort = true;
            }
            if (in.alt)
                for (int32_t vk : in.keys) {
                    if (vk == 'A') open = false, abort = true;
                    if (vk == 'I' && canIgnore) open = false, abort = false;
                    if (vk == 'C') Platform::ClipboardSetText(c_.dialogs.errorReport, true);
                    if (vk == 'L') c_.dialogs.errorReport.clear();
                }
            if (in.closeRequest) open = false, abort = true;
            return open;
        },
        {kWidth, kHeight});
    if (abort) {
        std::fprintf(stderr, "kelvra-run: the game was aborted in the error window\n");
        std::fflush(stderr);
    }
    return abort;
}
