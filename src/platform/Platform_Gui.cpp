#include "platform/Platform_Gui.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_stdlib.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <map>
#include <tuple>

#include "platform/Platform_CodePage.h"
#include "platform/Platform_Device.h"
#include "platform/Platform_Font.h"
#include "platform/Platform_Input.h"
#include "platform/Platform_Window.h"

namespace Platform {

namespace {

struct RGui {
    ImGuiContext* context = nullptr;
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    bool backends = false;
    bool inFrame = false;
    int32_t panelDepth = 0;  // drawing goes into the open panel, else behind every panel
    using TFontKey = std::tuple<std::string, int32_t, bool, bool>;
    std::map<TFontKey, int32_t> fontIds;
    std::vector<TFontKey> fontKeys;  // by id
    std::vector<ImFont*> fonts;      // by id, at the raster scale
    float rasterScale = 0;   // the fonts are made at their size times this (0: not made)
    float scale = 1;         // window pixels per unit, this frame
    float originX = 0, originY = 0;  // where the units' 0, 0 stands in the window, in pixels
    float windowWidth = 0, windowHeight = 0;  // the window in pixels, this frame
    int32_t frames = 0;      // frames of the open modal window
    int32_t session = 0;     // counts the modal windows shown
    uint32_t sharpTexture = 0;  // the font texture last set to be sampled without blending
    std::vector<SDL_Event> held;  // events kept for the next frame
};

RGui& Gui() {
    static RGui gui;
    return gui;
}

// Game texts are bytes of the code page; the GUI reads UTF-8.
std::string ToUtf8(const std::string& bytes) { return CodePageToUtf8(bytes); }

std::string FromUtf8(const std::string& text) {
    std::string out;
    Utf8ToCodePage(text, out);
    return out;
}

// Game texts break lines with carriage returns (and line feeds); other control
// characters have no picture: a tab is a space, the rest are left out.
std::string ForGui(const std::string& text) {
    std::string clean;
    clean.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\r') {
            clean += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            clean += '\n';
        } else if (c == '\t') {
            clean += ' ';
        } else if (c >= 32 && c != 127) {
            clean += static_cast<char>(c);
        }
    }
    return ToUtf8(clean);
}

ImDrawList* List() {
    return Gui().panelDepth > 0 ? ImGui::GetWindowDrawList() : ImGui::GetBackgroundDrawList();
}

ImU32 Col(uint32_t argb) {
    return IM_COL32(argb >> 16 & 255, argb >> 8 & 255, argb & 255, argb >> 24 & 255);
}

ImVec4 ColF(uint32_t argb) { return ImGui::ColorConvertU32ToFloat4(Col(argb)); }

// Every character of the code page the game's texts are in (the Latin range and the
// code page's own, such as the euro sign), as ranges of the fonts.
const ImWchar* CodePageGlyphs() {
    static std::vector<ImWchar> ranges = [] {
        std::vector<uint32_t> points;
        for (int b = 32; b < 256; ++b) {
            const std::string utf8 = CodePageToUtf8(std::string(1, static_cast<char>(b)));
            const auto* u = reinterpret_cast<const unsigned char*>(utf8.data());
            uint32_t cp = u[0];
            if (utf8.size() == 2) cp = (u[0] & 0x1Fu) << 6 | (u[1] & 0x3Fu);
            else if (utf8.size() == 3) cp = (u[0] & 0x0Fu) << 12 | (u[1] & 0x3Fu) << 6 | (u[2] & 0x3Fu);
            if (cp >= 32 && cp <= 0xFFFF) points.push_back(cp);
        }
        std::sort(points.begin(), points.end());
        std::vector<ImWchar> out;
        for (size_t i = 0; i < points.size();) {
            size_t j = i;
            while (j + 1 < points.size() && points[j + 1] <= points[j] + 1) ++j;
            out.push_back(static_cast<ImWchar>(points[i]));
            out.push_back(static_cast<ImWchar>(points[j]));
            i = j + 1;
        }
        out.push_back(0);
        return out;
    }();
    return ranges.data();
}

