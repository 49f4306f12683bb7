/*
 * Shows the game information: its rich text is read from the stored bytes, laid out in lines and
 * drawn each frame inside a modal panel placed by GameInformationPlace. CRunFonts makes one GUI
 * font for each distinct font, size, bold and italic before the modal loop starts, and
 * DrawRichText looks them up for each piece. Headless runs print the caption and plain text to the
 * terminal instead, and text that is only blank gets a small panel saying so. LoadGameInformation
 * replaces the stored bytes with a file's contents.
 */
#include "dialogs/Info_Window.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "dialogs/Dialog_Modal.h"
#include "dialogs/Rich_Text.h"
#include "platform/Platform_File.h"
#include "platform/Platform_Gui.h"
#include "resources/Game_Information.h"
#include "run/Run_Context.h"

namespace {

// The fonts of a text's runs, made before its frames.
struct CRunFonts {
    // Maps font name, points, bold and italic to the id GuiFont returned.
    std::map<std::tuple<std::string, int32_t, bool, bool>, int32_t> ids;
    void Make(const RRichText& text) {
        for (const RParagraph& p : text.paragraphs)
            for (const RTextRun& r : p.runs) {
                auto key = std::make_tuple(r.font, r.points, r.bold, r.italic);
                // A repeated combination reuses its id, so each font is made once however many
                // runs share it.
                if (!ids.count(key))
                    ids[key] = Platform::GuiFont(r.font, FontPixels(r.points), r.bold, r.italic);
            }
    }
    int32_t Of(const RTextRun& r) const {
        auto it = ids.find(std::make_tuple(r.font, r.points, r.bold, r.italic));
        // A run not seen by Make gives -1.
        return it == ids.end() ? -1 : it->second;
    }
};

// One word or space of a run, measured.
struct RPiece {
    // Points into the paragraph's runs, so a piece is valid only while the text it came from is
    // alive.
    const RTextRun* run;
    std::string text;
    float width, height;
};

// Lays the paragraphs out in lines within `width` and draws them in the current panel.
void DrawRichText(const RRichText& text, const CRunFonts& fonts, float width) {
    for (const RParagraph& p : text.paragraphs) {
        std::vector<RPiece> pieces;
        for (const RTextRun& r : p.runs) {
            Platform::GuiPushFont(fonts.Of(r));
            size_t i = 0;
            // Splits the run into alternating stretches of blanks and of other characters, each
            // measured in the run's font. Example: "ab  cd" gives "ab", "  " and "cd".
            while (i < r.text.size()) {
                size_t j = i;
                const bool blank = r.text[i] == ' ' || r.text[i] == '\t';
                while (j < r.text.size() && (r.text[j] == ' ' || r.text[j] == '\t') == blank) ++j;
                std::string piece = r.text.substr(i, j - i);
                // Tabs become spaces before measuring, so a tab is as wide as a space.
                std::replace(piece.begin(), piece.end(), '\t', ' ');
                const Platform::RGuiSize s = Platform::GuiTextSize(piece, 0);
                pieces.push_back({&r, piece, s.width, s.height});
                i = j;
            }
            // An empty run still adds a zero-width piece so that its font's line height counts.
            if (r.text.empty()) pieces.push_back({&r, "", 0, Platform::GuiTextSize(" ", 0).height});
            Platform::GuiPopFont();
        }
        // A paragraph with no pieces reserves one blank line, the height of a space in the current
        // font.
        if (pieces.empty()) {
            float x, y;
            Platform::GuiReserve(width, Platform::GuiTextSize(" ", 0).height, x, y);
            continue;
        }
        // Lines: whole pieces while they fit; a word wider than the line goes alone.
        size_t start = 0;
        while (start < pieces.size()) {
            float used = 0, height = 0;
            size_t end = start;
            while (end < pieces.size() && (end == start || used + pieces[end].width <= width)) {
                used += pieces[end].width, height = std::max(height, pieces[end].height);
                ++end;
            }
            float lineWidth = used;
            while (end > start + 1 && pieces[end - 1].text.find_first_not_of(' ') == std::string::npos)
                lineWidth -= pieces[--end].width;  // spaces at a line's end take no room
            float x0, y0;
            Platform::GuiReserve(width, height, x0, y0);
            float x = x0;
            // Centring rounds the free room down, and right alignment pushes the line to the end;
            // left keeps x at x0.
            if (p.align == EParagraphAlign::kCenter) x += std::floor((width - lineWidth) / 2);
            else if (p.align == EParagraphAlign::kRight) x += width - lineWidth;
            for (size_t k = start; k < end; ++k) {
                const RPiece& piece = pieces[k];
                Platform::GuiPushFont(fonts.Of(*piece.run));
                // Pieces share a bottom line: each is drawn height minus its own height below the
                // line's top.
                Platform::GuiText(x, y0 + height - piece.height, GuiColor(piece.run->color), piece.text, 0);
                if (piece.run->underline)
                    Platform::GuiUnderline(x, y0 + height - 1, piece.width, GuiColor(piece.run->color));
                Platform::GuiPopFont();
                x += piece.width;
            }
            start = end;
            // Spaces left at the start of a wrapped line are skipped, so no wrapped line begins
            // with blanks.
            while (start < pieces.size() && start > 0 && pieces[start].text.find_first_not_of(' ') == std::string::npos)
                ++start;
        }
    }
}

// A game without information: a short panel says so, where the information would show.
void SayThereIsNoInformation(RDialogsCalls& c) {
    const std::string text = "This game has no information to show.";
    const Platform::RGuiTheme theme;
    RunModal(c, [&](const Platform::RGuiInput& in) {
        const Platform::RGuiSize size = Platform::GuiTextSize(text, 0);
        const float w = size.width + 32, h = size.height + 32;
        Platform::GuiPushTheme(theme);
        Platform::GuiBeginPanel("no-information", "", std::floor((in.windowWidth - w) / 2),
                                std::floor((in.windowHeight - h) / 2), w, h, theme.box, true, 16);
        Platform::GuiLabel(text, theme.text);
        Platform::GuiEndPanel();
        Platform::GuiPopTheme();
        for (int32_t vk : in.keys)
            if (vk == 27 || vk == 13 || vk == 32) return false;
        return !in.mouseClicked && !in.closeRequest;
    });
}

}  // namespace

