/*
 * Parses and layers the player's settings. SetPlayerSetting checks and stores each "key = value".
 * ParseSettingsFile gathers them by section and records problems instead of failing.
 * SettingsForGame stacks the defaults, the game's section and the command line through
 * OverlaySettings. The rest derives the window presentation and the save folder from the result,
 * and rewrites one game's setting in the file text while keeping every other line as it was.
 */
#include "game/Player_Settings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/Platform_File.h"

namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Spaces, tabs and carriage returns are stripped from both ends; a string made only of these gives
// "".
std::string Trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

// Accepts only text that strtod consumes to its end and that is finite: "2.5" passes, while "2x",
// "" and "inf" fail.
bool ParseNumber(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return *end == 0 && std::isfinite(out);
}

// A file name of the settings: "~/" is the home folder, a relative name is under `baseDir`.
std::string PathSetting(const std::string& value, const std::string& baseDir) {
    // "~" and "~/saves" become HOME and HOME + "/saves"; "~other" is not expanded and is joined to
    // baseDir below.
    if (value == "~" || value.rfind("~/", 0) == 0)
        return Platform::GetEnv("HOME").value_or("") + value.substr(1);
    if (!value.empty() && value[0] == '/') return value;
    return Platform::JoinPath(baseDir, value);
}

const char* const kYes[] = {"yes", "true", "on", "1"};
const char* const kNo[] = {"no", "false", "off", "0"};

}  // namespace

std::string SetPlayerSetting(RPlayerSettings& s, const std::string& key, const std::string& value,
                             const std::string& baseDir) {
    // Only the matching uses the lower-cased text; file names keep the original case from `value`.
    const std::string v = Lower(value);
    if (key == "scale") {
        double factor = 0;
        // Example: "2" gives kFixed with factor 2, while "0.1" and "20" are refused. Each setting
        // is assigned only after its check passes, so a refused value leaves the settings as they
        // were.
        if (v == "fit") s.scale = Platform::EWindowScale::kFit;
        else if (v == "integer") s.scale = Platform::EWindowScale::kInteger;
        else if (ParseNumber(v, factor) && factor >= 0.25 && factor <= 16)
            s.scale = Platform::EWindowScale::kFixed, s.scaleFactor = factor;
        else return "'" + value + "' is not a factor from 0.25 to 16, 'fit' or 'integer'";
        return "";
    }
    if (key == "filter") {
        if (v != "nearest" && v != "linear") return "'" + value + "' is not 'nearest' or 'linear'";
        s.linearFilter = v == "linear";
        return "";
    }
    if (key == "fullscreen") {
        if (std::find(std::begin(kYes), std::end(kYes), v) != std::end(kYes)) s.fullScreen = true;
        else if (std::find(std::begin(kNo), std::end(kNo), v) != std::end(kNo)) s.fullScreen = false;
        else return "'" + value + "' is not 'yes' or 'no'";
        return "";
    }
    if (key == "volume") {
        double volume = 0;
        if (!ParseNumber(v, volume) || volume < 0 || volume > 100) return "'" + value + "' is not a volume from 0 to 100";
        s.volume = volume;
        return "";
    }
    if (key == "save-dir") {
        if (value.empty()) return "an empty folder name";
        const std::string dir = PathSetting(value, baseDir);
        // A folder that does not exist yet is accepted; only an existing path that is not a folder
        // is refused.
        if (Platform::PathExists(dir) && !Platform::DirectoryExists(dir)) return "'" + value + "' is not a folder";
        s.saveDir = dir;
        return "";
    }
    if (key == "soundfont") {
        const std::string file = PathSetting(value, baseDir);
        // The empty check is on the raw value, because PathSetting of "" yields baseDir itself.
        if (value.empty() || !Platform::FileExists(file)) return "'" + value + "' is not a soundfont file";
        s.soundFont = file;
        return "";
    }
    return "not a setting (scale, filter, fullscreen, save-dir, volume, soundfont)";
}

void OverlaySettings(RPlayerSettings& base, const RPlayerSettings& over) {
    // An optional tests true when it holds a value, so an explicit "no" or a volume of 0 in `over`
    // still replaces `base`. scaleFactor moves together with scale, so an overlaid "fit" also
    // drops an earlier factor.
    if (over.scale) base.scale = over.scale, base.scaleFactor = over.scaleFactor;
    if (over.linearFilter) base.linearFilter = over.linearFilter;
    if (over.fullScreen) base.fullScreen = over.fullScreen;
    // saveDirLine moves together with saveDir, so it stays the line of the folder in effect.
    if (over.saveDir) base.saveDir = over.saveDir, base.saveDirLine = over.saveDirLine;
    if (over.volume) base.volume = over.volume;
    if (over.soundFont) base.soundFont = over.soundFont;
}

