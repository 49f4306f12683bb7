#include "platform/Platform_Device.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

#include "platform/Platform_Gui.h"
#include "platform/Platform_Window.h"

namespace Platform {

namespace {

// Row-vector matrices go up as they are: OpenGL reads them as their transposes, and
// transposed matrix times column vector is row vector times matrix. The transform already
// holds the mapping onto OpenGL's clip space (UpdateTransform).
const char kVertexShader[] = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUV;
uniform mat4 uTransform;
#if FOG
uniform mat4 uWorldView;
#endif
#define COLORED (!TEXTURED || MODULATE)
#if COLORED
out vec4 vColor;
#endif
out vec2 vUV;
#if FOG
out float vEyeZ;
#endif
void main() {
    gl_Position = uTransform * vec4(aPos, 1.0);
#if COLORED
    vColor = aColor;
#endif
    vUV = aUV;
#if FOG
    vEyeZ = (uWorldView * vec4(aPos, 1.0)).z;
#endif
}
)";

// One program per combination of the drawing states that change a fragment's work, so
// that the common case (a texture modulated by the vertex colour) costs no branches.
const char kFragmentShader[] = R"(
#define COLORED (!TEXTURED || MODULATE)
#if COLORED
in vec4 vColor;
#endif
in vec2 vUV;
#if FOG
in float vEyeZ;
#endif
uniform sampler2D uTexture;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
out vec4 oColor;
void main() {
    vec4 c;
#if !TEXTURED
    c = vColor;
#elif MODULATE
    c = texture(uTexture, vUV) * vColor;
#else
    c = texture(uTexture, vUV);
#endif
#if ALPHA_TEST
    if (c.a <= 0.0) discard;
#endif
#if FOG
    float f = clamp((uFogRange.y - vEyeZ) / max(uFogRange.y - uFogRange.x, 1e-6), 0.0, 1.0);
    c.rgb = mix(uFogColor, c.rgb, f);
#endif
    oColor = c;
}
)";

enum : int { kTextured = 1, kModulate = 2, kAlphaTest = 4, kFog = 8, kVariants = 16 };

GLuint Compile(GLenum kind, const char* source, const std::string& header = "#version 330 core\n") {
    GLuint s = glCreateShader(kind);
    const char* parts[2] = {header.c_str(), source};
    glShaderSource(s, 2, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        SDL_Log("shader: %s", log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

GLenum BlendFactor(int32_t f, bool source) {
    switch (f) {
        case 1: return GL_ZERO;
        case 2: return GL_ONE;
        case 3: return GL_SRC_COLOR;
        case 4: return GL_ONE_MINUS_SRC_COLOR;
        case 5: return GL_SRC_ALPHA;
        case 6: return GL_ONE_MINUS_SRC_ALPHA;
        case 7: return GL_DST_ALPHA;
        case 8: return GL_ONE_MINUS_DST_ALPHA;
        case 9: return GL_DST_COLOR;
        case 10: return GL_ONE_MINUS_DST_COLOR;
        case 11: return GL_SRC_ALPHA_SATURATE;
        // Both forms set the pair at once, whichever side names them.
        case 12: return source ? GL_SRC_ALPHA : GL_ONE_MINUS_SRC_ALPHA;
        case 13: return source ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
        default: return source ? GL_ONE : GL_ZERO;
    }
}

int32_t NextPowerOfTwo(int32_t v) {
    int32_t p = 1;
    while (p < v) p <<= 1;
    return p;
}

void Multiply(const float a[16], const float b[16], float out[16]) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a[r * 4 + k] * b[k * 4 + c];
            out[r * 4 + c] = s;
        }
}

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

}  // namespace