ImFont* AddFont(const std::string& family, float pixels, bool bold, bool italic) {
    const std::string file = SystemFontFile(family, bold, italic);
    if (file.empty()) return nullptr;
    return ImGui::GetIO().Fonts->AddFontFromFileTTF(file.c_str(), pixels, nullptr, CodePageGlyphs());
}

// Makes every font again at their size times `scale`, so that text magnified with the
// window stays sharp; the first is the default of every window: a sans-serif of 15 units.
void MakeFonts(float scale) {
    RGui& g = Gui();
    ImGuiIO& io = ImGui::GetIO();
    if (g.backends) ImGui_ImplOpenGL3_DestroyFontsTexture();
    io.Fonts->Clear();
    if (!AddFont("Arial", 15.0f * scale, false, false)) io.Fonts->AddFontDefault();
    for (size_t i = 0; i < g.fontKeys.size(); ++i) {
        const auto& [family, size, bold, italic] = g.fontKeys[i];
        g.fonts[i] = AddFont(family, static_cast<float>(size) * scale, bold, italic);
    }
    io.Fonts->Build();
    io.FontGlobalScale = 1.0f / scale;
    g.rasterScale = scale;
    g.sharpTexture = 0;
    if (g.backends) ImGui_ImplOpenGL3_CreateFontsTexture();
}

bool EnsureStarted(CWindow& window) {
    RGui& g = Gui();
    if (g.context) ImGui::SetCurrentContext(g.context);
    auto* sdlWindow = static_cast<SDL_Window*>(window.Handle());
    SDL_GLContext gl = SDL_GL_GetCurrentContext();
    if (!sdlWindow || !gl) return false;
    if (!g.context) {
        IMGUI_CHECKVERSION();
        g.context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        ImGui::StyleColorsDark();
        ImGuiStyle& style = ImGui::GetStyle();
        style.WindowRounding = 4;
        style.FrameRounding = 3;
        MakeFonts(1);
    }
    if (g.backends && (g.window != sdlWindow || g.gl != gl)) GuiContextEnding(g.gl, false);
    if (!g.backends) {
        if (!ImGui_ImplSDL2_InitForOpenGL(sdlWindow, gl)) return false;
        if (!ImGui_ImplOpenGL3_Init("#version 330 core")) {
            ImGui_ImplSDL2_Shutdown();
            return false;
        }
        g.window = sdlWindow, g.gl = gl, g.backends = true;
    }
    return true;
}

// The glyphs are made at the size they show in pixels: sampled texel for pixel they stay
// sharp also where a magnified unit puts them between pixels.
void KeepTextSharp(const ImGuiIO& io, uint32_t& sharpTexture) {
    const auto texture = static_cast<GLuint>(reinterpret_cast<intptr_t>(io.Fonts->TexID));
    if (texture == 0 || texture == sharpTexture) return;
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    sharpTexture = texture;
}

// The mouse over a window from the window system's events: the desktop-wide position the
// GUI's back end asks for is not kept up to date everywhere (X servers without raw input).
void MouseOverWindow(SDL_Window* window, ImGuiIO& io) {
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    if (SDL_GetMouseFocus() == window) io.MousePos = {static_cast<float>(x), static_cast<float>(y)};
}

// A frame counts at most a twentieth of a second: after a slow frame a key just pressed is
// not taken for one held down and repeated.
void SteadyTime(ImGuiIO& io) { io.DeltaTime = std::min(io.DeltaTime, 0.05f); }