RSettingsFile ParseSettingsFile(const std::string& text, const std::string& fileName) {
    RSettingsFile file;
    const std::string baseDir = Platform::DirectoryOf(fileName);
    RPlayerSettings* section = nullptr;  // none before the first section: lines there are mistakes
    size_t lineNumber = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = Trimmed(text.substr(start, end - start));
        // start moves past the '\n'; after a last line without one, start exceeds the size and the
        // loop ends.
        start = end + 1;
        ++lineNumber;
        // On the first line only, this three-byte prefix is removed and the rest is trimmed again.
        if (lineNumber == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line = Trimmed(line.substr(3));
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        const std::string where = fileName + ":" + std::to_string(lineNumber) + ": ";
        if (line[0] == '[') {
            // Without a ']', find gives npos and the rest of the line is taken; the line.back()
            // check below then refuses it. Example: "[ 42 ]" gives name "42" and opens games[42];
            // "[-3]" and "[42x]" are refused, because the name must start with a digit and strtoll
            // must consume all of it.
            const std::string name = Lower(Trimmed(line.substr(1, line.find(']') - 1)));
            char* idEnd = nullptr;
            const long long id = std::strtoll(name.c_str(), &idEnd, 10);
            if (line.back() == ']' && name == "default") section = &file.defaults;
            else if (line.back() == ']' && !name.empty() && *idEnd == 0 && std::isdigit(static_cast<unsigned char>(name[0])))
                section = &file.games[id];
            else {
                // The lines after a refused header are dropped until the next valid header.
                section = nullptr;
                file.problems.push_back(where + "'" + line + "' is not [default] or [GAME ID]; its lines are ignored");
            }
            continue;
        }
        const size_t eq = line.find('=');
        const std::string key = Lower(Trimmed(line.substr(0, eq)));
        if (eq == std::string::npos) {
            // Reported even before any section has been opened.
            file.problems.push_back(where + "'" + line + "' is not KEY = VALUE; ignored");
            continue;
        }
        if (!section) continue;  // the section's mistake was told already, or there is none
        const std::string problem = SetPlayerSetting(*section, key, Trimmed(line.substr(eq + 1)), baseDir);
        if (!problem.empty()) file.problems.push_back(where + key + ": " + problem + "; ignored");
        else if (key == "save-dir") section->saveDirLine = where;
    }
    return file;
}

RSettingsFile LoadSettingsFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    // A missing or unreadable file gives empty settings and no problems.
    if (!Platform::FileExists(path) || !Platform::ReadFile(path, bytes, 1 << 20)) return {};
    return ParseSettingsFile(std::string(bytes.begin(), bytes.end()), path);
}

std::string SettingsFilePath() {
    std::string config = Platform::GetEnv("XDG_CONFIG_HOME").value_or("");
    // An empty or relative XDG_CONFIG_HOME falls back to HOME + "/.config".
    if (config.empty() || config[0] != '/') config = Platform::GetEnv("HOME").value_or("") + "/.config";
    return config + "/kelvra-runner/settings.ini";
}

RPlayerSettings SettingsForGame(const RSettingsFile& file, int64_t gameId, const RPlayerSettings& commandLine) {
    // Layers apply in order, and each later one wins where it sets a value; a game id with no
    // section adds only the command line.
    RPlayerSettings s = file.defaults;
    if (const auto game = file.games.find(gameId); game != file.games.end()) OverlaySettings(s, game->second);
    OverlaySettings(s, commandLine);
    return s;
}

Platform::RWindowPresentation PresentationOf(const RPlayerSettings& s, bool headless) {
    Platform::RWindowPresentation p;
    // An unset scale gives kInteger for a window, and kFixed with factor 1 when headless. A filter
    // of -1 means unset, 1 linear and 0 nearest.
    p.scale = s.scale.value_or(headless ? Platform::EWindowScale::kFixed : Platform::EWindowScale::kInteger);
    p.factor = s.scaleFactor.value_or(1);
    p.filter = s.linearFilter ? (*s.linearFilter ? 1 : 0) : -1;
    return p;
}

bool FolderWritable(const std::string& folder) {
    // For a name not there, the folder's own permission (and a read-only medium) decides.
    return Platform::WriteProblem(Platform::JoinPath(folder, ".kelvra-runner-write-test")).empty();
}

