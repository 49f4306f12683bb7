/*
 * Test helpers that run a headless X server with an optional window manager. They take
 * screenshots, find windows by title, and drive the keyboard and mouse through xdotool.
 * CVirtualDisplay owns the server, the manager and one Xlib connection. CRunner starts the program
 * under test in its own temporary folder, with that display in its environment, and collects its
 * output files and exit status. Pictures come back as RScreenImage, which the free functions
 * compare, crop, measure for contrast and save; waits poll through WaitUntil with timeouts, and
 * failures go to the test framework.
 */
#include "Display_Harness.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "platform/Platform_Png.h"

namespace {

// Seconds on the monotonic clock, so deadlines do not jump when the wall clock changes.
double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Sleep(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// Starts a program with its output to files (or /dev/null); its process id.
int Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
          const std::string& folder, const std::string& out, const std::string& err, int keepFd = -1) {
    // A failed fork returns -1, which Stop treats as no process.
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // The child leads its own process group so Stop can signal everything it starts.
    setpgid(0, 0);
    // Exit codes 126 and 127 mark a failed chdir and a failed exec, following the shell's
    // convention.
    if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(126);
    const int in = open("/dev/null", O_RDONLY);
    const int o = open(out.empty() ? "/dev/null" : out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err.empty() ? "/dev/null" : err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0), dup2(o, 1), dup2(e, 2);
    // Inherited descriptors are closed except keepFd, which lets Xvfb keep the pipe end it writes
    // its display number to.
    for (int fd = 3; fd < 256; ++fd)
        if (fd != keepFd) close(fd);
    // An entry with no = is unset; for example, WAYLAND_DISPLAY in CRunner removes that variable.
    // Other entries replace existing values, and later entries win.
    for (const std::string& v : environment) {
        const size_t eq = v.find('=');
        if (eq == std::string::npos) unsetenv(v.c_str());
        else setenv(v.substr(0, eq).c_str(), v.substr(eq + 1).c_str(), 1);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

// Sends SIGTERM to the group and to the process, then polls for up to 2 s (100 x 20 ms). After
// that it sends SIGKILL and reaps. pid becomes -1, so a second Stop does nothing.
void Stop(int& pid) {
    if (pid <= 0) return;
    kill(-pid, SIGTERM);
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return;
        }
        Sleep(0.02);
    }
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Wraps text in single quotes for the shell, closing and reopening around each quote: it's gives
// 'it'\''s'.
std::string Quote(const std::string& text) {
    std::string q = "'";
    for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Prefers the UTF-8 _NET_WM_NAME and falls back to WM_NAME; the title is empty when neither is
// set.
std::string WindowTitle(Display* d, Window w) {
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    const Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(d, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) == Success &&
        data) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
        if (!title.empty()) return title;
    }
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

// The client windows (those with a title) under a window, depth first.
void Clients(Display* d, Window w, std::vector<Window>& out) {
    // The walk does not descend into a titled window, so titled windows nested inside one are not
    // listed.
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &n)) return;
    for (unsigned int i = 0; i < n; ++i) {
        if (!WindowTitle(d, children[i]).empty()) out.push_back(children[i]);
        else Clients(d, children[i], out);
    }
    if (children) XFree(children);
}

// Installed before connecting, so X errors are ignored instead of Xlib's default handler ending
// the test process.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// Puts characters the tests type that a US keyboard lacks (the euro sign) on free keys for
// good: xdotool would map them for a moment only, and the runner may read the key after.
void KeepKeysForTyping(Display* d) {
    // Searches keycodes from the highest down for ones with no symbol at all. Each wanted symbol
    // is bound to one such key, as both its plain and its shifted symbol.
    int low = 0, high = 0, perCode = 0;
    XDisplayKeycodes(d, &low, &high);
    KeySym* map = XGetKeyboardMapping(d, static_cast<KeyCode>(low), high - low + 1, &perCode);
    if (!map) return;
    KeySym wanted[] = {XK_EuroSign};
    size_t next = 0;
    for (int code = high; code >= low && next < std::size(wanted); --code) {
        bool free = true;
        for (int k = 0; k < perCode; ++k) free = free && map[(code - low) * perCode + k] == NoSymbol;
        if (!free) continue;
        KeySym syms[2] = {wanted[next], wanted[next]};
        XChangeKeyboardMapping(d, code, 2, syms, 1);
        ++next;
    }
    XFree(map);
    XSync(d, False);
}

}  // namespace