// Hands a frame's events to the GUI and to `in`. Keys are held back for the next frame
// (in `held`, with what follows them) when `holdKeys`, and from the release of a key that
// went down within the frame: the widgets then see it pressed.
void TakeEvents(const std::vector<SDL_Event>& events, std::vector<SDL_Event>& held, bool holdKeys, RGuiInput& in) {
    std::vector<SDL_Keycode> down;
    for (size_t i = 0; i < events.size(); ++i) {
        const SDL_Event& ev = events[i];
        const bool key = ev.type == SDL_KEYDOWN || ev.type == SDL_KEYUP || ev.type == SDL_TEXTINPUT;
        const bool upTooSoon =
            ev.type == SDL_KEYUP && std::find(down.begin(), down.end(), ev.key.keysym.sym) != down.end();
        if ((holdKeys && key) || upTooSoon) {
            held.insert(held.end(), events.begin() + static_cast<ptrdiff_t>(i), events.end());
            return;
        }
        ImGui_ImplSDL2_ProcessEvent(&ev);
        if (ev.type == SDL_KEYDOWN || ev.type == SDL_KEYUP) {
            // The modifiers as they were with this key, not as they are when it is read.
            ImGuiIO& io = ImGui::GetIO();
            const Uint16 mod = ev.key.keysym.mod;
            io.KeyShift = (mod & KMOD_SHIFT) != 0, io.KeyCtrl = (mod & KMOD_CTRL) != 0;
            io.KeyAlt = (mod & KMOD_ALT) != 0, io.KeySuper = (mod & KMOD_GUI) != 0;
            if (ev.type == SDL_KEYDOWN) in.alt = in.alt || io.KeyAlt, in.ctrl = in.ctrl || io.KeyCtrl;
        }
        if (ev.type == SDL_QUIT || (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_CLOSE)) {
            in.closeRequest = true;
        } else if (ev.type == SDL_KEYDOWN) {
            down.push_back(ev.key.keysym.sym);
            in.keys.push_back(VirtualKeyFromSdl(ev.key.keysym.sym));
            in.strokes.push_back({in.keys.back(), {}});
        } else if (ev.type == SDL_TEXTINPUT) {
            in.typed += FromUtf8(ev.text.text);
            in.strokes.push_back({0, FromUtf8(ev.text.text)});
        }
    }
}

}  // namespace

bool GuiAvailable(CWindow& window, CDevice& device) {
    return window.Exists() && device.Exists() && EnsureStarted(window);
}

bool GuiBeginFrame(CWindow& window, CDevice& device, RGuiInput& in, const RGuiFit& fit) {
    if (!GuiAvailable(window, device)) return false;
    RGui& g = Gui();
    in = RGuiInput{};
    in.textFocused = ImGui::GetIO().WantTextInput;
    // The units of this frame: the game's pixels at the player's magnification, or smaller
    // for a window that must show whole.
    const RWindowPlacement place = WindowPlacementOf(window.Handle());
    int ww = 0, wh = 0;
    SDL_GetWindowSize(g.window, &ww, &wh);
    float scale = static_cast<float>(place.scale), originX = static_cast<float>(place.x), originY = static_cast<float>(place.y);
    float width = static_cast<float>(place.width), height = static_cast<float>(place.height);
    if (fit.width > 0 && fit.height > 0) {
        scale = std::min({scale, ww / fit.width, wh / fit.height});
        originX = originY = 0, width = ww / scale, height = wh / scale;
    }
    if (g.rasterScale != scale) MakeFonts(scale);
    g.scale = scale, g.originX = originX, g.originY = originY;
    g.windowWidth = static_cast<float>(ww), g.windowHeight = static_cast<float>(wh);
    // A window's first frame leaves the keys for its second, when its boxes have the keyboard.
    std::vector<SDL_Event> events;
    events.swap(g.held);
    SDL_Event e;
    while (SDL_PollEvent(&e)) events.push_back(e);
    TakeEvents(events, g.held, g.frames++ == 0, in);
    in.alt = in.alt || (SDL_GetModState() & KMOD_ALT) != 0;
    in.ctrl = in.ctrl || (SDL_GetModState() & KMOD_CTRL) != 0;
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    KeepTextSharp(io, g.sharpTexture);
    MouseOverWindow(g.window, io);
    SteadyTime(io);
    io.DisplaySize = {width, height};
    io.DisplayFramebufferScale = {scale, scale};
    if (io.MousePos.x > -FLT_MAX / 2) io.MousePos = {(io.MousePos.x - originX) / scale, (io.MousePos.y - originY) / scale};
    ImGui::NewFrame();
    g.inFrame = true;
    in.mouseX = io.MousePos.x, in.mouseY = io.MousePos.y;
    in.mouseDown = io.MouseDown[0];
    in.mouseClicked = io.MouseClicked[0];
    in.mouseReleased = io.MouseReleased[0];
    in.mouseMoved = io.MouseDelta.x != 0 || io.MouseDelta.y != 0;
    in.windowWidth = static_cast<int32_t>(width), in.windowHeight = static_cast<int32_t>(height);
    return true;
}

