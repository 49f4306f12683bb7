#include "dialogs/Splash_Window.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "code/Variable_Class.h"
#include "dialogs/Dialog_Modal.h"
#include "dialogs/Rich_Text.h"
#include "graphics/Graphics_Device.h"
#include "graphics/Graphics_Texture.h"
#include "platform/Platform_File.h"
#include "platform/Platform_Gui.h"
#include "platform/Platform_Process.h"
#include "platform/Platform_Video.h"
#include "platform/Platform_Window.h"
#include "platform/Platform_System.h"
#include "resources/Sprite_Class.h"
#include "run/IO_Main.h"
#include "run/Run_Context.h"
#include "run/Run_Replay.h"
#include "sound/Sound_Main.h"

void SplashPictureSize(double scale, int32_t w, int32_t h, int32_t pw, int32_t ph, int32_t& outW, int32_t& outH) {
    double s = scale;
    if (s <= 0) s = w > 0 && h > 0 ? std::min(static_cast<double>(pw) / w, static_cast<double>(ph) / h) : 1;
    outW = RoundToInt(w * s), outH = RoundToInt(h * s);
}

bool OpenWebPage(const std::string& url, std::string& error) { return Platform::OpenWithDesktop(url, error); }

namespace {

const char* KindName(ESplashKind k) {
    switch (k) {
        case ESplashKind::kImage: return "image";
        case ESplashKind::kText: return "text";
        case ESplashKind::kWeb: return "web page";
        default: return "video";
    }
}

// The panel of a splash in a window of ww × wh: the whole window, or a window of the set
// size within it.
struct RPanel {
    float x = 0, y = 0, w = 0, h = 0;
};
RPanel PanelIn(const RSplashSettings& s, float ww, float wh) {
    RPanel p{0, 0, ww, wh};
    if (!s.inGameWindow && !s.fullScreen) {
        p.w = std::min<float>(ww, static_cast<float>(std::max(1, s.width)));
        p.h = std::min<float>(wh, static_cast<float>(std::max(1, s.height)));
        p.x = s.left >= 0 ? std::min<float>(static_cast<float>(s.left), ww - p.w) : std::floor((ww - p.w) / 2);
        p.y = s.topPosition >= 0 ? std::min<float>(static_cast<float>(s.topPosition), wh - p.h) : std::floor((wh - p.h) / 2);
    }
    return p;
}

constexpr float kCloseButton = 24;
// The most frames a video decodes to catch up with its time in one tick.
constexpr int32_t kMostFramesATick = 120;

bool OnCloseButton(const RSplashSettings& s, const RPanel& p, double x, double y) {
    const double bx = p.x + p.w - kCloseButton, by = p.y;
    return s.closeButton && x >= bx && x < bx + kCloseButton && y >= by && y < by + kCloseButton;
}

RInputEvent Event(EInputEventKind kind, int32_t a = 0, double x = 0, double y = 0) {
    RInputEvent e;
    e.kind = kind, e.a = a, e.x = x, e.y = y;
    return e;
}

// A recording run writes what the player gave a splash as a wait for input: a wait line at
// its start, then the input that ended it, so that a replay ends it the same way.
void Record(RDialogsCalls& c, const std::vector<RInputEvent>& events) {
    RInputState& in = c.run.world.input;
    if (!in.recording || in.recording == in.replay) return;
    for (const RInputEvent& e : events) RecordInputEvent(*in.recording, in.stepsRun, e);
}

double RoomSpeed(RDialogsCalls& c) {
    const CRoom* room = CurrentRoom(c.run.world);
    return room ? std::max(room->speed, 1) : 30;
}

struct CSplash {
    CSplash(RDialogsCalls& calls, ESplashKind k, std::string s) : c(calls), kind(k), source(std::move(s)) {}
    ~CSplash() {
        CloseFeedStream(c.run.sound, stream);
        TextureFree(c.run.graphics, texture);
    }
    RDialogsCalls& c;
    ESplashKind kind;
    std::string source;
    double delay = 0;     // seconds, 0 until the player ends it
    double seconds = 0;   // how long it has shown
    int32_t texture = -1, imageW = 0, imageH = 0;
    RRichText text;
    // A video: its frames from the start of the current round, the frame shown, and its
    // sound, kept a little ahead of the mix on a stream of its own.
    Platform::CVideo video;
    std::vector<uint32_t> pixels;
    int64_t framesShown = 0;
    double roundStarted = 0;
    bool loop = false;
    Platform::CVideoSound sound;
    uint32_t stream = 0;
    bool soundEnded = true;
    std::vector<RInputEvent> ending;  // the player's input that ended it (recordings)

