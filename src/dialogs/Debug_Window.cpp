/*
 * Draws the debug window and its information windows with the immediate-mode GUI, one frame at a
 * time. DebugWindowStep runs after each game step. It refreshes the debug texts, opens the window
 * the first time, and then draws frames; while the game is paused it keeps redrawing and sleeping
 * until Step, Run or a room change request ends the wait. DebugWindowRefresh draws a single frame
 * between steps. Each frame gathers the actions chosen from the menus, the tool bar, a
 * double-clicked watch or the keys, and performs them only after the frame has ended.
 */
#include <algorithm>

#include "dialogs/Debug_Main.h"
#include "dialogs/Dialog_Modal.h"
#include "dialogs/Message_Text.h"
#include "graphics/Graphics_Device.h"
#include "platform/Platform_System.h"
#include "platform/Platform_Window.h"
#include "run/Run_Context.h"

namespace {

constexpr uint32_t kText = 0xFFE0E0E0u, kBox = 0xFF30343Cu, kBackground = 0xFF202428u;

// The menus: their captions and items in order, -1 a separator.
struct RDebugMenu {
    const char* caption;
    std::vector<int32_t> items;
};
// Read by DebugFrame in this order; the -1 entries are drawn as menu separators, not actions.
const RDebugMenu kMenus[] = {
    {"&Run", {kDebugRun, kDebugPause, kDebugStep, -1, kDebugRestart, kDebugStop}},
    {"&Watch", {kDebugAdd, kDebugChange, kDebugDelete, kDebugClear, -1, kDebugLoad, kDebugSave}},
    {"&Tools", {kDebugExecute, kDebugSpeed, -1, kDebugShowGlobal, kDebugShowLocal, kDebugShowInstances, kDebugShowMessages}},
};

// The question box over the window; true while it stays.
void QuestionFrame(RDebug& d, const Platform::RGuiInput& in, float w, float h, bool& ok, bool& cancel) {
    // The answer is confirmed by OK or Enter (13) and dropped by Cancel or Escape (27); the caller
    // acts on ok and cancel after the frame ends.
    RDebugQuestion& q = d.question;
    const float bw = std::min(w - 10, 260.0f), bh = 120;
    Platform::GuiBeginPanel("question", q.caption, (w - bw) / 2, (h - bh) / 2, bw, bh, 0xFF303848u, true);
    Platform::GuiLabel(q.prompt, kText);
    Platform::GuiInputText("answer", q.answer, bw - 20, kText, kBox, q.focus);
    // Focus is requested only on the first frame of the question, so the box does not take the
    // keys back on every later frame.
    q.focus = false;
    ok = Platform::GuiButton("OK", 70, 22);
    Platform::GuiSameLine();
    cancel = Platform::GuiButton("Cancel", 70, 22);
    Platform::GuiEndPanel();
    for (int32_t vk : in.keys) ok = ok || vk == 13, cancel = cancel || vk == 27;
}

// One frame of the window; the actions chosen in it are done once it is drawn. False when
// the player closed it.
bool DebugFrame(RDialogsCalls& c, RDebug& d) {
    Platform::RGuiInput in;
    if (!d.window->BeginFrame(in)) return false;
    const float w = static_cast<float>(in.windowWidth), h = static_cast<float>(in.windowHeight);
    std::vector<int32_t> chosen;
    // While a question is open, every menu item and tool bar button is disabled, and the keys go
    // to the question box instead of the action shortcuts.
    const bool asking = d.question.kind != EDebugAsk::kNone;
    if (Platform::GuiBeginMenuBar()) {
        for (const RDebugMenu& m : kMenus) {
            if (!Platform::GuiBeginMenu(m.caption)) continue;
            for (int32_t item : m.items) {
                if (item < 0) {
                    Platform::GuiSeparator();
                    continue;
                }
                const RDebugAction& a = DebugAction(item);
                if (Platform::GuiMenuItem(a.caption, a.shortcut, DebugActionEnabled(c, d, item) && !asking))
                    chosen.push_back(item);
            }
            Platform::GuiEndMenu();
        }
        Platform::GuiEndMenuBar();
    }
    const float top = Platform::GuiMenuBarHeight(), statusHeight = 22;
    Platform::GuiBeginPanel("debug", "", 0, top, w, h - top, kBackground, false, 4);
    // The tool bar: the run controls, then the watch actions.
    for (int32_t item : {kDebugRun, kDebugPause, kDebugStep, kDebugRestart, kDebugStop, kDebugAdd, kDebugChange, kDebugDelete, kDebugClear}) {
        const RDebugAction& a = DebugAction(item);
        // Run and Add begin new rows, so the five run controls share the first row and the four
        // watch actions the second.
        if (item != kDebugRun && item != kDebugAdd) Platform::GuiSameLine(2);
        Platform::GuiBeginDisabled(!DebugActionEnabled(c, d, item) || asking);
        if (Platform::GuiButton(CaptionWithoutShortcut(a.caption), 0, 20)) chosen.push_back(item);
        Platform::GuiEndDisabled();
        Platform::GuiHint(a.hint);
    }
    // The watches: one row each and an empty row after them; a double click changes one.
    const int notes = (d.note.empty() ? 0 : 1) + (d.paused ? 1 : 0);
    // This leaves room for the menu bar, the two tool bar rows (80), the status bar and 18 pixels
    // per note line. For example, h 344, top 20 and one note give 344-20-80-22-18 = 204, and the
    // grid never drops below 40.
    const float gridHeight = std::max(40.0f, h - top - 80 - statusHeight - 18.0f * notes);
    // The expression column is 136 wide; the value column takes the rest of the width, minus 20,
    // but is at least 40.
    if (Platform::GuiBeginTable("watches", {"Expression", "Value"}, {136, std::max(40.0f, w - 136 - 20)}, w - 8, gridHeight)) {
        for (size_t i = 0; i <= d.watches.size(); ++i) {
            const bool last = i == d.watches.size();
            Platform::GuiTableNextColumn();
            bool twice = false;
            // The index suffix gives every row, including the empty last one, its own label when
            // expressions repeat or are empty.
            if (Platform::GuiSelectable((last ? std::string() : d.watches[i].expression) + "##w" + std::to_string(i),
                                        d.selectedWatch == i, &twice))
                d.selectedWatch = i;
            // A double click on the empty last row also asks for Change, with that row selected.
            if (twice) chosen.push_back(kDebugChange);
            Platform::GuiTableNextColumn();
            Platform::GuiLabel(last ? "" : d.watches[i].value, kText);
        }
        Platform::GuiEndTable();
    }
    if (!d.note.empty()) Platform::GuiLabel(d.note, 0xFF6060FFu);
    if (d.paused) Platform::GuiLabel("The game is paused.", 0xFFFFD060u);
    // The status bar: frame rate, instances, the instance under the mouse, each in its panel.
    const float statusY = h - top - statusHeight;
    // The panels sit at fixed x offsets 4, 64 and 124. The mouse id is computed fresh each frame,
    // while the first two texts come from UpdateDebug.
    const std::pair<float, std::string> panels[] = {{4, d.status[0]}, {64, d.status[1]}, {124, MouseIdText(c)}};
    for (const auto& [x, text] : panels) {
        Platform::GuiSetCursor(x, statusY);
        Platform::GuiLabel(text, kText);
    }
    Platform::GuiEndPanel();
    bool ok = false, cancel = false;
    if (asking) QuestionFrame(d, in, w, h, ok, cancel);
    else
        for (int32_t vk : in.keys)
            if (const int32_t action = DebugActionOfKey(vk, in.ctrl, in.alt); action >= 0) chosen.push_back(action);
    // The frame is ended before any answer or action runs, so they change the state only between
    // frames.
    d.window->EndFrame(*c.run.graphics.device);
    if (ok) AnswerDebugQuestion(c, d);
    if (cancel) d.question = {};
    for (int32_t action : chosen) PerformDebugAction(c, d, action);
    // A close request still lets this frame's answer and actions run before the caller treats the
    // window as closed.
    return !in.closeRequest;
}

// An information window, opened while it shows: its text with Save and Print.
void InfoFrame(RDialogsCalls& c, RDebug& d, RDebugInfo& info) {
    // A hidden window is closed on every frame it stays hidden; its text and object are kept for
    // when it shows again.
    if (!info.visible) {
        if (info.window) info.window->Close();
        return;
    }
    // Created on first show and reopened after a close. A failed open draws nothing now and is
    // tried again on the next frame.
    if (!info.window) info.window = std::make_unique<Platform::CGuiTool>();
    if (!info.window->IsOpen()) {
        Platform::RGuiToolLook look;
        look.title = info.caption, look.width = 296, look.height = 518, look.font = "Courier New", look.fontPixels = 13;
        if (!info.window->Open(*c.run.graphics.device, look)) return;
    }
    Platform::RGuiInput in;
    if (!info.window->BeginFrame(in)) return;
    const float w = static_cast<float>(in.windowWidth), h = static_cast<float>(in.windowHeight);
    Platform::GuiBeginPanel("info", "", 0, 0, w, h, kBackground, false, 4);
    const bool save = Platform::GuiButton("Save", 60, 20);
    Platform::GuiHint("Save the information");
    Platform::GuiSameLine();
    const bool print = Platform::GuiButton("Print", 60, 20);
    Platform::GuiHint("Print the information");
    Platform::GuiMemo("text", info.text, w - 8, h - 34, false);
    Platform::GuiEndPanel();
    info.window->EndFrame(*c.run.graphics.device);
    // Closing only hides the window, as the header says. The Save and Print buttons of this last
    // frame still take effect below.
    if (in.closeRequest) {
        info.visible = false;
        info.window->Close();
    }
    if (save) SaveDebugText(c, info.text);
    std::string error;
    // A print failure shows as the note under the watches in the debug window, not in this window.
    if (print && !PrintDebugText(c, info.text, error)) d.note = error;
}

// One frame of every window of the debugger; false when the debug window was closed.
bool DebugWindowsFrame(RDialogsCalls& c, RDebug& d) {
    // The debug window draws first, then the three fixed windows, then each local window in the
    // order it was opened.
    const bool open = DebugFrame(c, d);
    for (RDebugInfo* info : {&d.globals, &d.instances, &d.messageInfo}) InfoFrame(c, d, *info);
    for (RDebugLocal& l : d.locals) InfoFrame(c, d, l.info);
    return open;
}

}  // namespace

