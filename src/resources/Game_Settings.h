// The game settings record of the game data: window, display, keys, loading window and
// error handling.
#pragma once

#include <cstdint>
#include <optional>

#include "resources/BM32_Bitmap.h"

class CStream;

struct RGameSettings {
    bool fullScreen = false;
    bool interpolate = false;
    bool noBorder = false;
    bool showCursor = true;
    int32_t scaling = 100;        // >0 percent, 0 stretch, <0 keep aspect
    bool resizable = false;
    bool stayOnTop = false;
    int32_t outsideColor = 16777215;
    bool setResolution = false;
    int32_t colorDepth = 0;       // 0 no change, 1 16 bits, 2 32 bits
    int32_t resolution = 0;       // 0 no change, 1..6 320x240 .. 1600x1200
    int32_t frequency = 0;        // 0 no change, 1..5 60 .. 120 Hz
    bool noCaptionButtons = false;
    bool verticalSync = false;
    bool blockScreenSaver = true;
    bool keyF4 = true;
    bool keyF1 = true;
    bool keyEsc = true;
    bool keyF5F6 = true;
    bool keyF9 = true;
    bool closeAsEsc = true;
    int32_t priority = 0;         // 0 normal, 1 high, 2 highest
    bool freezeWhenInactive = false;
    bool showProgressBar = true;
    std::optional<TBitmap32> barEmpty, barFull;  // stored only when the bar is shown
    std::optional<TBitmap32> loadingImage;
    bool transparentLoadingImage = false;
    int32_t loadingAlpha = 255;
    bool stretchBarImage = true;
    bool showErrors = true;
    bool logErrors = false;
    bool abortOnError = false;
    bool uninitialisedAsZero = false;

    void Read(CStream& s);
    void Write(CStream& s) const;
};
