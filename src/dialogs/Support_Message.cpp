/*
 * Draws the game's message window and pop-up menu, or answers them on the terminal when there is
 * no player. Built-in pictures (a gradient background and three button states) stand in for any
 * picture the message look leaves empty. Every picture goes through KeyedPicture before it becomes
 * a texture. LayoutMessage turns the look and the picture and text sizes into positions, and
 * CMessageWindow::Frame redraws and re-lays out the window on every modal frame until a button,
 * key or close request gives a result. Without a player, answers come from NextAnswer, and a
 * window shot, when due, is drawn first.
 */
#include "dialogs/Support_Message.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "dialogs/Dialog_Modal.h"
#include "graphics/Graphics_Device.h"
#include "graphics/Graphics_Texture.h"
#include "platform/Platform_Gui.h"
#include "run/Run_Context.h"

namespace {

// Packs an opaque 0xAARRGGBB; each component must lie in 0..255, or it runs into the next byte.
uint32_t Rgb(int r, int g, int b) { return 0xFF000000u | r << 16 | g << 8 | b; }

// Linear blend from a to b, rounded; for example, Mix(44, 22, 0.5) gives 33.
int Mix(int a, int b, double t) { return static_cast<int>(std::lround(a + (b - a) * t)); }

// A game colour (red in the low byte) as 0xAARRGGBB with an alpha.
int32_t FontOf(const RFontLook& f) { return Platform::GuiFont(f.name, FontPixels(f.size), f.Bold(), f.Italic()); }

}  // namespace

// A 348 × 129 picture with a two-pixel frame (light outer, darker inner) around a vertical
// gradient. t runs from 0 on the top row to 1 on the bottom, so row 64 (t = 0.5) is (33, 39, 54).
// Every pixel is opaque, so KeyedPicture leaves it whole.
TBitmap32 BuiltinMessageBackground() {
    TBitmap32 b(348, 129);
    for (int y = 0; y < b.height; ++y) {
        const double t = static_cast<double>(y) / (b.height - 1);
        for (int x = 0; x < b.width; ++x) {
            const bool edge = x == 0 || y == 0 || x == b.width - 1 || y == b.height - 1;
            const bool inner = x == 1 || y == 1 || x == b.width - 2 || y == b.height - 2;
            b.Pixel(x, y) = edge    ? Rgb(96, 112, 140)
                            : inner ? Rgb(58, 68, 88)
                                    : Rgb(Mix(44, 22, t), Mix(52, 26, t), Mix(70, 38, t));
        }
    }
    return b;
}

// An 80 × 26 button face. Each row of faces holds the top RGB and then the bottom RGB of the
// gradient for normal, mouse-over and pressed. Its four corner pixels are the key colour with zero
// alpha, which makes KeyedPicture clear them.
TBitmap32 BuiltinMessageButton(int32_t state) {
    TBitmap32 b(80, 26);
    // normal, mouse over, pressed: top and bottom of the face, and the frame
    const int faces[3][6] = {{78, 92, 120, 50, 60, 82}, {104, 122, 158, 64, 76, 104}, {40, 48, 66, 62, 74, 98}};
    // Clamping keeps an out-of-range state on the nearest row. The frame colour below still tests
    // state == 1 on its own.
    const int* f = faces[std::clamp(state, 0, 2)];
    const uint32_t frame = state == 1 ? Rgb(170, 190, 225) : Rgb(122, 140, 176);
    const uint32_t key = 0x00FF00FFu;  // transparent corners: the bottom-left pixel's colour
    for (int y = 0; y < b.height; ++y) {
        const double t = static_cast<double>(y) / (b.height - 1);
        for (int x = 0; x < b.width; ++x) {
            const bool cornerX = x == 0 || x == b.width - 1, cornerY = y == 0 || y == b.height - 1;
            const bool edge = cornerX || cornerY;
            uint32_t p = edge ? frame : Rgb(Mix(f[0], f[3], t), Mix(f[1], f[4], t), Mix(f[2], f[5], t));
            if (cornerX && cornerY) p = key;
            b.Pixel(x, y) = p;
        }
    }
    return b;
}

// When the bottom-left pixel has zero alpha, every pixel of that RGB becomes fully transparent and
// all others opaque. Otherwise every pixel is forced opaque, so a picture without a keyed corner
// shows no transparency. An empty picture comes back unchanged.
TBitmap32 KeyedPicture(const TBitmap32& image) {
    TBitmap32 out = image;
    if (out.Empty()) return out;
    const uint32_t corner = out.Pixel(0, out.height - 1);
    const bool keyed = (corner >> 24) == 0;
    for (uint32_t& p : out.pixels) {
        if (keyed && (p & 0xFFFFFFu) == (corner & 0xFFFFFFu)) p &= 0x00FFFFFFu;
        else p |= 0xFF000000u;
    }
    return out;
}

