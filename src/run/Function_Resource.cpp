/*
 * Implements the game-language functions that read, create, change and delete resources (sprites,
 * backgrounds, fonts, sounds, paths, scripts, time lines, objects and rooms) while a game runs,
 * and builds gradient background images. Each handler receives the run state `g`, a result `r` and
 * the argument array `a`. Small templates are instantiated per resource kind, with one accessor
 * function per field, and `kFunctions` pairs each script name and argument count with its handler
 * for `RegisterResourceFunctions`. Sprites, backgrounds and fonts have their textures freed before
 * a change and made again after it. Event actions and time line moments that may be running are
 * replaced through copies, and the old lists are retired until the next step. `GradientImage`
 * paints lines or nested shapes in blended colours over a background filled with the first colour.
 */
#include "run/Function_Resource.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "code/Code_Error.h"
#include "code/Code_Exec.h"
#include "code/Code_Function.h"
#include "graphics/Graphics_Device.h"
#include "graphics/Graphics_Draw.h"
#include "graphics/Graphics_Surface.h"
#include "graphics/Graphics_Text.h"
#include "graphics/Graphics_Texture.h"
#include "platform/Platform_File.h"
#include "platform/Platform_Image.h"
#include "resources/Background_Class.h"
#include "resources/BM32_Bitmap.h"
#include "resources/Resource_List.h"
#include "resources/Sprite_Class.h"
#include "run/Action_Main.h"
#include "run/Event_Main.h"
#include "run/Run_Context.h"