struct CDevice::RImpl {
    SDL_Window* window = nullptr;
    uint32_t windowId = 0;
    SDL_GLContext context = nullptr;
    struct RProgram {
        GLuint id = 0;
        GLint transform = -1, worldView = -1, fogColor = -1, fogRange = -1;
        uint64_t version = 0;  // of the uniform values last given to it
    };
    RProgram programs[kVariants];
    int current = -1;
    GLuint vao = 0, vbo = 0, ibo = 0;
    // The uniform values, given to each program when it next draws.
    float worldView[16], projection[16], pixel[2] = {1, 1};
    float transform[16];  // world × view × projection × the mapping onto OpenGL's clip space
    uint64_t uniformVersion = 1;
    GLuint samplers[4] = {};
    // The back buffer: an off-screen colour texture with an optional depth buffer.
    GLuint backFbo = 0, backColor = 0, backDepth = 0;
    // The window's picture composed off screen when it is read back: an off-screen window's
    // own surface keeps the size it was made with.
    GLuint shownFbo = 0, shownColor = 0;
    int32_t shownWidth = 0, shownHeight = 0;
    int32_t backWidth = 0, backHeight = 0;
    bool depthBuffer = false;
    // Render targets: a framebuffer per texture drawn into.
    std::unordered_map<GLuint, GLuint> targetFbos;
    GLuint target = 0;  // 0: the back buffer
    int32_t targetWidth = 0, targetHeight = 0;  // of a texture target
    GLint maxTexture = 2048;

    RDeviceStates states;
    bool statesApplied = false;
    // The states asked for last, taken on when something is drawn or cleared: switching
    // states and back between two draws costs no draw call.
    RDeviceStates pending;
    bool pendingSet = false;
    int32_t viewport[4] = {0, 0, 1, 1};
    std::function<void(int32_t, int32_t)> overlay;

    // The queue: vertices of one primitive class and one texture, and the primitives as
    // indices into them. A quad comes as a fan of four vertices: its two triangles share
    // two of them, so the renderer shades four vertices instead of six.
    std::vector<RVertex> queue;
    std::vector<uint32_t> indices;
    GLenum queueMode = GL_TRIANGLES;
    GLuint queueTexture = 0;
    bool queueWhite = true;  // every vertex queued is opaque white
    int64_t drawCalls = 0;

    // Several devices may live side by side (the loading window's and the game's): each
    // call makes this one's context current first.
    bool Bind() {
        if (!context) return false;
        if (SDL_GL_GetCurrentContext() != context) SDL_GL_MakeCurrent(window, context);
        return true;
    }

