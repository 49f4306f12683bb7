#include "dialogs/Splash_Window.h"

#include <algorithm>
#include <cmath>

#include "code/Variable_Class.h"
#include "dialogs/Dialog_Modal.h"
#include "dialogs/Rich_Text.h"
#include "graphics/Graphics_Device.h"
#include "graphics/Graphics_Texture.h"
#include "platform/Platform_File.h"
#include "platform/Platform_Gui.h"
#include "platform/Platform_Process.h"
#include "platform/Platform_Video.h"
#include "platform/Platform_System.h"
#include "resources/Sprite_Class.h"
#include "run/Run_Context.h"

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

struct CSplash {
    CSplash(RDialogsCalls& calls, ESplashKind k, std::string s) : c(calls), kind(k), source(std::move(s)) {}
    RDialogsCalls& c;
    ESplashKind kind;
    std::string source;
    int64_t ends = 0;  // when the delay runs out (microseconds), 0 never
    int32_t texture = -1, imageW = 0, imageH = 0;
    RRichText text;
    // A video: its frames, the frame shown, and when it started.
    Platform::CVideo video;
    std::vector<uint32_t> pixels;
    int64_t framesShown = 0, started = 0;
    bool loop = false;

    // Decodes up to the frame that is due now; false at the end of a video that does not loop.
    bool AdvanceVideo() {
        const auto Due = [&] {
            return started ? static_cast<int64_t>((Platform::MonotonicMicroseconds() - started) / 1e6 * video.FramesPerSecond())
                           : 0;
        };
        bool changed = false;
        while (framesShown <= Due()) {
            if (video.NextFrame(pixels)) {
                ++framesShown, changed = true;
                continue;
            }
            // The end: once more from the start when it loops, else the splash ends.
            if (!loop || framesShown == 0 || !video.Rewind()) return false;
            started = started ? Platform::MonotonicMicroseconds() : 0, framesShown = 0;
        }
        if (changed) TextureFill(c.run.graphics, texture, pixels.data());
        return true;
    }

    bool Frame(const Platform::RGuiInput& in) {
        const RSplashSettings& s = c.dialogs.splash;
        // The panel: the game window, or a window of the set size within it.
        float pw = static_cast<float>(in.windowWidth), ph = static_cast<float>(in.windowHeight);
        float px = 0, py = 0;
        if (!s.inGameWindow && !s.fullScreen) {
            pw = std::min<float>(pw, static_cast<float>(std::max(1, s.width)));
            ph = std::min<float>(ph, static_cast<float>(std::max(1, s.height)));
            px = s.left >= 0 ? std::min<float>(static_cast<float>(s.left), in.windowWidth - pw) : std::floor((in.windowWidth - pw) / 2);
            py = s.topPosition >= 0 ? std::min<float>(static_cast<float>(s.topPosition), in.windowHeight - ph)
                                    : std::floor((in.windowHeight - ph) / 2);
        }
        Platform::GuiFillRect(px, py, pw, ph, GuiColor(s.color));
        if (kind == ESplashKind::kVideo && !AdvanceVideo()) return false;
        if (kind == ESplashKind::kImage || kind == ESplashKind::kVideo) {
            int32_t w = 0, h = 0;
            SplashPictureSize(s.scale, imageW, imageH, static_cast<int32_t>(pw), static_cast<int32_t>(ph), w, h);
            const float x = px + static_cast<float>((static_cast<int32_t>(pw) - w) / 2);
            const float y = py + static_cast<float>((static_cast<int32_t>(ph) - h) / 2);
            if (const RTexture* t = TextureAt(c.run.graphics, texture); t && t->texture)
                Platform::GuiImage(t->texture, x, y, static_cast<float>(w), static_cast<float>(h), 0, 0,
                                   static_cast<float>(TextureWidthFraction(c.run.graphics, texture)),
                                   static_cast<float>(TextureHeightFraction(c.run.graphics, texture)));
        } else {
            const std::string shown = kind == ESplashKind::kWeb ? "The page opens in your browser:\r" + source
                                                                : text.PlainText();
            Platform::GuiFillRect(px, py, pw, ph, 0xFFFFFFE1u);  // a note's pale yellow
            Platform::GuiPushClip(px, py, pw, ph);
            Platform::GuiText(px + 8, py + 8, 0xFF000000u, shown, pw - 16);
            Platform::GuiPopClip();
        }
        bool closeClicked = false;
        if (s.closeButton) {
            const float bx = px + pw - 24, by = py;
            const bool over = in.mouseX >= bx && in.mouseX < bx + 24 && in.mouseY >= by && in.mouseY < by + 24;
            Platform::GuiFillRect(bx, by, 24, 24, over ? 0xFFC04040u : 0xFF803030u);
            Platform::GuiText(bx + 8, by + 4, 0xFFFFFFFFu, "x", 0);
            closeClicked = over && in.mouseClicked;
        }
        if (closeClicked || in.closeRequest) return false;
        for (int32_t vk : in.keys)
            if (vk == 27 && s.stopKey) return false;
        if (in.mouseClicked && s.stopMouse) return false;
        return ends == 0 || Platform::MonotonicMicroseconds() < ends;
    }
};

}  // namespace

bool ShowSplash(RDialogsCalls& c, ESplashKind kind, const std::string& source, int32_t delay, bool loop) {
    const std::string path = kind == ESplashKind::kWeb ? source : Platform::MapPath(source);
    if (kind != ESplashKind::kWeb && !Platform::PathExists(path)) return false;
    CSplash splash{c, kind, source};
    if (kind == ESplashKind::kImage) {
        CSprite picture;
        if (!picture.LoadFromImageFile(path, 1, false, false, 0, 0) || picture.ImageCount() == 0) return false;
        splash.imageW = picture.images[0].width, splash.imageH = picture.images[0].height;
        if (PlayerPresent(c) || WindowShotDue(c)) splash.texture = TextureFromImage(c.run.graphics, picture.images[0]);
    } else if (kind == ESplashKind::kText) {
        std::vector<uint8_t> bytes;
        Platform::ReadFile(path, bytes);
        splash.text = ReadRichText(std::string(bytes.begin(), bytes.end()));
    } else if (kind == ESplashKind::kVideo) {
        std::string error;
        if (!splash.video.Open(path, error)) {
            TellOnTerminal("kelvra-run: the video " + source + " cannot be played: " + error);
            return false;
        }
        splash.imageW = splash.video.Width(), splash.imageH = splash.video.Height();
        splash.loop = loop;
        if (PlayerPresent(c) || WindowShotDue(c))
            splash.texture = TextureCreate(c.run.graphics, splash.imageW, splash.imageH, false);
    }
    const bool player = PlayerPresent(c);
    if (kind == ESplashKind::kWeb) {
        if (player) {
            std::string error;
            if (!OpenWebPage(source, error)) TellOnTerminal("kelvra-run: " + error);
        } else {
            TellOnTerminal("(web page " + source + ")");  // headless: nothing is opened
        }
    }
    const TModalFrame frame = [&](const Platform::RGuiInput& in) { return splash.Frame(in); };
    if (player) {
        if (delay > 0) splash.ends = Platform::MonotonicMicroseconds() + static_cast<int64_t>(delay) * 1000;
        splash.started = Platform::MonotonicMicroseconds();
        RunModal(c, frame);
    } else {
        ShotOfWindow(c, frame);
        if (kind != ESplashKind::kWeb) TellOnTerminal(std::string("(splash ") + KindName(kind) + " " + source + ")");
    }
    TextureFree(c.run.graphics, splash.texture);
    return true;
}
