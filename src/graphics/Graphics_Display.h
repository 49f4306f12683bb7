// The desktop display mode and the display set-up of the start-up: the mode change the
// game's settings ask for, the colour-depth question and the window's attributes.
#pragma once

#include <cstdint>

struct RGraphicsCalls;
class IDialogs;
struct RGameSettings;
struct RResources;
struct RGraphics;
struct RLanguage;

// The desktop mode the settings ask for; -1 for what they leave unchanged.
struct RRequestedMode {
    int32_t width = -1, height = -1, frequency = -1, depth = -1;
    bool change = false;
};
RRequestedMode RequestedDisplayMode(const RGameSettings& settings);

// Steps of the start-up before the device exists: desktop mode, the game window and its
// attributes. False when the game must not start.
bool DisplaySetUp(RGraphics& graphics, const RGameSettings& settings);

// Changes the desktop mode (values below 1 keep the current one), then resets the device.
// True when the mode was changed.
bool DisplayChange(RGraphics& graphics, int32_t width, int32_t height, int32_t frequency, int32_t depth);

void RegisterDisplayFunctions(RLanguage& language, RGraphicsCalls& calls);
