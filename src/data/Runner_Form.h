// Start-up: the game settings, loading the game data from a game file, preparing the
// game, running it and cleaning up.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "resources/BM32_Bitmap.h"

class CStream;
struct RGame;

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

// The magic number at the start of the game data and the first place it is looked for.
constexpr int32_t kGameMagic = 1234321;
constexpr int64_t kFirstDataPosition = 1896448;
constexpr int64_t kDataPositionStep = 10000;

// Finds the start of the game data in a file's bytes: the first candidate position holding
// the magic. -1 when the candidates pass the end; a candidate too close to the end to hold
// an int raises EStreamError.
int64_t FindGameData(CStream& file);
// Whether a file carries game data, looked up without reading it whole (the runner's
// question about its own executable).
bool FileHasGameData(const std::string& path);

// Loads the game file at `path`. False after the failure was shown; EStreamError for
// damaged data.
bool LoadGameData(RGame& game, const std::string& path);
bool ReadHeaderAndSettings(RGame& game, CStream& file);
bool LoadResources(RGame& game, CStream& file);

// LoadGameData with damaged data reported as corrupted: the load step of RunGame.
bool LoadGame(RGame& game, const std::string& path);
bool PrepareGame(RGame& game);
bool SetDisplayMode(RGame& game);
void SetPriority(const RGame& game);
// Load, prepare, run; true when the game ran and ended normally.
bool RunGame(RGame& game, const std::string& path);
void Cleanup(RGame& game);
