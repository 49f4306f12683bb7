/*
 * Fills the game's language with every built-in function, variable and constant by handing the one
 * RLanguage to each module's registration call in turn. Each module also gets the bundle of shared
 * state its functions work on: the library calls, the run state, the graphics, sound, dialogs,
 * particle, extension or multiplayer calls, all taken from the same RGame. The calls form a
 * straight sequence with no return value and no failure path.
 */
#include "game/Game_Builtins.h"

#include "code/Code_Builtins.h"
#include "dialogs/Function_Dialogs.h"
#include "dialogs/Function_Splash.h"
#include "game/Game_Constants.h"
#include "game/Game_State.h"
#include "graphics/Function_3D.h"
#include "graphics/Graphics_Device.h"
#include "graphics/Graphics_Display.h"
#include "graphics/Graphics_Draw.h"
#include "graphics/Graphics_Surface.h"
#include "graphics/Graphics_Text.h"
#include "graphics/Graphics_Texture.h"
#include "graphics/Graphics_Window.h"
#include "library/Function_Data_Structures.h"
#include "library/Function_External.h"
#include "library/Function_File.h"
#include "library/Function_Math.h"
#include "library/Function_Misc.h"
#include "library/Function_Multiplayer.h"
#include "library/Function_Particles.h"
#include "run/Event_Main.h"
#include "run/Function_Action.h"
#include "run/Function_Interaction.h"
#include "run/Function_Resource.h"
#include "run/Instance_Main.h"
#include "run/IO_Main.h"
#include "run/Motion_Grid.h"
#include "run/Motion_Potential.h"
#include "run/Room_Draw.h"
#include "run/Room_Transition.h"
#include "run/Run_Main.h"
#include "run/Run_Save.h"
#include "sound/Function_Sound.h"

void RegisterBuiltins(RGame& game) {
    RLanguage& language = game.language;
    // The language's own built-ins go in before any module's.
    RegisterLanguageBuiltins(language);
    // The constants come from one shared table passed with its length, not from each module.
    RegisterConstants(language, kBuiltinConstants, kBuiltinConstantCount);
    RegisterMiscFunctions(language, game.libraryCalls);
    RegisterMathFunctions(language, game.libraryCalls);
    RegisterFileFunctions(language, game.libraryCalls);
    RegisterDataStructureFunctions(language, game.libraryCalls);
    // Instance variables are registered against the run state, as are the event, motion, grid,
    // save and input functions that follow; the graphics modules get the graphics call bundle
    // instead.
    RegisterInstanceVariables(language, game.run);
    RegisterEventFunctions(language, game.run);
    RegisterRunFunctions(language, game.run);
    RegisterInteractionFunctions(language, game.run);
    RegisterActionFunctions(language, game.run);
    RegisterMotionFunctions(language, game.run);
    RegisterGridFunctions(language, game.run);
    RegisterSaveFunctions(language, game.run);
    RegisterInputFunctions(language, game.run);
    RegisterDeviceFunctions(language, game.graphicsCalls);
    RegisterDrawFunctions(language, game.graphicsCalls);
    RegisterTextFunctions(language, game.graphicsCalls);
    RegisterSurfaceFunctions(language, game.graphicsCalls);
    RegisterResourceFunctions(language, game.run);
    RegisterTextureFunctions(language, game.graphicsCalls);
    RegisterWindowFunctions(language, game.graphicsCalls);
    RegisterDisplayFunctions(language, game.graphicsCalls);
    Register3DFunctions(language, game.graphicsCalls);
    RegisterRoomDrawFunctions(language, game.run);
    RegisterTransitionFunctions(language, game.run);
    RegisterSoundFunctions(language, game.soundCalls);
    RegisterDialogFunctions(language, game.dialogsCalls);
    RegisterSplashFunctions(language, game.dialogsCalls);
    RegisterParticleFunctions(language, game.particleCalls);
    RegisterExternalFunctions(language, game.extensionCalls);
    RegisterMultiplayerFunctions(language, game.multiplayerCalls);
}