    void ApplyStates() {
        const RDeviceStates& s = states;
        if (s.alphaBlend) {
            glEnable(GL_BLEND);
            glBlendFunc(BlendFactor(s.blendSource, true), BlendFactor(s.blendDest, false));
        } else {
            glDisable(GL_BLEND);
        }
        if (s.depthTest && depthBuffer) {
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LEQUAL);
            glDepthMask(GL_TRUE);
        } else {
            glDisable(GL_DEPTH_TEST);
        }
        // Rows count from the top here, y down as on the screen: a triangle whose corners
        // run clockwise on the screen is counter-clockwise in OpenGL's window coordinates,
        // its front. The classic culling of the triangles counter-clockwise on the screen
        // leaves out OpenGL's back faces.
        if (s.cullCounterClockwise) {
            glEnable(GL_CULL_FACE);
            glFrontFace(GL_CCW);
            glCullFace(GL_BACK);
        } else {
            glDisable(GL_CULL_FACE);
        }
        ++uniformVersion;  // the fog values
        glBindSampler(0, samplers[(s.linearFilter ? 2 : 0) + (s.wrap ? 1 : 0)]);
        statesApplied = true;
    }

    void TakePendingStates() {
        if (!pendingSet) return;
        pendingSet = false;
        if (statesApplied && pending == states) return;
        Flush();
        states = pending;
        if (context) ApplyStates();
    }

    // The off-screen picture of the window, at its size; bound for reading.
    GLuint ShownBuffer(int32_t width, int32_t height) {
        if (!shownFbo) glGenFramebuffers(1, &shownFbo), glGenRenderbuffers(1, &shownColor);
        glBindFramebuffer(GL_FRAMEBUFFER, shownFbo);
        if (width != shownWidth || height != shownHeight) {
            glBindRenderbuffer(GL_RENDERBUFFER, shownColor);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, shownColor);
            shownWidth = width, shownHeight = height;
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, backFbo);
        return shownFbo;
    }

    void BindTarget() {
        glBindFramebuffer(GL_FRAMEBUFFER, target ? targetFbos[target] : backFbo);
    }

    void Flush() {
        if (indices.empty()) {  // nothing but pieces too short to draw
            queue.clear();
            queueWhite = true;
            return;
        }
        if (!statesApplied) ApplyStates();
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(queue.size() * sizeof(RVertex)), queue.data(),
                     GL_STREAM_DRAW);
        glBindVertexArray(vao);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)),
                     indices.data(), GL_STREAM_DRAW);
        // Texels times opaque white are the texels: such a batch skips the colour.
        const bool modulate = states.modulate && !(queueTexture && queueWhite);
        UseProgram((queueTexture ? kTextured : 0) | (modulate ? kModulate : 0) |
                   (states.alphaTest ? kAlphaTest : 0) | (states.fog ? kFog : 0));
        glBindTexture(GL_TEXTURE_2D, queueTexture);
        glDrawElements(queueMode, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, nullptr);
        ++drawCalls;
        queue.clear();
        indices.clear();
        queueWhite = true;
    }

    // The whole transform in one matrix, worked out in double precision: the classic clip
    // space is mapped onto OpenGL's with y flipped (rows count from the top of every
    // target), half a pixel right and down (pixel centres on whole coordinates) and depth
    // 0..1 onto -1..1.
    void UpdateTransform() {
        double wvp[16];
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                double sum = 0;
                for (int k = 0; k < 4; ++k) sum += double(worldView[r * 4 + k]) * projection[k * 4 + c];
                wvp[r * 4 + c] = sum;
            }
        for (int r = 0; r < 4; ++r) {
            const double x = wvp[r * 4], y = wvp[r * 4 + 1], z = wvp[r * 4 + 2], w = wvp[r * 4 + 3];
            transform[r * 4] = static_cast<float>(x + pixel[0] * w);
            transform[r * 4 + 1] = static_cast<float>(-y + pixel[1] * w);
            transform[r * 4 + 2] = static_cast<float>(2 * z - w);
            transform[r * 4 + 3] = static_cast<float>(w);
        }
        ++uniformVersion;
    }

    // Binds the program of a variant, compiling it on first use, with the current uniforms.
    void UseProgram(int variant) {
        RProgram& p = programs[variant];
        if (!p.id) {
            std::string header = "#version 330 core\n";
            header += std::string("#define TEXTURED ") + (variant & kTextured ? "1" : "0") + "\n";
            header += std::string("#define MODULATE ") + (variant & kModulate ? "1" : "0") + "\n";
            header += std::string("#define ALPHA_TEST ") + (variant & kAlphaTest ? "1" : "0") + "\n";
            header += std::string("#define FOG ") + (variant & kFog ? "1" : "0") + "\n";
            const GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader, header);
            const GLuint fs = Compile(GL_FRAGMENT_SHADER, kFragmentShader, header);
            p.id = glCreateProgram();
            if (vs) glAttachShader(p.id, vs);
            if (fs) glAttachShader(p.id, fs);
            glLinkProgram(p.id);
            if (vs) glDeleteShader(vs);
            if (fs) glDeleteShader(fs);
            p.transform = glGetUniformLocation(p.id, "uTransform");
            p.worldView = glGetUniformLocation(p.id, "uWorldView");
            p.fogColor = glGetUniformLocation(p.id, "uFogColor");
            p.fogRange = glGetUniformLocation(p.id, "uFogRange");
            glUseProgram(p.id);
            glUniform1i(glGetUniformLocation(p.id, "uTexture"), 0);
            current = variant;
        }
        if (current != variant) glUseProgram(p.id), current = variant;
        if (p.version == uniformVersion) return;
        p.version = uniformVersion;
        glUniformMatrix4fv(p.transform, 1, GL_FALSE, transform);
        if (p.worldView >= 0) glUniformMatrix4fv(p.worldView, 1, GL_FALSE, worldView);
        const uint32_t f = states.fogColor;
        glUniform3f(p.fogColor, ((f >> 16) & 255) / 255.0f, ((f >> 8) & 255) / 255.0f, (f & 255) / 255.0f);
        glUniform2f(p.fogRange, states.fogStart, states.fogEnd);
    }

    void MakeBackBuffer(int32_t w, int32_t h) {
        Flush();
        if (!backFbo) glGenFramebuffers(1, &backFbo);
        if (!backColor) glGenTextures(1, &backColor);
        backWidth = std::max(1, w), backHeight = std::max(1, h);
        glBindTexture(GL_TEXTURE_2D, backColor);
        // No alpha, as a classic back buffer: the destination alpha of blending reads 1.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, backWidth, backHeight, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, backFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, backColor, 0);
        if (backDepth) glDeleteRenderbuffers(1, &backDepth), backDepth = 0;
        if (depthBuffer) {
            glGenRenderbuffers(1, &backDepth);
            glBindRenderbuffer(GL_RENDERBUFFER, backDepth);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, backWidth, backHeight);
        }
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, backDepth);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 1);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | (depthBuffer ? GL_DEPTH_BUFFER_BIT : 0));
        if (!target) targetHeight = backHeight;
        BindTarget();
    }
};

