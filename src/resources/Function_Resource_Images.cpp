#include "resources/Function_Resource_Images.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "code/Code_Error.h"
#include "code/Code_Function.h"
#include "graphics/Graphics_D3D.h"
#include "graphics/Graphics_Texture.h"
#include "platform/Platform_File.h"
#include "platform/Platform_Image.h"
#include "resources/Background_Class.h"
#include "resources/Sprite_Class.h"
#include "run/Resource_List.h"
#include "run/Run_Global.h"

namespace {

#define FN(name) void name(RGame& g, CInstance*, CInstance*, int32_t, RValue& r, RValue* a)

int64_t Index(const RValue& v) { return RoundToInt64(v.real); }
int32_t Int(const RValue& v) { return RoundToInt(v.real); }
bool Flag(const RValue& v) { return v.real >= 0.5; }
std::string Text(const RValue& v) { return std::string(v.str.view()); }
// A file name of game code as a host path.
std::string HostPath(const RValue& v) { return Platform::MapPath(Text(v)); }

// --- images and files -------------------------------------------------------------------

// The screen rectangle as an image; empty when nothing of it can be read.
TBitmap32 ScreenImage(RGame& g, const RValue* a) {
    TBitmap32 image;
    if (!ReadScreen(g, Int(a[0]), Int(a[1]), Int(a[2]), Int(a[3]), image)) image.Clear();
    return image;
}

bool HasPngExtension(const std::string& name) {
    if (name.size() < 4) return false;
    std::string ext = name.substr(name.size() - 4);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".png";
}

// PNG for a ".png" name (any letter case), else a Windows bitmap. Failures are silent.
void SaveImage(const TBitmap32& image, const std::string& name) {
    if (image.Empty()) return;
    const std::string path = Platform::MapPath(name);
    if (HasPngExtension(name)) {
        image.SaveToPng(path);
        return;
    }
    const std::vector<uint8_t> bytes = SaveBMP(image);
    Platform::WriteFile(path, bytes.data(), bytes.size());
}

// All images of a sprite side by side, each in a cell of the sprite's size; empty when
// that is too large an image.
TBitmap32 SpriteStrip(const CSprite& s) {
    const int w = s.Width(), h = s.Height();
    if (!Platform::ImageSizeAllowed(int64_t(w) * s.ImageCount(), h)) return {};
    TBitmap32 strip(w * s.ImageCount(), h);
    for (int i = 0; i < s.ImageCount(); ++i) {
        const TBitmap32& b = s.images[i];
        for (int y = 0; y < std::min(h, b.height); ++y)
            std::copy_n(b.pixels.begin() + ptrdiff_t(y) * b.width, std::min(w, b.width), &strip.Pixel(i * w, y));
    }
    return strip;
}

// --- textures around changes ------------------------------------------------------------

void MakeTextures(RGame& g, CSprite& s) { CreateSpriteTextures(g, s); }
void MakeTextures(RGame& g, CBackground& b) { CreateBackgroundTextures(g, b); }
void FreeTextures(RGame& g, CSprite& s) { FreeSpriteTextures(g, s); }
void FreeTextures(RGame& g, CBackground& b) { FreeBackgroundTextures(g, b); }

// Changes a sprite or background in place; its textures are made again from whatever
// images it has afterwards, so a failed change keeps working textures too.
template <typename R, typename Change>
bool ChangeImages(RGame& g, R& res, Change change) {
    FreeTextures(g, res);
    const bool ok = change(res);
    MakeTextures(g, res);
    return ok;
}

// A new resource of kind K filled by `make`; its textures once it exists. The index or -1.
template <EResourceKind K, typename Make>
int32_t AddWithTextures(RGame& g, Make make) {
    return AddResource<K>(g, [&](auto& res) {
        if (!make(res)) return false;
        MakeTextures(g, res);
        return true;
    });
}

// The messages of the operations every image kind has.
struct RImageMessages {
    const char* replace;
    const char* del;
    const char* duplicate;
    const char* assign;
};
constexpr RImageMessages kSpriteMessages = {"Trying to replace non-existing sprite.",
                                            "Trying to delete non-existing sprite.",
                                            "Trying to duplicate non-existing sprite.", "Error assigning a sprite."};
constexpr RImageMessages kBackgroundMessages = {
    "Trying to replace non-existing background.", "Trying to delete non-existing background.",
    "Trying to duplicate non-existing background.", "Error assigning a background."};
template <EResourceKind K> constexpr const RImageMessages& Messages() {
    if constexpr (K == kSprites) return kSpriteMessages;
    else return kBackgroundMessages;
}

// Replaces existing resource a[0] through `load`; 1 on success, else 0.
template <EResourceKind K, typename Load>
void ReplaceWith(RGame& g, RValue& r, const RValue* a, Load load) {
    auto* res = GetResource<K>(g, Index(a[0]));
    if (!res) return RuntimeError(g, Messages<K>().replace, false);
    r.SetReal(ChangeImages(g, *res, load) ? 1 : 0);
}

template <EResourceKind K>
FN(FnExists) { r.SetReal(ResourceExists(g, K, Index(a[0])) ? 1 : 0); }
template <EResourceKind K>
FN(FnName) { r.SetString(RString(ResourceName(g, K, Index(a[0])))); }

template <EResourceKind K>
FN(FnDelete) {
    auto* res = GetResource<K>(g, Index(a[0]));
    if (!res) return RuntimeError(g, Messages<K>().del, false);
    FreeTextures(g, *res);
    DeleteResource<K>(g, Index(a[0]));
    r.SetReal(1);
}

template <EResourceKind K>
FN(FnDuplicate) {
    auto* source = GetResource<K>(g, Index(a[0]));
    if (!source) return RuntimeError(g, Messages<K>().duplicate, false);
    // Copied before the list grows; the copy gets textures of its own.
    std::remove_reference_t<decltype(*source)> copy;
    copy.Assign(*source);
    r.SetReal(AddWithTextures<K>(g, [&](auto& res) {
        res = std::move(copy);
        return true;
    }));
}

template <EResourceKind K>
FN(FnAssign) {
    const int64_t to = Index(a[0]), from = Index(a[1]);
    auto* source = GetResource<K>(g, from);
    if (!source || to < 0 || to >= static_cast<int64_t>(g.resourceNames[K].size()))
        return RuntimeError(g, Messages<K>().assign, false);
    if (to == from) return;
    std::remove_reference_t<decltype(*source)> copy;
    copy.Assign(*source);
    ReplaceResource<K>(g, to, [&](auto& res) {
        FreeTextures(g, res);
        res = std::move(copy);
        MakeTextures(g, res);
        return true;
    });
}

// --- sprites ----------------------------------------------------------------------------

template <int32_t (*Get)(const CSprite&)>
FN(FnSpriteGet) {
    const CSprite* s = GetResource<kSprites>(g, Index(a[0]));
    r.SetReal(s ? Get(*s) : -1);
}
int32_t SpriteNumber(const CSprite& s) { return s.ImageCount(); }
int32_t SpriteWidth(const CSprite& s) { return s.Width(); }
int32_t SpriteHeight(const CSprite& s) { return s.Height(); }
int32_t SpriteXOffset(const CSprite& s) { return s.xOrigin; }
int32_t SpriteYOffset(const CSprite& s) { return s.yOrigin; }
int32_t SpriteLeft(const CSprite& s) { return s.left; }
int32_t SpriteRight(const CSprite& s) { return s.right; }
int32_t SpriteTop(const CSprite& s) { return s.top; }
int32_t SpriteBottom(const CSprite& s) { return s.bottom; }

FN(FnSpriteSetOffset) {
    if (CSprite* s = GetResource<kSprites>(g, Index(a[0]))) s->xOrigin = Int(a[1]), s->yOrigin = Int(a[2]);
}

FN(FnSpriteSetAlphaFromSprite) {
    CSprite* s = GetResource<kSprites>(g, Index(a[0]));
    const CSprite* other = GetResource<kSprites>(g, Index(a[1]));
    if (!s || !other || other->images.empty()) return;
    ChangeImages(g, *s, [&](CSprite& x) {
        x.AlphaFromSprite(*other);
        return true;
    });
}

// fname, count, removeback, smooth, xorig, yorig
bool LoadSpriteImage(CSprite& s, const RValue* a) {
    return s.LoadFromImageFile(HostPath(a[0]), Int(a[1]), Flag(a[2]), Flag(a[3]), Int(a[4]), Int(a[5]));
}
FN(FnSpriteAdd) {
    r.SetReal(AddWithTextures<kSprites>(g, [&](CSprite& s) { return LoadSpriteImage(s, a); }));
}
FN(FnSpriteReplace) {
    ReplaceWith<kSprites>(g, r, a, [&](CSprite& s) { return LoadSpriteImage(s, a + 1); });
}
FN(FnSpriteAddSprite) {
    r.SetReal(AddWithTextures<kSprites>(g, [&](CSprite& s) { return s.LoadFromSpriteFile(HostPath(a[0])); }));
}
FN(FnSpriteReplaceSprite) {
    ReplaceWith<kSprites>(g, r, a, [&](CSprite& s) { return s.LoadFromSpriteFile(HostPath(a[1])); });
}

// x, y, w, h, removeback, smooth, xorig, yorig. A rectangle that cannot be read leaves
// the new sprite without images.
FN(FnSpriteCreateFromScreen) {
    const TBitmap32 image = ScreenImage(g, a);
    r.SetReal(AddWithTextures<kSprites>(g, [&](CSprite& s) {
        if (image.Empty()) s.xOrigin = Int(a[6]), s.yOrigin = Int(a[7]);
        else s.CreateFromBitmap(image, Flag(a[4]), Flag(a[5]), Int(a[6]), Int(a[7]));
        return true;
    }));
}

// ind, x, y, w, h, removeback, smooth
FN(FnSpriteAddFromScreen) {
    CSprite* s = GetResource<kSprites>(g, Index(a[0]));
    if (!s) return RuntimeError(g, "Trying to add to non-existing sprite.", false);
    const TBitmap32 image = ScreenImage(g, a + 1);
    if (image.Empty()) return;
    ChangeImages(g, *s, [&](CSprite& x) {
        x.AddBitmap(image, Flag(a[5]), Flag(a[6]));
        return true;
    });
}

FN(FnSpriteMerge) {
    CSprite* to = GetResource<kSprites>(g, Index(a[0]));
    if (!to) return RuntimeError(g, "Trying to merge to non-existing sprite.", false);
    const CSprite* from = GetResource<kSprites>(g, Index(a[1]));
    if (!from) return RuntimeError(g, "Trying to merge from non-existing sprite.", false);
    ChangeImages(g, *to, [&](CSprite& x) {
        x.Merge(*from);
        return true;
    });
}

// The sprite a[0] and the file name a[fileArg] of a save; null after reporting.
const CSprite* SpriteToSave(RGame& g, const RValue* a, int fileArg) {
    const CSprite* s = GetResource<kSprites>(g, Index(a[0]));
    if (!s) {
        RuntimeError(g, "Trying to save non-existing sprite bitmap.", false);
        return nullptr;
    }
    if (a[fileArg].str.view().empty()) {
        RuntimeError(g, "Trying to save sprite bitmap to empty image file name.", false);
        return nullptr;
    }
    return s;
}
FN(FnSpriteSave) {
    const CSprite* s = SpriteToSave(g, a, 2);
    const int64_t sub = Index(a[1]);
    if (s && sub >= 0 && sub < s->ImageCount()) SaveImage(s->images[sub], Text(a[2]));
}
FN(FnSpriteSaveStrip) {
    const CSprite* s = SpriteToSave(g, a, 1);
    if (s && s->ImageCount() > 0) SpriteStrip(*s).SaveToPng(HostPath(a[1]));
}

// ind, separate, boxkind, left, top, right, bottom, shape, tolerance
FN(FnSpriteCollisionMask) {
    CSprite* s = GetResource<kSprites>(g, Index(a[0]));
    if (!s) return RuntimeError(g, "Trying to set collision mode for non-existing sprite.", false);
    s->BuildMasks(Flag(a[1]), Int(a[2]), Int(a[3]), Int(a[4]), Int(a[5]), Int(a[6]), Int(a[7]), Int(a[8]));
}

// --- backgrounds ------------------------------------------------------------------------

template <int32_t (*Get)(const CBackground&)>
FN(FnBackgroundGet) {
    const CBackground* b = GetResource<kBackgrounds>(g, Index(a[0]));
    r.SetReal(b ? Get(*b) : -1);
}
int32_t BackgroundWidth(const CBackground& b) { return b.Width(); }
int32_t BackgroundHeight(const CBackground& b) { return b.Height(); }

FN(FnBackgroundSetAlpha) {
    CBackground* b = GetResource<kBackgrounds>(g, Index(a[0]));
    const CBackground* other = GetResource<kBackgrounds>(g, Index(a[1]));
    if (!b || !other) return;
    ChangeImages(g, *b, [&](CBackground& x) {
        x.AlphaFromBackground(*other);
        return true;
    });
}

// fname, removeback, smooth
bool LoadBackgroundImage(CBackground& b, const RValue* a) {
    return b.LoadFromImageFile(HostPath(a[0]), Flag(a[1]), Flag(a[2]));
}
FN(FnBackgroundAdd) {
    r.SetReal(AddWithTextures<kBackgrounds>(g, [&](CBackground& b) { return LoadBackgroundImage(b, a); }));
}
FN(FnBackgroundReplace) {
    ReplaceWith<kBackgrounds>(g, r, a, [&](CBackground& b) { return LoadBackgroundImage(b, a + 1); });
}
FN(FnBackgroundAddBackground) {
    r.SetReal(AddWithTextures<kBackgrounds>(
        g, [&](CBackground& b) { return b.LoadFromBackgroundFile(HostPath(a[0])); }));
}
FN(FnBackgroundReplaceBackground) {
    ReplaceWith<kBackgrounds>(g, r, a, [&](CBackground& b) { return b.LoadFromBackgroundFile(HostPath(a[1])); });
}

// x, y, w, h, removeback, smooth; an unreadable rectangle gives an empty image.
FN(FnBackgroundCreateFromScreen) {
    const TBitmap32 image = ScreenImage(g, a);
    r.SetReal(AddWithTextures<kBackgrounds>(g, [&](CBackground& b) {
        b.CreateFromBitmap(image, Flag(a[4]), Flag(a[5]));
        return true;
    }));
}

// A size that is not allowed leaves the new background empty.
FN(FnBackgroundCreateColor) {
    r.SetReal(AddWithTextures<kBackgrounds>(g, [&](CBackground& b) {
        b.CreateColour(Int(a[0]), Int(a[1]), Int(a[2]));
        return true;
    }));
}

FN(FnBackgroundCreateGradient) {
    const int32_t w = std::max(Int(a[0]), 1), h = std::max(Int(a[1]), 1);
    r.SetReal(AddWithTextures<kBackgrounds>(g, [&](CBackground& b) {
        if (Platform::ImageSizeAllowed(w, h)) b.image = GradientImage(w, h, Int(a[2]), Int(a[3]), Int(a[4]));
        return true;
    }));
}

FN(FnBackgroundSave) {
    const CBackground* b = GetResource<kBackgrounds>(g, Index(a[0]));
    if (!b) return RuntimeError(g, "Trying to save non-existing background bitmap.", false);
    if (a[1].str.view().empty())
        return RuntimeError(g, "Trying to save background bitmap to empty image file name.", false);
    SaveImage(b->image, Text(a[1]));
}

#undef FN

const RFunctionDefinition kFunctions[] = {
    {"sprite_exists", FnExists<kSprites>, 1},
    {"sprite_name", FnName<kSprites>, 1},
    {"sprite_get_name", FnName<kSprites>, 1},
    {"sprite_get_number", FnSpriteGet<SpriteNumber>, 1},
    {"sprite_get_width", FnSpriteGet<SpriteWidth>, 1},
    {"sprite_get_height", FnSpriteGet<SpriteHeight>, 1},
    {"sprite_get_xoffset", FnSpriteGet<SpriteXOffset>, 1},
    {"sprite_get_yoffset", FnSpriteGet<SpriteYOffset>, 1},
    {"sprite_get_bbox_left", FnSpriteGet<SpriteLeft>, 1},
    {"sprite_get_bbox_right", FnSpriteGet<SpriteRight>, 1},
    {"sprite_get_bbox_top", FnSpriteGet<SpriteTop>, 1},
    {"sprite_get_bbox_bottom", FnSpriteGet<SpriteBottom>, 1},
    {"sprite_set_offset", FnSpriteSetOffset, 3},
    {"sprite_set_alpha_from_sprite", FnSpriteSetAlphaFromSprite, 2},
    {"sprite_add", FnSpriteAdd, 6},
    {"sprite_replace", FnSpriteReplace, 7},
    {"sprite_add_sprite", FnSpriteAddSprite, 1},
    {"sprite_replace_sprite", FnSpriteReplaceSprite, 2},
    {"sprite_create_from_screen", FnSpriteCreateFromScreen, 8},
    {"sprite_add_from_screen", FnSpriteAddFromScreen, 7},
    {"sprite_delete", FnDelete<kSprites>, 1},
    {"sprite_duplicate", FnDuplicate<kSprites>, 1},
    {"sprite_assign", FnAssign<kSprites>, 2},
    {"sprite_merge", FnSpriteMerge, 2},
    {"sprite_save", FnSpriteSave, 3},
    {"sprite_save_strip", FnSpriteSaveStrip, 2},
    {"sprite_collision_mask", FnSpriteCollisionMask, 9},
    {"background_exists", FnExists<kBackgrounds>, 1},
    {"background_name", FnName<kBackgrounds>, 1},
    {"background_get_name", FnName<kBackgrounds>, 1},
    {"background_get_width", FnBackgroundGet<BackgroundWidth>, 1},
    {"background_get_height", FnBackgroundGet<BackgroundHeight>, 1},
    {"background_set_alpha_from_background", FnBackgroundSetAlpha, 2},
    {"background_add", FnBackgroundAdd, 3},
    {"background_replace", FnBackgroundReplace, 4},
    {"background_add_background", FnBackgroundAddBackground, 1},
    {"background_replace_background", FnBackgroundReplaceBackground, 2},
    {"background_create_from_screen", FnBackgroundCreateFromScreen, 6},
    {"background_create_color", FnBackgroundCreateColor, 3},
    {"background_create_gradient", FnBackgroundCreateGradient, 5},
    {"background_delete", FnDelete<kBackgrounds>, 1},
    {"background_duplicate", FnDuplicate<kBackgrounds>, 1},
    {"background_assign", FnAssign<kBackgrounds>, 2},
    {"background_save", FnBackgroundSave, 2},
};

}  // namespace