namespace {

// Every handler has this one signature so the table can hold them all; the calling instances and
// the argument count are unnamed because only `F_script_execute` uses them, and it spells the
// signature out.
#define FN(name) void name(RRun& g, CInstance*, CInstance*, int32_t, RValue& r, RValue* a)

// Ids, counts and sizes arrive as reals and are rounded with `RoundToInt64`, not truncated.
int64_t Index(const RValue& v) { return RoundToInt64(v.real); }
int32_t Int(const RValue& v) { return RoundToInt(v.real); }
// Any real of at least 0.5 counts as true, so 0.5 and 1 are true while 0.4 and negative values are
// false.
bool Flag(const RValue& v) { return v.real >= 0.5; }
std::string Text(const RValue& v) { return std::string(v.str.view()); }
// A file name of game code as a host path.
std::string HostPath(const RValue& v) { return Platform::MapPath(Text(v)); }

// --- images and files -------------------------------------------------------------------

// The rectangle x, y, w, h at a[0] to a[3] of the screen, or with `FromSurface` of the
// surface a[0] with the rectangle after it; empty when nothing of it can be read. `a` is
// left at the rectangle.
template <bool FromSurface>
TBitmap32 ReadPicture(RRun& g, const RValue*& a) {
    // The image starts out empty, which is what callers test with `Empty()` when the read fails.
    TBitmap32 image;
    if constexpr (FromSurface) {
        const int32_t surface = Int(a[0]);
        // Moving `a` past the surface puts x at `a[0]` in both forms, so the caller's pointer
        // lines up the same way afterwards: for sprite_create_from_surface(surface, x, y, w, h,
        // removeback, …), `p[4]` is removeback once this returns.
        ++a;
        // On a failed read the bitmap is cleared so that no partly filled image gets through.
        if (!SurfaceReadBack(g.graphics, surface, Int(a[0]), Int(a[1]), Int(a[2]), Int(a[3]), image)) image.Clear();
    } else {
        if (!ReadScreen(g.graphics, Int(a[0]), Int(a[1]), Int(a[2]), Int(a[3]), image)) image.Clear();
    }
    return image;
}

// A resource's image under a game file name, alpha as it is; nothing for an empty image.
// Failures are silent; a name secure mode refuses is reported.
void SaveImage(RLanguage& language, const TBitmap32& image, const std::string& name) {
    std::string path;
    // `GameFileToWrite` fills `path` only when the name is accepted, and the image is written only
    // then; an empty image never reaches the file layer.
    if (!image.Empty() && GameFileToWrite(language, name, path)) SaveImageFile(image, path, EPngAlpha::AsIs);
}

// All images of a sprite side by side, each in a cell of the sprite's size; empty when
// that is too large an image.
TBitmap32 SpriteStrip(const CSprite& s) {
    // The width times the image count is taken in 64 bits before the size check, so a product that
    // is too large for an int is refused instead of wrapping around.
    const int w = s.Width(), h = s.Height();
    if (!Platform::ImageSizeAllowed(int64_t(w) * s.ImageCount(), h)) return {};
    TBitmap32 strip(w * s.ImageCount(), h);
    for (int i = 0; i < s.ImageCount(); ++i) {
        const TBitmap32& b = s.images[i];
        // Each image is copied row by row, clipped to the smaller of the cell and the image in
        // both directions. An image of a different size then fills only part of its cell and reads
        // nothing past its own pixels.
        for (int y = 0; y < std::min(h, b.height); ++y)
            std::copy_n(b.pixels.begin() + ptrdiff_t(y) * b.width, std::min(w, b.width), &strip.Pixel(i * w, y));
    }
    return strip;
}

// --- textures and copies ----------------------------------------------------------------

// Resources with pictures keep textures: made after a change, freed before one.
template <typename R> void MakeTextures(RRun&, R&) {}
template <typename R> void FreeTextures(RRun&, R&) {}
void MakeTextures(RRun& g, CSprite& s) { CreateSpriteTextures(g.graphics, s); }
void MakeTextures(RRun& g, CBackground& b) { CreateBackgroundTextures(g.graphics, b); }
void FreeTextures(RRun& g, CSprite& s) { FreeSpriteTextures(g.graphics, s); }
void FreeTextures(RRun& g, CBackground& b) { FreeBackgroundTextures(g.graphics, b); }
void MakeTextures(RRun& g, CFont& f) { CreateFontTexture(g.graphics, f); }
void FreeTextures(RRun& g, CFont& f) { FreeFontTexture(g.graphics, f); }

// A copy without the original's textures.
template <typename R> R CopyOf(const R& r) { return r; }
CSprite CopyOf(const CSprite& s) {
    // `Assign` fills a fresh sprite from the source, so the copy is built through the sprite's own
    // assignment and does not take the source's texture handles.
    CSprite c;
    c.Assign(s);
    return c;
}
CBackground CopyOf(const CBackground& b) {
    CBackground c;
    c.Assign(b);
    return c;
}

// Changes a resource with pictures in place; its textures are made again from whatever
// pictures it has afterwards, so a failed change keeps working textures too.
template <typename R, typename Change>
bool ChangeImages(RRun& g, R& res, Change change) {
    // Freeing comes first so that no texture is left behind from the pictures that `change`
    // replaces.
    FreeTextures(g, res);
    // The result only decides what is returned; textures are made again whether or not the change
    // succeeded.
    const bool ok = change(res);
    MakeTextures(g, res);
    return ok;
}

// A new resource of kind K filled by `make`; its textures once it exists. The index or -1.
template <EResourceKind K, typename Make>
int32_t AddWithTextures(RRun& g, Make make) {
    // When `make` fails the lambda returns false before any texture exists, so a failed load
    // leaves nothing on the graphics device.
    return AddResource<K>(g.resources, [&](auto& res) {
        if (!make(res)) return false;
        MakeTextures(g, res);
        return true;
    });
}

// Replaces existing resource a[0] through `load`; 1 on success, else 0.
template <EResourceKind K, const char* Message, typename Load>
void ReplaceWith(RRun& g, RValue& r, const RValue* a, Load load) {
    auto* res = GetResource<K>(g.resources, Index(a[0]));
    // `RuntimeError` returns nothing, so this reports and ends the handler at once, leaving `r`
    // untouched.
    if (!res) return RuntimeError(g.language, Message, false);
    // The load's success becomes 1 or 0. Example: sprite_replace with a file that cannot be loaded
    // returns 0, and the sprite keeps textures of whatever pictures it holds afterwards.
    r.SetReal(ChangeImages(g, *res, load) ? 1 : 0);
}

// --- shared forms ----------------------------------------------------------------------

// What a change of most kinds needs afterwards: nothing.
void NoFollowUp(RRun&) {}

// exists, name and get_name of a kind.
template <EResourceKind K>
FN(F_Exists) { r.SetReal(ResourceExists(g.resources, K, Index(a[0])) ? 1 : 0); }
template <EResourceKind K>
FN(F_Name) { r.SetString(RString(ResourceName(g.resources, K, Index(a[0])))); }

// A numeric getter: -1 when the resource does not exist.
template <EResourceKind K, auto Get>
FN(F_Get) {
    const auto* res = GetResource<K>(g.resources, Index(a[0]));
    // The field is widened to double for the script value.
    r.SetReal(res ? static_cast<double>(Get(*res)) : -1);
}

// A setter: nothing when the resource does not exist.
template <EResourceKind K, auto Set>
FN(F_Set) {
    // The setter gets `a + 1`, so its `a[0]` is the second script argument: for path_add_point(p,
    // x, y, speed) the setter sees x, y and speed at `a[0]` to `a[2]`.
    if (auto* res = GetResource<K>(g.resources, Index(a[0]))) Set(*res, a + 1);
}

// A new resource in its default state; its index. `After` runs once it exists.
template <EResourceKind K, void (*After)(RRun&) = NoFollowUp>
FN(F_Add) {
    // The maker accepts at once, which leaves the resource as the kind's default construction;
    // `After` is `BuildDispatch` for objects.
    r.SetReal(AddResource<K>(g.resources, [](auto&) { return true; }));
    After(g);
}

// Delete, duplicate and assign with their messages; `After` runs when something changed.
template <EResourceKind K, const char* Message, void (*After)(RRun&) = NoFollowUp>
FN(F_Delete) {
    auto* res = GetResource<K>(g.resources, Index(a[0]));
    if (!res) return RuntimeError(g.language, Message, false);
    // Textures are released while the resource still exists to hold their handles.
    FreeTextures(g, *res);
    DeleteResource<K>(g.resources, Index(a[0]));
    // `After` runs only on a successful delete; on a missing resource the handler has already
    // returned after reporting.
    After(g);
    r.SetReal(1);
}
template <EResourceKind K, const char* Message>
FN(F_Duplicate) {
    const auto* source = GetResource<K>(g.resources, Index(a[0]));
    if (!source) return RuntimeError(g.language, Message, false);
    // `source` points into the resource list; copying it before `AddWithTextures` means nothing
    // reads through that pointer if adding moves the list's storage.
    auto copy = CopyOf(*source);  // before the list grows
    r.SetReal(AddWithTextures<K>(g, [&](auto& res) {
        res = std::move(copy);
        return true;
    }));
}
// Fails for a missing source or a target index outside the list.
template <EResourceKind K, const char* Message>
FN(F_Assign) {
    const int64_t to = Index(a[0]), from = Index(a[1]);
    const auto* source = GetResource<K>(g.resources, from);
    // The target needs only an index inside the list, not a live resource. Example: with five
    // entries, to = 3 may be a deleted slot and is filled, while to = 5 is reported.
    if (!source || to < 0 || to >= static_cast<int64_t>(g.resources.resourceNames[K].size())) return RuntimeError(g.language, Message, false);
    // Assigning a resource to itself does nothing and leaves `r` as it was.
    if (to == from) return;
    auto copy = CopyOf(*source);
    ReplaceResource<K>(g.resources, to, [&](auto& res) {
        // The target's old textures are freed before its contents are overwritten, then made for
        // the copy that takes their place.
        FreeTextures(g, res);
        res = std::move(copy);
        MakeTextures(g, res);
        return true;
    });
}

// --- sprites ----------------------------------------------------------------------------

constexpr char kReplaceSprite[] = "Trying to replace non-existing sprite.";
constexpr char kDeleteSprite[] = "Trying to delete non-existing sprite.";
constexpr char kDuplicateSprite[] = "Trying to duplicate non-existing sprite.";
constexpr char kAssignSprite[] = "Error assigning a sprite.";

// These accessors are plugged into `F_Get` as template arguments, one per script getter.
int32_t SpriteNumber(const CSprite& s) { return s.ImageCount(); }
int32_t SpriteWidth(const CSprite& s) { return s.Width(); }
int32_t SpriteHeight(const CSprite& s) { return s.Height(); }
int32_t SpriteXOffset(const CSprite& s) { return s.xOrigin; }
int32_t SpriteYOffset(const CSprite& s) { return s.yOrigin; }
int32_t SpriteLeft(const CSprite& s) { return s.left; }
int32_t SpriteRight(const CSprite& s) { return s.right; }
int32_t SpriteTop(const CSprite& s) { return s.top; }
int32_t SpriteBottom(const CSprite& s) { return s.bottom; }

FN(F_sprite_set_offset) {
    // The comma joins both assignments under the one existence check, so neither coordinate
    // changes for a missing sprite.
    if (CSprite* s = GetResource<kSprites>(g.resources, Index(a[0]))) s->xOrigin = Int(a[1]), s->yOrigin = Int(a[2]);
}

FN(F_sprite_set_alpha_from_sprite) {
    CSprite* s = GetResource<kSprites>(g.resources, Index(a[0]));
    const CSprite* other = GetResource<kSprites>(g.resources, Index(a[1]));
    // A missing sprite on either side, or a source with no images, returns without a message.
    if (!s || !other || other->images.empty()) return;
    // The alpha comes into the pixels, so the change goes through `ChangeImages` to rebuild the
    // textures from them.
    ChangeImages(g, *s, [&](CSprite& x) {
        x.AlphaFromSprite(*other);
        return true;
    });
}

// fname, count, removeback, smooth, xorig, yorig
bool LoadSpriteImage(CSprite& s, const RValue* a) {
    // The arguments are read in this order from `a[0]`: file, image count, remove background,
    // smooth, x origin, y origin.
    return s.LoadFromImageFile(HostPath(a[0]), Int(a[1]), Flag(a[2]), Flag(a[3]), Int(a[4]), Int(a[5]));
}
FN(F_sprite_add) {
    // sprite_add passes its arguments as they are; the file name is `a[0]`.
    r.SetReal(AddWithTextures<kSprites>(g, [&](CSprite& s) { return LoadSpriteImage(s, a); }));
}
FN(F_sprite_replace) {
    // `a + 1` skips the sprite index, so the loader sees the same layout as for sprite_add.
    ReplaceWith<kSprites, kReplaceSprite>(g, r, a, [&](CSprite& s) { return LoadSpriteImage(s, a + 1); });
}
FN(F_sprite_add_sprite) {
    r.SetReal(AddWithTextures<kSprites>(g, [&](CSprite& s) { return s.LoadFromSpriteFile(HostPath(a[0])); }));
}
FN(F_sprite_replace_sprite) {
    ReplaceWith<kSprites, kReplaceSprite>(g, r, a, [&](CSprite& s) { return s.LoadFromSpriteFile(HostPath(a[1])); });
}

// [surface,] x, y, w, h, removeback, smooth, xorig, yorig. A rectangle that cannot be read leaves
// the new sprite without images.
template <bool FromSurface>
FN(F_SpriteCreateFrom) {
    // `p` starts at the arguments and is moved past the surface by `ReadPicture`, so the same
    // offsets serve both forms: `p[4]` removeback, `p[5]` smooth, `p[6]` and `p[7]` the origin.
    const RValue* p = a;
    const TBitmap32 image = ReadPicture<FromSurface>(g, p);
    r.SetReal(AddWithTextures<kSprites>(g, [&](CSprite& s) {
        // Without a picture the sprite is still added, with only its origin set, and its index is
        // returned.
        if (image.Empty()) s.xOrigin = Int(p[6]), s.yOrigin = Int(p[7]);
        else s.CreateFromBitmap(image, Flag(p[4]), Flag(p[5]), Int(p[6]), Int(p[7]));
        return true;
    }));
}

// ind, [surface,] x, y, w, h, removeback, smooth
template <bool FromSurface>
FN(F_SpriteAddFrom) {
    CSprite* s = GetResource<kSprites>(g.resources, Index(a[0]));
    // A missing sprite is reported before the screen or surface is read.
    if (!s) return RuntimeError(g.language, "Trying to add to non-existing sprite.", false);
    const RValue* p = a + 1;
    const TBitmap32 image = ReadPicture<FromSurface>(g, p);
    // An unreadable rectangle adds nothing and returns silently, with `r` left as it was.
    if (image.Empty()) return;
    ChangeImages(g, *s, [&](CSprite& x) {
        // `AddBitmap` takes removeback and smooth from after the rectangle, counted from `p` as in
        // `F_SpriteCreateFrom`.
        x.AddBitmap(image, Flag(p[4]), Flag(p[5]));
        return true;
    });
}

FN(F_sprite_merge) {
    CSprite* to = GetResource<kSprites>(g.resources, Index(a[0]));
    if (!to) return RuntimeError(g.language, "Trying to merge to non-existing sprite.", false);
    // The target is checked first, so when both are missing only the target's message appears.
    const CSprite* from = GetResource<kSprites>(g.resources, Index(a[1]));
    if (!from) return RuntimeError(g.language, "Trying to merge from non-existing sprite.", false);
    ChangeImages(g, *to, [&](CSprite& x) {
        x.Merge(*from);
        return true;
    });
}

// The sprite a[0] and the file name a[fileArg] of a save; null after reporting.
const CSprite* SpriteToSave(RRun& g, const RValue* a, int fileArg) {
    // Both sprite_save and sprite_save_strip go through this check, so each reports the same two
    // messages.
    const CSprite* s = GetResource<kSprites>(g.resources, Index(a[0]));
    if (!s) {
        RuntimeError(g.language, "Trying to save non-existing sprite bitmap.", false);
        return nullptr;
    }
    // An empty name is refused here, before `GameFileToWrite` sees it.
    if (a[fileArg].str.view().empty()) {
        RuntimeError(g.language, "Trying to save sprite bitmap to empty image file name.", false);
        return nullptr;
    }
    return s;
}
FN(F_sprite_save) {
    const CSprite* s = SpriteToSave(g, a, 2);
    // The image number is checked only after the sprite and name checks; an index outside 0 to
    // count − 1 saves nothing and reports nothing. Example: a sprite with 3 images saves nothing
    // for sub = 3.
    const int64_t sub = Index(a[1]);
    if (s && sub >= 0 && sub < s->ImageCount()) SaveImage(g.language, s->images[sub], Text(a[2]));
}
FN(F_sprite_save_strip) {
    const CSprite* s = SpriteToSave(g, a, 1);
    std::string path;
    // A sprite with no images writes no file; otherwise the strip is written straight with
    // `SaveToPng`, not through `SaveImage`.
    if (s && s->ImageCount() > 0 && GameFileToWrite(g.language, Text(a[1]), path)) SpriteStrip(*s).SaveToPng(path);
}

// ind, separate, boxkind, left, top, right, bottom, shape, tolerance
FN(F_sprite_collision_mask) {
    // The arguments follow the comment above: separate, box kind, the four box edges, shape and
    // tolerance, taken from `a[1]` to `a[8]`.
    CSprite* s = GetResource<kSprites>(g.resources, Index(a[0]));
    if (!s) return RuntimeError(g.language, "Trying to set collision mode for non-existing sprite.", false);
    // Masks are rebuilt without `ChangeImages`, so the sprite's textures are left as they are.
    s->BuildMasks(Flag(a[1]), Int(a[2]), Int(a[3]), Int(a[4]), Int(a[5]), Int(a[6]), Int(a[7]), Int(a[8]));
}

// --- backgrounds ------------------------------------------------------------------------

constexpr char kReplaceBackground[] = "Trying to replace non-existing background.";
constexpr char kDeleteBackground[] = "Trying to delete non-existing background.";
constexpr char kDuplicateBackground[] = "Trying to duplicate non-existing background.";
constexpr char kAssignBackground[] = "Error assigning a background.";

// Accessors plugged into `F_Get` for the two size getters.
int32_t BackgroundWidth(const CBackground& b) { return b.Width(); }
int32_t BackgroundHeight(const CBackground& b) { return b.Height(); }

FN(F_background_set_alpha_from_background) {
    CBackground* b = GetResource<kBackgrounds>(g.resources, Index(a[0]));
    const CBackground* other = GetResource<kBackgrounds>(g.resources, Index(a[1]));
    // Either background missing returns without a message.
    if (!b || !other) return;
    ChangeImages(g, *b, [&](CBackground& x) {
        x.AlphaFromBackground(*other);
        return true;
    });
}

// fname, removeback, smooth
bool LoadBackgroundImage(CBackground& b, const RValue* a) {
    // The arguments from `a[0]` are file, remove background, smooth.
    return b.LoadFromImageFile(HostPath(a[0]), Flag(a[1]), Flag(a[2]));
}
FN(F_background_add) {
    r.SetReal(AddWithTextures<kBackgrounds>(g, [&](CBackground& b) { return LoadBackgroundImage(b, a); }));
}
FN(F_background_replace) {
    // `a + 1` skips the index so the loader sees the background_add layout.
    ReplaceWith<kBackgrounds, kReplaceBackground>(g, r, a, [&](CBackground& b) { return LoadBackgroundImage(b, a + 1); });
}
FN(F_background_add_background) {
    r.SetReal(AddWithTextures<kBackgrounds>(
        g, [&](CBackground& b) { return b.LoadFromBackgroundFile(HostPath(a[0])); }));
}
FN(F_background_replace_background) {
    ReplaceWith<kBackgrounds, kReplaceBackground>(g, r, a, [&](CBackground& b) { return b.LoadFromBackgroundFile(HostPath(a[1])); });
}

// [surface,] x, y, w, h, removeback, smooth; an unreadable rectangle gives an empty image.
template <bool FromSurface>
FN(F_BackgroundCreateFrom) {
    const RValue* p = a;
    // As for sprites, `p` is moved past the surface so that `p[4]` and `p[5]` are removeback and
    // smooth in both forms.
    const TBitmap32 image = ReadPicture<FromSurface>(g, p);
    r.SetReal(AddWithTextures<kBackgrounds>(g, [&](CBackground& b) {
        // The image is passed even when empty, so an unreadable rectangle still yields a new
        // background index.
        b.CreateFromBitmap(image, Flag(p[4]), Flag(p[5]));
        return true;
    }));
}

// A size that is not allowed leaves the new background empty.
FN(F_background_create_color) {
    r.SetReal(AddWithTextures<kBackgrounds>(g, [&](CBackground& b) {
        // `CreateColour` receives width, height and colour from `a[0]` to `a[2]`.
        b.CreateColour(Int(a[0]), Int(a[1]), Int(a[2]));
        return true;
    }));
}

FN(F_background_create_gradient) {
    // Sizes below one become one: background_create_gradient(0, 5, …) makes a 1 × 5 image.
    const int32_t w = std::max(Int(a[0]), 1), h = std::max(Int(a[1]), 1);
    r.SetReal(AddWithTextures<kBackgrounds>(g, [&](CBackground& b) {
        // When the size is refused, `b.image` keeps its default and the background is still added,
        // so an index is returned.
        if (Platform::ImageSizeAllowed(w, h)) b.image = GradientImage(w, h, Int(a[2]), Int(a[3]), Int(a[4]));
        return true;
    }));
}

FN(F_background_save) {
    const CBackground* b = GetResource<kBackgrounds>(g.resources, Index(a[0]));
    if (!b) return RuntimeError(g.language, "Trying to save non-existing background bitmap.", false);
    // An empty name is reported before any file name mapping.
    if (a[1].str.view().empty())
        return RuntimeError(g.language, "Trying to save background bitmap to empty image file name.", false);
    SaveImage(g.language, b->image, Text(a[1]));
}

// --- fonts ------------------------------------------------------------------------------

constexpr char kReplaceFont[] = "Trying to replace non-existing font.";

FN(F_font_get_fontname) {
    const CFont* f = GetResource<kFonts>(g.resources, Index(a[0]));
    // A missing font gives an empty string rather than −1.
    r.SetString(RString(f ? f->fontName : std::string()));
}
// Accessors plugged into `F_Get` for the font getters; the two flags become 1 or 0.
int32_t FontSize(const CFont& f) { return f.size; }
int32_t FontBold(const CFont& f) { return f.bold ? 1 : 0; }
int32_t FontItalic(const CFont& f) { return f.italic ? 1 : 0; }
int32_t FontFirst(const CFont& f) { return f.first; }
int32_t FontLast(const CFont& f) { return f.last; }

// A font made again in place: the old glyph sheet's texture goes once the new font exists.
// name, size, bold, italic, first, last
bool LoadSystemFont(CFont& f, const RValue* a) {
    // The arguments from `a[0]` are name, size, bold, italic, first character, last character.
    return f.CreateFromSystemFont(Text(a[0]), Int(a[1]), Flag(a[2]), Flag(a[3]), Int(a[4]), Int(a[5]));
}
// The glyphs of an existing sprite: first, proportional, separation.
auto FontFromSprite(RRun& g, int32_t sprite, const RValue* a) {
    // The lambda keeps `g` by reference and `a` as a pointer, so it has to be used within the
    // handler that made it; callers check that the sprite exists before it dereferences the
    // lookup.
    return [&g, sprite, a](CFont& f) {
        // The sprite index is passed along with the sprite itself, and the lambda reports success
        // whatever `CreateFromSprite` does.
        f.CreateFromSprite(*GetResource<kSprites>(g.resources, sprite), sprite, Int(a[0]), Flag(a[1]), Int(a[2]));
        return true;
    };
}

FN(F_font_add) {
    r.SetReal(AddWithTextures<kFonts>(g, [&](CFont& f) { return LoadSystemFont(f, a); }));
}
FN(F_font_replace) {
    ReplaceWith<kFonts, kReplaceFont>(g, r, a, [&](CFont& f) { return LoadSystemFont(f, a + 1); });
}
FN(F_font_add_sprite) {
    const int64_t sprite = Index(a[0]);
    // The sprite is checked here because the lambda dereferences its lookup without a check.
    if (!GetResource<kSprites>(g.resources, sprite))
        return RuntimeError(g.language, "Trying to create font from non-existing sprite.", false);
    // The index is narrowed to 32 bits only after the lookup has found a sprite under it.
    r.SetReal(AddWithTextures<kFonts>(g, FontFromSprite(g, static_cast<int32_t>(sprite), a + 1)));
}
FN(F_font_replace_sprite) {
    CFont* f = GetResource<kFonts>(g.resources, Index(a[0]));
    // The font is checked before the sprite, so a call with both missing reports the font.
    if (!f) return RuntimeError(g.language, kReplaceFont, false);
    const int64_t sprite = Index(a[1]);
    if (!GetResource<kSprites>(g.resources, sprite))
        return RuntimeError(g.language, "Trying to replace font from non-existing sprite.", false);
    // `a + 2` skips the font and sprite indices, leaving first, proportional and separation for
    // the lambda.
    r.SetReal(ChangeImages(g, *f, FontFromSprite(g, static_cast<int32_t>(sprite), a + 2)) ? 1 : 0);
}
// Message for font_delete.
constexpr char kDeleteFont[] = "Trying to delete non-existing font.";

// --- paths ------------------------------------------------------------------------------

constexpr char kDeletePath[] = "Trying to delete non-existing path.";
constexpr char kDuplicatePath[] = "Trying to duplicate non-existing path.";
constexpr char kAssignPath[] = "Error assigning a path.";

// Defining point n, or (0, 0, speed 1) outside the points.
RPathPoint DefiningPoint(const CPath& p, int64_t n) {
    // Example: a path with 3 points gives point 2 for n = 2, and (0, 0, speed 1) for n = 3 or n =
    // −1.
    return n >= 0 && n < static_cast<int64_t>(p.points.size()) ? p.points[n] : RPathPoint{0, 0, 1};
}
template <double RPathPoint::*Field>
FN(F_PathPoint) {
    const CPath* p = GetResource<kPaths>(g.resources, Index(a[0]));
    // The member pointer picks x, y or speed; a missing path gives −1, while a point index outside
    // the path gives the fallback point.
    r.SetReal(p ? DefiningPoint(*p, Index(a[1])).*Field : -1);
}
template <double RPathPoint::*Field>
FN(F_PathAt) {
    const CPath* p = GetResource<kPaths>(g.resources, Index(a[0]));
    // The position along the path is passed as the raw real, not rounded like the indices.
    r.SetReal(p ? p->PositionAt(a[1].real).*Field : -1);
}
FN(F_path_append) {
    CPath* p = GetResource<kPaths>(g.resources, Index(a[0]));
    // The target is checked before the source, each with its own message.
    if (!p) return RuntimeError(g.language, "Appending to non-existing path.", false);
    const CPath* other = GetResource<kPaths>(g.resources, Index(a[1]));
    if (!other) return RuntimeError(g.language, "Appending a non-existing path.", false);
    p->Append(*other);
}

// --- scripts ----------------------------------------------------------------------------

FN(F_script_get_text) {
    const CScript* s = GetResource<kScripts>(g.resources, Index(a[0]));
    // A missing script gives an empty string.
    r.SetString(RString(s ? s->text : std::string()));
}

void F_script_execute(RRun& g, CInstance* self, CInstance* other, int32_t count, RValue& r, RValue* a) {
    // With no arguments the index is −1, which no script has, so the call is reported below.
    const int64_t script = count > 0 ? Index(a[0]) : -1;
    if (!GetResource<kScripts>(g.resources, script)) return RuntimeError(g.language, "Trying to execute non-existing script.", false);
    // At most 15 arguments after the script index are passed on. Example: count 20 passes 15,
    // count 1 passes none.
    if (!CallScript(g.language, static_cast<int32_t>(script), self, other, r, a + 1, std::min(count - 1, 15))) {
        // The recorded message is reported and then cleared, so a later call does not see this
        // error again.
        RuntimeError(g.language, g.language.recordedMessage, false);
        ClearRecordedError(g.language);
    }
}

// --- time lines -------------------------------------------------------------------------

constexpr char kDeleteTimeline[] = "Trying to delete non-existing timeline.";

// A code action with the text, compiled; false when compiling failed (it was reported).
bool CodeAction(RRun& g, const RValue& text, CAction& out) {
    // The text is copied out of the script value into the action before it is compiled.
    out = CAction::CodeAction(std::string(text.str.view()));
    // `PrepareAction` compiles the action and reports its own errors, which is why callers only
    // test the result.
    return PrepareAction(g.language, out);
}

// Changes the moments of a time line; while one of them runs, on a copy that is swapped in,
// and the moments it runs in live on until the next step.
template <typename F>
void ChangeMoments(RRun& g, CTimeLine& t, F change) {
    // With no moment running, the change is made in place; `return change(t)` is allowed because
    // both sides are void.
    if (std::none_of(t.moments.begin(), t.moments.end(), [](const RMoment& m) { return m.event.running.count > 0; }))
        return change(t);
    // The whole time line is copied, the change made on the copy, and only the moments swapped
    // back; afterwards `changed.moments` holds the old list, which is retired instead of
    // destroyed.
    CTimeLine changed = t;
    change(changed);
    std::swap(changed.moments, t.moments);
    Retire(g.resources, std::move(changed.moments));
}

FN(F_timeline_moment_add) {
    CTimeLine* t = GetResource<kTimeLines>(g.resources, Index(a[0]));
    // A missing time line returns without a message.
    if (!t) return;
    CAction action;
    // The action is compiled once before any moment changes; if compiling fails the time line
    // stays as it was.
    if (CodeAction(g, a[2], action)) ChangeMoments(g, *t, [&](CTimeLine& c) { c.AddAction(Int(a[1]), action); });
}

// --- objects ----------------------------------------------------------------------------

constexpr char kDeleteObject[] = "Trying to delete non-existing object.";

// An event type and number that an object can hold.
bool EventInRange(const RValue& type, const RValue& number) {
    // The event type must lie below `kEventTypes` and the number below `CObject::kMaxEventNumber`;
    // a negative value in either fails.
    const int64_t t = Index(type), n = Index(number);
    return t >= 0 && t < kEventTypes && n >= 0 && n < CObject::kMaxEventNumber;
}

FN(F_object_is_ancestor) {
    // −1 when the first object does not exist, unlike the 1 or 0 otherwise.
    if (!ResourceExists(g.resources, kObjects, Index(a[0]))) return r.SetReal(-1);
    // A view pairing the object list with its existence flags, for walking parents.
    const RObjectList list{g.resources.objects, g.resources.resourceExists[kObjects]};
    // `IsAncestor(x, y)` is used as "x is an ancestor of y" here and in `F_object_set_parent`, so
    // this asks whether `a[1]` is an ancestor of `a[0]`.
    r.SetReal(list.IsAncestor(Int(a[1]), Int(a[0])) ? 1 : 0);
}

FN(F_object_set_parent) {
    CObject* o = GetResource<kObjects>(g.resources, Index(a[0]));
    if (!o) return;
    // Both indices are rounded again as 32-bit values for the parent comparison.
    const int32_t self = Int(a[0]), parent = Int(a[1]);
    if (parent < 0) {
        // Any negative parent clears the parent with no check.
        o->parent = -1;
    } else {
        if (!GetResource<kObjects>(g.resources, parent)) return RuntimeError(g.language, "Setting a non-existing parent.", false);
        const RObjectList list{g.resources.objects, g.resources.resourceExists[kObjects]};
        // Setting an object as its own parent, or under one of its own descendants, is refused.
        // Example: with A the parent of B, setting B as A's parent fails because A is an ancestor
        // of B.
        if (parent == self || list.IsAncestor(self, parent))
            return RuntimeError(g.language, "Creating a cycle in the parent relation.", false);
        o->parent = parent;
    }
    // The parent changed, so the event dispatch is built again.
    BuildDispatch(g);
}

FN(F_object_event_clear) {
    CObject* o = GetResource<kObjects>(g.resources, Index(a[0]));
    if (!o || !EventInRange(a[1], a[2])) return;
    std::vector<CEvent>& list = o->events[Int(a[1])];
    // An event number beyond the stored list has nothing to clear, and returns without rebuilding
    // the dispatch.
    if (Int(a[2]) >= static_cast<int32_t>(list.size())) return;
    // A running event's actions live on until the next step.
    CEvent& event = list[Int(a[2])];
    // A running event's actions are moved to the retired list, not destroyed.
    if (event.running.count > 0) Retire(g.resources, std::move(event.actions));
    // `clear` follows the move because a moved-from vector is valid but its contents are
    // unspecified.
    event.actions.clear();
    // The dispatch is built again because the event's actions changed.
    BuildDispatch(g);
}

FN(F_object_event_add) {
    CObject* o = GetResource<kObjects>(g.resources, Index(a[0]));
    if (!o || !EventInRange(a[1], a[2])) return;
    CEvent& event = o->Event(Int(a[1]), Int(a[2]));
    CAction action;
    if (CodeAction(g, a[3], action)) {
        // With the event idle, the action is appended in place.
        if (event.running.count == 0) {
            event.actions.push_back(std::move(action));
        } else {  // the list grows as a copy; the actions being run live on until the next step
            std::vector<CAction> grown = event.actions;
            grown.push_back(std::move(action));
            // After the swap, `grown` holds the old list that the running event still reads, and
            // that list is retired.
            std::swap(grown, event.actions);
            Retire(g.resources, std::move(grown));
        }
    }
    // The dispatch is built again even when compiling failed.
    BuildDispatch(g);
}

// --- rooms ------------------------------------------------------------------------------

constexpr char kDuplicateRoom[] = "Trying to duplicate non-existing room.";
constexpr char kAssignRoom[] = "Error assigning a room.";

FN(F_room_set_background_color) {
    // Colour and flag are set together under one existence check.
    if (CRoom* room = GetResource<kRooms>(g.resources, Index(a[0]))) room->backgroundColor = Int(a[1]), room->drawBackgroundColor = Flag(a[2]);
}

// Layer or view `which` of the room, or null when either is missing.
template <typename T>
T* RoomPart(RRun& g, const RValue* a, std::array<T, CRoom::kLayers> CRoom::*parts) {
    // Shared by layers and views: the member pointer selects which array of the room is indexed.
    CRoom* room = GetResource<kRooms>(g.resources, Index(a[0]));
    const int64_t which = Index(a[1]);
    // `which` must lie in 0 to `kLayers` − 1; any other value gives null, as a missing room does.
    return room && which >= 0 && which < CRoom::kLayers ? &((*room).*parts)[which] : nullptr;
}

FN(F_room_set_background) {
    // Arguments `a[2]` to `a[11]`: visible, foreground, background index, x, y, horizontal tiling,
    // vertical tiling, hspeed, vspeed, alpha.
    CBack* b = RoomPart(g, a, &CRoom::backgrounds);
    if (!b) return;
    b->visible = Flag(a[2]), b->foreground = Flag(a[3]), b->background = Int(a[4]);
    b->x = a[5].real, b->y = a[6].real, b->tileH = Flag(a[7]), b->tileV = Flag(a[8]);
    b->hspeed = a[9].real, b->vspeed = a[10].real, b->alpha = a[11].real;
    // The scales are not among the arguments, so they are reset to 1 on every call.
    b->xscale = b->yscale = 1;
}

FN(F_room_set_view) {
    CView* v = RoomPart(g, a, &CRoom::views);
    if (!v) return;
    v->visible = Flag(a[2]);
    // The 13 integer fields take `a[3]` to `a[15]` in this order, which makes 16 arguments with
    // room, view and visible.
    int32_t* fields[13] = {&v->viewX, &v->viewY, &v->viewWidth, &v->viewHeight, &v->portX, &v->portY, &v->portWidth,
                           &v->portHeight, &v->hborder, &v->vborder, &v->hspeed, &v->vspeed, &v->follow};
    for (int i = 0; i < 13; ++i) *fields[i] = Int(a[3 + i]);
}

FN(F_room_instance_add) {
    CRoom* room = GetResource<kRooms>(g.resources, Index(a[0]));
    // A missing room gives −1; otherwise `AddInstance` supplies the result.
    r.SetReal(room ? room->AddInstance(g.resources, a[1].real, a[2].real, Int(a[3])) : -1);
}

// Tiles: room, background, left, top, width, height, x, y, depth, and with `Ext` the
// scales and alpha.
template <bool Ext>
FN(F_RoomTileAdd) {
    // −1 is set first so that every early return, reported or not, leaves −1.
    r.SetReal(-1);
    // The background is checked before the room, and only its absence is reported.
    if (!GetResource<kBackgrounds>(g.resources, Index(a[1]))) return RuntimeError(g.language, "Background does not exist.", false);
    CRoom* room = GetResource<kRooms>(g.resources, Index(a[0]));
    if (!room) return;
    RTile t;
    t.background = Int(a[1]);
    t.left = Int(a[2]), t.top = Int(a[3]), t.width = Int(a[4]), t.height = Int(a[5]);
    t.x = a[6].real, t.y = a[7].real, t.depth = a[8].real;
    // Only the extended form reads the scales and alpha from `a[9]` to `a[11]`; otherwise the tile
    // keeps the values `RTile` starts with.
    if constexpr (Ext) t.xscale = a[9].real, t.yscale = a[10].real, t.alpha = a[11].real;
    // The result of `AddTile` is returned to the script.
    r.SetReal(room->AddTile(g.resources, t));
}

// The getters and setters, one small function per field.
double PathLength(const CPath& p) { return p.length; }
double PathKind(const CPath& p) { return p.kind; }
double PathClosed(const CPath& p) { return p.closed ? 1 : 0; }
double PathPrecision(const CPath& p) { return p.precision; }
double PathNumber(const CPath& p) { return static_cast<double>(p.points.size()); }
// Path setters for `F_Set`; each receives the arguments after the path index.
void PathSetKind(CPath& p, const RValue* a) { p.SetKind(Int(a[0])); }
void PathSetClosed(CPath& p, const RValue* a) { p.SetClosed(Flag(a[0])); }
void PathSetPrecision(CPath& p, const RValue* a) { p.SetPrecision(Int(a[0])); }
void PathAddPoint(CPath& p, const RValue* a) { p.AddPoint(a[0].real, a[1].real, a[2].real); }
void PathInsertPoint(CPath& p, const RValue* a) { p.InsertPoint(Int(a[0]), a[1].real, a[2].real, a[3].real); }
void PathChangePoint(CPath& p, const RValue* a) { p.ChangePoint(Int(a[0]), a[1].real, a[2].real, a[3].real); }
void PathDeletePoint(CPath& p, const RValue* a) { p.DeletePoint(Int(a[0])); }
void PathClearPoints(CPath& p, const RValue*) { p.Clear(); }
void PathReverse(CPath& p, const RValue*) { p.Reverse(); }
void PathMirror(CPath& p, const RValue*) { p.Mirror(); }
void PathFlip(CPath& p, const RValue*) { p.Flip(); }
void PathRotate(CPath& p, const RValue* a) { p.Rotate(a[0].real); }
void PathScale(CPath& p, const RValue* a) { p.Scale(a[0].real, a[1].real); }
void PathShift(CPath& p, const RValue* a) { p.Shift(a[0].real, a[1].real); }

FN(F_timeline_clear) {
    // Clearing goes through `ChangeMoments`, so a running moment's actions stay alive until the
    // next step.
    if (CTimeLine* t = GetResource<kTimeLines>(g.resources, Index(a[0]))) ChangeMoments(g, *t, [](CTimeLine& c) { c.Clear(); });
}
FN(F_timeline_moment_clear) {
    // Only moment `a[1]` is cleared, through `ChangeMoments` as well.
    if (CTimeLine* t = GetResource<kTimeLines>(g.resources, Index(a[0])))
        ChangeMoments(g, *t, [&](CTimeLine& c) { c.ClearMoment(Int(a[1])); });
}

// Object getters; flags become 1 or 0 and ids are returned as they are stored.
double ObjectSprite(const CObject& o) { return o.sprite; }
double ObjectSolid(const CObject& o) { return o.solid ? 1 : 0; }
double ObjectVisible(const CObject& o) { return o.visible ? 1 : 0; }
double ObjectDepth(const CObject& o) { return o.depth; }
double ObjectPersistent(const CObject& o) { return o.persistent ? 1 : 0; }
double ObjectMask(const CObject& o) { return o.mask; }
double ObjectParent(const CObject& o) { return o.parent; }
// Object setters; the stored ids and depth are not checked against other resources.
void ObjectSetSprite(CObject& o, const RValue* a) { o.sprite = Int(a[0]); }
void ObjectSetSolid(CObject& o, const RValue* a) { o.solid = Flag(a[0]); }
void ObjectSetVisible(CObject& o, const RValue* a) { o.visible = Flag(a[0]); }
void ObjectSetDepth(CObject& o, const RValue* a) { o.depth = Int(a[0]); }
void ObjectSetPersistent(CObject& o, const RValue* a) { o.persistent = Flag(a[0]); }
void ObjectSetMask(CObject& o, const RValue* a) { o.mask = Int(a[0]); }

// Room setters; caption and creation code are stored as text, and the code is not compiled here.
void RoomSetWidth(CRoom& r, const RValue* a) { r.width = Int(a[0]); }
void RoomSetHeight(CRoom& r, const RValue* a) { r.height = Int(a[0]); }
void RoomSetCaption(CRoom& r, const RValue* a) { r.caption = std::string(a[0].str.view()); }
void RoomSetPersistent(CRoom& r, const RValue* a) { r.persistent = Flag(a[0]); }
void RoomSetCode(CRoom& r, const RValue* a) { r.creationCode = std::string(a[0].str.view()); }
void RoomSetViewEnabled(CRoom& r, const RValue* a) { r.viewsEnabled = Flag(a[0]); }
void RoomInstanceClear(CRoom& r, const RValue*) { r.instances.clear(); }
void RoomTileClear(CRoom& r, const RValue*) { r.tiles.clear(); }

#undef FN

// Each entry holds the script name, the handler wrapped by `Fn`, and the argument count;
// `kAnyArguments` lets script_execute take any number. Several names share one handler, such as
// sprite_name and sprite_get_name.
const RFunctionDefinition<RRun> kFunctions[] = {
    {"sprite_exists", Fn<F_Exists<kSprites>>, 1},
    {"sprite_name", Fn<F_Name<kSprites>>, 1},
    {"sprite_get_name", Fn<F_Name<kSprites>>, 1},
    {"sprite_get_number", Fn<F_Get<kSprites, SpriteNumber>>, 1},
    {"sprite_get_width", Fn<F_Get<kSprites, SpriteWidth>>, 1},
    {"sprite_get_height", Fn<F_Get<kSprites, SpriteHeight>>, 1},
    {"sprite_get_xoffset", Fn<F_Get<kSprites, SpriteXOffset>>, 1},
    {"sprite_get_yoffset", Fn<F_Get<kSprites, SpriteYOffset>>, 1},
    {"sprite_get_bbox_left", Fn<F_Get<kSprites, SpriteLeft>>, 1},
    {"sprite_get_bbox_right", Fn<F_Get<kSprites, SpriteRight>>, 1},
    {"sprite_get_bbox_top", Fn<F_Get<kSprites, SpriteTop>>, 1},
    {"sprite_get_bbox_bottom", Fn<F_Get<kSprites, SpriteBottom>>, 1},
    {"sprite_set_offset", Fn<F_sprite_set_offset>, 3},
    {"sprite_set_alpha_from_sprite", Fn<F_sprite_set_alpha_from_sprite>, 2},
    {"sprite_add", Fn<F_sprite_add>, 6},
    {"sprite_replace", Fn<F_sprite_replace>, 7},
    {"sprite_add_sprite", Fn<F_sprite_add_sprite>, 1},
    {"sprite_replace_sprite", Fn<F_sprite_replace_sprite>, 2},
    {"sprite_create_from_screen", Fn<F_SpriteCreateFrom<false>>, 8},
    {"sprite_create_from_surface", Fn<F_SpriteCreateFrom<true>>, 9},
    {"sprite_add_from_screen", Fn<F_SpriteAddFrom<false>>, 7},
    {"sprite_add_from_surface", Fn<F_SpriteAddFrom<true>>, 8},
    {"sprite_delete", Fn<F_Delete<kSprites, kDeleteSprite>>, 1},
    {"sprite_duplicate", Fn<F_Duplicate<kSprites, kDuplicateSprite>>, 1},
    {"sprite_assign", Fn<F_Assign<kSprites, kAssignSprite>>, 2},
    {"sprite_merge", Fn<F_sprite_merge>, 2},
    {"sprite_save", Fn<F_sprite_save>, 3},
    {"sprite_save_strip", Fn<F_sprite_save_strip>, 2},
    {"sprite_collision_mask", Fn<F_sprite_collision_mask>, 9},
    {"background_exists", Fn<F_Exists<kBackgrounds>>, 1},
    {"background_name", Fn<F_Name<kBackgrounds>>, 1},
    {"background_get_name", Fn<F_Name<kBackgrounds>>, 1},
    {"background_get_width", Fn<F_Get<kBackgrounds, BackgroundWidth>>, 1},
    {"background_get_height", Fn<F_Get<kBackgrounds, BackgroundHeight>>, 1},
    {"background_set_alpha_from_background", Fn<F_background_set_alpha_from_background>, 2},
    {"background_add", Fn<F_background_add>, 3},
    {"background_replace", Fn<F_background_replace>, 4},
    {"background_add_background", Fn<F_background_add_background>, 1},
    {"background_replace_background", Fn<F_background_replace_background>, 2},
    {"background_create_from_screen", Fn<F_BackgroundCreateFrom<false>>, 6},
    {"background_create_from_surface", Fn<F_BackgroundCreateFrom<true>>, 7},
    {"background_create_color", Fn<F_background_create_color>, 3},
    {"background_create_gradient", Fn<F_background_create_gradient>, 5},
    {"background_delete", Fn<F_Delete<kBackgrounds, kDeleteBackground>>, 1},
    {"background_duplicate", Fn<F_Duplicate<kBackgrounds, kDuplicateBackground>>, 1},
    {"background_assign", Fn<F_Assign<kBackgrounds, kAssignBackground>>, 2},
    {"background_save", Fn<F_background_save>, 2},
    {"font_exists", Fn<F_Exists<kFonts>>, 1},
    {"font_name", Fn<F_Name<kFonts>>, 1},
    {"font_get_name", Fn<F_Name<kFonts>>, 1},
    {"font_get_fontname", Fn<F_font_get_fontname>, 1},
    {"font_get_size", Fn<F_Get<kFonts, FontSize>>, 1},
    {"font_get_bold", Fn<F_Get<kFonts, FontBold>>, 1},
    {"font_get_italic", Fn<F_Get<kFonts, FontItalic>>, 1},
    {"font_get_first", Fn<F_Get<kFonts, FontFirst>>, 1},
    {"font_get_last", Fn<F_Get<kFonts, FontLast>>, 1},
    {"font_add", Fn<F_font_add>, 6},
    {"font_replace", Fn<F_font_replace>, 7},
    {"font_add_sprite", Fn<F_font_add_sprite>, 4},
    {"font_replace_sprite", Fn<F_font_replace_sprite>, 5},
    {"font_delete", Fn<F_Delete<kFonts, kDeleteFont>>, 1},
    {"sound_exists", Fn<F_Exists<kSounds>>, 1},
    {"sound_name", Fn<F_Name<kSounds>>, 1},
    {"sound_get_name", Fn<F_Name<kSounds>>, 1},
    {"path_exists", Fn<F_Exists<kPaths>>, 1},
    {"path_name", Fn<F_Name<kPaths>>, 1},
    {"path_get_name", Fn<F_Name<kPaths>>, 1},
    {"path_get_length", Fn<F_Get<kPaths, PathLength>>, 1},
    {"path_get_kind", Fn<F_Get<kPaths, PathKind>>, 1},
    {"path_get_closed", Fn<F_Get<kPaths, PathClosed>>, 1},
    {"path_get_precision", Fn<F_Get<kPaths, PathPrecision>>, 1},
    {"path_get_number", Fn<F_Get<kPaths, PathNumber>>, 1},
    {"path_get_point_x", Fn<F_PathPoint<&RPathPoint::x>>, 2},
    {"path_get_point_y", Fn<F_PathPoint<&RPathPoint::y>>, 2},
    {"path_get_point_speed", Fn<F_PathPoint<&RPathPoint::speed>>, 2},
    {"path_get_x", Fn<F_PathAt<&RPathPoint::x>>, 2},
    {"path_get_y", Fn<F_PathAt<&RPathPoint::y>>, 2},
    {"path_get_speed", Fn<F_PathAt<&RPathPoint::speed>>, 2},
    {"path_set_kind", Fn<F_Set<kPaths, PathSetKind>>, 2},
    {"path_set_closed", Fn<F_Set<kPaths, PathSetClosed>>, 2},
    {"path_set_precision", Fn<F_Set<kPaths, PathSetPrecision>>, 2},
    {"path_add", Fn<F_Add<kPaths>>, 0},
    {"path_duplicate", Fn<F_Duplicate<kPaths, kDuplicatePath>>, 1},
    {"path_assign", Fn<F_Assign<kPaths, kAssignPath>>, 2},
    {"path_append", Fn<F_path_append>, 2},
    {"path_delete", Fn<F_Delete<kPaths, kDeletePath>>, 1},
    {"path_add_point", Fn<F_Set<kPaths, PathAddPoint>>, 4},
    {"path_insert_point", Fn<F_Set<kPaths, PathInsertPoint>>, 5},
    {"path_change_point", Fn<F_Set<kPaths, PathChangePoint>>, 5},
    {"path_delete_point", Fn<F_Set<kPaths, PathDeletePoint>>, 2},
    {"path_clear_points", Fn<F_Set<kPaths, PathClearPoints>>, 1},
    {"path_reverse", Fn<F_Set<kPaths, PathReverse>>, 1},
    {"path_mirror", Fn<F_Set<kPaths, PathMirror>>, 1},
    {"path_flip", Fn<F_Set<kPaths, PathFlip>>, 1},
    {"path_rotate", Fn<F_Set<kPaths, PathRotate>>, 2},
    {"path_scale", Fn<F_Set<kPaths, PathScale>>, 3},
    {"path_shift", Fn<F_Set<kPaths, PathShift>>, 3},
    {"script_exists", Fn<F_Exists<kScripts>>, 1},
    {"script_name", Fn<F_Name<kScripts>>, 1},
    {"script_get_name", Fn<F_Name<kScripts>>, 1},
    {"script_get_text", Fn<F_script_get_text>, 1},
    {"script_execute", Fn<F_script_execute>, kAnyArguments},
    {"timeline_exists", Fn<F_Exists<kTimeLines>>, 1},
    {"timeline_name", Fn<F_Name<kTimeLines>>, 1},
    {"timeline_get_name", Fn<F_Name<kTimeLines>>, 1},
    {"timeline_add", Fn<F_Add<kTimeLines>>, 0},
    {"timeline_delete", Fn<F_Delete<kTimeLines, kDeleteTimeline>>, 1},
    {"timeline_clear", Fn<F_timeline_clear>, 1},
    {"timeline_moment_clear", Fn<F_timeline_moment_clear>, 2},
    {"timeline_moment_add", Fn<F_timeline_moment_add>, 3},
    {"object_exists", Fn<F_Exists<kObjects>>, 1},
    {"object_name", Fn<F_Name<kObjects>>, 1},
    {"object_get_name", Fn<F_Name<kObjects>>, 1},
    {"object_get_sprite", Fn<F_Get<kObjects, ObjectSprite>>, 1},
    {"object_get_solid", Fn<F_Get<kObjects, ObjectSolid>>, 1},
    {"object_get_visible", Fn<F_Get<kObjects, ObjectVisible>>, 1},
    {"object_get_depth", Fn<F_Get<kObjects, ObjectDepth>>, 1},
    {"object_get_persistent", Fn<F_Get<kObjects, ObjectPersistent>>, 1},
    {"object_get_mask", Fn<F_Get<kObjects, ObjectMask>>, 1},
    {"object_get_parent", Fn<F_Get<kObjects, ObjectParent>>, 1},
    {"object_is_ancestor", Fn<F_object_is_ancestor>, 2},
    {"object_set_sprite", Fn<F_Set<kObjects, ObjectSetSprite>>, 2},
    {"object_set_solid", Fn<F_Set<kObjects, ObjectSetSolid>>, 2},
    {"object_set_visible", Fn<F_Set<kObjects, ObjectSetVisible>>, 2},
    {"object_set_depth", Fn<F_Set<kObjects, ObjectSetDepth>>, 2},
    {"object_set_persistent", Fn<F_Set<kObjects, ObjectSetPersistent>>, 2},
    {"object_set_mask", Fn<F_Set<kObjects, ObjectSetMask>>, 2},
    {"object_set_parent", Fn<F_object_set_parent>, 2},
    {"object_add", Fn<F_Add<kObjects, BuildDispatch>>, 0},
    {"object_delete", Fn<F_Delete<kObjects, kDeleteObject, BuildDispatch>>, 1},
    {"object_event_clear", Fn<F_object_event_clear>, 3},
    {"object_event_add", Fn<F_object_event_add>, 4},
    {"room_exists", Fn<F_Exists<kRooms>>, 1},
    {"room_name", Fn<F_Name<kRooms>>, 1},
    {"room_get_name", Fn<F_Name<kRooms>>, 1},
    {"room_set_width", Fn<F_Set<kRooms, RoomSetWidth>>, 2},
    {"room_set_height", Fn<F_Set<kRooms, RoomSetHeight>>, 2},
    {"room_set_caption", Fn<F_Set<kRooms, RoomSetCaption>>, 2},
    {"room_set_persistent", Fn<F_Set<kRooms, RoomSetPersistent>>, 2},
    {"room_set_code", Fn<F_Set<kRooms, RoomSetCode>>, 2},
    {"room_set_background_color", Fn<F_room_set_background_color>, 3},
    {"room_set_background", Fn<F_room_set_background>, 12},
    {"room_set_view", Fn<F_room_set_view>, 16},
    {"room_set_view_enabled", Fn<F_Set<kRooms, RoomSetViewEnabled>>, 2},
    {"room_add", Fn<F_Add<kRooms>>, 0},
    {"room_duplicate", Fn<F_Duplicate<kRooms, kDuplicateRoom>>, 1},
    {"room_assign", Fn<F_Assign<kRooms, kAssignRoom>>, 2},
    {"room_instance_add", Fn<F_room_instance_add>, 4},
    {"room_instance_clear", Fn<F_Set<kRooms, RoomInstanceClear>>, 1},
    {"room_tile_add", Fn<F_RoomTileAdd<false>>, 9},
    {"room_tile_add_ext", Fn<F_RoomTileAdd<true>>, 12},
    {"room_tile_clear", Fn<F_Set<kRooms, RoomTileClear>>, 1},
};

}  // namespace

