// The state of one game run, gathered in one place.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "data/DataNew_Class.h"
#include "data/DataNew_Main.h"
#include "data/Runner_Form.h"
#include "data/Runner_Load.h"
#include "library/Extension_Class.h"
#include "library/Function_Math.h"

class IDialogs;

// The resource kinds read with the standard section framing, in stored order.
enum EResourceKind { kSounds, kSprites, kBackgrounds, kPaths, kScripts, kFonts, kTimeLines, kObjects, kRooms, kResourceKinds };

struct RGame {
    // From the game data
    bool debugMode = false;
    RGameSettings settings;
    int32_t gameId = 0;
    std::array<uint8_t, 16> applicationId{};
    int32_t lastInstanceId = 0;
    int32_t lastTileId = 0;
    std::vector<CExtensionPackage> extensionPackages;
    std::vector<std::string> triggerNames;
    std::vector<std::string> constantNames, constantValues;
    // Names of the resources of each standard section; empty names for empty slots.
    std::array<std::vector<std::string>, kResourceKinds> resourceNames;
    std::vector<CDataFile> includedFiles;
    std::vector<uint8_t> gameInformation;  // the record, read when the help window needs it
    std::vector<std::string> libraryInitCode;
    std::vector<int32_t> roomOrder;

    // The run
    std::string programPath;               // parameter 0 as game code sees it
    std::vector<std::string> parameters;   // the game's own command-line arguments
    std::string applicationTitle;
    bool secureMode = false;
    bool headless = false;
    RTempDirectory tempDir;
    RRandom random;
    CLoadWindow loadWindow;
    IDialogs* dialogs = nullptr;
    int32_t roomChangeRequest = -1;
    bool running = false;

    // Errors
    std::string errorLast;
    bool errorOccurred = false;
};

// Shows a message box (and the text on standard error).
void ShowMessage(RGame& game, const std::string& text);