void GuiEndFrame(CDevice& device) {
    RGui& g = Gui();
    if (!g.inFrame) return;
    ImGui::Render();
    g.inFrame = false;
    // The whole window, in units from the origin of this frame's units.
    if (ImDrawData* data = ImGui::GetDrawData()) {
        data->DisplayPos = {-g.originX / g.scale, -g.originY / g.scale};
        data->DisplaySize = {g.windowWidth / g.scale, g.windowHeight / g.scale};
        data->FramebufferScale = {g.scale, g.scale};
    }
    device.SetOverlay([](int32_t, int32_t) {
        ImDrawData* data = ImGui::GetDrawData();
        if (data && data->Valid) ImGui_ImplOpenGL3_RenderDrawData(data);
    });
}

void GuiContextEnding(void* glContext, bool usable) {
    RGui& g = Gui();
    if (!g.backends || g.gl != glContext) return;
    if (g.inFrame) ImGui::EndFrame(), g.inFrame = false;
    if (usable) {
        SDL_GL_MakeCurrent(g.window, g.gl);
        ImGui_ImplOpenGL3_Shutdown();
    } else {
        // The objects went with their context: with no context current the frees do
        // nothing, and no object of another context is touched.
        SDL_Window* window = SDL_GL_GetCurrentWindow();
        SDL_GLContext current = SDL_GL_GetCurrentContext();
        SDL_GL_MakeCurrent(window, nullptr);
        ImGui_ImplOpenGL3_Shutdown();
        if (current) SDL_GL_MakeCurrent(window, current);
    }
    ImGui_ImplSDL2_Shutdown();
    g.backends = false, g.window = nullptr, g.gl = nullptr;
}

void GuiStop(CDevice& device) {
    RGui& g = Gui();
    if (g.inFrame) ImGui::EndFrame(), g.inFrame = false;
    g.panelDepth = 0;
    device.SetOverlay(nullptr);
    if (g.context) ImGui::SetWindowFocus(nullptr);  // no widget stays active for the next window
    g.frames = 0;
    ++g.session;
    // What was typed for the window goes with it; releases of keys held go on to the game.
    for (SDL_Event& e : g.held)
        if (e.type == SDL_KEYUP || (e.type != SDL_KEYDOWN && e.type != SDL_TEXTINPUT)) SDL_PushEvent(&e);
    g.held.clear();
}

int32_t GuiFont(const std::string& family, float pixels, bool bold, bool italic) {
    RGui& g = Gui();
    if (!g.context || g.inFrame) return -1;
    const int32_t size = std::clamp(static_cast<int32_t>(pixels + 0.5f), 4, 200);
    const RGui::TFontKey key{family, size, bold, italic};
    auto it = g.fontIds.find(key);
    if (it != g.fontIds.end()) return it->second;
    if (SystemFontFile(family, bold, italic).empty()) return -1;
    g.fontKeys.push_back(key);
    g.fonts.push_back(nullptr);
    const int32_t id = static_cast<int32_t>(g.fonts.size()) - 1;
    g.fontIds[key] = id;
    MakeFonts(g.rasterScale > 0 ? g.rasterScale : 1);
    return id;
}

void GuiPushFont(int32_t font) {
    RGui& g = Gui();
    ImGui::PushFont(font >= 0 && font < static_cast<int32_t>(g.fonts.size()) ? g.fonts[font] : nullptr);
}

void GuiPopFont() { ImGui::PopFont(); }