CDevice::CDevice() : impl_(std::make_unique<RImpl>()) {}

std::string CDevice::Description() const {
    if (!impl_->context) return "";
    auto text = [](GLenum name) {
        const GLubyte* s = glGetString(name);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
    };
    std::string out = "vendor: " + text(GL_VENDOR) + "\nrenderer: " + text(GL_RENDERER) + "\nversion: " + text(GL_VERSION) +
                      "\nshading language: " + text(GL_SHADING_LANGUAGE_VERSION) + "\n";
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    out += "extensions: " + std::to_string(count) + "\n";
    for (GLint i = 0; i < count; ++i)
        if (const GLubyte* e = glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)))
            out += "  " + std::string(reinterpret_cast<const char*>(e)) + "\n";
    return out;
}
CDevice::~CDevice() { Release(); }

bool CDevice::Create(CWindow& window, int32_t width, int32_t height, bool vsync) {
    Release();
    RImpl& d = *impl_;
    d.window = static_cast<SDL_Window*>(window.Handle());
    if (!d.window) return false;
    d.windowId = SDL_GetWindowID(d.window);
    d.context = SDL_GL_CreateContext(d.window);
    if (!d.context) return false;
    SDL_GL_MakeCurrent(d.window, d.context);
    SetVSync(vsync);
    if (epoxy_gl_version() < 33) {
        Release();
        return false;
    }
    std::copy(kIdentity, kIdentity + 16, d.worldView);
    std::copy(kIdentity, kIdentity + 16, d.projection);
    d.UpdateTransform();
    // The common program first: a device that cannot link it is no device.
    d.UseProgram(kTextured | kModulate);
    GLint linked = 0;
    glGetProgramiv(d.programs[kTextured | kModulate].id, GL_LINK_STATUS, &linked);
    if (!linked) {
        Release();
        return false;
    }
    glGenVertexArrays(1, &d.vao);
    glBindVertexArray(d.vao);
    glGenBuffers(1, &d.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, d.vbo);
    glGenBuffers(1, &d.ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, d.ibo);  // part of the vertex array's state
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(RVertex), reinterpret_cast<void*>(offsetof(RVertex, x)));
    glEnableVertexAttribArray(1);
    // 0xAARRGGBB in memory is the bytes B, G, R, A.
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(RVertex),
                          reinterpret_cast<void*>(offsetof(RVertex, color)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(RVertex), reinterpret_cast<void*>(offsetof(RVertex, u)));

    glGenSamplers(4, d.samplers);
    for (int i = 0; i < 4; ++i) {
        const GLint filter = i >= 2 ? GL_LINEAR : GL_NEAREST, address = i & 1 ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glSamplerParameteri(d.samplers[i], GL_TEXTURE_MIN_FILTER, filter);
        glSamplerParameteri(d.samplers[i], GL_TEXTURE_MAG_FILTER, filter);
        glSamplerParameteri(d.samplers[i], GL_TEXTURE_WRAP_S, address);
        glSamplerParameteri(d.samplers[i], GL_TEXTURE_WRAP_T, address);
    }
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &d.maxTexture);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    d.MakeBackBuffer(width, height);
    SetViewport(0, 0, width, height);
    d.ApplyStates();
    return glGetError() == GL_NO_ERROR;
}

