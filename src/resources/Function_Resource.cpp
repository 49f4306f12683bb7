#include "resources/Function_Resource.h"

#include "resources/Function_Resource_Images.h"

#include "code/Code_Error.h"
#include "code/Code_Function.h"
#include "graphics/Graphics_D3D.h"
#include "graphics/Graphics_Text.h"
#include "graphics/Graphics_Texture.h"
#include "run/Resource_List.h"
#include "run/Run_Global.h"

namespace {

#define FN(name) void name(RGame& g, CInstance*, CInstance*, int32_t, RValue& r, RValue* a)

int64_t Index(const RValue& v) { return RoundToInt64(v.real); }
int32_t Int(const RValue& v) { return RoundToInt(v.real); }
bool Flag(const RValue& v) { return v.real >= 0.5; }

// --- fonts ------------------------------------------------------------------------------

FN(FnFontExists) { r.SetReal(ResourceExists(g, kFonts, Index(a[0])) ? 1 : 0); }
FN(FnFontName) { r.SetString(RString(ResourceName(g, kFonts, Index(a[0])))); }
FN(FnFontGetFontname) {
    const CFont* f = GetResource<kFonts>(g, Index(a[0]));
    r.SetString(RString(f ? f->fontName : std::string()));
}
template <int32_t (*Get)(const CFont&)>
FN(FnFontGet) {
    const CFont* f = GetResource<kFonts>(g, Index(a[0]));
    r.SetReal(f ? Get(*f) : -1);
}
int32_t FontSize(const CFont& f) { return f.size; }
int32_t FontBold(const CFont& f) { return f.bold ? 1 : 0; }
int32_t FontItalic(const CFont& f) { return f.italic ? 1 : 0; }
int32_t FontFirst(const CFont& f) { return f.first; }
int32_t FontLast(const CFont& f) { return f.last; }

// A font made again in place: the old glyph sheet's texture goes once the new font exists.
template <typename Make>
bool RemakeFont(RGame& g, CFont& f, Make make) {
    const int32_t old = f.texture;
    if (!make(f)) return false;
    if (old >= 0) TextureFree(g, old);
    f.texture = -1;
    CreateFontTexture(g, f);
    return true;
}

bool FromSystemFont(RGame& g, CFont& f, const RValue* a) {
    return RemakeFont(g, f, [&](CFont& x) {
        return x.CreateFromSystemFont(std::string(a[0].str.view()), Int(a[1]), Flag(a[2]), Flag(a[3]), Int(a[4]),
                                      Int(a[5]));
    });
}
bool FromSprite(RGame& g, CFont& f, int32_t sprite, const RValue* a) {
    return RemakeFont(g, f, [&](CFont& x) {
        x.CreateFromSprite(*GetResource<kSprites>(g, sprite), sprite, Int(a[0]), Flag(a[1]), Int(a[2]));
        return true;
    });
}

FN(FnFontAdd) {
    r.SetReal(AddResource<kFonts>(g, [&](CFont& f) { return FromSystemFont(g, f, a); }));
}
FN(FnFontReplace) {
    if (!GetResource<kFonts>(g, Index(a[0]))) return RuntimeError(g, "Trying to replace non-existing font.", false);
    r.SetReal(FromSystemFont(g, *GetResource<kFonts>(g, Index(a[0])), a + 1) ? 1 : 0);
}
FN(FnFontAddSprite) {
    const int64_t sprite = Index(a[0]);
    if (!GetResource<kSprites>(g, sprite))
        return RuntimeError(g, "Trying to create font from non-existing sprite.", false);
    r.SetReal(AddResource<kFonts>(g, [&](CFont& f) { return FromSprite(g, f, static_cast<int32_t>(sprite), a + 1); }));
}
FN(FnFontReplaceSprite) {
    CFont* f = GetResource<kFonts>(g, Index(a[0]));
    if (!f) return RuntimeError(g, "Trying to replace non-existing font.", false);
    const int64_t sprite = Index(a[1]);
    if (!GetResource<kSprites>(g, sprite))
        return RuntimeError(g, "Trying to replace font from non-existing sprite.", false);
    r.SetReal(FromSprite(g, *f, static_cast<int32_t>(sprite), a + 2) ? 1 : 0);
}
FN(FnFontDelete) {
    CFont* f = GetResource<kFonts>(g, Index(a[0]));
    if (!f) return RuntimeError(g, "Trying to delete non-existing font.", false);
    FreeFontTexture(g, *f);
    DeleteResource<kFonts>(g, Index(a[0]));
    r.SetReal(1);
}

#undef FN

const RFunctionDefinition kFunctions[] = {
    {"font_exists", FnFontExists, 1},
    {"font_name", FnFontName, 1},
    {"font_get_name", FnFontName, 1},
    {"font_get_fontname", FnFontGetFontname, 1},
    {"font_get_size", FnFontGet<FontSize>, 1},
    {"font_get_bold", FnFontGet<FontBold>, 1},
    {"font_get_italic", FnFontGet<FontItalic>, 1},
    {"font_get_first", FnFontGet<FontFirst>, 1},
    {"font_get_last", FnFontGet<FontLast>, 1},
    {"font_add", FnFontAdd, 6},
    {"font_replace", FnFontReplace, 7},
    {"font_add_sprite", FnFontAddSprite, 4},
    {"font_replace_sprite", FnFontReplaceSprite, 5},
    {"font_delete", FnFontDelete, 1},
};

}  // namespace

void RegisterResourceFunctions() {
    RegisterImageResourceFunctions();
    RegisterFunctions(kFunctions);
}
