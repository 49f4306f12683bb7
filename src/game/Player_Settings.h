// The player's settings: how a game is shown and heard on this machine and where its files
// go, from the settings file (a [default] section, and a section per game id over it) and
// from the command line over both. None of them changes what the game's code sees.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Platform_Window.h"

// Each setting is unset until a layer sets it.
struct RPlayerSettings {
    std::optional<Platform::EWindowScale> scale;
    std::optional<double> scaleFactor;   // with kFixed
    std::optional<bool> linearFilter;
    std::optional<bool> fullScreen;
    std::optional<std::string> saveDir;  // an absolute folder
    std::string saveDirLine;             // "FILE:LINE: " of the settings line that set it; "" for an option
    std::optional<double> volume;        // 0 to 100
    std::optional<std::string> soundFont;  // an absolute file name
};

// Sets one setting from its text, under its key (the option's name without "--": "scale",
// "filter", "fullscreen", "save-dir", "volume", "soundfont"). Relative file names are taken
// from `baseDir`. Returns "" or what is wrong with the value; the setting is then unchanged.
std::string SetPlayerSetting(RPlayerSettings& settings, const std::string& key, const std::string& value,
                             const std::string& baseDir);

// `over`'s settings replace `base`'s where `over` sets them.
void OverlaySettings(RPlayerSettings& base, const RPlayerSettings& over);

struct RSettingsFile {
    RPlayerSettings defaults;
    std::map<int64_t, RPlayerSettings> games;  // by game id
    // One line for each mistake of the file: "FILE:LINE: KEY: what is wrong; ignored".
    std::vector<std::string> problems;
};

// Reads the text of a settings file (named `fileName` in the problems). Lines: "[default]"
// or "[GAME ID]" open a section, "key = value" sets, blank lines and lines starting with ';'
// or '#' are comments. Keys and "default" in any letter case; "~/" in a path is the home.
RSettingsFile ParseSettingsFile(const std::string& text, const std::string& fileName);
// Reads the file if there is one (none is no mistake).
RSettingsFile LoadSettingsFile(const std::string& path);
// $XDG_CONFIG_HOME/kelvra-runner/settings.ini, ~/.config/... when unset.
std::string SettingsFilePath();

// The text of a settings file with "key = value" in the section of one game: the key's line
// replaced where the section has one, else added after the section's last setting, else a
// new section at the end; every other line kept as it is.
std::string SetGameSetting(const std::string& text, int64_t gameId, const std::string& key, const std::string& value);
// Keeps the magnification the player chose by dragging the game's window to another size
// for the game's next runs (its section's `scale`). False when the file cannot be written.
bool RememberPlayerScale(const std::string& path, int64_t gameId);

// "" when `folder` can hold the game's files: it is made when missing and must be writable;
// else what is wrong.
std::string SaveFolderProblem(const std::string& folder);

// What a game runs with: the file's defaults, its game's section, the command line.
RPlayerSettings SettingsForGame(const RSettingsFile& file, int64_t gameId, const RPlayerSettings& commandLine);

// How the window shows the game: as the settings say; unset, the largest whole factor that
// fits the desktop, and headless no magnification.
Platform::RWindowPresentation PresentationOf(const RPlayerSettings& settings, bool headless);

// Where the game's own files go (its working directory): the save folder set, else the
// game's folder when it can be written, else $XDG_DATA_HOME/kelvra-runner/GAME ID/.
std::string ChooseSaveFolder(const RPlayerSettings& settings, const std::string& gameFolder, bool gameFolderWritable,
                             int64_t gameId);
// Whether new files can be made in a folder.
bool FolderWritable(const std::string& folder);
