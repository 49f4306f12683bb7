// Shared fixtures of the unit tests: recorded message boxes, a scratch folder and a game
// state ready to load into.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/Game_State.h"
#include "library/Included_Files.h"
#include "pack/Game_Writer.h"
#include "platform/Platform_Dialog.h"
#include "platform/Platform_File.h"

class CRecordingDialogs : public IDialogs {
public:
    std::vector<std::string> messages;
    bool answer = true;
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    bool AskYesNo(const std::string& text, bool) override {
        messages.push_back(text);
        return answer;
    }
};

// A folder of its own for one test, removed afterwards.
class CScratchDir {
public:
    CScratchDir();
    ~CScratchDir();
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    void Write(const std::string& name, const std::string& text) const;
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) const;

private:
    std::string path_;
};

std::string ReadText(const std::string& path);

// The working directory changed for one test, and changed back afterwards.
struct RWorkingDir {
    std::string old;
    explicit RWorkingDir(const std::string& dir);
    ~RWorkingDir();
};

// A game state with recorded dialogs and its own temporary directory.
struct RTestGame {
    CRecordingDialogs dialogs;
    RGame game;
    RTestGame();
    ~RTestGame();
    // Evaluates `expression` with `self`, the actions relative or not.
    RValue Call(CInstance* self, const std::string& expression, bool relative = false);
    // Expressions separated by "; ", evaluated in turn; the last one's value.
    RValue CallEach(CInstance* self, const std::string& expressions);
};

// Calls the built-in function `name` of game code directly, without self or other; the
// function must exist and take that many arguments (or any number).
RValue CallBuiltin(RLanguage& language, const std::string& name, const std::vector<RValue>& args);

// What reading the game's records needs, as the loader gives it.
inline RRecordContext RecordContext(RGame& game) { return {game.language, game.resources, game.graphics.dialogs}; }

// A sprite of two 4 x 3 images with separate masks whose boxes unite to 0,1 - 3,2.
CSprite TwoImageSprite();
// An object with a code create event, a step event calling a script and a collision event.
CObject SampleObject();
// A time line with moments at 0 and 30.
CTimeLine SampleTimeLine();
// A room 90 x 60 with a stretched layer of background 0, a view, two instances and a tile.
CRoom SampleRoom();
// A game with something in every section.
RGameFileContent FullGameContent();
// Writes the game file into `dir` and runs the load as the runner does; the messages shown
// end up in the test game's dialogs. Returns what RunGame's load step would.
bool LoadAsRunner(RTestGame& t, const CScratchDir& dir, const std::vector<uint8_t>& fileBytes);
// The game data alone, from the magic number on.
std::vector<uint8_t> GameDataBytes(const RGameFileContent& g, uint32_t seed = 7);
