// Drawing at scale: one object's Draw event calls draw_sprite 20,000 times a frame, and the
// room is drawn and presented through the engine; then the same 20,000 quads are drawn by a
// minimal program speaking OpenGL directly (one vertex upload and one draw call a frame),
// the ceiling of this machine's renderer. A second game draws text: 1,000 draw_text calls
// of 20 characters a frame in the default font, 20,000 glyph quads. All run off screen in
// 640 x 480 windows, and each frame ends with a one-pixel read-back so that the renderer's
// work is counted.
#include <SDL.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "code/Code_Function.h"
#include "game/Game_State.h"
#include "graphics/Graphics_Device.h"
#include "graphics/Graphics_Texture.h"
#include "platform/Platform_Device.h"
#include "platform/Platform_System.h"
#include "platform/Platform_Window.h"
#include "run/Action_Main.h"
#include "run/Event_Main.h"
#include "run/Instance_Main.h"
#include "run/Room_Draw.h"
#include "run/Run_Main.h"

namespace {

// Only the raw side uses kQuads; the engine's draw code has its own literal 20000, so change both
// together.
constexpr int kQuads = 20000;
// Timing runs in rounds of four frames, so kFrames must be a multiple of 4 for the per-frame
// averages to hold; 40 gives ten rounds.
constexpr int kWarmup = 5, kFrames = 40;
constexpr int kSize = 16;  // sprite width and height

// Where quad i goes, for both programs.
float QuadX(int i) { return static_cast<float>((i * 7) % 624); }
// The wraps at 624 and 464 are 640 and 480 less the 16-pixel size, so each quad stays inside the
// window. For example, i = 100 lands at (700 % 624, 1300 % 464) = (76, 372).
float QuadY(int i) { return static_cast<float>((i * 13) % 464); }

// A 16 x 16 picture with soft alpha, so that every quad blends.
TBitmap32 Picture() {
    TBitmap32 b(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            b.Pixel(x, y) = (uint32_t(128 + 8 * x) << 24) | (uint32_t(16 * y) << 16) | (uint32_t(16 * x) << 8) | 200;
    return b;
}

double Milliseconds(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The engine's side: a game whose one instance draws the sprites.
struct REngine {
    // Each side keeps its window and context and makes them current before every frame, because
    // the three sides are set up one after another, each with its own drawing.
    RGame game;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
};

void EngineSetUp(REngine& e, const char* drawCode) {
    RGame& game = e.game;
    game.graphics.headless = true;
    game.graphics.window = std::make_unique<Platform::CWindow>();
    if (!game.graphics.window->Create("bench", 640, 480, false) || !DeviceInitialise(game.graphics, 640, 480, false)) {
        std::fprintf(stderr, "no drawing device\n");
        std::exit(1);
    }
    // Textures are made only after the device exists and the sprite's image is filled in.
    SetInterpolation(game.graphics, false);
    game.resources.sprites.resize(1);
    game.resources.sprites[0].images = {Picture()};
    game.resources.resourceNames[kSprites] = {"spr"};
    game.resources.resourceExists[kSprites] = {true};
    CreateAllTextures(game.graphics, game.resources);
    game.resources.objects.resize(1);
    game.resources.resourceNames[kObjects] = {"obj_painter"};
    game.resources.resourceExists[kObjects] = {true};
    CAction draw = CAction::CodeAction(drawCode);
    // If the draw code fails to compile, the language's recorded message is printed and the run
    // ends with status 1.
    if (!PrepareAction(game.language, draw)) {
        std::fprintf(stderr, "%s\n", game.language.recordedMessage.c_str());
        std::exit(1);
    }
    game.resources.objects[0].Event(kEventDraw, 0).actions = {draw};
    game.world.runRooms.resize(1);
    game.world.runRooms[0] = std::make_unique<RRunRoom>();
    game.world.room = 0;
    BuildDispatch(game.run);
    // This one instance's Draw event makes every call of the frame.
    AddInstance(game.run, 0, 0, 0);
    e.window = static_cast<SDL_Window*>(game.graphics.window->Handle());
    // The context is read last, while the one this set-up made current is still current; a later
    // set-up replaces it.
    e.context = SDL_GL_GetCurrentContext();
}

// Presenting, beginning the next scene and then reading one pixel back makes the frame's time
// include the renderer's work.
void EngineFrame(REngine& e) {
    SDL_GL_MakeCurrent(e.window, e.context);
    uint32_t pixel;
    DrawRoom(e.game.run);
    EndSceneAndPresent(e.game.graphics);
    BeginScene(e.game.graphics);
    e.game.graphics.device->ReadPixels(0, 0, 1, 1, &pixel);
}

// Pixel coordinates are mapped to clip space with the origin at the top left. For example, x = 76
// gives 76 / 320 - 1 = -0.7625, and y = 0 gives 1.
const char kVertex[] = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUV;
out vec2 vUV;
void main() { gl_Position = vec4(aPos.x / 320.0 - 1.0, 1.0 - aPos.y / 240.0, 0.0, 1.0); vUV = aUV; }
)";
const char kFragment[] = R"(#version 330 core
in vec2 vUV;
uniform sampler2D uTexture;
out vec4 oColor;
void main() { oColor = texture(uTexture, vUV); }
)";

GLuint Shader(GLenum kind, const char* text) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    return s;
}

// The raw program.
struct RRaw {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::vector<float> v;
};

