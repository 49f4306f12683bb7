// Modal windows drawn with an immediate-mode GUI over the game window: the frozen game
// frame stays below, the window drawn this frame on top, both presented by the game's
// own drawing device. A thin layer: the windows of the runner describe themselves each
// frame through these calls. Coordinates are window pixels, colours 0xAARRGGBB.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Platform {

class CWindow;
class CDevice;

// The input of one frame of a modal window.
struct RGuiInput {
    bool closeRequest = false;     // the window's close button
    std::vector<int32_t> keys;     // virtual keys pressed this frame, in order
    std::string typed;             // characters typed, one byte each (code page)
    // Keys and typed text in the order they came: a key (vk) or a text (vk 0).
    struct RStroke {
        int32_t vk = 0;
        std::string text;
    };
    std::vector<RStroke> strokes;
    bool alt = false, ctrl = false;  // Alt, Control held
    bool mouseDown = false, mouseClicked = false, mouseReleased = false;  // the left button
    bool mouseMoved = false;
    float mouseX = -1, mouseY = -1;
    bool textFocused = false;      // an input box takes the keys
    int32_t windowWidth = 0, windowHeight = 0;
};

struct RGuiSize {
    float width = 0, height = 0;
};

// How a modal window's units meet the window's pixels. By default a unit is a pixel of the
// game's picture: windows drawn over the game grow with the player's magnification, and
// their coordinates are the game's client area. A window that must show whole (`width` ×
// `height` units, above 0) is drawn smaller when that magnification would not leave it
// room, centred in the whole window.
struct RGuiFit {
    float width = 0, height = 0;
};

// Whether modal windows can be drawn on this device (a window and a device exist).
bool GuiAvailable(CWindow& window, CDevice& device);
// Starts a frame: takes the window's pending events. False when the GUI cannot run. The
// first frame of a window takes no keys: they wait for its second, when its boxes have
// the keyboard.
bool GuiBeginFrame(CWindow& window, CDevice& device, RGuiInput& input, const RGuiFit& fit = {});
// Ends the frame: the device's next present draws it over the picture.
void GuiEndFrame(CDevice& device);
// The device's OpenGL context is about to go: what the GUI made in it goes first (freed
// when the context still works, else forgotten).
void GuiContextEnding(void* glContext, bool usable);
// The modal window closed: the device no longer draws an overlay, nothing of the window's
// widgets stays for the next one, and the keys typed into it never reach the game (the
// releases of keys held before it opened still do).
void GuiStop(CDevice& device);

// A font of the system by family, pixel size and style; made before the frame that uses
// it (fonts cannot be added within a frame). Returns an id for GuiPushFont.
int32_t GuiFont(const std::string& family, float pixels, bool bold, bool italic);
void GuiPushFont(int32_t font);
void GuiPopFont();
RGuiSize GuiTextSize(const std::string& text, float wrapWidth);  // in the current font

// Drawing on top of everything, in window pixels.
void GuiFillRect(float x, float y, float w, float h, uint32_t color);
// A device texture's rectangle (u0, v0)-(u1, v1), tinted.
void GuiImage(uint32_t texture, float x, float y, float w, float h, float u0, float v0, float u1, float v1,
              uint32_t tint = 0xFFFFFFFFu);
// Text in the current font, wrapped at wrapWidth when above 0; carriage returns break lines.
void GuiText(float x, float y, uint32_t color, const std::string& text, float wrapWidth);
void GuiUnderline(float x, float y, float w, uint32_t color);
// What is drawn until GuiPopClip is cut to the rectangle (within the one before).
void GuiPushClip(float x, float y, float w, float h);
void GuiPopClip();

// The colours of the widgets until GuiPopTheme (0xAARRGGBB): text on the panel and in the
// boxes, the boxes and scroll bars, buttons at rest, under the mouse and pressed, borders.
struct RGuiTheme {
    uint32_t text = 0xFF000000u, box = 0xFFFFFFFFu, button = 0xFFE1E1E1u, buttonHover = 0xFFCCE4F7u,
             buttonPressed = 0xFFA8CCEEu, border = 0xFF7A7A7Au, scrollbar = 0xFFC8C8C8u, selection = 0xFF99C9EFu;
};
void GuiPushTheme(const RGuiTheme& theme);
void GuiPopTheme();