// --- gradients --------------------------------------------------------------------------

namespace {

// The columns [a, b) a shape covers in one row; empty when a >= b.
struct RSpan {
    int64_t a = 0, b = 0;
};

// A filled rectangle or ellipse with its outline in the fill colour covers its box
// [x1, x2) × [y1, y2); of an ellipse, the pixels whose centres lie in or on the ellipse
// inscribed in the box.
struct RShape {
    bool ellipse = false;
    int64_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;

    RSpan Row(int64_t y) const {
        if (y < y1 || y >= y2 || x2 <= x1) return {};
        if (!ellipse) return {x1, x2};
        // Doubled coordinates, exact: (2px + 1 - x1 - x2)² h² + (2y + 1 - y1 - y2)² w² ≤ w² h².
        using I = __int128;
        const I w = x2 - x1, h = y2 - y1, dy = 2 * y + 1 - y1 - y2;
        const I rest = w * w * (h * h - dy * dy);
        if (rest < 0) return {};
        // The largest |dx| with dx² h² ≤ rest.
        int64_t reach = int64_t(std::sqrt(double(rest) / double(h * h)));
        while (I(reach + 1) * (reach + 1) * h * h <= rest) ++reach;
        while (reach > 0 && I(reach) * reach * h * h > rest) --reach;
        // 2px + 1 - x1 - x2 in [-reach, reach]: px from ceil(lo / 2) to floor(hi / 2).
        const int64_t lo = x1 + x2 - 1 - reach, hi = x1 + x2 - 1 + reach;
        return {(lo + 1) >> 1, (hi >> 1) + 1};
    }
};

void FillSpan(TBitmap32& image, int64_t y, int64_t a, int64_t b, uint32_t colour) {
    a = std::max<int64_t>(a, 0), b = std::min<int64_t>(b, image.width);
    if (y >= 0 && y < image.height && a < b)
        std::fill_n(image.pixels.begin() + ptrdiff_t(y * image.width + a), b - a, colour);
}

// A line leaves out its end point. It steps along the longer axis; the other coordinate
// is rounded, halves upwards.
void DrawLine(TBitmap32& image, int64_t x1, int64_t y1, int64_t x2, int64_t y2, uint32_t colour) {
    const int64_t dx = x2 - x1, dy = y2 - y1, n = std::max(std::llabs(dx), std::llabs(dy));
    const auto at = [n](int64_t from, int64_t d, int64_t s) {
        const int64_t num = 2 * s * d + n, den = 2 * n;  // floor(s·d/n + 1/2)
        return from + (num >= 0 ? num / den : -((-num + den - 1) / den));
    };
    for (int64_t s = 0; s < n; ++s) FillSpan(image, at(y1, dy, s), at(x1, dx, s), at(x1, dx, s) + 1, colour);
}

// Shapes drawn one after the other, each inside the one before: every pixel ends with the
// colour of the last shape that covers it. They are painted last first, each row only
// outside the columns already painted, so the work stays near the image's area.
template <typename Shape, typename Colour>
void PaintNested(TBitmap32& image, int64_t count, Shape shape, Colour colour) {
    std::vector<RSpan> painted(size_t(image.height));
    for (int64_t k = count - 1; k >= 0; --k) {
        const RShape s = shape(k);
        const uint32_t c = colour(k);
        for (int64_t y = std::max<int64_t>(s.y1, 0); y < std::min<int64_t>(s.y2, image.height); ++y) {
            const RSpan row = s.Row(y);
            if (row.a >= row.b) continue;
            RSpan& done = painted[size_t(y)];
            if (done.a >= done.b) {
                FillSpan(image, y, row.a, row.b, c);
                done = row;
                continue;
            }
            FillSpan(image, y, row.a, done.a, c);
            FillSpan(image, y, done.b, row.b, c);
            done = {std::min(done.a, row.a), std::max(done.b, row.b)};
        }
    }
}

// Every byte (1 - t) × a + t × b, rounded halves to even; opaque. Colours have red in the
// low byte, the image in the third.
uint32_t Blend(int32_t a, int32_t b, double t) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const double v = (1 - t) * ((uint32_t(a) >> shift) & 0xFF) + t * ((uint32_t(b) >> shift) & 0xFF);
        out |= uint32_t(std::clamp<int64_t>(RoundToInt64(v), 0, 255)) << shift;
    }
    return 0xFF000000u | (out & 0xFF00) | (out & 0xFF) << 16 | (out >> 16 & 0xFF);
}

