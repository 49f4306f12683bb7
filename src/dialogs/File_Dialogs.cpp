/*
 * Asks the player for a colour, a file name or a directory. With no player at the window, each
 * question is written to standard error and answered from the prepared answers or a default. With
 * a player, file and directory questions go to zenity when it is found on the path and starts.
 * Otherwise they fall back to a chooser panel drawn through the runner's modal loop. The colour
 * question is always a drawn panel. Cancelling gives "" for names and -1 for a colour, whichever
 * dialog was used.
 */
#include "dialogs/File_Dialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "dialogs/Dialog_Modal.h"
#include "library/File_Names.h"
#include "platform/Platform_CodePage.h"
#include "platform/Platform_File.h"
#include "platform/Platform_Gui.h"
#include "platform/Platform_Process.h"
#include "platform/Platform_Window.h"
#include "run/Run_Context.h"

// Splits the whole string at every '|' first, so an empty filter gives one empty part and no
// pairs. Parts are then taken two at a time as description and masks: a trailing odd part is
// dropped, and a pair whose masks are empty is skipped. Example: "Text|*.txt|All|" gives the parts
// Text, *.txt, All and "", and only the pair (Text, *.txt).
std::vector<std::pair<std::string, std::string>> ParseFileFilter(const std::string& filter) {
    std::vector<std::pair<std::string, std::string>> out;
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t bar = filter.find('|', start);
        // With no bar left, npos as the length takes the rest of the string, so the last part is
        // kept even when it is empty.
        parts.push_back(filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    // The test i + 1 < size keeps a lone trailing description from being paired with anything past
    // the end.
    for (size_t i = 0; i + 1 < parts.size(); i += 2)
        if (!parts[i + 1].empty()) out.emplace_back(parts[i], parts[i + 1]);
    return out;
}

namespace {

// Headless: the question on standard error, the answer from the answers or the default.
std::string Answer(RDialogsCalls& c, const std::string& question, const std::string& fallback) {
    TellOnTerminal(question);
    std::string answer = fallback;
    NextAnswer(c.dialogs, answer);
    // The answer actually used is echoed, so a headless log shows both the question and what the
    // game got.
    TellOnTerminal("(answered \"" + answer + "\")");
    return answer;
}

// Whether a name matches one of the masks of "*.png;*.bmp".
bool MatchesAny(const std::string& name, const std::string& masks) {
    // Masks are tried left to right and the first match wins. An empty masks string still tests
    // one empty mask, and "a;" tests "a" and then "".
    size_t start = 0;
    for (;;) {
        const size_t semi = masks.find(';', start);
        const std::string mask = masks.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
        if (MaskMatches(mask, name)) return true;
        if (semi == std::string::npos) return false;
        start = semi + 1;
    }
}

// The desktop's dialogs are titled with the game window's caption (the system reads UTF-8).
std::string GameCaption(RDialogsCalls& c) {
    const RGraphics& g = c.run.graphics;
    // An empty window caption falls back to the application title.
    return Platform::CodePageToUtf8(g.win.caption.empty() ? g.applicationTitle : g.win.caption);
}

// Only checks that the program is found; whether it actually runs is learned from Zenity's return
// value.
bool ZenityPresent() { return !Platform::FindProgram("zenity").empty(); }

// Runs zenity; false when it could not run. `out` is its answer without the line end, ""
// when cancelled.
bool Zenity(const std::vector<std::string>& arguments, std::string& out) {
    std::vector<std::string> argv{"zenity"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    int status = 0;
    std::string error;
    // The callback pumps the game window's events while zenity is open. A false return means the
    // process could not be run, which sends callers to the drawn chooser.
    if (!Platform::RunForOutput(argv, out, status, [] { Platform::PumpWindowEvents(); }, error)) return false;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    // A non-zero exit status, as on cancel, empties the answer but still returns true, so a
    // cancelled zenity does not open the drawn chooser afterwards.
    if (status != 0) out.clear();
    return true;
}

// A file or directory chooser drawn by the runner: a folder, its entries and a name.
std::string DrawnChooser(RDialogsCalls& c, const std::string& title, bool directories, bool save,
                         const std::vector<std::pair<std::string, std::string>>& filters, const std::string& start) {
    // An empty start means the working directory. The path is made absolute so that DirectoryOf
    // and ".." can walk up from it.
    std::string folder = Platform::AbsolutePath(start.empty() ? "." : start);
    std::string name;
    // For files, a start that is not an existing directory is read as a file name: its folder is
    // listed and its name fills the name box. Example: "saves/game1.sav" lists the absolute saves
    // folder with "game1.sav" typed in.
    if (!directories && !start.empty() && !Platform::DirectoryExists(folder)) {
        name = Platform::FileNameOf(folder);
        folder = Platform::DirectoryOf(folder);
    }
    std::string chosen;
    bool first = true;
    // The lambda runs once per frame and returns whether the panel stays open. folder, name and
    // chosen live outside it, so they carry over from frame to frame.
    RunModal(c, [&](const Platform::RGuiInput& in) {
        // The panel is at most 520 by 380 and shrinks to leave 4 pixels on each side in a smaller
        // window.
        const float w = std::min(520.0f, in.windowWidth - 8.0f), h = std::min(380.0f, in.windowHeight - 8.0f);
        bool open = true;
        Platform::GuiBeginPanel("chooser", title, std::floor((in.windowWidth - w) / 2), std::floor((in.windowHeight - h) / 2),
                                w, h, 0xFF30343Cu, true);
        Platform::GuiLabel(folder, 0xFFFFFFFFu);
        Platform::GuiBeginScroll("entries", w - 16, h - 110, 0xFF24272Eu);
        // ".." is always listed first and moves to the folder's parent.
        if (Platform::GuiSelectable("..", false)) folder = Platform::DirectoryOf(folder);
        for (const Platform::RDirEntry& e : Platform::ListDirectory(folder)) {
            // Directories are always listed so the player can walk into them. Files are hidden in
            // a directory chooser; otherwise they must match the first filter's masks, or "*" when
            // there are no filters.
            if (!e.directory && (directories || !MatchesAny(e.name, filters.empty() ? "*" : filters[0].second)))
                continue;
            // Directories show in brackets, and the file whose name is in the name box is drawn as
            // selected.
            if (Platform::GuiSelectable((e.directory ? "[" + e.name + "]" : e.name), name == e.name)) {
                if (e.directory) folder = Platform::JoinPath(folder, e.name);
                else name = e.name;
            }
        }
        Platform::GuiEndScroll();
        if (!directories) Platform::GuiInputText("name", name, w - 16, 0xFFFFFFFFu, 0xFF3C3C3Cu, first);
        first = false;
        // For files, the button does nothing until a name is entered. A directory chooser returns
        // the folder being shown.
        if (Platform::GuiButton(save ? "Save" : "OK", 75, 25) && (directories || !name.empty())) {
            chosen = directories ? folder : Platform::JoinPath(folder, name);
            open = false;
        }
        Platform::GuiSameLine();
        if (Platform::GuiButton("Cancel", 75, 25)) open = false;
        Platform::GuiEndPanel();
        // Key 27 ends the dialog like Cancel, leaving chosen empty.
        for (int32_t vk : in.keys)
            if (vk == 27) open = false;
        // Closing the window also ends the dialog; chosen stays "" unless the button set it in
        // this frame.
        return open && !in.closeRequest;
    }, {520, 380});
    return chosen;
}

}  // namespace

// Headless, the answer must start with a decimal number from -1 to 0xFFFFFF; anything else returns
// start. Example: "255" gives 255, "12x" gives 12, "abc" gives start, and "-1" passes through as a
// cancel.
int32_t AskColor(RDialogsCalls& c, int32_t start) {
    if (!PlayerPresent(c)) {
        const std::string a = Answer(c, "(colour, starting at " + std::to_string(start) + ")", std::to_string(start));
        char* end = nullptr;
        const long v = std::strtol(a.c_str(), &end, 10);
        return end != a.c_str() && v >= -1 && v <= 0xFFFFFF ? static_cast<int32_t>(v) : start;
    }
    // Only the low 24 bits of start seed the picker. result stays -1 unless OK or key 13 sets it,
    // so Cancel, key 27 and closing the window all return -1.
    int32_t color = start & 0xFFFFFF, result = -1;
    RunModal(c, [&](const Platform::RGuiInput& in) {
        const float w = 300, h = 360;
        bool open = true;
        Platform::GuiBeginPanel("colour", "Color", std::floor((in.windowWidth - w) / 2), std::floor((in.windowHeight - h) / 2),
                                w, h, 0xFF30343Cu, true);
        Platform::GuiColorPicker(color);
        if (Platform::GuiButton("OK", 75, 25)) result = color, open = false;
        Platform::GuiSameLine();
        if (Platform::GuiButton("Cancel", 75, 25)) open = false;
        Platform::GuiEndPanel();
        for (int32_t vk : in.keys) {
            if (vk == 27) open = false;
            if (vk == 13) result = color, open = false;
        }
        return open && !in.closeRequest;
    }, {300, 360});
    return result;
}

std::string AskFileName(RDialogsCalls& c, bool save, const std::string& filter, const std::string& name) {
    const auto filters = ParseFileFilter(filter);
    if (!PlayerPresent(c))
        return Answer(c, std::string(save ? "(save file" : "(open file") + (filter.empty() ? "" : ": " + filter) + ")", "");
    std::string chosen;
    std::vector<std::string> args{"--file-selection", "--title=" + GameCaption(c)};
    // --confirm-overwrite has zenity ask before an existing file is chosen for saving.
    if (save) args.push_back("--save"), args.push_back("--confirm-overwrite");
    if (!name.empty()) args.push_back("--filename=" + Platform::AbsolutePath(name));
    for (const auto& [description, masks] : filters) {
        std::string list = masks;
        // zenity separates patterns with spaces, so each ';' of the game's masks becomes ' '.
        // Example: "Images|*.png;*.bmp" becomes --file-filter=Images | *.png *.bmp.
        std::replace(list.begin(), list.end(), ';', ' ');
        args.push_back("--file-filter=" + description + " | " + list);
    }
    // Only a missing or unrunnable zenity falls back to the drawn chooser. A cancel in zenity
    // returns "".
    if (!ZenityPresent() || !Zenity(args, chosen))
        chosen = DrawnChooser(c, save ? "Save" : "Open", false, save, filters, name);
    return chosen;
}

std::string AskDirectory(RDialogsCalls& c, const std::string& caption, const std::string& start) {
    if (!PlayerPresent(c))
        return Answer(c, "(directory" + (caption.empty() ? std::string() : ": " + caption) + ")", "");
    std::string chosen;
    std::vector<std::string> args{"--file-selection", "--directory",
                                  "--title=" + (caption.empty() ? GameCaption(c) : Platform::CodePageToUtf8(caption))};
    // The trailing '/' marks the start as a directory when it is given to zenity.
    if (!start.empty()) args.push_back("--filename=" + Platform::AbsolutePath(start) + "/");
    if (!ZenityPresent() || !Zenity(args, chosen))
        chosen = DrawnChooser(c, caption.empty() ? "Select Directory" : caption, true, false, {}, start);
    return chosen;
}