RGuiSize GuiTextSize(const std::string& text, float wrapWidth) {
    const std::string t = ForGui(text);
    const ImVec2 s = ImGui::CalcTextSize(t.c_str(), t.c_str() + t.size(), false, wrapWidth > 0 ? wrapWidth : -1.0f);
    return {s.x, s.y};
}

void GuiFillRect(float x, float y, float w, float h, uint32_t color) {
    List()->AddRectFilled({x, y}, {x + w, y + h}, Col(color));
}

void GuiImage(uint32_t texture, float x, float y, float w, float h, float u0, float v0, float u1, float v1,
              uint32_t tint) {
    List()->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(texture)), {x, y},
                                             {x + w, y + h}, {u0, v0}, {u1, v1}, Col(tint));
}

void GuiText(float x, float y, uint32_t color, const std::string& text, float wrapWidth) {
    const std::string t = ForGui(text);
    List()->AddText(ImGui::GetFont(), ImGui::GetFontSize(), {x, y}, Col(color), t.c_str(),
                                            t.c_str() + t.size(), wrapWidth > 0 ? wrapWidth : 0.0f);
}

void GuiPushClip(float x, float y, float w, float h) { List()->PushClipRect({x, y}, {x + w, y + h}, true); }

void GuiPopClip() { List()->PopClipRect(); }

void GuiUnderline(float x, float y, float w, uint32_t color) {
    List()->AddLine({x, y}, {x + w, y}, Col(color));
}

bool GuiBeginPanel(const std::string& id, const std::string& caption, float x, float y, float w, float h,
                   uint32_t background, bool border, float padding) {
    ImGui::SetNextWindowPos({x, y});
    ImGui::SetNextWindowSize({w, h});
    ImGui::SetNextWindowBgAlpha(static_cast<float>(background >> 24 & 255) / 255.0f);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ColF(background | 0xFF000000u));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, border ? 1.0f : 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {padding, padding});
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                             ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar;
    if (caption.empty()) flags |= ImGuiWindowFlags_NoTitleBar;
    const std::string title = (caption.empty() ? std::string(" ") : ForGui(caption)) + "###" + id;
    const bool open = ImGui::Begin(title.c_str(), nullptr, flags);
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor();
    // A panel takes the keyboard as it appears; later frames leave it where the player put it.
    if (ImGui::IsWindowAppearing()) ImGui::SetWindowFocus();
    ++Gui().panelDepth;
    return open;
}

void GuiEndPanel() {
    --Gui().panelDepth;
    ImGui::End();
}

constexpr int kThemeColours = 20;

void GuiPushTheme(const RGuiTheme& t) {
    const std::pair<ImGuiCol, uint32_t> colours[] = {
        {ImGuiCol_Text, t.text}, {ImGuiCol_ChildBg, t.box}, {ImGuiCol_FrameBg, t.box}, {ImGuiCol_FrameBgHovered, t.box},
        {ImGuiCol_FrameBgActive, t.box}, {ImGuiCol_Button, t.button}, {ImGuiCol_ButtonHovered, t.buttonHover},
        {ImGuiCol_ButtonActive, t.buttonPressed}, {ImGuiCol_Border, t.border}, {ImGuiCol_ScrollbarBg, t.box},
        {ImGuiCol_ScrollbarGrab, t.scrollbar}, {ImGuiCol_ScrollbarGrabHovered, t.border},
        {ImGuiCol_ScrollbarGrabActive, t.border}, {ImGuiCol_TextSelectedBg, t.selection},
        {ImGuiCol_Header, t.selection}, {ImGuiCol_HeaderHovered, t.buttonHover}, {ImGuiCol_HeaderActive, t.buttonPressed},
        {ImGuiCol_PopupBg, t.box}, {ImGuiCol_TitleBg, t.button}, {ImGuiCol_TitleBgActive, t.button},
    };
    static_assert(std::size(colours) == kThemeColours);
    for (const auto& [which, colour] : colours) ImGui::PushStyleColor(which, ColF(colour));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
}

void GuiPopTheme() {
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(kThemeColours);
}