// Outside the image a pixel reads as 0, so regions may run past the edges. Pixels from Shot always
// carry full alpha and never equal 0.
uint32_t RScreenImage::At(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return pixels[static_cast<size_t>(y) * width + x];
}

// The result reflects the stream state after writing, so a file that cannot be opened gives false.
bool RScreenImage::Save(const std::string& path) const {
    std::vector<uint8_t> bytes;
    if (!Platform::EncodePngExact(width, height, pixels, bytes)) return false;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// A negative size gives an empty picture, and parts of r outside the image come out as 0.
RScreenImage RScreenImage::Crop(const RRect& r) const {
    RScreenImage out;
    out.width = r.width, out.height = r.height;
    out.pixels.resize(static_cast<size_t>(std::max(0, r.width)) * std::max(0, r.height));
    for (int32_t y = 0; y < r.height; ++y)
        for (int32_t x = 0; x < r.width; ++x) out.pixels[static_cast<size_t>(y) * r.width + x] = At(r.x + x, r.y + y);
    return out;
}

// Returns the bounding box of the differing pixels inside within. Differences at (3,5) and (7,2)
// give {3,2,5,4}; no difference gives an empty RRect.
RRect ChangedArea(const RScreenImage& a, const RScreenImage& b, const RRect& within) {
    int32_t left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
    for (int32_t y = within.y; y < within.y + within.height; ++y)
        for (int32_t x = within.x; x < within.x + within.width; ++x)
            if (a.At(x, y) != b.At(x, y)) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    if (right < 0) return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

// Computes relative luminance from linearised sRGB channels, then (lighter+0.05)/(darker+0.05).
// Black against white gives 1.05/0.05 = 21, and equal colours give 1.
double ContrastRatio(uint32_t a, uint32_t b) {
    auto luminance = [](uint32_t c) {
        auto channel = [](uint32_t v) {
            const double s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c >> 16 & 255) + 0.7152 * channel(c >> 8 & 255) + 0.0722 * channel(c & 255);
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Alpha is masked off, so an out-of-image pixel counts as black.
RColourPair DominantColours(const RScreenImage& image, const RRect& r, int64_t minPixels) {
    std::map<uint32_t, int64_t> counts;
    for (int32_t y = r.y; y < r.y + r.height; ++y)
        for (int32_t x = r.x; x < r.x + r.width; ++x) ++counts[image.At(x, y) & 0xFFFFFFu];
    RColourPair p;
    // The most frequent colour becomes the background. On a tie the smaller colour value wins,
    // because the map iterates in ascending order and only a strictly larger count replaces it.
    int64_t best = -1;
    for (const auto& [colour, n] : counts)
        if (n > best) best = n, p.background = colour;
    // The ink is the colour with the highest contrast to the background among those with at least
    // minPixels pixels. When none qualifies, ink and contrast keep their initial values.
    for (const auto& [colour, n] : counts) {
        if (colour == p.background || n < minPixels) continue;
        const double c = ContrastRatio(colour, p.background);
        if (c > p.contrast) p.contrast = c, p.ink = colour;
    }
    return p;
}

CVirtualDisplay::CVirtualDisplay(int32_t width, int32_t height, bool windowManager) {
    int fds[2];
    // If the pipe cannot be made, no server is started.
    if (pipe(fds) != 0) return;
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    serverPid_ = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp",
                        "-noreset", "+extension", "GLX"},
                       {}, "", "", "", fds[1]);
    // Closing the parent's copy of the write end lets a read see end of file once the server
    // closes its end or exits.
    close(fds[1]);
    // The server writes its display number once it takes connections.
    std::string number;
    const double until = Now() + 20;
    // Non-blocking reads, polled every 20 ms for up to 20 s, keep a silent server from blocking
    // the test.
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    while (Now() < until) {
        char buffer[32];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n > 0) {
            number.append(buffer, static_cast<size_t>(n));
            if (number.find('\n') != std::string::npos) break;
        } else if (n == 0) {
            break;
        }
        Sleep(0.02);
    }
    close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
    if (number.empty()) return;
    name_ = ":" + number;
    // DISPLAY is set for this whole process, so later clients opened without an explicit name
    // reach this server.
    setenv("DISPLAY", name_.c_str(), 1);
    XSetErrorHandler(IgnoreErrors);
    display_ = XOpenDisplay(name_.c_str());
    if (display_) {
        KeepKeysForTyping(display_);
        // A key held longer than a moment on a busy machine must not repeat.
        XAutoRepeatOff(display_);
        XSync(display_, False);
    }
    if (display_ && windowManager) {
        // openbox is given DISPLAY explicitly in its own environment.
        managerPid_ = Spawn({"openbox", "--sm-disable"}, {"DISPLAY=" + name_}, "", "", "");
        // The manager is ready once it owns the screen's window-manager selection.
        const Atom selection = XInternAtom(display_, "WM_S0", False);
        // Waits up to 10 s, and the constructor carries on even if the manager never takes the
        // selection.
        WaitUntil([&] { return XGetSelectionOwner(display_, selection) != None; }, 10);
    }
}

// The connection closes before the server stops, and the manager stops before the server.
CVirtualDisplay::~CVirtualDisplay() {
    if (display_) XCloseDisplay(display_);
    Stop(managerPid_);
    Stop(serverPid_);
}

// Copies the whole root window pixel by pixel. The screen is created 24 bits deep; the low 24 bits
// of each pixel are kept, with alpha forced to 0xFF. The picture is empty without a connection.
RScreenImage CVirtualDisplay::Shot() const {
    RScreenImage s;
    if (!display_) return s;
    const Window root = DefaultRootWindow(display_);
    XWindowAttributes a;
    XGetWindowAttributes(display_, root, &a);
    XImage* image = XGetImage(display_, root, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                              AllPlanes, ZPixmap);
    if (!image) return s;
    s.width = a.width, s.height = a.height;
    s.pixels.resize(static_cast<size_t>(s.width) * s.height);
    for (int32_t y = 0; y < s.height; ++y)
        for (int32_t x = 0; x < s.width; ++x)
            s.pixels[static_cast<size_t>(y) * s.width + x] = 0xFF000000u | (XGetPixel(image, x, y) & 0xFFFFFFu);
    XDestroyImage(image);
    return s;
}

// title matches as a substring, and the first viewable client in depth-first order wins. where
// gets the window's position in root coordinates, and id may be null.
bool CVirtualDisplay::FindWindow(const std::string& title, RRect& where, unsigned long* id) const {
    if (!display_) return false;
    std::vector<Window> clients;
    Clients(display_, DefaultRootWindow(display_), clients);
    for (Window w : clients) {
        if (WindowTitle(display_, w).find(title) == std::string::npos) continue;
        XWindowAttributes a;
        if (!XGetWindowAttributes(display_, w, &a) || a.map_state != IsViewable) continue;
        Window child;
        int x = 0, y = 0;
        XTranslateCoordinates(display_, w, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
        where = {x, y, a.width, a.height};
        if (id) *id = w;
        return true;
    }
    return false;
}

// Returns the quoted titles of the viewable clients, each followed by a space.
std::string CVirtualDisplay::Titles() const {
    std::string titles;
    if (!display_) return titles;
    std::vector<Window> clients;
    Clients(display_, DefaultRootWindow(display_), clients);
    for (Window w : clients) {
        XWindowAttributes a;
        if (XGetWindowAttributes(display_, w, &a) && a.map_state == IsViewable)
            titles += "'" + WindowTitle(display_, w) + "' ";
    }
    return titles;
}

bool CVirtualDisplay::WindowShown(const std::string& title) const {
    RRect r;
    return FindWindow(title, r);
}

// Runs through the shell with DISPLAY given explicitly and output discarded. A non-zero exit is
// recorded as a test failure, but the test goes on. XSync then waits until this connection's own
// requests are processed.
void CVirtualDisplay::Xdotool(const std::string& arguments) const {
    const std::string command = "DISPLAY=" + name_ + " xdotool " + arguments + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << "xdotool failed: " << arguments;
    XSync(display_, False);
}

// Key sends its keys 60 ms apart, while Tap sends them with no delay.
void CVirtualDisplay::Key(const std::string& keys) const { Xdotool("key --delay 60 " + keys); }
void CVirtualDisplay::Tap(const std::string& key) const { Xdotool("key --delay 0 " + key); }
// The text is shell-quoted so spaces and symbols reach xdotool as one argument.
void CVirtualDisplay::Type(const std::string& text) const { Xdotool("type --delay 60 " + Quote(text)); }
void CVirtualDisplay::MoveMouse(int32_t x, int32_t y) const {
    Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y));
}
void CVirtualDisplay::Click(int32_t x, int32_t y, int32_t button) const {
    // A 0.1 s pause separates the move from the click.
    MoveMouse(x, y);
    Sleep(0.1);
    Xdotool("click " + std::to_string(button));
}
void CVirtualDisplay::Focus(unsigned long window) const {
    // The window manager may still be giving a window just shown the focus: ask until the
    // focus stays where it was asked for.
    const auto focused = [&] {
        Window focus = None;
        int revert = 0;
        XGetInputFocus(display_, &focus, &revert);
        return focus == window;
    };
    // Up to 20 rounds, each waiting 2 s for the focus and then checking that it still holds 0.3 s
    // later.
    for (int attempt = 0; attempt < 20; ++attempt) {
        Xdotool("windowactivate --sync " + std::to_string(window));
        if (WaitUntil(focused, 2)) {
            Sleep(0.3);
            if (focused()) return;
        }
    }
    ADD_FAILURE() << "the window does not take the focus";
}
void CVirtualDisplay::ResizeWindow(unsigned long window, int32_t width, int32_t height) const {
    Xdotool("windowsize --sync " + std::to_string(window) + " " + std::to_string(width) + " " + std::to_string(height));
}