// Fixed margins are 24 pixels at the sides and 16 pixels between the parts. For example, with
// width 348, 80-wide buttons, a label of 20, 26-high buttons and no input, the height is 20 + 48 +
// 26 = 94. The buttons then sit at x 24, 134 and 244 and y 52. A negative look.x or look.y centres
// the window on the screen size given.
RMessageLayout LayoutMessage(const RMessageLook& look, int32_t backgroundWidth, int32_t buttonWidth,
                             int32_t buttonHeight, int32_t labelHeight, bool inputVisible, int32_t inputHeight,
                             int32_t screenWidth, int32_t screenHeight) {
    RMessageLayout l;
    l.clientWidth = look.width > 0 ? look.width : backgroundWidth;
    l.labelWidth = l.clientWidth - 48;
    l.clientHeight = look.height > 0 ? look.height
                                     : labelHeight + 48 + buttonHeight + (inputVisible ? 16 + inputHeight : 0);
    l.buttonWidth = buttonWidth, l.buttonHeight = buttonHeight;
    l.buttonTop = l.clientHeight - 16 - buttonHeight;
    l.buttonLeft[0] = 24;
    l.buttonLeft[1] = (l.clientWidth - buttonWidth) / 2;
    l.buttonLeft[2] = l.clientWidth - buttonWidth - 24;
    l.inputWidth = l.clientWidth - 48;
    l.inputHeight = inputHeight;
    l.inputTop = l.buttonTop - 16 - inputHeight;
    l.left = look.x >= 0 ? look.x : (screenWidth - l.clientWidth) / 2;
    l.top = look.y >= 0 ? look.y : (screenHeight - l.clientHeight) / 2;
    return l;
}

namespace {

// The client area is drawn this far below the window's top when the look has a border.
constexpr int32_t kCaptionHeight = 22;  // the title bar of a window with a border
constexpr int32_t kInputHeight = 21;

// The pictures of the message window as textures of the game's device.
struct RMessagePictures {
    int32_t background = -1, buttons[3] = {-1, -1, -1};
    int32_t backgroundWidth = 0, backgroundHeight = 0, buttonWidth = 0, buttonHeight = 0;
};

// All three buttons are drawn at the size of the normal button, whatever the sizes of the others.
// The textures must go back through FreePictures.
RMessagePictures UploadPictures(RGraphics& g, const RMessageLook& look) {
    RMessagePictures p;
    const TBitmap32 back = look.background.Empty() ? BuiltinMessageBackground() : look.background;
    p.background = TextureFromImage(g, KeyedPicture(back));
    p.backgroundWidth = back.width, p.backgroundHeight = back.height;
    for (int k = 0; k < 3; ++k) {
        const TBitmap32 b = look.buttons[k].Empty() ? BuiltinMessageButton(k) : look.buttons[k];
        p.buttons[k] = TextureFromImage(g, KeyedPicture(b));
        if (k == 0) p.buttonWidth = b.width, p.buttonHeight = b.height;
    }
    return p;
}

void FreePictures(RGraphics& g, const RMessagePictures& p) {
    TextureFree(g, p.background);
    for (int32_t b : p.buttons) TextureFree(g, b);
}

// Does nothing for an id without a device texture. The fractions bound the part of the texture the
// image covers.
void DrawTexture(RGraphics& g, int32_t id, float x, float y, float w, float h, uint32_t tint) {
    const RTexture* t = TextureAt(g, id);
    if (!t || !t->texture) return;
    Platform::GuiImage(t->texture, x, y, w, h, 0, 0, static_cast<float>(TextureWidthFraction(g, id)),
                       static_cast<float>(TextureHeightFraction(g, id)), tint);
}

// Half-open: a point on the right or bottom edge is outside.
bool Inside(float px, float py, float x, float y, float w, float h) {
    return px >= x && py >= y && px < x + w && py < y + h;
}

// The window on the screen, from one frame to the next.
struct CMessageWindow {
    RDialogsCalls& c;
    RMessageRequest& request;
    RMessagePictures pictures;
    // Made by ShowMessageWindow before the first Frame, which pushes them by index.
    int32_t fonts[3] = {-1, -1, -1};  // text, buttons, input
    // 0 for Escape or a close request, else the 1-based number of the button.
    int32_t result = 0;
    // Only a release over the same button the mouse went down on closes the window.
    int32_t pressed = -1;  // the button the mouse went down on
    // True only during the first Frame, and passed to the input field then.
    bool first = true;

