/*
 * Implements the hooks through which the language and the run reach back into the game: the error
 * log, the fatal end, close checks and the run's own windows. The constructor wires the language
 * to the game's resources, instances and these hooks before the built-ins are registered.
 */
#include "game/Game_State.h"

#include <cstdio>

#include "dialogs/Info_Window.h"
#include "dialogs/Splash_Window.h"
#include "game/Game_Builtins.h"
#include "platform/Platform_Dialog.h"
#include "platform/Platform_Input.h"
#include "platform/Platform_System.h"
#include "run/IO_Main.h"
#include "run/Run_Main.h"

void CGameErrorHost::LogError(const std::string& message) {
    // The first report of a run opens the log with "wb", which truncates it, and every later
    // report appends. Three blank CRLF lines separate the messages.
    if (FILE* f = std::fopen("game_errors.log", logUntouched_ ? "wb" : "ab")) {
        std::fwrite(message.data(), 1, message.size(), f);
        std::fputs("\r\n\r\n\r\n", f);
        std::fclose(f);
    }
    // Cleared even when the file could not be opened, so a later report appends rather than
    // truncates.
    logUntouched_ = false;
}

void CGameErrorHost::EndAfterFatalError() {
    world_.roomChangeRequest = kRequestFatalEnd;
    world_.running = false;
}

// Only a step that has run a second is taken as stuck: a quick one leaves the close to the
// game's own handling at the end of the step.
bool CGameErrorHost::CloseRequested() {
    return Platform::MonotonicMicroseconds() - world_.stepBeganAt >= 1000000 && Platform::CloseRequestPending();
}

void CGameErrorHost::EndOnStop() { world_.roomChangeRequest = kRequestEnd; }

void CGameErrorHost::ClearInput() { ClearInputState(world_.input); }

// The language keeps pointers to members of this same object; copying is deleted so they never
// point into another RGame. RegisterBuiltins comes last, once every pointer is in place.
RGame::RGame() {
    language.errorWindow = &errorWindow;
    world.playerWindows = &playerWindows;
    world.depthDrawer = &particleDrawer;
    language.extensions = &extensionFunctions;
    language.host = &errorHost;
    language.stackRemaining = &Platform::StackRemaining;
    language.resourceNames = &resources.resourceNames;
    language.triggerNames = &resources.triggerNames;
    language.triggerConstantNames = &resources.triggerConstantNames;
    language.scripts = &resources.scripts;
    language.instances = &world.instances;
    language.instancesByObject = &world.instancesByObject;
    RegisterBuiltins(*this);
}

RGame::~RGame() = default;

void CGamePlayerWindows::ShowGameInformation() { ::ShowGameInformation(calls_); }

void CGamePlayerWindows::StepEnded() {
    SplashWindowStep(calls_);
    if (debug_.enabled) DebugWindowStep(calls_, debug_);
}

void CGamePlayerWindows::Waiting() {
    if (debug_.enabled) DebugWindowRefresh(calls_, debug_);
}

void ShowMessage(RGame& game, const std::string& text) {
    // Without a dialogs object the message is dropped.
    if (game.graphics.dialogs) game.graphics.dialogs->ShowMessage(text);
}
