// The game information: its record and where its window goes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/Support_Stream.h"

struct RGameInformation {
    int32_t backgroundColor = 16777215;
    bool showInGameWindow = false;
    std::string caption = "Game Information";
    int32_t left = -1, top = -1, width = 600, height = 400;
    bool showBorder = true;
    bool sizeable = true;
    bool stayOnTop = false;
    bool pauseGame = true;
    std::vector<uint8_t> text;  // rich text

    static constexpr int32_t kVersion = 800;
    // The content of the section's compressed block.
    void ReadBlock(CStream& b);
    CStream WriteBlock() const;
    bool operator==(const RGameInformation&) const = default;
};

struct RWindowPlace {
    int32_t left, top, width, height;
};
// The window's place on a screen of the given size: capped at the screen, centred on an
// axis whose stored position is below 0.
RWindowPlace GameInformationPlace(const RGameInformation& info, int32_t screenWidth, int32_t screenHeight);