    // Decodes up to the frame that is due; false at the end of a video that does not loop.
    bool AdvanceVideo() {
        bool changed = false;
        // (A hair of slack: a frame due at a step's time is not put off by rounding.)
        for (int32_t decoded = 0;
             framesShown <= static_cast<int64_t>((seconds - roundStarted) * video.FramesPerSecond() + 1e-6); ++decoded) {
            if (decoded == kMostFramesATick) {  // far behind (a slow machine): go on from here
                roundStarted = seconds - static_cast<double>(framesShown) / video.FramesPerSecond();
                break;
            }
            if (video.NextFrame(pixels)) {
                ++framesShown, changed = true;
                continue;
            }
            // The end: once more from the start, sound and all, when it loops; else the splash ends.
            if (!loop || framesShown == 0 || !video.Rewind()) return false;
            roundStarted += static_cast<double>(framesShown) / video.FramesPerSecond(), framesShown = 0;
            soundEnded = !stream || !sound.Rewind();
        }
        if (changed) TextureFill(c.run.graphics, texture, pixels.data());
        return true;
    }

    // Keeps the sound `ahead` seconds ahead of what the mix has played.
    void TopUpSound(double ahead) {
        const int32_t want = static_cast<int32_t>(ahead * StreamRate(c.run.sound));
        std::vector<int16_t> chunk(4096 * 2);
        while (!soundEnded && FeedStreamQueued(c.run.sound, stream) < want) {
            const int32_t n = sound.Read(chunk.data(), 4096);
            FeedStream(c.run.sound, stream, chunk.data(), n);
            soundEnded = n < 4096;
        }
    }

    // Whether it still shows after `seconds`; a video moves on to its frame and sound.
    bool Running(double soundAhead) {
        if (Platform::StopRequested()) return false;  // a signal or the time limit ends the game
        if (kind == ESplashKind::kVideo) {
            if (!AdvanceVideo()) return false;
            TopUpSound(soundAhead);
        }
        return delay <= 0 || seconds < delay;
    }