void GuiSetCursor(float x, float y) { ImGui::SetCursorPos({x, y}); }

bool GuiButton(const std::string& label, float w, float h) { return ImGui::Button(ForGui(label).c_str(), {w, h}); }

void GuiSameLine(float spacing) { ImGui::SameLine(0, spacing); }

void GuiLabel(const std::string& text, uint32_t color) {
    ImGui::PushStyleColor(ImGuiCol_Text, ColF(color));
    ImGui::TextUnformatted(ForGui(text).c_str());
    ImGui::PopStyleColor();
}

bool GuiInputText(const std::string& id, std::string& text, float width, uint32_t textColor, uint32_t background,
                  bool focus) {
    std::string utf8 = ToUtf8(text);
    ImGui::PushStyleColor(ImGuiCol_Text, ColF(textColor));
    ImGui::PushStyleColor(ImGuiCol_FrameBg, ColF(background));
    ImGui::SetNextItemWidth(width);
    if (focus) ImGui::SetKeyboardFocusHere();
    // A box of a new modal window is a new widget: nothing of an earlier one's text stays.
    const std::string widget = "##" + id + "." + std::to_string(Gui().session);
    const bool changed = ImGui::InputText(widget.c_str(), &utf8, ImGuiInputTextFlags_AutoSelectAll);
    ImGui::PopStyleColor(2);
    if (changed) text = FromUtf8(utf8);
    return changed;
}

void GuiMemo(const std::string& id, const std::string& text, float w, float h, bool toEnd) {
    ImGui::BeginChild(("##" + id).c_str(), {w, h}, true, ImGuiWindowFlags_AlwaysVerticalScrollbar);
    ImGui::TextUnformatted(ForGui(text).c_str());
    if (toEnd) ImGui::SetScrollHereY(1.0f);
    ImGui::EndChild();
}

void GuiBeginScroll(const std::string& id, float w, float h, uint32_t background) {
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ColF(background));
    ImGui::BeginChild(("##" + id).c_str(), {w, h}, false, 0);
}

void GuiEndScroll() {
    ImGui::EndChild();
    ImGui::PopStyleColor();
}

void GuiReserve(float w, float h, float& x, float& y) {
    const ImVec2 p = ImGui::GetCursorScreenPos();
    x = p.x, y = p.y;
    ImGui::Dummy({std::max(w, 1.0f), std::max(h, 1.0f)});
}

bool GuiSelectable(const std::string& label, bool selected, bool* doubleClicked) {
    ImGuiSelectableFlags flags = ImGuiSelectableFlags_SpanAllColumns;
    if (doubleClicked) flags |= ImGuiSelectableFlags_AllowDoubleClick;
    const bool chosen = ImGui::Selectable(ForGui(label).c_str(), selected, flags);
    if (doubleClicked) *doubleClicked = chosen && ImGui::IsMouseDoubleClicked(0);
    return chosen;
}

bool GuiBeginTable(const std::string& id, const std::vector<std::string>& headers, const std::vector<float>& widths,
                   float w, float h) {
    const ImGuiTableFlags flags = ImGuiTableFlags_Borders | ImGuiTableFlags_Resizable | ImGuiTableFlags_ScrollY |
                                  ImGuiTableFlags_SizingFixedFit;
    if (!ImGui::BeginTable(("##" + id).c_str(), static_cast<int>(headers.size()), flags, {w, h})) return false;
    for (size_t i = 0; i < headers.size(); ++i)
        ImGui::TableSetupColumn(ForGui(headers[i]).c_str(), ImGuiTableColumnFlags_WidthFixed, i < widths.size() ? widths[i] : 0);
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableHeadersRow();
    return true;
}

void GuiTableNextColumn() {
    if (ImGui::TableGetColumnIndex() < 0 || ImGui::TableGetColumnIndex() + 1 >= ImGui::TableGetColumnCount())
        ImGui::TableNextRow();
    ImGui::TableNextColumn();
}

void GuiEndTable() { ImGui::EndTable(); }