// Widgets in a panel: a window of the GUI at a fixed place.
// `caption` empty: no title bar. Returns false when the panel is collapsed or hidden.
bool GuiBeginPanel(const std::string& id, const std::string& caption, float x, float y, float w, float h,
                   uint32_t background, bool border, float padding = 8);
void GuiEndPanel();
void GuiSetCursor(float x, float y);  // within the panel
bool GuiButton(const std::string& label, float w, float h);
void GuiSameLine(float spacing = -1);
void GuiLabel(const std::string& text, uint32_t color);
// An input box; `focus` gives it the keyboard and selects all of its text. Each modal
// window's boxes start from the text given, whatever an earlier window's box held.
bool GuiInputText(const std::string& id, std::string& text, float width, uint32_t textColor, uint32_t background,
                  bool focus);
// A read-only multi-line text box with a scroll bar; `toEnd` scrolls to the end.
void GuiMemo(const std::string& id, const std::string& text, float w, float h, bool toEnd);
// A scrolling region holding what is drawn until GuiEndScroll.
void GuiBeginScroll(const std::string& id, float w, float h, uint32_t background);
void GuiEndScroll();
// Reserves a rectangle of the current scroll region or panel at the cursor; its top-left
// in window pixels.
void GuiReserve(float w, float h, float& x, float& y);
// A selectable line (in a table: the whole row); `doubleClicked`, when given, tells a
// double click.
bool GuiSelectable(const std::string& label, bool selected, bool* doubleClicked = nullptr);
// A table of fixed columns with a header row, scrolling within w × h; cells are filled
// with GuiTableNextColumn then the widgets above.
bool GuiBeginTable(const std::string& id, const std::vector<std::string>& headers, const std::vector<float>& widths,
                   float w, float h);
void GuiTableNextColumn();
void GuiEndTable();
// The menu bar along the top of the window, its menus and items; an item is true when
// chosen (by the mouse, or by Return on the item the arrow keys are on). GuiMenuBarHeight
// tells how much of the window the bar takes. A "&" in a caption marks its letter: Alt and
// that letter open a menu.
bool GuiBeginMenuBar();
void GuiEndMenuBar();
float GuiMenuBarHeight();
bool GuiBeginMenu(const std::string& label);
void GuiEndMenu();
bool GuiMenuItem(const std::string& label, const std::string& shortcut, bool enabled);
// The widgets until GuiEndDisabled are shown greyed and do nothing when `disabled`.
void GuiBeginDisabled(bool disabled);
void GuiEndDisabled();
// Whether the pointer is over the last widget.
bool GuiHovered();
// A hint shown while the pointer rests on the last widget.
void GuiHint(const std::string& text);
// A section that opens and closes; true while open.
bool GuiSection(const std::string& title);
void GuiSeparator();
// A colour editor; the colour is 0xRRGGBB with red in the low byte (a game colour).
bool GuiColorPicker(int32_t& color);

// How a tool window looks and where it stands.
struct RGuiToolLook {
    std::string title;
    int32_t width = 300, height = 300;  // the client area
    int32_t x = -1, y = -1;             // the client area's place on the desktop; below 0 the system's
    bool border = true, onTop = true, fullScreen = false;
    std::string font = "Arial";  // a family of the system
    float fontPixels = 14;
};

// A window of its own beside the game (the debug window, a splash screen), drawn with the
// GUI on the game's drawing context; its input never reaches the game.
class CGuiTool {
public:
    CGuiTool();
    ~CGuiTool();
    CGuiTool(const CGuiTool&) = delete;
    CGuiTool& operator=(const CGuiTool&) = delete;

    bool Open(CDevice& device, const RGuiToolLook& look);
    bool IsOpen() const;
    // Starts a frame with the window's own input since the last one; the calls above draw
    // into this window until EndFrame.
    bool BeginFrame(RGuiInput& input);
    // The frame is shown on `background` (0xRRGGBB).
    void EndFrame(CDevice& device, uint32_t background = 0x202428);
    void Close();

private:
    struct RImpl;
    std::unique_ptr<RImpl> impl_;
};

}  // namespace Platform
