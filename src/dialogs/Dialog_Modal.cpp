/*
 * Shows the game's modal windows by running their own frame loop over the game window, once
 * PlayerPresent finds a display, a window and a working GUI device. RunModal calls the frame
 * function until it returns false, presenting the frozen game frame each time, and then shows the
 * game frame alone again. In headless runs, ShotOfWindow draws a window twice without input and
 * captures the second picture for a step listed in windowShots. The file also holds helpers for
 * colours, font sizes, terminal output, the answers queue and font settings.
 */
#include "dialogs/Dialog_Modal.h"

#include <algorithm>
#include <cstdio>

#include "graphics/Graphics_Device.h"
#include "platform/Platform_Dialog.h"
#include "platform/Platform_File.h"
#include "platform/Platform_System.h"
#include "run/Run_Context.h"

namespace {

bool GuiReady(RGraphics& g) {
    return g.display && g.window && g.device && Platform::GuiAvailable(*g.window, *g.device);
}

}  // namespace

bool PlayerPresent(RDialogsCalls& c) {
    RGraphics& g = c.run.graphics;
    return !g.headless && DisplayPresent() && GuiReady(g);
}

void RunModal(RDialogsCalls& c, const TModalFrame& frame, const Platform::RGuiFit& fit) {
    RGraphics& g = c.run.graphics;
    Platform::RGuiInput input;
    for (bool open = true; open;) {
        // A failed frame start ends the loop as if the window had closed; GuiStop and the final
        // present still run.
        if (!Platform::GuiBeginFrame(*g.window, *g.device, input, fit)) break;
        open = frame(input);
        Platform::GuiEndFrame(*g.device);
        PresentAgain(g);
        // The 15 ms sleep happens only while the window stays open, so closing it costs no extra
        // wait.
        if (open) Platform::SleepMicroseconds(15000);
    }
    Platform::GuiStop(*g.device);
    PresentAgain(g);  // the game frame again, without the window
}

bool WindowShotDue(RDialogsCalls& c) {
    const RWorld& w = c.run.world;
    // A shot belongs to the step about to run, stepsRun + 1, because the window opens during that
    // step.
    return std::any_of(w.windowShots.begin(), w.windowShots.end(),
                       [&](const auto& shot) { return shot.first == w.stepsRun + 1; }) &&
           GuiReady(c.run.graphics);
}

void ShotOfWindow(RDialogsCalls& c, const TModalFrame& frame) {
    RWorld& w = c.run.world;
    RGraphics& g = c.run.graphics;
    auto due = std::find_if(w.windowShots.begin(), w.windowShots.end(),
                            [&](const auto& shot) { return shot.first == w.stepsRun + 1; });
    if (due == w.windowShots.end() || !GuiReady(g)) return;
    // Two frames: the first lays the window out, the second shows it settled.
    Platform::RGuiInput input;
    for (int k = 0; k < 2; ++k) {
        if (!Platform::GuiBeginFrame(*g.window, *g.device, input)) return;
        // Only the window size is copied, so both frames see no keys and no mouse, whatever the
        // player did.
        Platform::RGuiInput still;  // no keys, no mouse: the window as it first shows
        still.windowWidth = input.windowWidth, still.windowHeight = input.windowHeight;
        frame(still);
        Platform::GuiEndFrame(*g.device);
        // The capture is set up before the second present, so the picture holds the settled layout
        // rather than the first one.
        if (k == 1) CaptureNextPresent(g, due->second);
        PresentAgain(g);
    }
    Platform::GuiStop(*g.device);
    // Only the first matching entry is removed, so each listed shot is taken once.
    w.windowShots.erase(due);
}

uint32_t GuiColor(int32_t color, int32_t alpha) { return DeviceColor(color, alpha / 255.0); }

// Points below 1 count as 1. For example, 12 points give 12 * 96 / 72 = 16 pixels.
float FontPixels(int32_t points) { return std::max(1, points) * 96.0f / 72.0f; }

void TellOnTerminal(const std::string& text) {
    std::fprintf(stderr, "%s\n", TerminalText(text).c_str());
    std::fflush(stderr);
}

// Replaces the loaded answers only when the read succeeds. Lines end at LF, with one trailing CR
// dropped; empty lines in the middle are kept, and a final LF adds no empty answer.
bool LoadAnswers(RDialogs& dialogs, const std::string& path, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!Platform::ReadFile(path, bytes)) {
        error = "cannot read the answers file '" + path + "'";
        return false;
    }
    const std::string data(bytes.begin(), bytes.end());
    dialogs.answers.clear();
    size_t start = 0;
    while (start < data.size()) {
        size_t end = data.find('\n', start);
        if (end == std::string::npos) end = data.size();
        std::string line = data.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        dialogs.answers.push_back(line);
        start = end + 1;
    }
    return true;
}

// Answers are used in file order, each only once.
bool NextAnswer(RDialogs& dialogs, std::string& answer) {
    if (dialogs.answers.empty()) return false;
    answer = dialogs.answers.front();
    dialogs.answers.pop_front();
    return true;
}

void SetFontLook(RFontLook& font, const std::string& name, int32_t size, int32_t color, int32_t style) {
    if (!name.empty()) font.name = name;
    if (size >= 0) font.size = size;
    if (color >= 0) font.color = color;
    // A style outside 0 to 3 leaves the current style unchanged.
    if (style >= 0 && style <= 3) font.style = style;
}