void CDevice::Release() {
    RImpl& d = *impl_;
    if (d.context) GuiContextEnding(d.context, SDL_GetWindowFromID(d.windowId) == d.window);
    d.overlay = nullptr;
    // A window already gone took the context's objects with it: only the context is left.
    if (d.context && SDL_GetWindowFromID(d.windowId) != d.window) {
        SDL_GL_DeleteContext(d.context);
    } else if (d.context) {
        SDL_GL_MakeCurrent(d.window, d.context);
        for (auto& [tex, fbo] : d.targetFbos) glDeleteFramebuffers(1, &fbo);
        d.targetFbos.clear();
        if (d.backFbo) glDeleteFramebuffers(1, &d.backFbo);
        if (d.backColor) glDeleteTextures(1, &d.backColor);
        if (d.backDepth) glDeleteRenderbuffers(1, &d.backDepth);
        if (d.shownFbo) glDeleteFramebuffers(1, &d.shownFbo);
        if (d.shownColor) glDeleteRenderbuffers(1, &d.shownColor);
        if (d.samplers[0]) glDeleteSamplers(4, d.samplers);
        if (d.vbo) glDeleteBuffers(1, &d.vbo);
        if (d.ibo) glDeleteBuffers(1, &d.ibo);
        if (d.vao) glDeleteVertexArrays(1, &d.vao);
        for (RImpl::RProgram& p : d.programs)
            if (p.id) glDeleteProgram(p.id);
        SDL_GL_DeleteContext(d.context);
    }
    d = RImpl();
}

bool CDevice::Exists() const { return impl_->context != nullptr; }

void CDevice::SetBackBufferSize(int32_t width, int32_t height) {
    if (!impl_->Bind()) return;
    if (width == impl_->backWidth && height == impl_->backHeight) return;
    impl_->MakeBackBuffer(width, height);
}

int32_t CDevice::BackBufferWidth() const { return impl_->backWidth; }
int32_t CDevice::BackBufferHeight() const { return impl_->backHeight; }

void CDevice::SetVSync(bool on) {
    // Some systems refuse either choice; drawing goes on regardless.
    if (impl_->Bind()) SDL_GL_SetSwapInterval(on ? 1 : 0);
}

void CDevice::SetDepthBuffer(bool on) {
    if (on == impl_->depthBuffer || !impl_->Bind()) return;
    impl_->depthBuffer = on;
    impl_->MakeBackBuffer(impl_->backWidth, impl_->backHeight);
    impl_->statesApplied = false;
}

void CDevice::SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    RImpl& d = *impl_;
    if (!d.Bind()) return;
    d.Flush();
    d.viewport[0] = x, d.viewport[1] = y, d.viewport[2] = std::max(1, width), d.viewport[3] = std::max(1, height);
    glViewport(x, y, d.viewport[2], d.viewport[3]);
    d.pixel[0] = 1.0f / d.viewport[2], d.pixel[1] = 1.0f / d.viewport[3];
    d.UpdateTransform();
}

