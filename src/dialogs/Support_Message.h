// The message window (plain messages, questions, up to three buttons, text input) and the
// pop-up menu, each shown to the player or answered headless.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/Dialog_State.h"
#include "dialogs/Message_Text.h"

// The built-in look: a 348 × 129 background and the normal, mouse-over and pressed button
// pictures, drawn here.
TBitmap32 BuiltinMessageBackground();
TBitmap32 BuiltinMessageButton(int32_t state);
// A picture as the window shows it: when its bottom-left pixel is transparent, every pixel
// of that colour is; otherwise the picture is opaque.
TBitmap32 KeyedPicture(const TBitmap32& image);

// The window's places, in its client area.
struct RMessageLayout {
    int32_t clientWidth = 0, clientHeight = 0;
    int32_t left = 0, top = 0;  // in the game window
    int32_t labelLeft = 24, labelTop = 16, labelWidth = 0;
    int32_t buttonLeft[3] = {};
    int32_t buttonTop = 0, buttonWidth = 0, buttonHeight = 0;
    int32_t inputLeft = 24, inputTop = 0, inputWidth = 0, inputHeight = 0;
};
RMessageLayout LayoutMessage(const RMessageLook& look, int32_t backgroundWidth, int32_t buttonWidth,
                             int32_t buttonHeight, int32_t labelHeight, bool inputVisible, int32_t inputHeight,
                             int32_t screenWidth, int32_t screenHeight);

struct RMessageRequest {
    std::string text;        // prepared: carriage returns between lines
    std::string captions[3];  // empty hides a button
    bool input = false;
    std::string inputText;   // the default, then what was typed
};
// Shows the window; the number of the button that closed it, 0 for Escape.
int32_t ShowMessageWindow(RDialogsCalls& c, RMessageRequest& request);

// A pop-up menu at the mouse, or at (x, y) of the game window; the number of the chosen
// item, or `none` when the menu closed without a choice.
int32_t ShowMenu(RDialogsCalls& c, bool atMouse, int32_t x, int32_t y, const std::vector<RMenuItem>& items,
                 int32_t none);