void ShowGameInformation(RDialogsCalls& c) {
    const RGameInformation& info = c.run.resources.gameInformation;
    // The stored bytes are parsed again on every call, so a successful load_info shows on the next
    // call.
    const RRichText text = ReadRichText(std::string(info.text.begin(), info.text.end()));
    if (!PlayerPresent(c)) {
        TellOnTerminal(info.caption + "\r" + text.PlainText());
        return;
    }
    // Text made only of spaces, tabs, CR and LF counts as no information.
    if (text.PlainText().find_first_not_of(" \t\r\n") == std::string::npos) {
        SayThereIsNoInformation(c);
        return;
    }
    CRunFonts fonts;
    fonts.Make(text);
    RunModal(c, [&](const Platform::RGuiInput& in) {
        // The place is worked out again each frame from the window size, so the panel follows a
        // resized window.
        const RWindowPlace place = GameInformationPlace(info, in.windowWidth, in.windowHeight);
        Platform::GuiBeginPanel("game-information", info.showBorder ? info.caption : "", static_cast<float>(place.left),
                                static_cast<float>(place.top), static_cast<float>(place.width),
                                static_cast<float>(place.height), GuiColor(info.backgroundColor), info.showBorder);
        Platform::GuiBeginScroll("text", 0, 0, GuiColor(info.backgroundColor));
        // Text is laid out within the panel width minus 40, but never narrower than 20.
        DrawRichText(text, fonts, std::max(20.0f, place.width - 40.0f));
        Platform::GuiEndScroll();
        Platform::GuiEndPanel();
        for (int32_t vk : in.keys)
            if (vk == 27) return false;
        return !in.closeRequest;
    });
}

// On a failed read the old information stays. Only the bytes are stored; parsing waits for
// ShowGameInformation.
bool LoadGameInformation(RDialogsCalls& c, const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!Platform::ReadFile(path, bytes)) return false;
    c.run.resources.gameInformation.text = std::move(bytes);
    return true;
}