void CDevice::SetTransforms(const float world[16], const float view[16], const float projection[16]) {
    RImpl& d = *impl_;
    if (!d.Bind()) return;
    d.Flush();
    Multiply(world, view, d.worldView);
    std::copy(projection, projection + 16, d.projection);
    d.UpdateTransform();
}

void CDevice::SetStates(const RDeviceStates& states) {
    RImpl& d = *impl_;
    d.pending = states;
    d.pendingSet = true;
}

void CDevice::Clear(uint32_t color, bool target, bool depth) {
    RImpl& d = *impl_;
    if (!d.Bind()) return;
    d.TakePendingStates();
    d.Flush();
    // Only the viewport is cleared; a viewport over the whole target needs no scissor.
    const int32_t targetWidth = d.target ? d.targetWidth : d.backWidth;
    const bool whole = d.viewport[0] <= 0 && d.viewport[1] <= 0 && d.viewport[0] + d.viewport[2] >= targetWidth &&
                       d.viewport[1] + d.viewport[3] >= d.targetHeight;
    if (!whole) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(d.viewport[0], d.viewport[1], d.viewport[2], d.viewport[3]);
    }
    GLbitfield bits = 0;
    if (target) {
        glClearColor(((color >> 16) & 255) / 255.0f, ((color >> 8) & 255) / 255.0f, (color & 255) / 255.0f,
                     ((color >> 24) & 255) / 255.0f);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (depth && (d.target || d.depthBuffer)) {
        glDepthMask(GL_TRUE);
        glClearDepth(1.0);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (bits) glClear(bits);
    glDisable(GL_SCISSOR_TEST);
}

uint32_t CDevice::CreateTexture(int32_t width, int32_t height, int32_t& realWidth, int32_t& realHeight) {
    RImpl& d = *impl_;
    if (width < 1 || height < 1 || !d.Bind()) return 0;
    realWidth = NextPowerOfTwo(width), realHeight = NextPowerOfTwo(height);
    if (realWidth > d.maxTexture || realHeight > d.maxTexture) return 0;
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    std::vector<uint32_t> zero(static_cast<size_t>(realWidth) * realHeight, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, realWidth, realHeight, 0, GL_BGRA, GL_UNSIGNED_BYTE, zero.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // The device draws through samplers of its own; these are for the GUI, which draws
    // pictures scaled and must not wrap round to the padding of a power-of-two texture.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, d.queueTexture);
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &t);
        return 0;
    }
    return t;
}

bool CDevice::UploadTexture(uint32_t texture, int32_t x, int32_t y, int32_t width, int32_t height,
                            const uint32_t* pixels) {
    RImpl& d = *impl_;
    if (!texture || !d.Bind()) return false;
    // Waiting quads may use the old content.
    if (texture == d.queueTexture) d.Flush();
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    glBindTexture(GL_TEXTURE_2D, d.queueTexture);
    return glGetError() == GL_NO_ERROR;
}

void CDevice::FreeTexture(uint32_t texture) {
    RImpl& d = *impl_;
    if (!texture || !d.Bind()) return;
    if (texture == d.queueTexture) d.Flush(), d.queueTexture = 0;
    if (d.target == texture) SetRenderTarget(0);
    auto it = d.targetFbos.find(texture);
    if (it != d.targetFbos.end()) glDeleteFramebuffers(1, &it->second), d.targetFbos.erase(it);
    glDeleteTextures(1, &texture);
}

bool CDevice::SetRenderTarget(uint32_t texture) {
    RImpl& d = *impl_;
    if (!d.Bind()) return false;
    d.Flush();
    if (texture) {
        GLuint& fbo = d.targetFbos[texture];
        if (!fbo) {
            glGenFramebuffers(1, &fbo);
            glBindFramebuffer(GL_FRAMEBUFFER, fbo);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
                glDeleteFramebuffers(1, &fbo);
                d.targetFbos.erase(texture);
                d.BindTarget();
                return false;
            }
        }
        GLint w = 0, h = 0;
        glBindTexture(GL_TEXTURE_2D, texture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
        glBindTexture(GL_TEXTURE_2D, d.queueTexture);
        d.targetWidth = w, d.targetHeight = h;
    } else {
        d.targetHeight = d.backHeight;
    }
    d.target = texture;
    d.BindTarget();
    return true;
}