CRunner::CRunner(const CVirtualDisplay& display, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment) {
    // Each runner gets a fresh folder. If one cannot be made, nothing is started and folder_ stays
    // empty.
    char folder[] = "/tmp/kelvra-display-XXXXXX";
    if (!mkdtemp(folder)) return;
    folder_ = folder;
    // The fixed entries force X11 on this display (WAYLAND_DISPLAY has no = and so is unset),
    // select the null audio drivers, and keep data and config inside the folder. The caller's
    // entries come after these and so override them.
    std::vector<std::string> env = {"DISPLAY=" + display.Name(), "SDL_VIDEODRIVER=x11", "WAYLAND_DISPLAY",
                                    "ALSOFT_DRIVERS=null", "XDG_DATA_HOME=" + folder_ + "/data",
                                    "XDG_CONFIG_HOME=" + folder_ + "/config", "KELVRA_AUDIO=none"};
    env.insert(env.end(), environment.begin(), environment.end());
    std::vector<std::string> argv = {RunnerPath()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // The runner works in its folder and writes its stdout and stderr to out.txt and err.txt
    // there.
    pid_ = Spawn(argv, env, folder_, folder_ + "/out.txt", folder_ + "/err.txt");
}

CRunner::~CRunner() {
    Stop(pid_);
    // The folder is removed only when the test has no failure; otherwise its path is printed so
    // its output stays for inspection.
    if (!folder_.empty() && !::testing::Test::HasFailure()) std::system(("rm -rf " + Quote(folder_)).c_str());
    else if (!folder_.empty()) std::fprintf(stderr, "the runner's folder is kept: %s\n", folder_.c_str());
}

// Signals only the process, not its group.
void CRunner::Signal(int signal) {
    if (pid_ > 0) kill(pid_, signal);
}

bool CRunner::Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    // Reaping stores the exit code, or 128 plus the signal number for a killed process, so SIGKILL
    // gives 137.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        pid_ = -1;
        return false;
    }
    return true;
}