// i / n, and 0 when there is nothing to divide by (a background one pixel wide or high).
double Fraction(int64_t i, int64_t n) { return n == 0 ? 0.0 : double(i) / double(n); }

}  // namespace

TBitmap32 GradientImage(int32_t w, int32_t h, int32_t col1, int32_t col2, int32_t kind) {
    TBitmap32 image(w, h);
    std::fill(image.pixels.begin(), image.pixels.end(), Blend(col1, col1, 0));
    const auto colour = [&](int64_t i, int64_t n) { return Blend(col1, col2, Fraction(i, n)); };
    const int64_t m = std::min(w, h) / 2;
    switch (kind) {
        case 0:
            for (int64_t i = 0; i < w; ++i) DrawLine(image, i, 0, i, h, colour(i, w));
            break;
        case 1:
            for (int64_t i = 0; i < h; ++i) DrawLine(image, 0, i, w, i, colour(i, h));
            break;
        case 2:
        case 3:
            PaintNested(
                image, m + 1, [&](int64_t i) { return RShape{kind == 3, i, i, w - i, h - i}; },
                [&](int64_t i) { return colour(i, m); });
            break;
        case 4:
            for (int64_t i = 0, k = w / 2; i <= k; ++i) {
                DrawLine(image, i, 0, i, h, colour(i, k));
                DrawLine(image, w - i, 0, w - i, h, colour(i, k));
            }
            break;
        case 5:
            for (int64_t i = 0, k = h / 2; i <= k; ++i) {
                DrawLine(image, 0, i, w, i, colour(i, k));
                DrawLine(image, 0, h - i, w, h - i, colour(i, k));
            }
            break;
        case 6:
            for (int64_t i = 0; i <= h; ++i) {
                DrawLine(image, 0, i, w, i + h, colour(i, h));
                DrawLine(image, 0, -i, w, h - i, colour(i, h));
            }
            break;
        case 7:
            for (int64_t i = 0; i <= h; ++i) {
                DrawLine(image, 0, i + h, w, i, colour(i, h));
                DrawLine(image, 0, h - i, w, -i, colour(i, h));
            }
            break;
        case 8:
        case 9:
        case 10:
        case 11: {
            // Circles of radius n = min(w, h) down to 1 around a corner, from col1 to col2.
            const int64_t cx = kind == 9 || kind == 11 ? w : 0, cy = kind >= 10 ? h : 0, n = std::min(w, h);
            PaintNested(
                image, n, [&](int64_t k) { return RShape{true, cx - (n - k), cy - (n - k), cx + n - k, cy + n - k}; },
                [&](int64_t k) { return Blend(col2, col1, Fraction(n - k, n)); });
            break;
        }
        default:
            break;
    }
    return image;
}

void RegisterImageResourceFunctions() { RegisterFunctions(kFunctions); }