bool GuiBeginMenuBar() { return ImGui::BeginMainMenuBar(); }
void GuiEndMenuBar() { ImGui::EndMainMenuBar(); }
float GuiMenuBarHeight() { return ImGui::GetFrameHeight(); }
namespace {

// The letter after the first "&" of a caption, upper-cased (0: none), and the caption shown.
char Mnemonic(const std::string& label, std::string& shown) {
    char letter = 0;
    shown.clear();
    for (size_t i = 0; i < label.size(); ++i) {
        if (label[i] == '&' && i + 1 < label.size()) {
            if (label[i + 1] != '&' && letter == 0) letter = static_cast<char>(std::toupper(static_cast<unsigned char>(label[i + 1])));
            ++i;
        }
        shown += label[i];
    }
    return letter;
}

bool LetterPressed(char letter) {
    if (letter < 'A' || letter > 'Z') return false;
    return ImGui::IsKeyPressed(SDL_GetScancodeFromKey(SDLK_a + (letter - 'A')), false);
}

}  // namespace

bool GuiBeginMenu(const std::string& label) {
    std::string shown;
    const char letter = Mnemonic(label, shown);
    shown = ForGui(shown);
    // Alt and the menu's letter open it, as the mouse does.
    if (ImGui::GetIO().KeyAlt && LetterPressed(letter)) ImGui::OpenPopup(shown.c_str());
    return ImGui::BeginMenu(shown.c_str());
}

void GuiEndMenu() { ImGui::EndMenu(); }

bool GuiMenuItem(const std::string& label, const std::string& shortcut, bool enabled) {
    std::string shown;
    Mnemonic(label, shown);
    bool chosen = ImGui::MenuItem(ForGui(shown).c_str(), shortcut.empty() ? nullptr : shortcut.c_str(), false, enabled);
    // Return chooses the item the arrow keys are on.
    if (!chosen && enabled && ImGui::IsItemFocused() && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false)) {
        chosen = true;
        ImGui::CloseCurrentPopup();
    }
    return chosen;
}

void GuiBeginDisabled(bool disabled) { ImGui::BeginDisabled(disabled); }
void GuiEndDisabled() { ImGui::EndDisabled(); }

bool GuiHovered() { return ImGui::IsItemHovered(); }