    // One frame of the panel `p`; false once the player has ended it.
    bool Frame(const Platform::RGuiInput& in, const RPanel& p) {
        const RSplashSettings& s = c.dialogs.splash;
        Platform::GuiFillRect(p.x, p.y, p.w, p.h, GuiColor(s.color));
        if (kind == ESplashKind::kImage || kind == ESplashKind::kVideo) {
            int32_t w = 0, h = 0;
            SplashPictureSize(s.scale, imageW, imageH, static_cast<int32_t>(p.w), static_cast<int32_t>(p.h), w, h);
            const float x = p.x + static_cast<float>((static_cast<int32_t>(p.w) - w) / 2);
            const float y = p.y + static_cast<float>((static_cast<int32_t>(p.h) - h) / 2);
            if (const RTexture* t = TextureAt(c.run.graphics, texture); t && t->texture)
                Platform::GuiImage(t->texture, x, y, static_cast<float>(w), static_cast<float>(h), 0, 0,
                                   static_cast<float>(TextureWidthFraction(c.run.graphics, texture)),
                                   static_cast<float>(TextureHeightFraction(c.run.graphics, texture)));
        } else {
            const std::string shown = kind == ESplashKind::kWeb ? "The page opens in your browser:\r" + source
                                                                : text.PlainText();
            Platform::GuiFillRect(p.x, p.y, p.w, p.h, 0xFFFFFFE1u);  // a note's pale yellow
            Platform::GuiPushClip(p.x, p.y, p.w, p.h);
            Platform::GuiText(p.x + 8, p.y + 8, 0xFF000000u, shown, p.w - 16);
            Platform::GuiPopClip();
        }
        if (s.closeButton) {
            const float bx = p.x + p.w - kCloseButton, by = p.y;
            const bool over = OnCloseButton(s, p, in.mouseX, in.mouseY);
            Platform::GuiFillRect(bx, by, kCloseButton, kCloseButton, over ? 0xFFC04040u : 0xFF803030u);
            Platform::GuiText(bx + 8, by + 4, 0xFFFFFFFFu, "x", 0);
        }
        using K = EInputEventKind;
        if (in.closeRequest) return ending = {Event(K::kClose)}, false;
        for (int32_t vk : in.keys)
            if (vk == 27 && s.stopKey) return ending = {Event(K::kKeyDown, 27), Event(K::kKeyUp, 27)}, false;
        if (in.mouseClicked && (s.stopMouse || OnCloseButton(s, p, in.mouseX, in.mouseY))) {
            ending = {Event(K::kMouseMove, 0, in.mouseX, in.mouseY), Event(K::kButtonDown, 1), Event(K::kButtonUp, 1)};
            return false;
        }
        return true;
    }

    // Whether an event of the replay ends the splash, as the player's would.
    bool EndsIt(const RInputEvent& e) {
        const RSplashSettings& s = c.dialogs.splash;
        RGraphics& g = c.run.graphics;
        switch (e.kind) {
            case EInputEventKind::kMouseMove: InputMouseMove(c.run, e.x, e.y); return false;
            case EInputEventKind::kKeyUp: return e.a == 27 && s.stopKey;
            case EInputEventKind::kButtonDown:
                return s.stopMouse || OnCloseButton(s, PanelIn(s, static_cast<float>(g.win.clientWidth),
                                                                 static_cast<float>(g.win.clientHeight)),
                                                     g.win.mouseX, g.win.mouseY);
            case EInputEventKind::kClose: return true;
            default: return false;
        }
    }

    // A replay stands in for the player, as for a wait for input: the splash takes a wait
    // line of this step and the events after it in the step, and when those do not end it,
    // it ended by itself. Without a wait line it takes the next events however far ahead,
    // its time running at the room's speed from this step, and ends at its delay (or the
    // video's end) when that comes first, or when the replay has no events left. Returns
    // how long it showed.
    double ReplayedSeconds(double limit) {
        RInputState& in = c.run.world.input;
        const auto& events = in.replay->events;
        size_t& next = in.replayNext;
        using K = EInputEventKind;
        if (next < events.size() && events[next].first == in.stepsRun && events[next].second.kind == K::kWait) {
            ++next;
            while (next < events.size() && events[next].first == in.stepsRun && events[next].second.kind != K::kWait)
                if (EndsIt(events[next++].second)) break;
            return 0;
        }
        double at = 0;
        for (; next < events.size(); ++next) {
            const auto& [step, e] = events[next];
            at = static_cast<double>(std::max<int64_t>(0, step - in.stepsRun)) / RoomSpeed(c);
            if (at >= limit) return limit;
            if (EndsIt(e)) {
                ++next;
                break;
            }
        }
        return std::min(at, limit);
    }

    // Headless: the splash shows for the time the replay gives it, step by step of the
    // room's speed, its video and the mix moving on with it; nothing waits for the clock.
    void ShowFromReplay() {
        double limit = delay > 0 ? delay : std::numeric_limits<double>::infinity();
        if (kind == ESplashKind::kVideo && !loop) limit = std::min(limit, video.Seconds());
        const double length = ReplayedSeconds(limit);
        const double step = 1 / RoomSpeed(c);
        for (int64_t k = 0; (seconds = static_cast<double>(k) * step) + step / 2 < length; ++k) {
            if (!Running(std::max(0.2, 2 * step))) break;
            AdvanceSound(c.run.sound, step);
        }
    }

