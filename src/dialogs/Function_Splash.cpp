/*
 * Binds the splash screen and web page functions and actions of game code. The splash_set_
 * handlers only store settings in g.dialogs.splash, where they stay until changed. The show
 * handlers go through Splash, which passes kind, source, delay and loop to ShowSplash and reports
 * an error when nothing was shown. show_video, show_image and show_text first choose full screen
 * or the game window from their second argument. Web pages open in the player's browser unless the
 * run is in secure mode.
 */
#include "dialogs/Function_Splash.h"

#include "code/Code_Error.h"
#include "code/Code_Function.h"
#include "code/Code_State.h"
#include "code/Variable_Class.h"
#include "dialogs/Splash_Window.h"
#include "library/Function_File.h"
#include "run/IO_Main.h"
#include "run/Run_Context.h"

namespace {

// The instance and int arguments go unused, which is why forwarding calls pass nullptr for the
// instances.
#define FN(name) void name(RDialogsCalls& g, CInstance*, CInstance*, int32_t, RValue& r, RValue* a)

int32_t Int(const RValue& v) { return RoundToInt(v.real); }
// A flag of these functions is on when it rounds to 1 or more (0.5 is off).
bool Flag(const RValue& v) { return Int(v) >= 1; }
// Every setting handler here changes this one shared struct.
RSplashSettings& S(RDialogsCalls& g) { return g.dialogs.splash; }
void Error(RDialogsCalls& g, const std::string& message) { RuntimeError(g.run.language, message, false); }

FN(F_splash_set_main) { S(g).inGameWindow = Flag(a[0]); }
FN(F_splash_set_scale) { S(g).scale = a[0].real; }
FN(F_splash_set_color) { S(g).color = Int(a[0]); }
FN(F_splash_set_fullscreen) { S(g).fullScreen = Flag(a[0]); }
FN(F_splash_set_border) { S(g).border = Flag(a[0]); }
FN(F_splash_set_caption) { S(g).caption = a[0].str.str(); }
FN(F_splash_set_top) { S(g).top = Flag(a[0]); }
FN(F_splash_set_interrupt) { S(g).interrupt = Flag(a[0]); }
FN(F_splash_set_cursor) { S(g).cursor = Flag(a[0]); }
FN(F_splash_set_position) {
    // A negative coordinate leaves that coordinate as it was. Example: (-1, 40) keeps the current
    // left and sets the top to 40.
    if (Int(a[0]) >= 0) S(g).left = Int(a[0]);
    if (Int(a[1]) >= 0) S(g).topPosition = Int(a[1]);
}
FN(F_splash_set_size) { S(g).width = Int(a[0]), S(g).height = Int(a[1]); }
FN(F_splash_set_adapt) { S(g).adapt = Flag(a[0]); }
FN(F_splash_set_stop_key) { S(g).stopKey = Flag(a[0]); }
FN(F_splash_set_stop_mouse) { S(g).stopMouse = Flag(a[0]); }
FN(F_splash_set_close_button) { S(g).closeButton = Flag(a[0]); }

// Every splash ends by clearing the input, shown or not.
void Splash(RDialogsCalls& g, ESplashKind kind, const std::string& source, int32_t delay, bool loop) {
    // A video name of 127 characters or more is refused before ShowSplash and gives the same error
    // as a missing video. Example: a 126-character name is tried, but a 127-character one is not.
    const bool tooLong = kind == ESplashKind::kVideo && source.size() >= 127;
    const bool shown = !tooLong && ShowSplash(g, kind, source, delay, loop);
    if (!shown)
        Error(g, kind == ESplashKind::kVideo   ? "Video file not found (or name too long)."
                 : kind == ESplashKind::kImage ? "Image file not found."
                                               : "Text file not found.");
    InputClear(g.run);
}
void FullScreen(RDialogsCalls& g, const RValue& full) {
    // A value rounding to 1 or more means full screen and turns the in-game window off; anything
    // else shows the splash in the game window.
    S(g).fullScreen = Int(full) > 0;
    S(g).inGameWindow = !S(g).fullScreen;
}

// The video loops when the flag is on; videos always get delay 0.
FN(F_splash_show_video) { Splash(g, ESplashKind::kVideo, a[0].str.str(), 0, Flag(a[1])); }
// Image, text and web splashes take their delay rounded from the second argument.
FN(F_splash_show_image) { Splash(g, ESplashKind::kImage, a[0].str.str(), Int(a[1]), false); }
FN(F_splash_show_text) { Splash(g, ESplashKind::kText, a[0].str.str(), Int(a[1]), false); }
FN(F_splash_show_web) { Splash(g, ESplashKind::kWeb, a[0].str.str(), Int(a[1]), false); }
FN(F_show_video) {
    FullScreen(g, a[1]);
    Splash(g, ESplashKind::kVideo, a[0].str.str(), 0, Flag(a[2]));
}
FN(F_show_image) {
    FullScreen(g, a[1]);
    Splash(g, ESplashKind::kImage, a[0].str.str(), Int(a[2]), false);
}
FN(F_show_text) {
    FullScreen(g, a[1]);
    // show_text also sets the colour, before the splash, from its third argument.
    S(g).color = Int(a[2]);
    Splash(g, ESplashKind::kText, a[0].str.str(), Int(a[3]), false);
}

// Opens a page in the player's browser, refused in secure mode.
void WebPage(RDialogsCalls& g, const std::string& url) {
    // Secure mode refuses the page before OpenWebPage runs. The error text from OpenWebPage is not
    // shown, only a fixed message.
    if (g.run.files.secureMode) return Error(g, "In secure mode you cannot open webpages.");
    std::string error;
    if (!OpenWebPage(url, error)) Error(g, "Failed to open the webpage.");
}

// Forwards the same a, so the action takes file, full screen and loop just like show_video.
FN(F_action_show_video) { F_show_video(g, nullptr, nullptr, 0, r, a); }
FN(F_action_splash_video) { Splash(g, ESplashKind::kVideo, a[0].str.str(), 0, Flag(a[1])); }
// These actions always pass delay 0.
FN(F_action_splash_image) { Splash(g, ESplashKind::kImage, a[0].str.str(), 0, false); }
FN(F_action_splash_text) { Splash(g, ESplashKind::kText, a[0].str.str(), 0, false); }
FN(F_action_splash_web) {
    // When the second argument rounds to 1 or more, the page opens in the browser instead of a
    // splash, and the input is cleared. In secure mode the error returns before that.
    if (Int(a[1]) >= 1) {
        if (g.run.files.secureMode) return Error(g, "In secure mode you cannot open webpages.");
        WebPage(g, a[0].str.str());
        InputClear(g.run);
        return;
    }
    Splash(g, ESplashKind::kWeb, a[0].str.str(), 0, false);
}
FN(F_action_splash_settings) {
    RSplashSettings& s = S(g);
    s.caption = a[0].str.str();
    const int32_t kind = Int(a[1]);
    // Kind 0 uses the game window, 2 uses full screen, and any other kind neither. Each of the
    // next three settings is on when its argument rounds to 0.
    s.inGameWindow = kind == 0, s.fullScreen = kind == 2;
    s.closeButton = Int(a[2]) == 0, s.stopKey = Int(a[3]) == 0, s.stopMouse = Int(a[4]) == 0;
}
FN(F_action_webpage) { WebPage(g, a[0].str.str()); }

#undef FN

const RFunctionDefinition<RDialogsCalls> kFunctions[] = {
    {"splash_set_caption", Fn<F_splash_set_caption>, 1},
    {"splash_set_fullscreen", Fn<F_splash_set_fullscreen>, 1},
    {"splash_set_border", Fn<F_splash_set_border>, 1},
    {"splash_set_size", Fn<F_splash_set_size>, 2},
    {"splash_set_position", Fn<F_splash_set_position>, 2},
    {"splash_set_adapt", Fn<F_splash_set_adapt>, 1},
    {"splash_set_top", Fn<F_splash_set_top>, 1},
    {"splash_set_color", Fn<F_splash_set_color>, 1},
    {"splash_set_main", Fn<F_splash_set_main>, 1},
    {"splash_set_scale", Fn<F_splash_set_scale>, 1},
    {"splash_set_cursor", Fn<F_splash_set_cursor>, 1},
    {"splash_set_interrupt", Fn<F_splash_set_interrupt>, 1},
    {"splash_set_stop_key", Fn<F_splash_set_stop_key>, 1},
    {"splash_set_close_button", Fn<F_splash_set_close_button>, 1},
    {"splash_set_stop_mouse", Fn<F_splash_set_stop_mouse>, 1},
    {"splash_show_video", Fn<F_splash_show_video>, 2},
    {"splash_show_image", Fn<F_splash_show_image>, 2},
    {"splash_show_text", Fn<F_splash_show_text>, 2},
    {"splash_show_web", Fn<F_splash_show_web>, 2},
    {"show_image", Fn<F_show_image>, 3},
    {"show_video", Fn<F_show_video>, 3},
    {"show_text", Fn<F_show_text>, 4},
    {"action_show_video", Fn<F_action_show_video>, 3},
    {"action_splash_video", Fn<F_action_splash_video>, 2},
    {"action_splash_text", Fn<F_action_splash_text>, 1},
    {"action_splash_image", Fn<F_action_splash_image>, 1},
    {"action_splash_web", Fn<F_action_splash_web>, 2},
    {"action_splash_settings", Fn<F_action_splash_settings>, 5},
    {"action_webpage", Fn<F_action_webpage>, 1},
};

}  // namespace

void RegisterSplashFunctions(RLanguage& language, RDialogsCalls& calls) {
    RegisterFunctions(language.functions, calls, kFunctions);
}