void GuiHint(const std::string& text) {
    if (!text.empty() && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("%s", ForGui(text).c_str());
}

void GuiSeparator() { ImGui::Separator(); }

bool GuiSection(const std::string& title) { return ImGui::CollapsingHeader(ForGui(title).c_str()); }

bool GuiColorPicker(int32_t& color) {
    float c[3] = {(color & 255) / 255.0f, (color >> 8 & 255) / 255.0f, (color >> 16 & 255) / 255.0f};
    const bool changed = ImGui::ColorPicker3("##colour", c, ImGuiColorEditFlags_DisplayRGB);
    if (changed) {
        auto b = [](float f) { return static_cast<int32_t>(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f); };
        color = b(c[0]) | b(c[1]) << 8 | b(c[2]) << 16;
    }
    return changed;
}

// --- tool windows ---------------------------------------------------------------------------

struct CGuiTool::RImpl {
    CWindow window;
    ImGuiContext* context = nullptr;
    uint32_t id = 0;
    std::vector<SDL_Event> events;  // the window's own, gathered as the window system queues them
    std::vector<SDL_Event> held;    // kept for the next frame
    uint32_t sharpTexture = 0;
    bool backends = false, inFrame = false;
    ImGuiContext* previous = nullptr;

    static int Watch(void* data, SDL_Event* e) {
        auto* self = static_cast<RImpl*>(data);
        if (EventWindowOf(e) == self->id) self->events.push_back(*e);
        return 0;
    }
};

CGuiTool::CGuiTool() = default;
CGuiTool::~CGuiTool() { Close(); }

bool CGuiTool::Open(CDevice& device, const RGuiToolLook& look) {
    if (impl_) return true;
    if (!device.Exists() || !SDL_GL_GetCurrentContext()) return false;
    auto impl = std::make_unique<RImpl>();
    if (!impl->window.Create(look.title, std::max(1, look.width), std::max(1, look.height), !look.border)) return false;
    impl->window.SetStayOnTop(look.onTop);
    if (look.x >= 0 || look.y >= 0) {
        RWindowRect r = impl->window.ClientRect();
        if (look.x >= 0) r.x = look.x;
        if (look.y >= 0) r.y = look.y;
        impl->window.SetClientRect(r);
    }
    impl->window.SetFullScreen(look.fullScreen);
    impl->window.SetVisible(true);
    impl->id = SDL_GetWindowID(static_cast<SDL_Window*>(impl->window.Handle()));
    ImGuiContext* previous = ImGui::GetCurrentContext();
    impl->context = ImGui::CreateContext();
    ImGui::SetCurrentContext(impl->context);
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;  // menus and lists by arrow keys
    ImGui::StyleColorsDark();
    const std::string file = SystemFontFile(look.font, false, false);
    if (file.empty() || !ImGui::GetIO().Fonts->AddFontFromFileTTF(file.c_str(), look.fontPixels))
        ImGui::GetIO().Fonts->AddFontDefault();
    impl->backends = ImGui_ImplSDL2_InitForOpenGL(static_cast<SDL_Window*>(impl->window.Handle()), SDL_GL_GetCurrentContext()) &&
                     ImGui_ImplOpenGL3_Init("#version 330 core");
    ImGui::SetCurrentContext(previous);
    SetToolWindow(impl->id, true);
    SDL_AddEventWatch(&RImpl::Watch, impl.get());
    impl_ = std::move(impl);
    if (!impl_->backends) Close();
    return impl_ != nullptr;
}

bool CGuiTool::IsOpen() const { return impl_ != nullptr; }

bool CGuiTool::BeginFrame(RGuiInput& in) {
    if (!impl_) return false;
    RImpl& t = *impl_;
    SDL_PumpEvents();  // the watch gathers this window's events as they come
    t.previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(t.context);
    in = RGuiInput{};
    std::vector<SDL_Event> events;
    events.swap(t.held);
    events.insert(events.end(), t.events.begin(), t.events.end());
    t.events.clear();
    TakeEvents(events, t.held, false, in);
    ImGui_ImplOpenGL3_NewFrame();
    KeepTextSharp(ImGui::GetIO(), t.sharpTexture);
    ImGui_ImplSDL2_NewFrame();
    MouseOverWindow(static_cast<SDL_Window*>(t.window.Handle()), ImGui::GetIO());
    SteadyTime(ImGui::GetIO());
    ImGui::NewFrame();
    const ImGuiIO& io = ImGui::GetIO();
    in.alt = in.alt || io.KeyAlt, in.ctrl = in.ctrl || io.KeyCtrl;
    in.mouseX = io.MousePos.x, in.mouseY = io.MousePos.y;
    in.mouseDown = io.MouseDown[0];
    in.mouseClicked = io.MouseClicked[0];
    in.mouseReleased = io.MouseReleased[0];
    in.windowWidth = static_cast<int32_t>(io.DisplaySize.x), in.windowHeight = static_cast<int32_t>(io.DisplaySize.y);
    t.inFrame = true;
    return true;
}

void CGuiTool::EndFrame(CDevice& device, uint32_t background) {
    if (!impl_ || !impl_->inFrame) return;
    RImpl& t = *impl_;
    ImGui::Render();
    t.inFrame = false;
    device.DrawInOtherWindow(t.window, background, [](int32_t, int32_t) { ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData()); });
    ImGui::SetCurrentContext(t.previous);
}

void CGuiTool::Close() {
    if (!impl_) return;
    RImpl& t = *impl_;
    SDL_DelEventWatch(&RImpl::Watch, &t);
    SetToolWindow(t.id, false);
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(t.context);
    if (t.inFrame) ImGui::EndFrame();
    if (t.backends) {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
    }
    ImGui::DestroyContext(t.context);
    ImGui::SetCurrentContext(previous == t.context ? nullptr : previous);
    impl_.reset();
}

}  // namespace Platform