std::string SaveFolderProblem(const std::string& folder) {
    // The folder is made first, so a missing one is no problem; when making it fails, the
    // platform's error text is returned.
    if (!Platform::CreateDirectories(folder)) return Platform::LastErrorText();
    if (!FolderWritable(folder)) return "the folder cannot be written";
    return "";
}

std::string ChooseSaveFolder(const RPlayerSettings& s, const std::string& gameFolder, bool gameFolderWritable,
                             int64_t gameId) {
    // The set folder is returned without any check here.
    if (s.saveDir) return *s.saveDir;
    if (gameFolderWritable) return gameFolder;
    return Platform::JoinPath(Platform::UserDataDirectory(), std::to_string(gameId));
}

std::string SetGameSetting(const std::string& text, int64_t gameId, const std::string& key, const std::string& value) {
    std::vector<std::string> lines;  // each with its line end
    for (size_t start = 0; start < text.size();) {
        // When no '\n' remains, find gives npos and min clamps end to the last character, so the
        // final piece runs to the end of the text.
        const size_t end = std::min(text.find('\n', start), text.size() - 1);
        lines.push_back(text.substr(start, end - start + 1));
        start = end + 1;
    }
    // A last line without a line end gets one, so a setting inserted after it starts on a new
    // line.
    if (!lines.empty() && lines.back().back() != '\n') lines.back() += '\n';
    const std::string setting = key + " = " + value + "\n";
    const std::string section = std::to_string(gameId);
    const auto trimmedLower = [](const std::string& line) { return Lower(Trimmed(line.substr(0, line.find('\n')))); };
    size_t header = lines.size();
    for (size_t i = 0; i < lines.size() && header == lines.size(); ++i) {
        const std::string t = trimmedLower(lines[i]);
        // Only a header whose trimmed name equals the decimal id matches; the first match wins,
        // because the loop stops once header is set.
        if (t.size() > 2 && t.front() == '[' && t.back() == ']' && Trimmed(t.substr(1, t.size() - 2)) == section) header = i;
    }
    // For a missing section the text gets a line end if needed, then a blank line when it is not
    // empty, then the new section with its setting.
    if (header == lines.size()) {
        std::string out = text;
        if (!out.empty() && out.back() != '\n') out += '\n';
        if (!out.empty()) out += '\n';
        return out + "[" + section + "]\n" + setting;
    }
    size_t last = header;  // the section's last setting, or its header
    for (size_t i = header + 1; i < lines.size(); ++i) {
        const std::string t = trimmedLower(lines[i]);
        // The next header ends the section. Blank lines and comments do not move `last`, so an
        // insertion lands right after the last setting rather than after trailing comments.
        if (!t.empty() && t.front() == '[') break;
        if (t.empty() || t[0] == ';' || t[0] == '#') continue;
        // The comparison uses the lower-cased line, so `key` must be lower case to match.
        // Replacing the line sets last to lines.size(), which skips the insertion below.
        if (Trimmed(t.substr(0, t.find('='))) == key) {
            lines[i] = setting;
            last = lines.size();
            break;
        }
        last = i;
    }
    // Example: in "[7]\nvolume = 50\n; note\n[8]\n", setting scale to 3 for game 7 puts "scale =
    // 3\n" after the volume line and before "; note".
    if (last < lines.size()) lines.insert(lines.begin() + static_cast<ptrdiff_t>(last) + 1, setting);
    std::string out;
    for (const std::string& line : lines) out += line;
    return out;
}

bool RememberPlayerScale(const std::string& path, int64_t gameId) {
    const std::optional<double> scale = Platform::PlayerChosenScale();
    // When the player chose no scale there is nothing to keep, and that counts as success.
    if (!scale) return true;
    std::vector<uint8_t> bytes;
    // A missing file is no error: the text starts empty and SetGameSetting adds the section.
    if (Platform::FileExists(path) && !Platform::ReadFile(path, bytes, 1 << 20)) return false;
    char value[32];
    // Clamped to the range SetPlayerSetting accepts, so the written value reads back. "%.3g" keeps
    // three significant digits, so 1.33333 becomes "1.33".
    std::snprintf(value, sizeof value, "%.3g", std::clamp(*scale, 0.25, 16.0));
    const std::string text = SetGameSetting(std::string(bytes.begin(), bytes.end()), gameId, "scale", value);
    return Platform::CreateDirectories(Platform::DirectoryOf(path)) && Platform::WriteFileAtomic(path, text.data(), text.size());
}
