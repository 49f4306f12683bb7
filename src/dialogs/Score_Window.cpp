/*
 * Shows and draws a game's high-score table. ShowScoreWindow reads all ten ranks once, then runs a
 * modal loop, renders a window shot, or writes the table to the terminal and takes a scripted
 * answer. In the modal loop, CScoreWindow::Frame is called each frame to draw the window and
 * collect the typed name. DrawScoreTable instead reads the table row by row and draws it into the
 * room with the current font.
 */
#include "dialogs/Score_Window.h"

#include <algorithm>
#include <cmath>

#include "code/Code_Error.h"
#include "dialogs/Dialog_Modal.h"
#include "graphics/Graphics_Device.h"
#include "graphics/Graphics_Text.h"
#include "graphics/Graphics_Texture.h"
#include "library/Function_File.h"
#include "library/Function_Math.h"
#include "platform/Platform_Gui.h"
#include "platform/Platform_Registry.h"
#include "run/Run_Context.h"

CScoreTable GameScoreTable(RDialogsCalls& c) {
    return CScoreTable(RegistryStore(c.run.files), c.run.resources.gameId, c.dialogs.score.nobody);
}

void ReportScoreStore(RDialogsCalls& c, CScoreTable& table) {
    if (table.Failure().empty()) return;
    RuntimeError(c.run.language, "Cannot use the registry store " + RegistryStore(c.run.files).Path() + ": " + table.Failure(),
                 false);
}

namespace {

constexpr float kCaptionHeight = 22;

struct CScoreWindow {
    explicit CScoreWindow(RDialogsCalls& calls) : c(calls) {}
    RDialogsCalls& c;
    RScoreEntry entries[kScoreRanks];
    int32_t newRank = -1;
    std::string typed;
    int32_t font = -1;
    int32_t background = -1;  // texture of the background resource

    // Draws the window and handles this frame's keystrokes; false ends the modal loop.
    bool Frame(const Platform::RGuiInput& in) {
        const RScoreLook& look = c.dialogs.score;
        const float w = 360, h = 400;
        const float top = look.border ? kCaptionHeight : 0;
        // The 360 x 400 window is centred together with its caption strip: in a 640 x 480 window
        // with a border, x0 = 140 and y0 = floor(58 / 2) + 22 = 51.
        const float x0 = std::floor((in.windowWidth - w) / 2), y0 = std::floor((in.windowHeight - h - top) / 2) + top;
        if (look.border) {
            Platform::GuiFillRect(x0 - 1, y0 - top - 1, w + 2, h + top + 2, 0xFF2A3246u);
            Platform::GuiText(x0 + 6, y0 - top + 3, 0xFFFFFFFFu, look.caption, 0);
        }
        Platform::GuiFillRect(x0, y0, w, h, GuiColor(look.windowColor));
        if (const RTexture* t = TextureAt(c.run.graphics, background); t && t->texture)
            Platform::GuiImage(t->texture, x0, y0, w, h, 0, 0, static_cast<float>(TextureWidthFraction(c.run.graphics, background)),
                               static_cast<float>(TextureHeightFraction(c.run.graphics, background)));
        Platform::GuiPushFont(font);
        for (int32_t n = 1; n <= kScoreRanks; ++n) {
            const uint32_t col = GuiColor(n == newRank ? look.newColor : look.otherColor);
            const float y = y0 + 48 + 32.0f * (n - 1);
            const std::string rank = std::to_string(n) + ".";
            // The new rank shows the name typed so far, with "|" as a cursor, in the new-entry
            // colour.
            const std::string name = n == newRank ? typed + "|" : entries[n - 1].name;
            const std::string value = std::to_string(entries[n - 1].value);
            // Rank numbers are right-aligned at x0 + 41 and values at x0 + 337; rows are 32 apart,
            // starting 48 below the top.
            Platform::GuiText(x0 + 8 + 33 - Platform::GuiTextSize(rank, 0).width, y, col, rank, 0);
            Platform::GuiText(x0 + 48, y, col, name, 209);
            Platform::GuiText(x0 + 264 + 73 - Platform::GuiTextSize(value, 0).width, y, col, value, 0);
        }
        Platform::GuiText(x0 + 112, y0 + 376, GuiColor(look.otherColor), look.escape, 0);
        Platform::GuiPopFont();
        for (const auto& stroke : in.strokes) {
            // Escape (27) or Enter (13) closes the window even without a new entry; later strokes
            // of the same frame are dropped.
            if (stroke.vk == 27 || stroke.vk == 13) return false;
            if (newRank <= 0) continue;
            // Only with a new rank: backspace (8) removes the last byte, and text bytes below 32
            // are not added.
            if (stroke.vk == 8 && !typed.empty()) typed.pop_back();
            for (char ch : stroke.text)
                if (static_cast<unsigned char>(ch) >= 32) typed += ch;
        }
        return !in.closeRequest;
    }
};

void TellTable(CScoreWindow& w) {
    std::string text = w.c.dialogs.score.caption;
    for (int32_t n = 1; n <= kScoreRanks; ++n) {
        const RScoreEntry& e = w.entries[n - 1];
        // The caption comes first and lines are separated by carriage returns; the new rank shows
        // a placeholder instead of a name.
        text += "\r" + std::to_string(n) + ". " + (n == w.newRank ? std::string("<new entry>") : e.name) + "  " +
                std::to_string(e.value);
    }
    TellOnTerminal(text);
}

}  // namespace