void CDevice::Draw(EPrimitive kind, const RVertex* v, int32_t n, uint32_t texture) {
    RImpl& d = *impl_;
    if (n <= 0 || !d.Bind()) return;
    d.TakePendingStates();
    GLenum mode = GL_TRIANGLES;
    if (kind == EPrimitive::kPoints) mode = GL_POINTS;
    else if (kind == EPrimitive::kLines || kind == EPrimitive::kLineStrip) mode = GL_LINES;
    if (mode != d.queueMode || texture != d.queueTexture) {
        d.Flush();
        d.queueMode = mode, d.queueTexture = texture;
    }
    std::vector<RVertex>& q = d.queue;
    if (d.queueWhite)
        for (int32_t i = 0; i < n; ++i)
            if (v[i].color != 0xFFFFFFFFu) {
                d.queueWhite = false;
                break;
            }
    const uint32_t base = static_cast<uint32_t>(q.size());
    q.insert(q.end(), v, v + n);
    // Strips and fans become lists so that consecutive ones share one call; each triangle
    // keeps the order of its corners.
    std::vector<uint32_t>& x = d.indices;
    switch (kind) {
        case EPrimitive::kPoints:
        case EPrimitive::kLines:
        case EPrimitive::kTriangles:
            for (int32_t i = 0; i < n; ++i) x.push_back(base + i);
            break;
        case EPrimitive::kLineStrip:
            for (int32_t i = 1; i < n; ++i) x.push_back(base + i - 1), x.push_back(base + i);
            break;
        case EPrimitive::kTriangleStrip:
            for (int32_t i = 2; i < n; ++i) {
                if (i % 2 == 0) x.push_back(base + i - 2), x.push_back(base + i - 1);
                else x.push_back(base + i - 1), x.push_back(base + i - 2);
                x.push_back(base + i);
            }
            break;
        case EPrimitive::kTriangleFan:
            for (int32_t i = 2; i < n; ++i) x.push_back(base), x.push_back(base + i - 1), x.push_back(base + i);
            break;
    }
}

void CDevice::Flush() {
    if (impl_->Bind()) impl_->Flush();
}

bool CDevice::ReadPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* out) {
    RImpl& d = *impl_;
    if (width < 1 || height < 1 || x < 0 || y < 0 || !d.Bind()) return false;
    d.Flush();
    glReadPixels(x, y, width, height, GL_BGRA, GL_UNSIGNED_BYTE, out);
    if (glGetError() != GL_NO_ERROR) return false;
    if (!d.target)
        for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i) out[i] |= 0xFF000000u;
    return true;
}