    bool Visible(int k) const { return !request.captions[k].empty(); }
    // A 1-based button number, or 0 when every caption is empty.
    int32_t FirstVisible() const {
        for (int k = 0; k < 3; ++k)
            if (Visible(k)) return k + 1;
        return 0;
    }

    // Keys that close the window: its result, or -1 when they do not.
    int32_t KeyResult(const Platform::RGuiInput& in) const {
        for (const auto& stroke : in.strokes) {
            const int32_t vk = stroke.vk;
            if (vk == 27) return 0;
            if (vk == 13 || (vk == 32 && !request.input)) return FirstVisible();
            if (request.input) continue;
            for (int k = 0; k < 3; ++k) {
                const char letter = ShortcutLetter(request.captions[k]);
                if (!Visible(k) || letter == 0) continue;
                if (in.alt && vk == letter) return k + 1;
                for (char ch : stroke.text)
                    if (std::toupper(static_cast<unsigned char>(ch)) == static_cast<unsigned char>(letter)) return k + 1;
            }
        }
        return -1;
    }

    // Measures the label, lays the window out anew for the current game window, and draws border,
    // background, label, buttons and input field. It then takes a result from a released button
    // first, then keys, then a close request. Returns false once a result is set, which ends the
    // modal loop.
    bool Frame(const Platform::RGuiInput& in) {
        const RMessageLook& look = c.dialogs.message;
        const std::string label = request.text + " ";
        Platform::GuiPushFont(fonts[0]);
        // The same width LayoutMessage gives the label, so the measured wrapping matches the drawn
        // one.
        const int32_t labelWidth = (look.width > 0 ? look.width : pictures.backgroundWidth) - 48;
        const int32_t labelHeight =
            static_cast<int32_t>(std::ceil(Platform::GuiTextSize(label, static_cast<float>(std::max(labelWidth, 1))).height));
        Platform::GuiPopFont();
        // A text too long for the game window is cut to it: the buttons stay in view.
        const int32_t room = in.windowHeight - (look.border ? kCaptionHeight : 0);
        const int32_t fixed = 48 + pictures.buttonHeight + (request.input ? 16 + kInputHeight : 0);
        const RMessageLayout l = LayoutMessage(look, pictures.backgroundWidth, pictures.buttonWidth,
                                               pictures.buttonHeight, std::min(labelHeight, std::max(0, room - fixed)),
                                               request.input, kInputHeight, in.windowWidth, room);
        const float x0 = static_cast<float>(l.left), y0 = static_cast<float>(l.top + (look.border ? kCaptionHeight : 0));
        const int32_t alpha = std::clamp(look.alpha, 0, 255);
        // Window alpha reaches the pictures through the tint, and the white RGB leaves their
        // colours as they are.
        const uint32_t tint = static_cast<uint32_t>(alpha) << 24 | 0xFFFFFFu;
        if (look.border) {
            Platform::GuiFillRect(x0 - 1, y0 - kCaptionHeight - 1, l.clientWidth + 2.0f, l.clientHeight + kCaptionHeight + 2.0f,
                                  static_cast<uint32_t>(alpha) << 24 | 0x2A3246u);
            Platform::GuiPushFont(-1);
            Platform::GuiText(x0 + 6, y0 - kCaptionHeight + 3, static_cast<uint32_t>(alpha) << 24 | 0xFFFFFFu,
                              look.caption, 0);
            Platform::GuiPopFont();
        }
        DrawTexture(c.run.graphics, pictures.background, x0, y0, static_cast<float>(l.clientWidth),
                    static_cast<float>(l.clientHeight), tint);
        Platform::GuiPushFont(fonts[0]);
        // The label is clipped 4 pixels above the buttons, so a cut text never covers them.
        Platform::GuiPushClip(x0, y0, static_cast<float>(l.clientWidth), static_cast<float>(std::max(0, l.buttonTop - 4)));
        Platform::GuiText(x0 + l.labelLeft, y0 + l.labelTop, GuiColor(look.textFont.color, alpha), label,
                          static_cast<float>(std::max(l.labelWidth, 1)));
        Platform::GuiPopClip();
        Platform::GuiPopFont();
        int32_t closeWith = -1;
        Platform::GuiPushFont(fonts[1]);
        for (int k = 0; k < 3; ++k) {
            if (!Visible(k)) continue;
            const float bx = x0 + l.buttonLeft[k], by = y0 + l.buttonTop;
            const bool over = Inside(in.mouseX, in.mouseY, bx, by, static_cast<float>(l.buttonWidth),
                                     static_cast<float>(l.buttonHeight));
            // State 2 (pressed) shows only while the button held is still under the mouse.
            if (in.mouseClicked && over) pressed = k;
            const int state = pressed == k && over && in.mouseDown ? 2 : over ? 1 : 0;
            DrawTexture(c.run.graphics, pictures.buttons[state], bx, by, static_cast<float>(l.buttonWidth),
                        static_cast<float>(l.buttonHeight), tint);
            const std::string caption = CaptionWithoutShortcut(request.captions[k]);
            const Platform::RGuiSize s = Platform::GuiTextSize(caption, 0);
            Platform::GuiText(bx + std::floor((l.buttonWidth - s.width) / 2), by + std::floor((l.buttonHeight - s.height) / 2),
                              GuiColor(over ? look.mouseColor : look.buttonFont.color, alpha), caption, 0);
            if (in.mouseReleased && pressed == k && over) closeWith = k + 1;
        }
        Platform::GuiPopFont();
        // Any release forgets the pressed button, including one released away from every button.
        if (in.mouseReleased) pressed = -1;
        if (request.input) {
            Platform::GuiPushFont(fonts[2]);
            Platform::GuiBeginPanel("message-input", "", x0 + l.inputLeft, y0 + l.inputTop, static_cast<float>(l.inputWidth),
                                    static_cast<float>(l.inputHeight) + 4, 0, false, 0);
            Platform::GuiInputText("input", request.inputText, static_cast<float>(l.inputWidth),
                                   GuiColor(look.inputFont.color, alpha), GuiColor(look.inputColor, alpha), first);
            Platform::GuiEndPanel();
            Platform::GuiPopFont();
        }
        // Cleared after the input field has been drawn once.
        first = false;
        if (closeWith < 0) closeWith = KeyResult(in);
        if (closeWith < 0 && in.closeRequest) closeWith = 0;
        if (closeWith >= 0) {
            result = closeWith;
            return false;
        }
        return true;
    }
};

std::string ButtonName(const RMessageRequest& r, int32_t button) {
    // 0 and any number outside 1..3 read as Escape.
    if (button <= 0 || button > 3) return "Escape";
    return CaptionWithoutShortcut(r.captions[button - 1]);
}

// Headless: the text on standard error, the answer from the answers or the default.
int32_t AnswerMessage(RDialogsCalls& c, RMessageRequest& request) {
    // The default answer is the first button with a caption, or 0 when there is none.
    TellOnTerminal(request.text);
    int32_t result = 0;
    for (int k = 0; k < 3 && !result; ++k)
        if (!request.captions[k].empty()) result = k + 1;
    std::string answer;
    if (NextAnswer(c.dialogs, answer)) {
        if (request.input) {
            request.inputText = answer;
        } else {
            char* end = nullptr;
            // For example, with the captions "OK", "" and "Cancel", the answer "3" gives 3, but
            // "2" names an empty caption and keeps the default 1. Text that does not start with a
            // number keeps the default too.
            const long n = std::strtol(answer.c_str(), &end, 10);
            if (end != answer.c_str() && n >= 0 && n <= 3 && (n == 0 || !request.captions[n - 1].empty()))
                result = static_cast<int32_t>(n);
        }
    }
    TellOnTerminal(request.input ? "(answered \"" + request.inputText + "\")" : "(answered " + ButtonName(request, result) + ")");
    return result;
}

}  // namespace