bool CRunner::Wait(double seconds, int& status) {
    // On timeout the process is stopped and status is left untouched.
    if (!WaitUntil([&] { return !Running(); }, seconds)) {
        Stop(pid_);
        return false;
    }
    status = status_;
    return true;
}

std::string ReadText(const std::string& path) { return ReadAll(path); }

// Every folder handed out is removed at program exit by a static object's destructor. If none can
// be made, /tmp is returned and is never removed.
std::string ScratchFolder() {
    static std::vector<std::string> folders;
    static struct RRemover {
        ~RRemover() {
            for (const std::string& f : folders) std::system(("rm -rf " + Quote(f)).c_str());
        }
    } remover;
    char folder[] = "/tmp/kelvra-display-scratch-XXXXXX";
    if (!mkdtemp(folder)) return "/tmp";
    folders.emplace_back(folder);
    return folder;
}

std::string CRunner::Out() const { return ReadAll(folder_ + "/out.txt"); }
std::string CRunner::Err() const { return ReadAll(folder_ + "/err.txt"); }

// Rereads the whole of out.txt on each poll.
bool CRunner::WaitForOutput(const std::string& text, double seconds) {
    return WaitUntil([&] { return Out().find(text) != std::string::npos; }, seconds);
}

// The condition is tried once before the deadline is checked, so even 0 seconds gives one try.
// Polls are 50 ms apart.
bool WaitUntil(const std::function<bool()>& condition, double seconds) {
    const double until = Now() + seconds;
    while (true) {
        if (condition()) return true;
        if (Now() > until) return false;
        Sleep(0.05);
    }
}

