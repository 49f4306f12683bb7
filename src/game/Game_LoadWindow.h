// The loading window: picture, progress bar and loading text. It is laid out and composed
// here into one picture; on screen it has a borderless window of its own with a drawing
// device that shows that picture. Headless, the visible loading text goes to standard error.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "resources/BM32_Bitmap.h"

struct RGameSettings;
class CFont;

struct RProgress {
    int percent = 0;
    std::string text;
};

class CLoadWindow {
public:
    CLoadWindow();
    ~CLoadWindow();
    CLoadWindow(CLoadWindow&&) noexcept;
    CLoadWindow& operator=(CLoadWindow&&) noexcept;

    // Layout in client coordinates, as the controls are placed.
    int left = 0, top = 0;
    int clientWidth = 332, clientHeight = 92;
    int barLeft = 24, barTop = 72, emptyWidth = 289, fullWidth = 105, barHeight = 16;
    bool barsVisible = true;
    bool stretchFullBar = true;
    bool labelVisible = false;
    bool transparent = false;
    uint32_t transparentColor = 0;
    int alpha = 255;  // below 255 the window is blended
    bool visible = false;
    std::optional<TBitmap32> picture, emptyBar, fullBar;  // none: the built-in pictures
    std::string label;

    int screenWidth = 1024, screenHeight = 768;  // the desktop's size when on screen
    bool onScreen = false;             // Show opens a real window (a display is present)
    bool echo = false;                 // write visible loading texts to standard error
    std::vector<RProgress> history;    // every report, in order

    // Takes the pictures out of the settings (they are released there) and lays out the window.
    void Show(RGameSettings& settings, bool debugMode);
    void Progress(int percent, const std::string& text);
    void Close();

    // The client area as it is shown: the loading picture with the bars over it. Pixels of
    // the transparent colour in the picture have alpha 0.
    TBitmap32 Compose() const;
    // Whether a real window is open.
    bool WindowOpen() const { return screen_ != nullptr; }

private:
    struct RScreen;  // the real window with its drawing device
    void OpenWindow();
    void Repaint();

    std::unique_ptr<RScreen> screen_;
    std::unique_ptr<CFont> labelFont_;  // made when the label shows
};
