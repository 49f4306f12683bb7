// What the fuzz targets and the corpus builder share: a scratch folder, quiet dialogs, the
// small game whose saves the saved-game target loads, and built-in functions called as
// compiled code calls them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "code/Code_Function.h"
#include "game/Game_State.h"
#include "library/Included_Files.h"
#include "platform/Platform_Dialog.h"

class CSilentDialogs : public IDialogs {
public:
    void ShowMessage(const std::string&) override {}
    bool AskYesNo(const std::string&, bool d) override { return d; }
};

// A folder of this process, removed when it exits.
const std::string& FuzzScratch();
// A run's temporary directory made inside that folder, so it goes with it.
void MakeFuzzTemporaryDirectory(RTempDirectory& t);
// A game with one object, two rooms (the second persistent, both visited) and an instance
// in each, running in the first room; it lives for the whole process.
RGame& SaveFuzzGame();
// Calls a built-in function of `game` by name; its result.
RValue CallFunction(RGame& game, const char* name, std::vector<RValue> args);
// The kinds of data structure the text target reads, chosen by the first byte of an input.
extern const char* const kStructureKinds[6];
