// The drawing device: OpenGL 3.3 core in a window, behaving as the classic fixed-function
// device the drawing code was designed for. Row-vector matrices, clip depth 0 to 1, pixel
// centres at whole coordinates (so a quad from -0.5 to w - 0.5 covers w pixels exactly),
// rows counted from the top, ARGB vertex colours modulating the texture.
//
// Drawing goes into an off-screen back buffer of the screen's size; presenting copies it
// into a rectangle of the window. Consecutive primitives with the same texture and state
// are sent to OpenGL in one call; every observable result (read-back, present) first
// flushes what is waiting.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Platform {

class CWindow;

// One vertex: position, colour 0xAARRGGBB, texture coordinates (24 bytes).
struct RVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};

enum class EPrimitive : uint8_t { kPoints, kLines, kLineStrip, kTriangles, kTriangleStrip, kTriangleFan };

// The drawing states. Blend factors are the classic numbers 1 to 13 (zero, one, source
// colour, inverse source colour, source alpha, inverse source alpha, destination alpha,
// inverse destination alpha, destination colour, inverse destination colour, source alpha
// saturated, both source alpha, both inverse source alpha).
struct RDeviceStates {
    int32_t blendSource = 5, blendDest = 6;
    bool alphaBlend = true;
    bool alphaTest = false;         // pass only alpha above 0
    bool depthTest = false;         // test and write depth
    bool cullCounterClockwise = false;
    bool linearFilter = false;
    bool modulate = true;           // texture times vertex colour; otherwise the texture alone
    bool wrap = false;              // wrap texture addressing; otherwise clamp
    bool fog = false;
    uint32_t fogColor = 0;          // 0xRRGGBB
    float fogStart = 0, fogEnd = 1;
    bool operator==(const RDeviceStates&) const = default;
};

class CDevice {
public:
    CDevice();
    ~CDevice();
    CDevice(const CDevice&) = delete;
    CDevice& operator=(const CDevice&) = delete;

    // Creates the OpenGL context on the window and a back buffer of width × height.
    bool Create(CWindow& window, int32_t width, int32_t height, bool vsync);
    void Release();
    bool Exists() const;
    // What OpenGL drives: vendor, renderer, versions and extensions, one a line.
    std::string Description() const;
    // The back buffer's size; its content is lost.
    void SetBackBufferSize(int32_t width, int32_t height);
    int32_t BackBufferWidth() const;
    int32_t BackBufferHeight() const;
    void SetVSync(bool on);
    // Adds a depth buffer to the back buffer (3D mode) or removes it.
    void SetDepthBuffer(bool on);

    void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
    // Row-vector matrices (a point p is drawn at p × world × view × projection).
    void SetTransforms(const float world[16], const float view[16], const float projection[16]);
    void SetStates(const RDeviceStates& states);
    // Clears the viewport to a colour 0xAARRGGBB (the alpha matters only in render targets),
    // and the depth buffer to 1 when asked.
    void Clear(uint32_t color, bool target, bool depth);

    // Textures: 32-bit ARGB, at least width × height; the real size is returned. 0 when
    // refused. Texels start transparent black.
    uint32_t CreateTexture(int32_t width, int32_t height, int32_t& realWidth, int32_t& realHeight);
    // Copies pixels (rows top to bottom, 0xAARRGGBB) into a rectangle, without filtering.
    bool UploadTexture(uint32_t texture, int32_t x, int32_t y, int32_t width, int32_t height,
                       const uint32_t* pixels);
    void FreeTexture(uint32_t texture);
    // Draws into the texture instead of the back buffer; 0 draws into the back buffer again.
    bool SetRenderTarget(uint32_t texture);

    // Queues a primitive list; texture 0 draws untextured.
    void Draw(EPrimitive kind, const RVertex* vertices, int32_t count, uint32_t texture);
    // Sends what is queued.
    void Flush();

    // Reads a rectangle of the current target (rows top to bottom, 0xAARRGGBB; the back
    // buffer reads alpha 255). False when the rectangle is not inside it.
    bool ReadPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* out);

    // Shows the source rectangle (0, 0, sourceWidth, sourceHeight) of the back buffer in the
    // destination rectangle of the window's client area, the rest filled with `margin`
    // (0xRRGGBB). `linear` filters when scaling.
    // With `capture`, the window's client area as shown is also read (rows top to bottom,
    // 0xAARRGGBB), with its size.
    bool Present(int32_t sourceWidth, int32_t sourceHeight, int32_t destX, int32_t destY, int32_t destWidth,
                 int32_t destHeight, uint32_t margin, bool linear, std::vector<uint32_t>* capture = nullptr,
                 int32_t* captureWidth = nullptr, int32_t* captureHeight = nullptr);
    // Draws into another window of the same window system with this device's context (a
    // tool window beside the game): cleared to `background` (0xRRGGBB), then `draw` with
    // the window's drawable size, then shown. The game's target is current again after.
    bool DrawInOtherWindow(CWindow& other, uint32_t background, const std::function<void(int32_t, int32_t)>& draw);
    // What presenting draws over the picture in the window, before it is shown (modal
    // windows); given the window's drawable size. None by default.
    void SetOverlay(std::function<void(int32_t windowWidth, int32_t windowHeight)> overlay);
    // Counts the OpenGL draw calls made (for the benches).
    int64_t DrawCalls() const;

private:
    struct RImpl;
    std::unique_ptr<RImpl> impl_;
};

}  // namespace Platform