namespace {

// The debug window closed by the player: a paused game stops; otherwise it only goes.
void DebugWindowClosed(RDialogsCalls& c, RDebug& d) {
    // Closing only sets a room change request (-100) when the game is paused; a running game goes
    // on without the window.
    if (d.paused) c.run.world.roomChangeRequest = -100;
    d.paused = false;
    d.window->Close();
}

}  // namespace

void DebugWindowRefresh(RDialogsCalls& c, RDebug& d) {
    // Nothing happens before the window has been opened, after it has been closed, or without a
    // player.
    if (!d.window || !d.window->IsOpen() || !PlayerPresent(c)) return;
    if (!DebugWindowsFrame(c, d)) DebugWindowClosed(c, d);
}

void DebugWindowStep(RDialogsCalls& c, RDebug& d) {
    // The watches and texts are updated even without a player, so they stay current in headless
    // runs.
    UpdateDebug(c, d);
    RGraphics& g = c.run.graphics;
    if (!PlayerPresent(c)) return;
    if (!d.window) {
        d.window = std::make_unique<Platform::CGuiTool>();
        Platform::RGuiToolLook look;
        look.title = "Debug Information", look.width = 260, look.height = 344, look.x = 10, look.y = 10;
        // A failed open keeps the window object, so later steps see it closed and never try again;
        // the same holds once the player has closed it.
        if (!d.window->Open(*g.device, look)) return;
    }
    if (!d.window->IsOpen()) return;
    // Cleared here so that a Step chosen in an earlier frame does not skip this pause.
    d.stepOnce = false;
    do {
        if (!DebugWindowsFrame(c, d)) {
            DebugWindowClosed(c, d);
            return;
        }
        // While paused, the texts are refreshed and the loop sleeps 20 ms between frames, about 50
        // frames a second.
        if (d.paused && !d.stepOnce) {
            UpdateDebug(c, d);
            Platform::PumpWindowEvents();
            Platform::SleepMicroseconds(20000);
        }
    } while (d.paused && !d.stepOnce && c.run.world.roomChangeRequest == -1);
}
