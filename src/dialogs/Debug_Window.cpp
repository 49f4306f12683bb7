#include <algorithm>

#include "dialogs/Debug_Main.h"
#include "dialogs/Dialog_Modal.h"
#include "dialogs/File_Dialogs.h"
#include "platform/Platform_File.h"
#include "graphics/Graphics_Device.h"
#include "platform/Platform_System.h"
#include "platform/Platform_Window.h"
#include "run/Run_Context.h"

namespace {

constexpr uint32_t kText = 0xFFE0E0E0u, kBox = 0xFF30343Cu;

std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n\r\n";
    return out;
}

constexpr char kTextFiles[] = "Text Files|*.txt|All Files|*.*";

// Every line of a chosen text file becomes a watch after the others.
void LoadWatches(RDialogsCalls& c, RDebug& d) {
    const std::string name = AskFileName(c, false, kTextFiles, "");
    std::vector<uint8_t> bytes;
    if (name.empty() || !Platform::ReadFile(name, bytes)) return;
    std::string line;
    for (size_t i = 0; i <= bytes.size(); ++i) {
        if (i == bytes.size() || bytes[i] == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (i < bytes.size() || !line.empty()) d.watches.push_back({line, WatchValue(c, line)});
            line.clear();
        } else {
            line += static_cast<char>(bytes[i]);
        }
    }
}

// The watch expressions, one a line, into a chosen file.
void SaveWatches(RDialogsCalls& c, RDebug& d) {
    std::string name = AskFileName(c, true, kTextFiles, "");
    if (name.empty()) return;
    if (Platform::FileNameOf(name).find('.') == std::string::npos) name += ".txt";
    std::string text;
    for (const RDebugWatch& w : d.watches) text += w.expression + "\r\n";
    Platform::WriteFileAtomic(name, text.data(), text.size());
}

// One frame of the window; false when the player closed it.
bool DebugFrame(RDialogsCalls& c, RDebug& d) {
    Platform::RGuiInput in;
    if (!d.window->BeginFrame(in)) return false;
    const float w = static_cast<float>(in.windowWidth), h = static_cast<float>(in.windowHeight);
    Platform::GuiBeginPanel("debug", "", 0, 0, w, h, 0xFF202428u, false);
    RWorld& world = c.run.world;
    // The run controls, as the game's state allows them.
    if (Platform::GuiButton(d.paused ? "Run" : "Pause", 70, 22)) d.paused = !d.paused;
    Platform::GuiSameLine();
    if (Platform::GuiButton("Step", 60, 22) && d.paused) d.stepOnce = true;
    Platform::GuiSameLine();
    if (Platform::GuiButton("Restart", 70, 22)) world.roomChangeRequest = -200, d.paused = false;
    Platform::GuiSameLine();
    if (Platform::GuiButton("Stop", 60, 22)) world.roomChangeRequest = -100, d.paused = false;
    Platform::GuiLabel(d.status[0] + "   " + d.status[1] + (d.paused ? "   paused" : ""), kText);
    Platform::GuiSeparator();
    // Watches: expression and value, removed with their button; a new one added below.
    for (size_t i = 0; i < d.watches.size();) {
        if (Platform::GuiButton("x##w" + std::to_string(i), 22, 18)) {
            d.watches.erase(d.watches.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        Platform::GuiSameLine();
        Platform::GuiLabel(d.watches[i].expression + " = " + d.watches[i].value, kText);
        ++i;
    }
    Platform::GuiInputText("watch", d.newWatch, std::max(60.0f, w - 90), kText, kBox, false);
    Platform::GuiSameLine();
    if (Platform::GuiButton("Add", 50, 20) && !d.newWatch.empty()) {
        d.watches.push_back({d.newWatch, WatchValue(c, d.newWatch)});
        d.newWatch.clear();
    }
    // The file dialogs open over the game once this frame is done.
    const bool load = Platform::GuiButton("Load...", 70, 20);
    Platform::GuiSameLine();
    const bool save = Platform::GuiButton("Save...", 70, 20);
    Platform::GuiSeparator();
    // Tools: code run with a temporary instance, and the room speed.
    Platform::GuiInputText("code", d.executeText, std::max(60.0f, w - 90), kText, kBox, false);
    Platform::GuiSameLine();
    if (Platform::GuiButton("Execute", 60, 20) && !d.executeText.empty())
        d.executeResult = ExecuteDebugCode(c, d.executeText) ? "" : "COMPILE ERROR";
    if (!d.executeResult.empty()) Platform::GuiLabel(d.executeResult, 0xFF6060FFu);
    Platform::GuiInputText("speed", d.speedText, 80, kText, kBox, false);
    Platform::GuiSameLine();
    if (Platform::GuiButton("Set Speed", 90, 20)) SetDebugSpeed(c, d.speedText);
    // The information sections, filled while open.
    d.showGlobals = Platform::GuiSection("Global Variables");
    if (d.showGlobals) Platform::GuiMemo("globals", d.globalsText, w - 20, 180, false);
    d.showInstances = Platform::GuiSection("All Instances");
    if (d.showInstances) Platform::GuiMemo("instances", d.instancesText, w - 20, 150, false);
    d.showMessages = Platform::GuiSection("Messages");
    if (d.showMessages) Platform::GuiMemo("messages", Joined(d.messages), w - 20, 150, false);
    if (Platform::GuiSection("Local Variables")) {
        Platform::GuiInputText("local", d.localAnswer, std::max(60.0f, w - 90), kText, kBox, false);
        Platform::GuiSameLine();
        if (Platform::GuiButton("Show", 50, 20) && !d.localAnswer.empty()) ShowLocalVariables(d, d.localAnswer);
        for (size_t i = 0; i < d.locals.size(); ++i) {
            RDebugLocal& l = d.locals[i];
            if (!l.visible) continue;
            Platform::GuiLabel(l.caption, kText);
            Platform::GuiSameLine();
            if (Platform::GuiButton("close##l" + std::to_string(i), 50, 18)) l.visible = false;
            Platform::GuiMemo("local" + std::to_string(i), l.text, w - 20, 140, false);
        }
    }
    Platform::GuiEndPanel();
    d.window->EndFrame(*c.run.graphics.device);
    if (load) LoadWatches(c, d);
    if (save) SaveWatches(c, d);
    return !in.closeRequest;
}

}  // namespace

void DebugWindowStep(RDialogsCalls& c, RDebug& d) {
    UpdateDebug(c, d);
    RGraphics& g = c.run.graphics;
    if (!PlayerPresent(c)) return;
    if (!d.window) {
        d.window = std::make_unique<Platform::CGuiTool>();
        Platform::RGuiToolLook look;
        look.title = "Debug Information", look.width = 300, look.height = 520, look.x = 10, look.y = 10;
        if (!d.window->Open(*g.device, look)) return;
    }
    if (!d.window->IsOpen()) return;
    d.stepOnce = false;
    do {
        if (!DebugFrame(c, d)) {
            // Closing the window of a paused game stops the game; otherwise it only goes.
            if (d.paused) c.run.world.roomChangeRequest = -100;
            d.paused = false;
            d.window->Close();
            return;
        }
        if (d.paused && !d.stepOnce) {
            UpdateDebug(c, d);
            Platform::PumpWindowEvents();
            Platform::SleepMicroseconds(20000);
        }
    } while (d.paused && !d.stepOnce && c.run.world.roomChangeRequest == -1);
}
