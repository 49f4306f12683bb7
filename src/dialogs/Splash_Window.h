// Splash screens: a video, an image, a text file or a web page shown over the game, with
// the game-wide settings that say where, how and what ends them.
#pragma once

#include <cstdint>
#include <string>

#include "dialogs/Dialog_State.h"

// What a splash shows and how long (0 or less: until the player ends it).
enum class ESplashKind { kImage, kText, kWeb, kVideo };

// Shows a splash; false (nothing shown) when its file is missing or cannot be read.
bool ShowSplash(RDialogsCalls& c, ESplashKind kind, const std::string& source, int32_t delay, bool loop);
// A splash beside the game (interrupt off, in a window of its own): one frame of it after
// each step, and its window closed once it has ended.
void SplashWindowStep(RDialogsCalls& c);
// Closes a splash still open beside the game, before the device and the sound go.
void CloseOpenSplash(RDialogsCalls& c);
// Opens a page in the player's browser; false with the reason when it cannot.
bool OpenWebPage(const std::string& url, std::string& error);
// The size a picture of w × h takes in a panel of pw × ph: scaled by `scale` when above 0,
// else fitted keeping its aspect ratio.
void SplashPictureSize(double scale, int32_t w, int32_t h, int32_t pw, int32_t ph, int32_t& outW, int32_t& outH);