// --- gradients --------------------------------------------------------------------------

namespace {

// The columns [a, b) a shape covers in one row; empty when a >= b.
struct RSpan {
    // Half-open interval of columns; `a >= b` marks an empty span, including the default.
    int64_t a = 0, b = 0;
};

// A filled rectangle or ellipse with its outline in the fill colour covers its box
// [x1, x2) × [y1, y2); of an ellipse, the pixels whose centres lie in or on the ellipse
// inscribed in the box.
struct RShape {
    // `ellipse` selects the inscribed ellipse instead of the full box.
    bool ellipse = false;
    // Box corners with `x2`, `y2` exclusive; `x2 <= x1` or `y2 <= y1` covers nothing.
    int64_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;

    // A row outside the box, or a box without width, gives the empty span.
    RSpan Row(int64_t y) const {
        if (y < y1 || y >= y2 || x2 <= x1) return {};
        if (!ellipse) return {x1, x2};
        // Doubled coordinates, exact: (2px + 1 - x1 - x2)² h² + (2y + 1 - y1 - y2)² w² ≤ w² h².
        using I = __int128;
        // 128-bit integers hold the products `w² h²`, which can exceed 64 bits for large
        // coordinates; `dy` is the doubled offset of the pixel centre from the box centre.
        const I w = x2 - x1, h = y2 - y1, dy = 2 * y + 1 - y1 - y2;
        // `rest` is the room left for `dx² h²`; a negative value means the row's centre lies
        // outside the ellipse.
        const I rest = w * w * (h * h - dy * dy);
        if (rest < 0) return {};
        // The largest |dx| with dx² h² ≤ rest.
        int64_t reach = int64_t(std::sqrt(double(rest) / double(h * h)));
        while (I(reach + 1) * (reach + 1) * h * h <= rest) ++reach;
        while (reach > 0 && I(reach) * reach * h * h > rest) --reach;
        // 2px + 1 - x1 - x2 in [-reach, reach]: px from ceil(lo / 2) to floor(hi / 2).
        const int64_t lo = x1 + x2 - 1 - reach, hi = x1 + x2 - 1 + reach;
        // Worked example, box 0 to 4 on both axes, row 0: dy = −3, rest = 16 × 7 = 112, reach = 2,
        // lo = 1, hi = 5, giving columns [1, 3).
        return {(lo + 1) >> 1, (hi >> 1) + 1};
    }
};

// Clips the span to the image and ignores rows outside it. Example: a = −3, b = 2 on a 10-wide
// image fills columns 0 and 1.
void FillSpan(TBitmap32& image, int64_t y, int64_t a, int64_t b, uint32_t colour) {
    a = std::max<int64_t>(a, 0), b = std::min<int64_t>(b, image.width);
    if (y >= 0 && y < image.height && a < b)
        std::fill_n(image.pixels.begin() + ptrdiff_t(y * image.width + a), b - a, colour);
}

// A line leaves out its end point. It steps along the longer axis; the other coordinate
// is rounded, halves upwards.
void DrawLine(TBitmap32& image, int64_t x1, int64_t y1, int64_t x2, int64_t y2, uint32_t colour) {
    // `n` is the step count along the longer axis; a zero-length line has n = 0 and draws nothing,
    // so the division by `2n` is never reached.
    const int64_t dx = x2 - x1, dy = y2 - y1, n = std::max(std::llabs(dx), std::llabs(dy));
    const auto at = [n](int64_t from, int64_t d, int64_t s) {
        const int64_t num = 2 * s * d + n, den = 2 * n;  // floor(s·d/n + 1/2)
        // C++ division truncates toward zero, so a negative numerator is rounded down by hand to
        // keep the floor. Example: (0, 0) to (4, 1) gives y = 1 at s = 2, since 2 × 2 × 1 + 4 = 8
        // and 8 / 8 = 1.
        return from + (num >= 0 ? num / den : -((-num + den - 1) / den));
    };
    // `s` stops before `n`, which leaves out the end point. A vertical line from (i, 0) to (i, h)
    // fills rows 0 to h − 1 of column i.
    for (int64_t s = 0; s < n; ++s) FillSpan(image, at(y1, dy, s), at(x1, dx, s), at(x1, dx, s) + 1, colour);
}

// Shapes drawn one after the other, each inside the one before: every pixel ends with the
// colour of the last shape that covers it. They are painted last first, each row only
// outside the columns already painted, so the work stays near the image's area.
template <typename Shape, typename Colour>
void PaintNested(TBitmap32& image, int64_t count, Shape shape, Colour colour) {
    // One span per row is enough: each later shape lies inside the one before, so the columns
    // painted so far in a row stay one interval.
    std::vector<RSpan> painted(size_t(image.height));
    // Painting goes from the innermost shape out, so each pixel is written once, with the colour
    // of the last shape covering it.
    for (int64_t k = count - 1; k >= 0; --k) {
        const RShape s = shape(k);
        const uint32_t c = colour(k);
        for (int64_t y = std::max<int64_t>(s.y1, 0); y < std::min<int64_t>(s.y2, image.height); ++y) {
            const RSpan row = s.Row(y);
            if (row.a >= row.b) continue;
            RSpan& done = painted[size_t(y)];
            // The first shape to reach this row fills its whole span.
            if (done.a >= done.b) {
                FillSpan(image, y, row.a, row.b, c);
                done = row;
                continue;
            }
            // Only the columns left and right of what is already painted are filled. Example: done
            // [3, 5), row [1, 7) fills [1, 3) and [5, 7), and done becomes [1, 7).
            FillSpan(image, y, row.a, done.a, c);
            FillSpan(image, y, done.b, row.b, c);
            done = {std::min(done.a, row.a), std::max(done.b, row.b)};
        }
    }
}

// Every byte (1 - t) × a + t × b, rounded halves to even; opaque, as an image pixel.
uint32_t Blend(int32_t a, int32_t b, double t) { return DeviceColor(MergeColor(a, b, t), 1); }

// i / n, and 0 when there is nothing to divide by (a background one pixel wide or high).
double Fraction(int64_t i, int64_t n) { return n == 0 ? 0.0 : double(i) / double(n); }

}  // namespace

