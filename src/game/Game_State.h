// The game: the states of its parts gathered in one place, with the contexts through which
// the parts and their built-in modules reach each other.
#pragma once

#include <string>

#include "code/Code_Error.h"
#include "code/Code_State.h"
#include "dialogs/Debug_Main.h"
#include "dialogs/Dialog_State.h"
#include "dialogs/Error_Window.h"
#include "game/Game_LoadWindow.h"
#include "graphics/Graphics_Device.h"
#include "library/Function_File.h"
#include "library/Function_Math.h"
#include "library/Extension_Main.h"
#include "library/Library_Calls.h"
#include "library/Function_Multiplayer.h"
#include "library/Multiplayer_Main.h"
#include "library/Particle_Main.h"
#include "library/Support_Data_Structures.h"
#include "resources/Resource_Tables.h"
#include "run/Run_Context.h"
#include "run/Run_World.h"
#include "sound/Function_Sound.h"
#include "sound/Sound_Main.h"

// Where the language's reported errors go beyond its own record: the log file of the
// game, and the end of the run after a fatal one.
class CGameErrorHost : public IErrorHost {
public:
    explicit CGameErrorHost(RWorld& world) : world_(world) {}
    void LogError(const std::string& message) override;
    void EndAfterFatalError() override;
    void ClearInput() override;
    bool CloseRequested() override;
    void EndOnStop() override;

private:
    RWorld& world_;
    bool logUntouched_ = true;  // the first report of a run starts the log afresh
};

// The windows the run opens itself, shown by the dialogs part.
class CGamePlayerWindows : public IPlayerWindows {
public:
    CGamePlayerWindows(RDialogsCalls& calls, RDebug& debug) : calls_(calls), debug_(debug) {}
    void ShowGameInformation() override;
    void StepEnded() override;
    void Waiting() override;

private:
    RDialogsCalls& calls_;
    RDebug& debug_;
};

// Room drawing places the particle systems drawn automatically among instances and tiles.
class CParticleDepthDrawer : public IDepthDrawer {
public:
    explicit CParticleDepthDrawer(RParticleCalls& calls) : calls_(calls) {}
    double HighestDepthBelow(double depth) override { return HighestParticleDepthBelow(calls_.particles, depth); }
    void DrawAtDepth(double depth) override { DrawParticleSystemsAtDepth(calls_, depth); }

private:
    RParticleCalls& calls_;
};

// The functions of extension packages as the language finds and calls them.
class CGameExtensionFunctions : public IExtensionFunctions {
public:
    explicit CGameExtensionFunctions(RExtensionCalls& calls) : calls_(calls) {}
    int32_t Find(std::string_view name) const override { return FindExtensionFunction(calls_.resources, name); }
    int32_t ArgumentCount(int32_t id) const override { return ExtensionFunctionArgumentCount(calls_.resources, id); }
    bool Call(int32_t id, CInstance* self, CInstance* other, RValue& result, const RValue* args, int32_t n) override {
        return CallExtensionFunction(calls_, id, self, other, result, args, n);
    }

private:
    RExtensionCalls& calls_;
};

struct RGame {
    // Registers every built-in module and shows the language the game's resources and
    // instances.
    RGame();
    ~RGame();
    RGame(const RGame&) = delete;
    RGame& operator=(const RGame&) = delete;

    RLanguage language;
    RResources resources;
    RWorld world;
    RGraphics graphics;
    RFiles files;
    RRandom random;
    RDataStructures dataStructures;
    RSound sound;
    RParticles particles;
    RExtensions extensions;
    CLoadWindow loadWindow;
    CGameErrorHost errorHost{world};
    // What the built-in modules work with, beside their own state
    RGraphicsCalls graphicsCalls{language, resources, graphics};
    RLibraryCalls libraryCalls{language, resources, graphics, random, dataStructures, files};
    RSoundCalls soundCalls{language, resources, sound, files, random};
    RParticleCalls particleCalls{language, particles, random, resources, graphics};
    CParticleDepthDrawer particleDrawer{particleCalls};
    RExtensionCalls extensionCalls{language, resources, files, extensions};
    CGameExtensionFunctions extensionFunctions{extensionCalls};
    Multiplayer::RMultiplayer multiplayer;
    RMultiplayerCalls multiplayerCalls{language, resources, multiplayer};
    RRun run{language, resources, graphics, random, files, sound, world, particles, extensions, multiplayer};
    RDialogs dialogs;
    RDialogsCalls dialogsCalls{run, dialogs};
    CErrorWindow errorWindow{dialogsCalls};
    RDebug debug;
    bool debugRequested = false;  // kelvra-run --debug: debug mode whatever the game data says
    std::vector<uint8_t> gameData;  // a game packed in memory from a project folder; empty: read from the path
    CGamePlayerWindows playerWindows{dialogsCalls, debug};
};

// Shows a message box (and the text on standard error).
void ShowMessage(RGame& game, const std::string& text);