    // The panel inside the game window.
    bool FrameInGameWindow(const Platform::RGuiInput& in) {
        return Frame(in, PanelIn(c.dialogs.splash, static_cast<float>(in.windowWidth), static_cast<float>(in.windowHeight)));
    }

    // With a player: shown until it ends, its time the clock's; the mix follows the clock
    // when it is mixed by the steps. The panel is in the game window, or fills a window of
    // its own when the settings say so (not over a game in full screen, which would hide it).
    void ShowToPlayer() {
        const int64_t started = Platform::MonotonicMicroseconds();
        double mixed = 0;
        const auto Tick = [&] {
            seconds = static_cast<double>(Platform::MonotonicMicroseconds() - started) / 1e6;
            if (c.run.sound.loopback) AdvanceSound(c.run.sound, seconds - mixed);
            mixed = seconds;
            return Running(0.2);
        };
        if (!c.dialogs.splash.inGameWindow && !c.run.graphics.win.fullScreen && ShowInOwnWindow(Tick)) return;
        RunModal(c, [&](const Platform::RGuiInput& in) { return Tick() && FrameInGameWindow(in); });
    }

    // The splash window: its size the settings' or, when it adapts, the picture's.
    bool OpenOwnWindow(Platform::CGuiTool& window) {
        const RSplashSettings& s = c.dialogs.splash;
        Platform::RGuiToolLook look;
        look.title = s.caption, look.border = s.border && !s.fullScreen, look.onTop = s.top, look.fullScreen = s.fullScreen;
        look.x = s.left, look.y = s.topPosition, look.width = std::max(1, s.width), look.height = std::max(1, s.height);
        if (s.adapt && !s.fullScreen && (kind == ESplashKind::kImage || kind == ESplashKind::kVideo))
            SplashPictureSize(s.scale, imageW, imageH, look.width, look.height, look.width, look.height);
        return window.Open(*c.run.graphics.device, look);
    }

    // One frame in the splash window; false once it has ended.
    template <typename FTick>
    bool FrameInOwnWindow(Platform::CGuiTool& window, const FTick& tick) {
        const int32_t col = c.dialogs.splash.color;
        const uint32_t background = static_cast<uint32_t>((col & 255) << 16 | (col & 0xFF00) | (col >> 16 & 255));
        Platform::RGuiInput in;
        if (!window.BeginFrame(in)) return false;
        const bool open = tick() && Frame(in, {0, 0, static_cast<float>(in.windowWidth), static_cast<float>(in.windowHeight)});
        window.EndFrame(*c.run.graphics.device, background);
        return open;
    }

    // The splash window with the game waiting, its window kept painted. False when the
    // window cannot be opened.
    template <typename FTick>
    bool ShowInOwnWindow(const FTick& tick) {
        RGraphics& g = c.run.graphics;
        Platform::CGuiTool window;
        if (!OpenOwnWindow(window)) return false;
        for (bool open = true; open;) {
            open = FrameInOwnWindow(window, tick);
            Platform::PumpWindowEvents();
            PresentAgain(g);
            if (open) Platform::SleepMicroseconds(15000);
        }
        window.Close();
        PresentAgain(g);
        return true;
    }
};

}  // namespace

// A splash the game goes on beside: its time the clock's from its start; the mix is the
// steps' to advance.
struct ROpenSplash {
    std::unique_ptr<CSplash> splash;
    Platform::CGuiTool window;
    int64_t started = 0;
};

namespace {

void DeleteOpenSplash(ROpenSplash* open) {
    open->window.Close();
    delete open;
}

// Keeps the splash open beside the game; false when its window cannot be opened.
bool OpenBesideTheGame(RDialogsCalls& c, std::unique_ptr<CSplash>& splash) {
    std::unique_ptr<ROpenSplash, void (*)(ROpenSplash*)> open(new ROpenSplash, DeleteOpenSplash);
    if (!splash->OpenOwnWindow(open->window)) return false;
    open->splash = std::move(splash);
    open->started = Platform::MonotonicMicroseconds();
    c.dialogs.openSplash = std::move(open);
    return true;
}

}  // namespace