std::string ShowScoreWindow(RDialogsCalls& c, CScoreTable& table, int32_t newRank) {
    CScoreWindow window{c};
    // A rank outside 1..10 means no new entry, so nothing can be typed.
    window.newRank = newRank >= 1 && newRank <= kScoreRanks ? newRank : -1;
    for (int32_t n = 1; n <= kScoreRanks; ++n) window.entries[n - 1] = table.Read(n);
    const bool player = PlayerPresent(c);
    if (player || WindowShotDue(c)) {
        RGraphics& g = c.run.graphics;
        const RScoreLook& look = c.dialogs.score;
        window.font = Platform::GuiFont(look.font.name, FontPixels(look.font.size), look.font.Bold(),
                                        look.font.Italic());
        if (ResourceExists(c.run.resources, kBackgrounds, look.background))
            window.background = TextureFromImage(g, c.run.resources.backgrounds[look.background].image);
        const TModalFrame frame = [&](const Platform::RGuiInput& in) { return window.Frame(in); };
        if (player) RunModal(c, frame);
        else ShotOfWindow(c, frame);
        TextureFree(g, window.background);
        // With a player the name is returned as it stands when the window closes, possibly empty.
        if (player) return window.typed;
    }
    TellTable(window);
    std::string answer;
    if (window.newRank > 0) {
        // A scripted answer, when one is left, becomes the name.
        if (NextAnswer(c.dialogs, answer)) window.typed = answer;
        TellOnTerminal("(answered \"" + window.typed + "\")");
    }
    return window.typed;
}

void DrawScoreTable(RDialogsCalls& c, CScoreTable& table, double x1, double y1, double x2, double y2) {
    RGraphics& g = c.run.graphics;
    RResources& r = c.run.resources;
    // Each row is a tenth of the height, rounded: y1 = 0 and y2 = 300 give rows 30 high.
    const int32_t w = RoundToInt(x2 - x1), h = RoundToInt((y2 - y1) / 10);
    const CFont& font = CurrentFont(g, r);
    for (int32_t i = 1; i <= kScoreRanks; ++i) {
        const RScoreEntry e = table.Read(i);
        const int32_t y = RoundToInt(y1) + (i - 1) * h;
        const std::string value = std::to_string(e.value);
        DrawTextPlain(g, r, RoundToInt(x1), y, e.name);
        // Values are right-aligned to x1 plus the rounded width by subtracting their text width.
        DrawTextPlain(g, r, RoundToInt(x1) + w - TextBlockWidth(font, value, -1), y, value);
    }
}