std::string RunnerPath() {
    // Another build of the runner may stand in (to see a test fail on an older one).
    if (const char* other = std::getenv("KELVRA_DISPLAY_RUNNER")) return other;
    return KELVRA_RUN_PATH;
}
std::string DisplayGame(const std::string& name) { return std::string(KELVRA_DISPLAY_GAMES) + "/" + name; }
// Called on every use; the mkdir result is ignored, so an existing folder is simply used.
std::string ShotFolder() {
    const std::string folder = KELVRA_DISPLAY_SHOTS;
    mkdir(folder.c_str(), 0755);
    return folder;
}

// Stops at the first differing pixel; pixels outside either picture read as 0.
bool Differs(const RScreenImage& a, const RScreenImage& b, const RRect& r) {
    for (int32_t y = r.y; y < r.y + r.height; ++y)
        for (int32_t x = r.x; x < r.x + r.width; ++x)
            if (a.At(x, y) != b.At(x, y)) return true;
    return false;
}

// Takes shots 0.25 s apart until two in a row agree inside r. When time runs out, the latest shot
// is returned anyway.
RScreenImage Settled(const CVirtualDisplay& display, const RRect& r, double seconds) {
    RScreenImage last = display.Shot();
    const double until = Now() + seconds;
    while (Now() < until) {
        Sleep(0.25);
        RScreenImage next = display.Shot();
        if (!Differs(last, next, r)) return next;
        last = std::move(next);
    }
    return last;
}

// Waits for r to change from before, then for it to stop changing. after is written only on
// success.
bool WaitForNewPicture(const CVirtualDisplay& display, const RRect& r, const RScreenImage& before,
                       RScreenImage& after, double seconds) {
    if (!WaitUntil([&] { return Differs(before, display.Shot(), r); }, seconds)) return false;
    after = Settled(display, r);
    return true;
}

// Always saved to the shot folder, and also to the docs pictures when KELVRA_UPDATE_SCREENSHOTS is
// exactly "1". Save results are ignored.
void ReadmePicture(const std::string& name, const RScreenImage& image) {
    image.Save(ShotFolder() + "/" + name);
    if (const char* update = std::getenv("KELVRA_UPDATE_SCREENSHOTS"); update && std::string(update) == "1")
        image.Save(std::string(KELVRA_DOCS_PICTURES) + "/" + name);
}