void SplashWindowStep(RDialogsCalls& c) {
    ROpenSplash* open = c.dialogs.openSplash.get();
    if (!open) return;
    CSplash& splash = *open->splash;
    const auto tick = [&] {
        splash.seconds = static_cast<double>(Platform::MonotonicMicroseconds() - open->started) / 1e6;
        return splash.Running(0.2);
    };
    if (!splash.FrameInOwnWindow(open->window, tick)) c.dialogs.openSplash.reset();
}

void CloseOpenSplash(RDialogsCalls& c) { c.dialogs.openSplash.reset(); }

bool ShowSplash(RDialogsCalls& c, ESplashKind kind, const std::string& source, int32_t delay, bool loop) {
    const std::string path = kind == ESplashKind::kWeb ? source : Platform::MapPath(source);
    if (kind != ESplashKind::kWeb && !Platform::PathExists(path)) return false;
    const bool player = PlayerPresent(c);
    const bool replaying = c.run.world.input.replay != nullptr;
    CloseOpenSplash(c);  // a new splash takes the window anew
    auto splash = std::make_unique<CSplash>(c, kind, source);
    splash->delay = delay > 0 ? delay / 1000.0 : 0;
    if (kind == ESplashKind::kImage) {
        CSprite picture;
        if (!picture.LoadFromImageFile(path, 1, false, false, 0, 0) || picture.ImageCount() == 0) return false;
        splash->imageW = picture.images[0].width, splash->imageH = picture.images[0].height;
        if (player || WindowShotDue(c)) splash->texture = TextureFromImage(c.run.graphics, picture.images[0]);
    } else if (kind == ESplashKind::kText) {
        std::vector<uint8_t> bytes;
        Platform::ReadFile(path, bytes);
        splash->text = ReadRichText(std::string(bytes.begin(), bytes.end()));
    } else if (kind == ESplashKind::kVideo) {
        std::string error;
        if (!splash->video.Open(path, error)) {
            TellOnTerminal("kelvra-run: the video " + source + " cannot be played: " + error);
            return false;
        }
        splash->imageW = splash->video.Width(), splash->imageH = splash->video.Height();
        splash->loop = loop;
        if (player || WindowShotDue(c)) splash->texture = TextureCreate(c.run.graphics, splash->imageW, splash->imageH, false);
        // Its sound, when it has one and there is a mix to hear it in.
        if ((player || replaying) && splash->sound.Open(path, StreamRate(c.run.sound), error)) {
            splash->stream = OpenFeedStream(c.run.sound);
            splash->soundEnded = splash->stream == 0;
        }
    }
    if (kind == ESplashKind::kWeb) {
        if (player) {
            std::string error;
            if (!OpenWebPage(source, error)) TellOnTerminal("kelvra-run: " + error);
        } else {
            TellOnTerminal("(web page " + source + ")");  // headless: nothing is opened
        }
    }
    Record(c, {Event(EInputEventKind::kWait)});
    if (player && !replaying) {
        // Interrupt off and a window of its own: the game goes on beside the open splash.
        const RSplashSettings& s = c.dialogs.splash;
        if (!s.interrupt && !s.inGameWindow && !c.run.graphics.win.fullScreen && OpenBesideTheGame(c, splash)) return true;
        splash->ShowToPlayer();
        Record(c, splash->ending);
        return true;
    }
    ShotOfWindow(c, [&](const Platform::RGuiInput& in) { return splash->Running(0) && splash->FrameInGameWindow(in); });
    if (kind != ESplashKind::kWeb) TellOnTerminal(std::string("(splash ") + KindName(kind) + " " + source + ")");
    if (replaying) splash->ShowFromReplay();
    return true;
}
