// The resources of one game as loaded from its game data: the lists of every kind with
// their names, the settings, triggers, constants, included files, extension packages, the
// game information, the library initialisation code and the room order. The lists own
// their resources for the whole run.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct RLanguage;
class IDialogs;

#include "code/Code_State.h"
#include "code/Script_Class.h"
#include "resources/Background_Class.h"
#include "resources/Extension_Class.h"
#include "resources/Font_Class.h"
#include "resources/Game_Information.h"
#include "resources/Game_Settings.h"
#include "resources/Included_File.h"
#include "resources/Object_Class.h"
#include "resources/Path_Class.h"
#include "resources/Room_Class.h"
#include "resources/Sound_Class.h"
#include "resources/Sprite_Class.h"
#include "resources/TimeLine_Class.h"
#include "resources/Trigger_Class.h"

struct RResources {
    bool debugMode = false;
    RGameSettings settings;
    int32_t gameId = 0;
    std::array<uint8_t, 16> applicationId{};
    // The ids the next instance and tile of a room or of game code take, less one. A game
    // or saved game holds at most kMaxIdCounter, which leaves room for more than a billion
    // new ids before 32 bits run out.
    int32_t lastInstanceId = 0;
    int32_t lastTileId = 0;
    static constexpr int32_t kMaxIdCounter = 1000000000;
    std::vector<CExtensionPackage> extensionPackages;
    std::vector<CTrigger> triggers;  // empty slots hold a trigger with no name
    std::vector<std::string> triggerNames;
    std::vector<std::string> triggerConstantNames;
    std::vector<std::string> constantNames, constantValues;
    // Names of the resources of each standard section; empty names for empty slots.
    RResourceNames resourceNames;
    std::array<std::vector<bool>, kResourceKinds> resourceExists;
    // Parallel to the names. The kinds that games add and delete while they run keep their
    // records out of line, so that a deleted slot costs a pointer.
    TSlotList<CSound> sounds;
    TSlotList<CSprite> sprites;
    TSlotList<CBackground> backgrounds;
    TSlotList<CFont> fonts;
    TSlotList<CPath> paths;
    std::vector<CScript> scripts;
    TSlotList<CTimeLine> timeLines;
    TSlotList<CObject> objects;
    std::vector<CRoom> rooms;
    RObjectList ObjectList() const { return {objects, resourceExists[kObjects]}; }
    std::vector<CDataFile> includedFiles;
    RGameInformation gameInformation;
    std::vector<std::string> libraryInitCode;
    std::vector<int32_t> roomOrder;
    // What game code took away while code may still be running in it (an object deleted
    // from its own event, the action list of the running event cleared or grown, a time
    // line changed from its own moment): kept whole until the run frees it at the start of
    // the next step, when no code runs.
    std::vector<std::shared_ptr<void>> retired;
};

// Keeps the value in the resources' retired things (see RResources::retired).
template <typename T>
void Retire(RResources& resources, T&& value) {
    resources.retired.push_back(std::make_shared<std::decay_t<T>>(std::forward<T>(value)));
}

// What reading a record of the game data needs beyond its bytes: the language that resolves
// the functions of actions, the tables a room refers to (the backgrounds of its layers and
// the ids of its instances and tiles), and where an action function that cannot be found
// is told.
struct RRecordContext {
    const RLanguage& language;
    RResources& resources;
    IDialogs* dialogs = nullptr;
};

// Whether slot `index` of a resource kind holds a resource.
inline bool ResourceExists(const RResources& r, EResourceKind kind, int64_t index) {
    const auto& e = r.resourceExists[kind];
    return index >= 0 && index < static_cast<int64_t>(e.size()) && e[index];
}

// The next id of a counter; false when the 32-bit ids are used up (the id is then the last
// one again and the counter stays).
inline bool NextId(int32_t& counter, int32_t& id) {
    const bool left = counter < INT32_MAX;
    if (left) ++counter;
    id = counter;
    return left;
}