TBitmap32 GradientImage(int32_t w, int32_t h, int32_t col1, int32_t col2, int32_t kind) {
    TBitmap32 image(w, h);
    // Every pixel starts as `col1`, which is what any pixel left uncovered by the drawing below
    // keeps.
    std::fill(image.pixels.begin(), image.pixels.end(), Blend(col1, col1, 0));
    const auto colour = [&](int64_t i, int64_t n) { return Blend(col1, col2, Fraction(i, n)); };
    // `m` is the number of insets that fit; it is 0 when either side is 1.
    const int64_t m = std::min(w, h) / 2;
    switch (kind) {
        case 0:
            // Kind 0: one vertical line per column, fraction i / w. Example: w = 4 gives 0, 0.25,
            // 0.5 and 0.75, so the last column stops short of `col2`.
            for (int64_t i = 0; i < w; ++i) DrawLine(image, i, 0, i, h, colour(i, w));
            break;
        case 1:
            // Kind 1: the same down the rows, fraction i / h.
            for (int64_t i = 0; i < h; ++i) DrawLine(image, 0, i, w, i, colour(i, h));
            break;
        case 2:
        case 3:
            // Kinds 2 and 3: boxes or ellipses inset by i = 0 to m, coloured i / m. Example: w =
            // 10, h = 6 gives m = 3; inset 3 has no height, so the innermost visible shape, inset
            // 2, gets 2/3.
            PaintNested(
                image, m + 1, [&](int64_t i) { return RShape{kind == 3, i, i, w - i, h - i}; },
                [&](int64_t i) { return colour(i, m); });
            break;
        case 4:
            // Kind 4: columns paired from both edges toward the middle, i / k. The first line of
            // the right family, at x = w, lies outside the image and is clipped. Example: w = 5, k
            // = 2: columns 0 and 4 get 0.5 less than columns 1 and 3, which get 0.5, while column
            // 2 gets 1.
            for (int64_t i = 0, k = w / 2; i <= k; ++i) {
                DrawLine(image, i, 0, i, h, colour(i, k));
                DrawLine(image, w - i, 0, w - i, h, colour(i, k));
            }
            break;
        case 5:
            // Kind 5: the same for rows, from top and bottom toward the middle.
            for (int64_t i = 0, k = h / 2; i <= k; ++i) {
                DrawLine(image, 0, i, w, i, colour(i, k));
                DrawLine(image, 0, h - i, w, h - i, colour(i, k));
            }
            break;
        case 6:
            // Kind 6: lines falling by h across the width, one family starting at y = i and one at
            // y = −i, so together they cover the rectangle at every height, with the colour set by
            // the offset i / h.
            for (int64_t i = 0; i <= h; ++i) {
                DrawLine(image, 0, i, w, i + h, colour(i, h));
                DrawLine(image, 0, -i, w, h - i, colour(i, h));
            }
            break;
        case 7:
            // Kind 7: the same with lines rising across the width.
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
            // Shape k is the ellipse in the box of half-side n − k around the corner, so k = 0 has
            // radius n and the last one radius 1. Example: n = 4 gives radius 4 in `col1`, then 3,
            // 2 and 1 at three quarters, half and one quarter of `col1`.
            PaintNested(
                image, n, [&](int64_t k) { return RShape{true, cx - (n - k), cy - (n - k), cx + n - k, cy + n - k}; },
                [&](int64_t k) { return Blend(col2, col1, Fraction(n - k, n)); });
            break;
        }
        // Any other kind leaves the image filled with `col1`.
        default:
            break;
    }
    return image;
}

// Hands the whole table to the language's function list, bound to this run.
void RegisterResourceFunctions(RLanguage& language, RRun& run) { RegisterFunctions(language.functions, run, kFunctions); }