void RawSetUp(RRaw& r) {
    SDL_Window*& window = r.window;
    SDL_GLContext& context = r.context;
    window = SDL_CreateWindow("raw", 0, 0, 640, 480, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "no OpenGL context\n");
        std::exit(1);
    }
    SDL_GL_MakeCurrent(window, context);
    // A swap interval of 0 keeps SDL_GL_SwapWindow from waiting for the display.
    SDL_GL_SetSwapInterval(0);
    GLuint program = glCreateProgram();
    glAttachShader(program, Shader(GL_VERTEX_SHADER, kVertex));
    glAttachShader(program, Shader(GL_FRAGMENT_SHADER, kFragment));
    glLinkProgram(program);
    glUseProgram(program);
    GLuint vao, vbo, texture;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glEnableVertexAttribArray(0);
    // Each vertex is 16 bytes, or four floats: the position at offset 0 and the texture
    // coordinates at offset 8.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<void*>(8));
    const TBitmap32 picture = Picture();
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSize, kSize, 0, GL_BGRA, GL_UNSIGNED_BYTE, picture.pixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glViewport(0, 0, 640, 480);
}

void RawFrame(RRaw& r) {
    SDL_GL_MakeCurrent(r.window, r.context);
    std::vector<float>& v = r.v;
    uint32_t pixel;
    {
        // The vector keeps its capacity between frames, but the 20,000 x 6 x 4 = 480,000 floats
        // are rebuilt every frame.
        v.clear();
        for (int i = 0; i < kQuads; ++i) {
            const float x = QuadX(i), y = QuadY(i), s = kSize;
            // Each quad is two triangles sharing the corners (x, y) and (x + s, y + s), with
            // texture coordinates spanning 0 to 1.
            const float q[6][4] = {{x, y, 0, 0},         {x + s, y, 1, 0}, {x + s, y + s, 1, 1},
                                   {x, y, 0, 0},         {x + s, y + s, 1, 1}, {x, y + s, 0, 1}};
            for (const auto& p : q) v.insert(v.end(), p, p + 4);
        }
        glClearColor(0.75f, 0.75f, 0.75f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // The whole vertex array is uploaded and drawn with one call each frame.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, kQuads * 6);
        SDL_GL_SwapWindow(r.window);
        glReadPixels(0, 0, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, &pixel);
    }
}

}  // namespace

int main() {
    Platform::KeepFreedMemory();
    if (!Platform::VideoStart(true)) {
        std::fprintf(stderr, "no video system\n");
        return 1;
    }
    REngine engineSide, textSide;
    RRaw rawSide;
    // This code must stay in step with QuadX, QuadY and kQuads, or the two programs draw different
    // scenes.
    EngineSetUp(engineSide,
                "var i; for (i = 0; i < 20000; i += 1) draw_sprite(spr, 0, (i * 7) mod 624, (i * 13) mod 464);");
    // 1,000 strings of 20 characters make 20,000 glyph quads.
    EngineSetUp(textSide,
                "var i; for (i = 0; i < 1000; i += 1) draw_text((i * 7) mod 560, (i * 13) mod 464, 'Kelvra Runner text 1');");
    RawSetUp(rawSide);
    // Warm-up frames run on all three sides in turn before anything is timed.
    for (int f = 0; f < kWarmup; ++f) EngineFrame(engineSide), EngineFrame(textSide), RawFrame(rawSide);
    // Rounds of a few frames each, taken in turn, so that a change in the machine's load
    // touches all sides alike.
    double engine = 0, text = 0, raw = 0;
    // The counters are read after warm-up, so only the timed frames are counted.
    const int64_t calls0 = engineSide.game.graphics.device->DrawCalls();
    const int64_t textCalls0 = textSide.game.graphics.device->DrawCalls();
    // Each round times four frames of each side in turn, so a change in load falls on all three
    // sides alike.
    for (int round = 0; round < kFrames / 4; ++round) {
        auto t0 = std::chrono::steady_clock::now();
        for (int f = 0; f < 4; ++f) EngineFrame(engineSide);
        engine += Milliseconds(t0);
        t0 = std::chrono::steady_clock::now();
        for (int f = 0; f < 4; ++f) EngineFrame(textSide);
        text += Milliseconds(t0);
        t0 = std::chrono::steady_clock::now();
        for (int f = 0; f < 4; ++f) RawFrame(rawSide);
        raw += Milliseconds(t0);
    }
    engine /= kFrames, text /= kFrames, raw /= kFrames;
    // Integer division truncates; for example, 85 calls over 40 frames reports 2.
    const int64_t drawCalls = (engineSide.game.graphics.device->DrawCalls() - calls0) / kFrames;
    const int64_t textCalls = (textSide.game.graphics.device->DrawCalls() - textCalls0) / kFrames;
    for (REngine* e : {&engineSide, &textSide}) {
        // Each game's own context is made current before its instances are freed.
        SDL_GL_MakeCurrent(e->window, e->context);
        FreeAllInstances(e->game.run);
    }
    std::printf("Drawing: 20,000 quads a frame, 640 x 480, off screen\n");
    std::printf("| Program | ms per frame | OpenGL draw calls per frame |\n|---|---|---|\n");
    std::printf("| Engine: 20,000 draw_sprite (16 x 16, blended), room drawing, present | %.1f | %lld |\n", engine,
                static_cast<long long>(drawCalls));
    std::printf("| Engine: 1,000 draw_text of 20 characters (default font), room drawing, present | %.1f | %lld |\n",
                text, static_cast<long long>(textCalls));
    std::printf("| Raw OpenGL: one upload, one draw call | %.1f | 1 |\n", raw);
    std::printf("Ratio engine / raw: %.2f (target at most 1.3)\n", engine / raw);
    return 0;
}