// With a player, the window runs modally. Without one, it is drawn only when a window shot is due,
// and the answer then still comes from AnswerMessage. Otherwise only the terminal answer is given.
int32_t ShowMessageWindow(RDialogsCalls& c, RMessageRequest& request) {
    const bool player = PlayerPresent(c);
    const bool shot = !player && WindowShotDue(c);
    if (!player && !shot) return AnswerMessage(c, request);
    RGraphics& g = c.run.graphics;
    const RMessageLook& look = c.dialogs.message;
    CMessageWindow window{c, request, UploadPictures(g, look)};
    // Fonts are made before the frames that use them.
    window.fonts[0] = FontOf(look.textFont);
    window.fonts[1] = FontOf(look.buttonFont);
    window.fonts[2] = FontOf(look.inputFont);
    int32_t result;
    if (player) {
        RunModal(c, [&](const Platform::RGuiInput& in) { return window.Frame(in); });
        result = window.result;
    } else {
        ShotOfWindow(c, [&](const Platform::RGuiInput& in) { return window.Frame(in); });
        result = AnswerMessage(c, request);
    }
    FreePictures(g, window.pictures);
    return result;
}

// --- the pop-up menu ---------------------------------------------------------------------

namespace {

// Lists each item as "number: text" and each separator (negative number) as a dash line, joined by
// \r with the last one dropped. An answer counts only when it parses to the number of a
// non-separator item; for example, with items 1 and 2, "5" leaves none.
int32_t AnswerMenu(RDialogsCalls& c, const std::vector<RMenuItem>& items, int32_t none) {
    std::string text;
    for (const RMenuItem& item : items)
        text += item.number < 0 ? "  ----\r" : "  " + std::to_string(item.number) + ": " + item.text + "\r";
    TellOnTerminal("(menu)\r" + text.substr(0, text.empty() ? 0 : text.size() - 1));
    int32_t result = none;
    std::string answer;
    if (NextAnswer(c.dialogs, answer) && !answer.empty()) {
        char* end = nullptr;
        const long n = std::strtol(answer.c_str(), &end, 10);
        for (const RMenuItem& item : items)
            if (end != answer.c_str() && item.number >= 0 && item.number == n) result = item.number;
    }
    TellOnTerminal("(answered " + std::to_string(result) + ")");
    return result;
}

}  // namespace

