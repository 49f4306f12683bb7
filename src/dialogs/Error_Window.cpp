#include "dialogs/Error_Window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "dialogs/Dialog_Modal.h"
#include "platform/Platform_Clipboard.h"
#include "platform/Platform_Dialog.h"
#include "platform/Platform_Gui.h"

void AppendErrorReport(std::string& report, const std::string& message) {
    if (!report.empty()) report += '\n';
    report += "\n" + std::string(43, '_') + "\n";
    for (char ch : message) {
        if (ch == '\r') report += '\n';
        else if (ch != '\n') report += ch;
    }
}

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

bool CErrorWindow::AskAbort(const std::string& message, bool canIgnore) {
    AppendErrorReport(c_.dialogs.errorReport, message);
    if (!PlayerPresent(c_)) {
        if (++written_[message] == 1) {
            std::fprintf(stderr, "%s\n%s\n", std::string(43, '_').c_str(), TerminalText(message).c_str());
            std::fflush(stderr);
        }
        return !canIgnore;
    }
    bool abort = true, toEnd = true;
    const int32_t font = Platform::GuiFont("Courier New", 12, false, false);
    RunModal(c_, [&](const Platform::RGuiInput& in) {
        const float w = 499, h = 361 + 22;
        const float x = std::max(0.0f, std::floor((in.windowWidth - w) / 2));
        const float y = std::max(0.0f, std::floor((in.windowHeight - h) / 2));
        bool open = true;
        Platform::GuiBeginPanel("error-window", "Error Messages", x, y, w, h, 0xFFECE9D8u, true);
        Platform::GuiSetCursor(8, 22 + 8);
        Platform::GuiPushFont(font);
        Platform::GuiMemo("report", c_.dialogs.errorReport, 481, 305, toEnd);
        Platform::GuiPopFont();
        toEnd = false;
        Platform::GuiSetCursor(8, 22 + 328);
        if (Platform::GuiButton("Abort", 75, 25)) open = false, abort = true;
        if (canIgnore) {
            Platform::GuiSetCursor(96, 22 + 328);
            if (Platform::GuiButton("Ignore", 75, 25)) open = false, abort = false;
        }
        Platform::GuiSetCursor(328, 22 + 328);
        if (Platform::GuiButton("Copy", 75, 25)) Platform::ClipboardSetText(c_.dialogs.errorReport, true);
        Platform::GuiSetCursor(416, 22 + 328);
        if (Platform::GuiButton("Clear", 75, 25)) c_.dialogs.errorReport.clear();
        Platform::GuiEndPanel();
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
    });
    return abort;
}
