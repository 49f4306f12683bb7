// How the windows of the player are shown: modally over the frozen game frame when a
// player sits at the window, or written to standard error and answered from the answers
// of a headless run.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "dialogs/Dialog_State.h"
#include "platform/Platform_Gui.h"

// Whether a player sees the windows: a visible game window with its drawing device.
bool PlayerPresent(RDialogsCalls& c);
// One frame of a modal window: draws it and returns false once it has closed.
using TModalFrame = std::function<bool(const Platform::RGuiInput& input)>;
// Shows a modal window until it closes. The window stays responsive and the game waits.
// Its units are the game's pixels, magnified with the window; `fit` makes a window of the
// runner's own that must show whole smaller where that leaves it no room.
void RunModal(RDialogsCalls& c, const TModalFrame& frame, const Platform::RGuiFit& fit = {});
// Headless: whether the window shown in this step is to be saved (--window-shot).
bool WindowShotDue(RDialogsCalls& c);
// Headless: when the window of this step is to be saved (--window-shot), the window is
// drawn once over the frame and that picture is saved instead.
void ShotOfWindow(RDialogsCalls& c, const TModalFrame& frame);
// A game colour (red in the low byte) with an alpha 0 to 255, as the GUI draws it.
uint32_t GuiColor(int32_t color, int32_t alpha = 255);
// The pixel size of a font of game code's point size (96 dots an inch).
float FontPixels(int32_t points);
// A window's text on standard error, lines by line feeds.
void TellOnTerminal(const std::string& text);