// With atMouse, the menu's corner is taken from the mouse on its first frame. On every frame the
// size is remeasured (at least 60 wide; 8 high per separator and text height + 4 per item, plus 8)
// and the menu is clamped inside the game window. Down and Up move the lit item, Enter chooses it,
// Escape closes with none, and a click on an item chooses it.
int32_t ShowMenu(RDialogsCalls& c, bool atMouse, int32_t x, int32_t y, const std::vector<RMenuItem>& items,
                 int32_t none) {
    if (!PlayerPresent(c)) return AnswerMenu(c, items, none);
    int32_t result = none;
    float left = static_cast<float>(x), top = static_cast<float>(y);
    bool placed = !atMouse, first = true;
    // The item under the mouse or the arrow keys, lit; -1 none. Return chooses it.
    int32_t current = -1;
    // The next item (not a separator) from `from` in direction `by`, round the ends; from
    // none, the first going down and the last going up.
    const auto step = [&](int32_t from, int32_t by) {
        const int32_t n = static_cast<int32_t>(items.size());
        // For example, with the items 1, a separator and 2, from none going down gives index 0 and
        // from none going up gives 2. From 2 going down it wraps to 0, and the separator is
        // skipped. When every item is a separator, from comes back unchanged.
        int32_t i = from >= 0 ? from : by > 0 ? -1 : n;
        for (int32_t k = 0; k < n; ++k) {
            i = (i + by + n) % n;
            if (items[i].number >= 0) return i;
        }
        return from;
    };
    RunModal(c, [&](const Platform::RGuiInput& in) {
        if (!placed) left = in.mouseX, top = in.mouseY, placed = true;
        float width = 60, height = 8;
        for (const RMenuItem& item : items) {
            const Platform::RGuiSize s = Platform::GuiTextSize(item.text, 0);
            width = std::max(width, s.width + 24);
            height += item.number < 0 ? 8 : s.height + 4;
        }
        left = std::clamp(left, 0.0f, std::max(0.0f, in.windowWidth - width));
        top = std::clamp(top, 0.0f, std::max(0.0f, in.windowHeight - height));
        bool close = false;
        for (const auto& stroke : in.strokes) {
            if (stroke.vk == 40) current = step(current, 1);        // Down
            else if (stroke.vk == 38) current = step(current, -1);  // Up
            else if (stroke.vk == 27) close = true;
            else if (stroke.vk == 13 && current >= 0) result = items[current].number, close = true;
        }
        Platform::GuiBeginPanel("menu", "", left, top, width, height, 0xFF2A3040u, true, 4);
        for (int32_t n = 0; n < static_cast<int32_t>(items.size()); ++n) {
            const RMenuItem& item = items[n];
            if (item.number < 0) {
                Platform::GuiSeparator();
                continue;
            }
            // The index after "##" keeps each label distinct when two items share a text.
            if (Platform::GuiSelectable(item.text + "##" + std::to_string(n), n == current)) result = item.number, close = true;
            // Only a moving mouse takes the light, so keys are not overridden by a mouse resting
            // on an item.
            if (Platform::GuiHovered() && in.mouseMoved) current = n;
        }
        Platform::GuiEndPanel();
        const bool outside = in.mouseClicked && !Inside(in.mouseX, in.mouseY, left, top, width, height);
        // A click outside or a close request is ignored on the first frame.
        if (!first && (outside || in.closeRequest)) close = true;
        first = false;
        return !close;
    });
    return result;
}