bool CDevice::Present(int32_t sourceWidth, int32_t sourceHeight, int32_t destX, int32_t destY, int32_t destWidth,
                      int32_t destHeight, uint32_t margin, bool linear, std::vector<uint32_t>* capture,
                      int32_t* captureWidth, int32_t* captureHeight) {
    RImpl& d = *impl_;
    if (!d.Bind()) return false;
    d.Flush();
    int ww = 0, wh = 0;
    SDL_GL_GetDrawableSize(d.window, &ww, &wh);
    // The player's magnification of the window and choice of filter: the game's client area
    // stands at the placement, the player's own margins around it are black.
    const RWindowPlacement place = WindowPlacementOf(d.window);
    const auto toWindowX = [&](int32_t x) { return static_cast<int32_t>(std::lround(place.x + x * place.scale)); };
    const auto toWindowY = [&](int32_t y) { return static_cast<int32_t>(std::lround(place.y + y * place.scale)); };
    const int32_t clientLeft = toWindowX(0), clientTop = toWindowY(0);
    const int32_t clientRight = toWindowX(place.width), clientBottom = toWindowY(place.height);
    {
        const int32_t right = toWindowX(destX + destWidth), bottom = toWindowY(destY + destHeight);
        destX = toWindowX(destX), destY = toWindowY(destY);
        destWidth = right - destX, destHeight = bottom - destY;
    }
    linear = PresentationLinear(linear);
    // Read back, the window is composed off screen at its full size first.
    const GLuint shown = capture && ww > 0 && wh > 0 ? d.ShownBuffer(ww, wh) : 0;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, shown);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, d.backFbo);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (clientLeft > 0 || clientTop > 0 || clientRight < ww || clientBottom < wh) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // The game's margins around the picture in the window colour, when there are any.
    if (destX > clientLeft || destY > clientTop || destX + destWidth < clientRight || destY + destHeight < clientBottom ||
        sourceWidth > d.backWidth || sourceHeight > d.backHeight) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(clientLeft, wh - clientBottom, clientRight - clientLeft, clientBottom - clientTop);
        glClearColor(((margin >> 16) & 255) / 255.0f, ((margin >> 8) & 255) / 255.0f, (margin & 255) / 255.0f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    }
    // Row 0 of the back buffer is the top; the window counts rows from the bottom.
    glBlitFramebuffer(0, 0, std::min(sourceWidth, d.backWidth), std::min(sourceHeight, d.backHeight), destX,
                      wh - destY, destX + destWidth, wh - destY - destHeight, GL_COLOR_BUFFER_BIT,
                      linear ? GL_LINEAR : GL_NEAREST);
    if (d.overlay && ww > 0 && wh > 0) {
        glBindFramebuffer(GL_FRAMEBUFFER, shown);
        glViewport(0, 0, ww, wh);
        d.overlay(ww, wh);
        glViewport(d.viewport[0], d.viewport[1], d.viewport[2], d.viewport[3]);
    }
    if (capture && ww > 0 && wh > 0) {
        // The window counts rows from the bottom: read, then turn the rows round.
        capture->assign(static_cast<size_t>(ww) * wh, 0);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, shown);
        glReadPixels(0, 0, ww, wh, GL_BGRA, GL_UNSIGNED_BYTE, capture->data());
        for (int32_t y = 0; y < wh / 2; ++y)
            std::swap_ranges(capture->begin() + static_cast<ptrdiff_t>(y) * ww,
                             capture->begin() + static_cast<ptrdiff_t>(y + 1) * ww,
                             capture->begin() + static_cast<ptrdiff_t>(wh - 1 - y) * ww);
        for (uint32_t& p : *capture) p |= 0xFF000000u;
        *captureWidth = ww, *captureHeight = wh;
    }
    if (shown) {  // and shown as it was read
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, ww, wh, 0, 0, ww, wh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    SDL_GL_SwapWindow(d.window);
    d.BindTarget();
    return glGetError() == GL_NO_ERROR;
}

bool CDevice::DrawInOtherWindow(CWindow& other, uint32_t background,
                                const std::function<void(int32_t, int32_t)>& draw) {
    RImpl& d = *impl_;
    auto* window = static_cast<SDL_Window*>(other.Handle());
    if (!window || !d.Bind()) return false;
    d.Flush();
    if (SDL_GL_MakeCurrent(window, d.context) != 0) return false;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, w, h);
    glClearColor(((background >> 16) & 255) / 255.0f, ((background >> 8) & 255) / 255.0f, (background & 255) / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    if (w > 0 && h > 0) draw(w, h);
    SDL_GL_SwapWindow(window);
    SDL_GL_MakeCurrent(d.window, d.context);
    d.BindTarget();
    glViewport(d.viewport[0], d.viewport[1], d.viewport[2], d.viewport[3]);
    d.statesApplied = false;  // the other drawing set states of its own
    return true;
}

void CDevice::SetOverlay(std::function<void(int32_t, int32_t)> overlay) { impl_->overlay = std::move(overlay); }

int64_t CDevice::DrawCalls() const { return impl_->drawCalls; }

}  // namespace Platform
