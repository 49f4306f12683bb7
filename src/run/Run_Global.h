// The state of one game run, gathered in one place.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "code/Variable_Class.h"

#include "data/DataNew_Class.h"
#include "data/DataNew_Main.h"
#include "data/Runner_Form.h"
#include "data/Runner_Load.h"
#include "graphics/Graphics_D3D.h"
#include "library/Extension_Class.h"
#include "library/Function_Math.h"
#include "library/Support_Data_Structures.h"
#include "resources/Background_Class.h"
#include "resources/Font_Class.h"
#include "resources/Help_Main.h"
#include "resources/Object_Class.h"
#include "resources/Room_Class.h"
#include "resources/TimeLine_Class.h"
#include "resources/Path_Class.h"
#include "resources/Script_Class.h"
#include "resources/Sound_Class.h"
#include "resources/Sprite_Class.h"
#include "resources/Trigger_Class.h"
#include "run/IO_Main.h"
#include "run/Event_Main.h"
#include "run/Instance_Class.h"
#include "run/Motion_Grid.h"
#include "run/Motion_Potential.h"

class IDialogs;

// A room at run time: the copy of its design being played, or kept while the game is
// elsewhere (a persistent room), with its instances parked while it is not current.
struct RRunRoom {
    CRoom room;
    std::vector<CInstance*> instances, deactivated;
};
class IErrorWindow;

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
    std::vector<CTrigger> triggers;  // empty slots hold a trigger with no name
    std::vector<std::string> triggerNames;
    std::vector<std::string> triggerConstantNames;
    std::vector<std::string> constantNames, constantValues;
    // Names of the resources of each standard section; empty names for empty slots.
    std::array<std::vector<std::string>, kResourceKinds> resourceNames;
    std::array<std::vector<bool>, kResourceKinds> resourceExists;
    std::vector<CSound> sounds;    // parallel to the sound names
    std::vector<CSprite> sprites;  // parallel to the sprite names
    std::vector<CBackground> backgrounds;
    std::vector<CFont> fonts;
    std::vector<CPath> paths;      // parallel to the path names
    std::vector<CScript> scripts;  // parallel to the script names
    std::vector<CTimeLine> timeLines;
    std::vector<CObject> objects;
    std::vector<CRoom> rooms;
    RObjectList ObjectList() const { return {objects, resourceExists[kObjects]}; }
    std::vector<CDataFile> includedFiles;
    RGameInformation gameInformation;
    std::vector<std::string> libraryInitCode;
    std::vector<int32_t> roomOrder;

    // The run
    std::string programPath;               // parameter 0 as game code sees it
    std::vector<std::string> parameters;   // the game's own command-line arguments
    std::string applicationTitle;
    bool secureMode = false;
    bool headless = false;
    bool display = false;        // a window and drawing device (off screen when headless); tests run without
    RTempDirectory tempDir;
    RRandom random;
    CLoadWindow loadWindow;
    IDialogs* dialogs = nullptr;
    int32_t roomChangeRequest = -1;  // -1 none, a room, or -100 end, -200 restart, -300 load, -400 fatal end
    bool running = false;
    int32_t room = -1;           // the current room
    int64_t stepCounter = 0;
    int32_t fps = 0;
    int32_t transitionKind = 0;
    int32_t cursorSprite = -1;
    bool automaticDraw = true;
    std::string loadFileName;    // the saved game a pending load request (-300) reads
    int32_t score = 0;
    int32_t lives = -1;
    double health = 100;
    bool fastSteps = false;      // steps back to back, without waiting for the room speed
    int64_t maxSteps = -1;       // end the game normally after this many steps of the run
    bool windowActive = true;    // the game window has the focus (always, without a window)
    bool fullScreen = false;
    bool broadPhase = true;      // collision events found through a grid (off only to compare)
    // While set, every instance whose box is computed is appended: the collision grid
    // follows the instances that events move.
    std::vector<CInstance*>* movedBoxes = nullptr;
    int64_t listsVersion = 0;    // counts rebuilds of the per-object lists
    std::vector<std::pair<int64_t, std::string>> screenshots;  // frames saved after these steps of the run
    std::vector<std::pair<int64_t, std::string>> windowShots;  // the window as it shows those frames
    bool seedGiven = false;      // game start seeds the generator with `startSeed` (a replay)
    uint32_t startSeed = 0;      // otherwise game start stores the seed it chose here

    // The language: variable names, globals, arguments, the game's constants
    std::vector<std::string> variableNames;
    std::unordered_map<std::string, int32_t> variableIds;
    CVariableList globals;
    std::vector<bool> globalFlags;
    std::array<RValue, 16> arguments;
    int32_t argumentsInUse = 0;  // arguments from here on are the real 0
    void WriteArgument(int32_t i, const RValue& v) {
        arguments[i] = v;
        if (i >= argumentsInUse) argumentsInUse = i + 1;
    }
    bool argumentRelative = false;
    std::vector<std::string> gameConstantNames;
    std::vector<RValue> gameConstantValues;
    std::unordered_map<std::string, int32_t> gameConstantIndex;  // the newest definition of each name
    int32_t callDepth = 0;

    RDataStructures dataStructures;
    std::vector<std::unique_ptr<CGrid>> grids;  // motion-planning grids by id; freed ids reused
    RPotentialSettings potential;

    // The room's active instances in creation order (owned), those taken out of play, and
    // the active ones by object family (an object and its descendants) and by exact object
    std::vector<CInstance*> instances;
    std::vector<CInstance*> deactivated;
    std::vector<std::unique_ptr<RRunRoom>> runRooms;  // one slot per room; empty when not kept
    std::vector<CInstance*> carried;  // persistent instances on their way to the next room
    std::vector<std::vector<CInstance*>> instancesByObject;
    std::vector<std::vector<CInstance*>> instancesByObjectExact;
    int32_t found1 = 0, found2 = 0;

    RDispatch dispatch;

    // The event whose actions are running
    int32_t eventType = 0, eventNumber = 0, eventObject = 0, eventAction = 0;

    // Errors
    bool errorRecorded = false;
    std::string recordedMessage;
    std::string errorLast;
    bool errorOccurred = false;
    bool aborting = false;
    bool logUntouched = true;
    IErrorWindow* errorWindow = nullptr;  // none: the headless form

    RInputState input;
    RGraphics graphics;
};

// Whether a room change, game end or load is pending: events stop until it is acted on.
inline bool ChangePending(const RGame& game) { return game.roomChangeRequest != -1; }

// The room being played, or null between rooms.
inline CRoom* CurrentRoom(RGame& game) {
    return game.room >= 0 && game.room < static_cast<int32_t>(game.runRooms.size()) && game.runRooms[game.room]
               ? &game.runRooms[game.room]->room
               : nullptr;
}

// Whether slot `index` of a resource kind holds a resource.
inline bool ResourceExists(const RGame& game, EResourceKind kind, int64_t index) {
    const auto& e = game.resourceExists[kind];
    return index >= 0 && index < static_cast<int64_t>(e.size()) && e[index];
}

// Shows a message box (and the text on standard error).
void ShowMessage(RGame& game, const std::string& text);
