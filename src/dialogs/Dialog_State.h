// The state of the windows through which a game talks to the player: the look of the
// message window and of the high-score table, the error report kept since the start,
// and the answers that stand in for a player in headless runs.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "resources/BM32_Bitmap.h"

struct RRun;

// A font setting of the windows: family, points, colour (a game colour) and style (0
// normal, 1 bold, 2 italic, 3 bold italic).
struct RFontLook {
    std::string name = "Arial";
    int32_t size = 8;
    int32_t color = 16777215;
    int32_t style = 0;
    bool Bold() const { return style == 1 || style == 3; }
    bool Italic() const { return style == 2 || style == 3; }
};

// Sets a font from the message and high-score functions: the name when not empty, the
// size and colour when not below 0, the style when 0 to 3.
void SetFontLook(RFontLook& font, const std::string& name, int32_t size, int32_t color, int32_t style);

struct RMessageLook {
    TBitmap32 background;         // empty: the built-in picture
    TBitmap32 buttons[3];         // normal, mouse over, pressed; empty: the built-in look
    bool backgroundKeyed = false;  // the picture's bottom-left colour shows the game through
    bool buttonsKeyed = false;
    RFontLook textFont, buttonFont, inputFont;
    int32_t mouseColor = 16777215;
    int32_t inputColor = 3947580;
    int32_t alpha = 255;
    int32_t x = -1, y = -1, width = -1, height = -1;
    bool border = false;
    std::string caption;
};

struct RScoreLook {
    int32_t background = -1;
    int32_t windowColor = 15793151;
    int32_t newColor = 255;
    int32_t otherColor = 0;
    RFontLook font{"Times New Roman", 12, 0, 0};
    bool border = true;
    std::string caption = "Top Ten Players";
    std::string nobody = "<nobody>";
    std::string escape = "press <Escape> to close";
};

// How and where splash screens show and what ends them; game-wide for the whole run.
struct RSplashSettings {
    bool inGameWindow = true;
    double scale = -1;
    int32_t color = 0;
    bool fullScreen = false, border = true;
    std::string caption;
    bool top = true, interrupt = true, cursor = true;
    int32_t left = -1, topPosition = -1, width = 640, height = 480;
    bool adapt = true, stopKey = true, stopMouse = true, closeButton = true;
};

struct ROpenSplash;

struct RDialogs {
    RMessageLook message;
    RScoreLook score;
    RSplashSettings splash;
    // A splash that lets the game go on, in its window beside the game, until it ends.
    std::unique_ptr<ROpenSplash, void (*)(ROpenSplash*)> openSplash{nullptr, nullptr};
    std::string errorReport;      // every error shown since the start, lines by line feeds
    std::deque<std::string> answers;  // --answers: the windows of a headless run take these
};

// What the windows and their functions work with: the run and the windows' own state.
struct RDialogsCalls {
    RRun& run;
    RDialogs& dialogs;
};

// Loads the answers of a headless run: one a line. False when the file cannot be read.
bool LoadAnswers(RDialogs& dialogs, const std::string& path, std::string& error);
// The next answer, when there is one left.
bool NextAnswer(RDialogs& dialogs, std::string& answer);
