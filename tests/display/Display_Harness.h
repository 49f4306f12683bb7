// The display tests' harness: a private virtual X server (Xvfb) with a small window manager
// (openbox) where focus and full screen matter, the runner started on it as a player starts
// it, synthetic keys and mouse (xdotool), and the screen read back from the X server.
// Tests check behaviour and pixels at named points, never whole pictures.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A picture of the screen: 0xFFRRGGBB pixels, rows top to bottom.
struct RScreenImage {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int32_t x, int32_t y) const;
    // Saves it as a PNG file (for a failing test, or a picture of the README).
    bool Save(const std::string& path) const;
    RScreenImage Crop(const struct RRect& r) const;
};

struct RRect {
    int32_t x = 0, y = 0, width = 0, height = 0;
};
// The bounding box of the pixels that differ between two pictures inside a rectangle
// (empty when none do).
RRect ChangedArea(const RScreenImage& a, const RScreenImage& b, const RRect& within);

// The relative luminance contrast of two colours (1 to 21), as readability guidelines
// measure it.
double ContrastRatio(uint32_t a, uint32_t b);
// The most common colour of a rectangle (its background) and the colour of at least
// `minPixels` pixels there that stands out most from it (the ink of its text), with the
// contrast of the two.
struct RColourPair {
    uint32_t background = 0, ink = 0;
    double contrast = 1;
};
RColourPair DominantColours(const RScreenImage& image, const RRect& r, int64_t minPixels = 12);

class CVirtualDisplay {
public:
    // Starts Xvfb on a free display number, and openbox when `windowManager`.
    CVirtualDisplay(int32_t width = 1280, int32_t height = 800, bool windowManager = true);
    ~CVirtualDisplay();
    CVirtualDisplay(const CVirtualDisplay&) = delete;
    CVirtualDisplay& operator=(const CVirtualDisplay&) = delete;

    bool Ready() const { return display_ != nullptr; }
    const std::string& Name() const { return name_; }
    RScreenImage Shot() const;
    // The top-level window whose title contains `title`, in root coordinates (its client
    // area); false when there is none.
    bool FindWindow(const std::string& title, RRect& where, unsigned long* id = nullptr) const;
    // The titles of the shown top-level windows (for a test's failure message).
    std::string Titles() const;
    // Whether a window of that title is mapped (shown).
    bool WindowShown(const std::string& title) const;

    // Synthetic input through xdotool: keys in its names ("Return", "ctrl+a", "F4"),
    // text typed, the mouse in root coordinates.
    void Key(const std::string& keys) const;
    // A key pressed and let go at once, as a quick finger does: both may reach the runner
    // within one frame.
    void Tap(const std::string& key) const;
    void Type(const std::string& text) const;
    void MoveMouse(int32_t x, int32_t y) const;
    void Click(int32_t x, int32_t y, int32_t button = 1) const;
    // Gives a window the keyboard focus and raises it.
    void Focus(unsigned long window) const;
    // Resizes a top-level window (its client area) as a player dragging its border would.
    void ResizeWindow(unsigned long window, int32_t width, int32_t height) const;

private:
    void Xdotool(const std::string& arguments) const;
    int serverPid_ = -1, managerPid_ = -1;
    std::string name_;
    struct _XDisplay* display_ = nullptr;
};

// The runner playing a game on a virtual display, as a player starts it (no --headless).
class CRunner {
public:
    CRunner(const CVirtualDisplay& display, const std::vector<std::string>& arguments,
            const std::vector<std::string>& environment = {});
    ~CRunner();
    CRunner(const CRunner&) = delete;
    CRunner& operator=(const CRunner&) = delete;

    // Waits for the process to end; false at the timeout (the process is then killed).
    bool Wait(double seconds, int& status);
    bool Running();
    // Sends the process a signal (SIGTERM, say), as a player's desktop would.
    void Signal(int signal);
    std::string Out() const;  // what it wrote to standard output so far
    std::string Err() const;
    // Waits until standard output holds `text`.
    bool WaitForOutput(const std::string& text, double seconds = 20);
    const std::string& Folder() const { return folder_; }  // its working directory

private:
    int pid_ = -1;
    int status_ = -1;
    std::string folder_;
};

// Polls `condition` until it holds or `seconds` pass.
bool WaitUntil(const std::function<bool()>& condition, double seconds = 20);
// Waits until a rectangle of the screen shows something else than `before` and then holds
// still for a moment; the screen as it settled.
bool WaitForNewPicture(const CVirtualDisplay& display, const RRect& r, const RScreenImage& before,
                       RScreenImage& after, double seconds = 20);
// Waits until a rectangle of the screen holds still for a moment.
RScreenImage Settled(const CVirtualDisplay& display, const RRect& r, double seconds = 10);
// Whether two pictures differ inside a rectangle.
bool Differs(const RScreenImage& a, const RScreenImage& b, const RRect& r);

std::string ReadText(const std::string& path);
// A new empty folder of the test's own, removed at the end of the program.
std::string ScratchFolder();

// Paths of the build: the runner and a game project of tests/display/games.
std::string RunnerPath();
std::string DisplayGame(const std::string& name);
// Where the tests keep their pictures: failing tests' screens, and the README's.
std::string ShotFolder();
// A picture the README shows: kept with the others, and written to docs/pictures/ when
// KELVRA_UPDATE_SCREENSHOTS=1 (look at it before committing it).
void ReadmePicture(const std::string& name, const RScreenImage& image);
