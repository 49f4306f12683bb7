/*
 * Provides the game-code functions for fonts, paths, scripts, time lines, objects and rooms, and
 * registers them. Most entries are instances of shared templates (exists, name, numeric getter,
 * setter, add, delete, duplicate, assign), each given a resource kind and a small per-field
 * function. kFunctions pairs each game-code name with its handler and argument count. Handlers
 * read arguments from a and write the result to r. Changes to an object's events or parent rebuild
 * the event dispatch, and font changes free and recreate the glyph texture.
 */
#include "resources/Function_Resource.h"

#include "resources/Function_Resource_Images.h"

#include <algorithm>

#include "code/Code_Error.h"
#include "code/Code_Exec.h"
#include "code/Code_Function.h"
#include "graphics/Graphics_D3D.h"
#include "graphics/Graphics_Text.h"
#include "graphics/Graphics_Texture.h"
#include "run/Action_Main.h"
#include "run/Event_Main.h"
#include "run/Resource_List.h"
#include "run/Run_Global.h"

namespace {

// Every handler has this one signature; self, other and the argument count are unnamed here, so
// handlers built with FN cannot use them.
#define FN(name) void name(RGame& g, CInstance*, CInstance*, int32_t, RValue& r, RValue* a)

// Indices and integers are the rounded real; a flag is true from 0.5 upward, so 0.4 is false and
// 0.5 is true.
int64_t Index(const RValue& v) { return RoundToInt64(v.real); }
int32_t Int(const RValue& v) { return RoundToInt(v.real); }
bool Flag(const RValue& v) { return v.real >= 0.5; }

// --- shared forms ----------------------------------------------------------------------

// exists, name and get_name of a kind.
template <EResourceKind K>
FN(FnExists) { r.SetReal(ResourceExists(g, K, Index(a[0])) ? 1 : 0); }
template <EResourceKind K>
FN(FnName) { r.SetString(RString(ResourceName(g, K, Index(a[0])))); }

// A numeric getter: -1 when the resource does not exist.
template <EResourceKind K, auto Get>
FN(FnGet) {
    // -1 stands for a missing resource, so a field that can itself be -1, such as parent, sprite
    // or mask, gives the same answer as a missing object.
    const auto* res = GetResource<K>(g, Index(a[0]));
    r.SetReal(res ? static_cast<double>(Get(*res)) : -1);
}

// A setter: nothing when the resource does not exist.
template <EResourceKind K, auto Set>
FN(FnSet) {
    // a + 1 passes the arguments that follow the index, so each setter reads its own arguments
    // from position 0.
    if (auto* res = GetResource<K>(g, Index(a[0]))) Set(*res, a + 1);
}

// A new resource in its default state; its index.
template <EResourceKind K>
FN(FnAdd) {
    // The lambda accepts every new resource unchanged, so the resource keeps its default state.
    r.SetReal(AddResource<K>(g, [](auto&) { return true; }));
}

// Delete, duplicate and assign with their messages; `after` runs when something changed.
template <EResourceKind K, const char* Message, void (*After)(RGame&) = nullptr>
FN(FnDelete) {
    // A missing resource reports Message and leaves r untouched.
    if (!ResourceExists(g, K, Index(a[0]))) return RuntimeError(g, Message, false);
    DeleteResource<K>(g, Index(a[0]));
    // After is a template argument, so the call exists only for instances that name one; in this
    // table only object_delete does.
    if constexpr (After != nullptr) After(g);
    r.SetReal(1);
}
template <EResourceKind K, const char* Message>
FN(FnDuplicate) {
    if (!GetResource<K>(g, Index(a[0]))) return RuntimeError(g, Message, false);
    r.SetReal(DuplicateResource<K>(g, Index(a[0])));
}
template <EResourceKind K, const char* Message>
FN(FnAssign) {
    const auto* source = GetResource<K>(g, Index(a[1]));
    if (!source) return RuntimeError(g, Message, false);
    // The source is copied before ReplaceResource runs, so the lambda moves from a local value
    // rather than from the resource list.
    auto copy = *source;
    if (!ReplaceResource<K>(g, Index(a[0]), [&](auto& target) {
            target = std::move(copy);
            return true;
        }))
        RuntimeError(g, Message, false);
}

// --- fonts ------------------------------------------------------------------------------

FN(FnFontGetFontname) {
    const CFont* f = GetResource<kFonts>(g, Index(a[0]));
    // A missing font gives an empty string rather than -1.
    r.SetString(RString(f ? f->fontName : std::string()));
}
int32_t FontSize(const CFont& f) { return f.size; }
int32_t FontBold(const CFont& f) { return f.bold ? 1 : 0; }
int32_t FontItalic(const CFont& f) { return f.italic ? 1 : 0; }
int32_t FontFirst(const CFont& f) { return f.first; }
int32_t FontLast(const CFont& f) { return f.last; }

// A font made again in place: the old glyph sheet's texture goes once the new font exists.
template <typename Make>
bool RemakeFont(RGame& g, CFont& f, Make make) {
    // The old texture is remembered and freed only after make succeeded. A failed remake keeps
    // both the font, which CreateFromSystemFont leaves unchanged, and its texture.
    const int32_t old = f.texture;
    if (!make(f)) return false;
    if (old >= 0) TextureFree(g, old);
    f.texture = -1;
    CreateFontTexture(g, f);
    return true;
}

bool FromSystemFont(RGame& g, CFont& f, const RValue* a) {
    return RemakeFont(g, f, [&](CFont& x) {
        // Arguments: name, size, bold, italic, first character, last character.
        return x.CreateFromSystemFont(std::string(a[0].str.view()), Int(a[1]), Flag(a[2]), Flag(a[3]), Int(a[4]),
                                      Int(a[5]));
    });
}
bool FromSprite(RGame& g, CFont& f, int32_t sprite, const RValue* a) {
    return RemakeFont(g, f, [&](CFont& x) {
        // Both callers check that the sprite exists before this runs, so the pointer is
        // dereferenced directly.
        x.CreateFromSprite(*GetResource<kSprites>(g, sprite), sprite, Int(a[0]), Flag(a[1]), Int(a[2]));
        return true;
    });
}

FN(FnFontAdd) {
    r.SetReal(AddResource<kFonts>(g, [&](CFont& f) { return FromSystemFont(g, f, a); }));
}
FN(FnFontReplace) {
    if (!GetResource<kFonts>(g, Index(a[0]))) return RuntimeError(g, "Trying to replace non-existing font.", false);
    // font_replace gives 1 when the font was remade and 0 when the system font could not be built;
    // the font index comes first, so the font arguments start at a + 1.
    r.SetReal(FromSystemFont(g, *GetResource<kFonts>(g, Index(a[0])), a + 1) ? 1 : 0);
}
FN(FnFontAddSprite) {
    const int64_t sprite = Index(a[0]);
    if (!GetResource<kSprites>(g, sprite))
        return RuntimeError(g, "Trying to create font from non-existing sprite.", false);
    // a + 1 holds the first character, the proportional flag and the separation.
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
    // The texture is freed before the resource goes, while the font is still reachable.
    FreeFontTexture(g, *f);
    DeleteResource<kFonts>(g, Index(a[0]));
    r.SetReal(1);
}

// --- paths ------------------------------------------------------------------------------

constexpr char kDeletePath[] = "Trying to delete non-existing path.";
constexpr char kDuplicatePath[] = "Trying to duplicate non-existing path.";
constexpr char kAssignPath[] = "Error assigning a path.";

// Defining point n, or (0, 0, speed 1) outside the points.
RPathPoint DefiningPoint(const CPath& p, int64_t n) {
    // Indices outside the defining points give x 0, y 0 and speed 1.
    return n >= 0 && n < static_cast<int64_t>(p.points.size()) ? p.points[n] : RPathPoint{0, 0, 1};
}
template <double RPathPoint::*Field>
FN(FnPathPoint) {
    const CPath* p = GetResource<kPaths>(g, Index(a[0]));
    // Field picks x, y or speed of the chosen defining point; a missing path gives -1.
    r.SetReal(p ? DefiningPoint(*p, Index(a[1])).*Field : -1);
}
template <double RPathPoint::*Field>
FN(FnPathAt) {
    const CPath* p = GetResource<kPaths>(g, Index(a[0]));
    // The position is taken at the real a[1] along the path, not at a defining point.
    r.SetReal(p ? p->PositionAt(a[1].real).*Field : -1);
}
FN(FnPathAppend) {
    CPath* p = GetResource<kPaths>(g, Index(a[0]));
    if (!p) return RuntimeError(g, "Appending to non-existing path.", false);
    const CPath* other = GetResource<kPaths>(g, Index(a[1]));
    if (!other) return RuntimeError(g, "Appending a non-existing path.", false);
    p->Append(*other);
}

// --- scripts ----------------------------------------------------------------------------

FN(FnScriptGetText) {
    const CScript* s = GetResource<kScripts>(g, Index(a[0]));
    r.SetString(RString(s ? s->text : std::string()));
}

void FnScriptExecute(RGame& g, CInstance* self, CInstance* other, int32_t count, RValue& r, RValue* a) {
    // With no arguments the index is -1, which fails the existence check. At most 15 arguments are
    // passed on: a call with 20 passes 15.
    const int64_t script = count > 0 ? Index(a[0]) : -1;
    if (!GetResource<kScripts>(g, script)) return RuntimeError(g, "Trying to execute non-existing script.", false);
    if (!CallScript(g, static_cast<int32_t>(script), self, other, r, a + 1, std::min(count - 1, 15))) {
        // A failed call reports the recorded message and then clears it, so it is not reported
        // again.
        RuntimeError(g, g.recordedMessage, false);
        ClearRecordedError(g);
    }
}

// --- time lines -------------------------------------------------------------------------

constexpr char kDeleteTimeline[] = "Trying to delete non-existing timeline.";

// A code action with the text, compiled; false when compiling failed (it was reported).
bool CodeAction(RGame& g, const RValue& text, CAction& out) {
    // Builds the code action and then hands it to PrepareAction; its result tells whether the
    // action may be used.
    out = CAction::CodeAction(std::string(text.str.view()));
    return PrepareAction(g, out);
}

FN(FnTimelineMomentAdd) {
    CTimeLine* t = GetResource<kTimeLines>(g, Index(a[0]));
    if (!t) return;
    CAction action;
    // A missing time line, or code that did not prepare, adds nothing and reports nothing here.
    if (CodeAction(g, a[2], action)) t->AddAction(Int(a[1]), action);
}

// --- objects ----------------------------------------------------------------------------

constexpr char kDeleteObject[] = "Trying to delete non-existing object.";

// An event type and number that an object can hold.
bool EventInRange(const RValue& type, const RValue& number) {
    const int64_t t = Index(type), n = Index(number);
    // The type must be below kEventTypes and the number below kMaxEventNumber.
    return t >= 0 && t < kEventTypes && n >= 0 && n < CObject::kMaxEventNumber;
}

FN(FnObjectIsAncestor) {
    // A missing first object gives -1 rather than 0.
    if (!ResourceExists(g, kObjects, Index(a[0]))) return r.SetReal(-1);
    const RObjectList list{g.objects, g.resourceExists[kObjects]};
    r.SetReal(list.IsAncestor(Int(a[1]), Int(a[0])) ? 1 : 0);
}

FN(FnObjectSetParent) {
    CObject* o = GetResource<kObjects>(g, Index(a[0]));
    if (!o) return;
    const int32_t self = Int(a[0]), parent = Int(a[1]);
    // A negative parent removes the parent without any further checks.
    if (parent < 0) {
        o->parent = -1;
    } else {
        if (!GetResource<kObjects>(g, parent)) return RuntimeError(g, "Setting a non-existing parent.", false);
        const RObjectList list{g.objects, g.resourceExists[kObjects]};
        // Refuses the object itself as its parent, and any parent for which IsAncestor(self,
        // parent) holds.
        if (parent == self || list.IsAncestor(self, parent))
            return RuntimeError(g, "Creating a cycle in the parent relation.", false);
        o->parent = parent;
    }
    // The dispatch is rebuilt after either change of parent.
    BuildDispatch(g);
}

FN(FnObjectEventClear) {
    CObject* o = GetResource<kObjects>(g, Index(a[0]));
    if (!o || !EventInRange(a[1], a[2])) return;
    std::vector<CEvent>& list = o->events[Int(a[1])];
    // A number past the object's list of that type does nothing. Otherwise only the actions are
    // cleared and the event keeps its place.
    if (Int(a[2]) >= static_cast<int32_t>(list.size())) return;
    list[Int(a[2])].actions.clear();
    BuildDispatch(g);
}

FN(FnObjectEventAdd) {
    CObject* o = GetResource<kObjects>(g, Index(a[0]));
    if (!o || !EventInRange(a[1], a[2])) return;
    CEvent& event = o->Event(Int(a[1]), Int(a[2]));
    CAction action;
    if (CodeAction(g, a[3], action)) event.actions.push_back(action);
    // The dispatch is rebuilt even when the code did not prepare and nothing was added.
    BuildDispatch(g);
}

// Gives FnDelete a function of exactly the type void(RGame&) for its After argument.
void RebuildDispatch(RGame& g) { BuildDispatch(g); }

FN(FnObjectAdd) {
    r.SetReal(AddResource<kObjects>(g, [](CObject&) { return true; }));
    BuildDispatch(g);
}

// --- rooms ------------------------------------------------------------------------------

constexpr char kDuplicateRoom[] = "Trying to duplicate non-existing room.";
constexpr char kAssignRoom[] = "Error assigning a room.";

FN(FnRoomSetBackgroundColor) {
    // Sets the colour and whether it is drawn; a missing room does nothing.
    if (CRoom* room = GetResource<kRooms>(g, Index(a[0]))) room->backgroundColor = Int(a[1]), room->drawBackgroundColor = Flag(a[2]);
}

// Layer or view `which` of the room, or null when either is missing.
template <typename T>
T* RoomPart(RGame& g, const RValue* a, std::array<T, CRoom::kLayers> CRoom::*parts) {
    CRoom* room = GetResource<kRooms>(g, Index(a[0]));
    const int64_t which = Index(a[1]);
    // which must be 0 to kLayers - 1. The same bound serves views, since both arrays have kLayers
    // entries.
    return room && which >= 0 && which < CRoom::kLayers ? &((*room).*parts)[which] : nullptr;
}

FN(FnRoomSetBackground) {
    CBack* b = RoomPart(g, a, &CRoom::backgrounds);
    if (!b) return;
    // Arguments 2 to 11: visible, foreground, background index, x, y, horizontal and vertical
    // tiling, speeds and alpha. The scales are reset to 1.
    b->visible = Flag(a[2]), b->foreground = Flag(a[3]), b->background = Int(a[4]);
    b->x = a[5].real, b->y = a[6].real, b->tileH = Flag(a[7]), b->tileV = Flag(a[8]);
    b->hspeed = a[9].real, b->vspeed = a[10].real, b->alpha = a[11].real;
    b->xscale = b->yscale = 1;
}

FN(FnRoomSetView) {
    CView* v = RoomPart(g, a, &CRoom::views);
    if (!v) return;
    v->visible = Flag(a[2]);
    // The 13 integer view fields take a[3] to a[15] in this order.
    int32_t* fields[13] = {&v->viewX, &v->viewY, &v->viewWidth, &v->viewHeight, &v->portX, &v->portY, &v->portWidth,
                           &v->portHeight, &v->hborder, &v->vborder, &v->hspeed, &v->vspeed, &v->follow};
    for (int i = 0; i < 13; ++i) *fields[i] = Int(a[3 + i]);
}

FN(FnRoomInstanceAdd) {
    CRoom* room = GetResource<kRooms>(g, Index(a[0]));
    // -1 when the room does not exist; otherwise the result of AddInstance.
    r.SetReal(room ? room->AddInstance(g, a[1].real, a[2].real, Int(a[3])) : -1);
}

// Tiles: room, background, left, top, width, height, x, y, depth, and with `Ext` the
// scales and alpha.
template <bool Ext>
FN(FnRoomTileAdd) {
    // r is -1 first, so every early return gives -1. The background is checked before the room, so
    // a missing background is reported even when the room is missing too.
    r.SetReal(-1);
    if (!GetResource<kBackgrounds>(g, Index(a[1]))) return RuntimeError(g, "Background does not exist.", false);
    CRoom* room = GetResource<kRooms>(g, Index(a[0]));
    if (!room) return;
    RTile t;
    t.background = Int(a[1]);
    t.left = Int(a[2]), t.top = Int(a[3]), t.width = Int(a[4]), t.height = Int(a[5]);
    t.x = a[6].real, t.y = a[7].real, t.depth = a[8].real;
    // Only the extended form sets scales and alpha (a[9] to a[11]); the other keeps RTile's
    // defaults.
    if constexpr (Ext) t.xscale = a[9].real, t.yscale = a[10].real, t.alpha = a[11].real;
    r.SetReal(room->AddTile(g, t));
}

// The getters and setters, one small function per field.
double PathLength(const CPath& p) { return p.length; }
double PathKind(const CPath& p) { return p.kind; }
double PathClosed(const CPath& p) { return p.closed ? 1 : 0; }
double PathPrecision(const CPath& p) { return p.precision; }
// The number of defining points.
double PathNumber(const CPath& p) { return static_cast<double>(p.points.size()); }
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

void TimelineClear(CTimeLine& t, const RValue*) { t.Clear(); }
void TimelineMomentClear(CTimeLine& t, const RValue* a) { t.ClearMoment(Int(a[0])); }

double ObjectSprite(const CObject& o) { return o.sprite; }
double ObjectSolid(const CObject& o) { return o.solid ? 1 : 0; }
double ObjectVisible(const CObject& o) { return o.visible ? 1 : 0; }
double ObjectDepth(const CObject& o) { return o.depth; }
double ObjectPersistent(const CObject& o) { return o.persistent ? 1 : 0; }
double ObjectMask(const CObject& o) { return o.mask; }
double ObjectParent(const CObject& o) { return o.parent; }
void ObjectSetSprite(CObject& o, const RValue* a) { o.sprite = Int(a[0]); }
void ObjectSetSolid(CObject& o, const RValue* a) { o.solid = Flag(a[0]); }
void ObjectSetVisible(CObject& o, const RValue* a) { o.visible = Flag(a[0]); }
void ObjectSetDepth(CObject& o, const RValue* a) { o.depth = Int(a[0]); }
void ObjectSetPersistent(CObject& o, const RValue* a) { o.persistent = Flag(a[0]); }
void ObjectSetMask(CObject& o, const RValue* a) { o.mask = Int(a[0]); }

void RoomSetWidth(CRoom& r, const RValue* a) { r.width = Int(a[0]); }
void RoomSetHeight(CRoom& r, const RValue* a) { r.height = Int(a[0]); }
void RoomSetCaption(CRoom& r, const RValue* a) { r.caption = std::string(a[0].str.view()); }
void RoomSetPersistent(CRoom& r, const RValue* a) { r.persistent = Flag(a[0]); }
void RoomSetCode(CRoom& r, const RValue* a) { r.creationCode = std::string(a[0].str.view()); }
void RoomSetViewEnabled(CRoom& r, const RValue* a) { r.viewsEnabled = Flag(a[0]); }
void RoomInstanceClear(CRoom& r, const RValue*) { r.instances.clear(); }
void RoomTileClear(CRoom& r, const RValue*) { r.tiles.clear(); }

#undef FN

// Each entry gives the game-code name, the handler and the argument count; script_execute takes
// any number of arguments. Several names share a handler, such as font_name and font_get_name.
const RFunctionDefinition kFunctions[] = {
    {"font_exists", FnExists<kFonts>, 1},
    {"font_name", FnName<kFonts>, 1},
    {"font_get_name", FnName<kFonts>, 1},
    {"font_get_fontname", FnFontGetFontname, 1},
    {"font_get_size", FnGet<kFonts, FontSize>, 1},
    {"font_get_bold", FnGet<kFonts, FontBold>, 1},
    {"font_get_italic", FnGet<kFonts, FontItalic>, 1},
    {"font_get_first", FnGet<kFonts, FontFirst>, 1},
    {"font_get_last", FnGet<kFonts, FontLast>, 1},
    {"font_add", FnFontAdd, 6},
    {"font_replace", FnFontReplace, 7},
    {"font_add_sprite", FnFontAddSprite, 4},
    {"font_replace_sprite", FnFontReplaceSprite, 5},
    {"font_delete", FnFontDelete, 1},
    {"path_exists", FnExists<kPaths>, 1},
    {"path_name", FnName<kPaths>, 1},
    {"path_get_name", FnName<kPaths>, 1},
    {"path_get_length", FnGet<kPaths, PathLength>, 1},
    {"path_get_kind", FnGet<kPaths, PathKind>, 1},
    {"path_get_closed", FnGet<kPaths, PathClosed>, 1},
    {"path_get_precision", FnGet<kPaths, PathPrecision>, 1},
    {"path_get_number", FnGet<kPaths, PathNumber>, 1},
    {"path_get_point_x", FnPathPoint<&RPathPoint::x>, 2},
    {"path_get_point_y", FnPathPoint<&RPathPoint::y>, 2},
    {"path_get_point_speed", FnPathPoint<&RPathPoint::speed>, 2},
    {"path_get_x", FnPathAt<&RPathPoint::x>, 2},
    {"path_get_y", FnPathAt<&RPathPoint::y>, 2},
    {"path_get_speed", FnPathAt<&RPathPoint::speed>, 2},
    {"path_set_kind", FnSet<kPaths, PathSetKind>, 2},
    {"path_set_closed", FnSet<kPaths, PathSetClosed>, 2},
    {"path_set_precision", FnSet<kPaths, PathSetPrecision>, 2},
    {"path_add", FnAdd<kPaths>, 0},
    {"path_duplicate", FnDuplicate<kPaths, kDuplicatePath>, 1},
    {"path_assign", FnAssign<kPaths, kAssignPath>, 2},
    {"path_append", FnPathAppend, 2},
    {"path_delete", FnDelete<kPaths, kDeletePath>, 1},
    {"path_add_point", FnSet<kPaths, PathAddPoint>, 4},
    {"path_insert_point", FnSet<kPaths, PathInsertPoint>, 5},
    {"path_change_point", FnSet<kPaths, PathChangePoint>, 5},
    {"path_delete_point", FnSet<kPaths, PathDeletePoint>, 2},
    {"path_clear_points", FnSet<kPaths, PathClearPoints>, 1},
    {"path_reverse", FnSet<kPaths, PathReverse>, 1},
    {"path_mirror", FnSet<kPaths, PathMirror>, 1},
    {"path_flip", FnSet<kPaths, PathFlip>, 1},
    {"path_rotate", FnSet<kPaths, PathRotate>, 2},
    {"path_scale", FnSet<kPaths, PathScale>, 3},
    {"path_shift", FnSet<kPaths, PathShift>, 3},
    {"script_exists", FnExists<kScripts>, 1},
    {"script_name", FnName<kScripts>, 1},
    {"script_get_name", FnName<kScripts>, 1},
    {"script_get_text", FnScriptGetText, 1},
    {"script_execute", FnScriptExecute, kAnyArguments},
    {"timeline_exists", FnExists<kTimeLines>, 1},
    {"timeline_name", FnName<kTimeLines>, 1},
    {"timeline_get_name", FnName<kTimeLines>, 1},
    {"timeline_add", FnAdd<kTimeLines>, 0},
    {"timeline_delete", FnDelete<kTimeLines, kDeleteTimeline>, 1},
    {"timeline_clear", FnSet<kTimeLines, TimelineClear>, 1},
    {"timeline_moment_clear", FnSet<kTimeLines, TimelineMomentClear>, 2},
    {"timeline_moment_add", FnTimelineMomentAdd, 3},
    {"object_exists", FnExists<kObjects>, 1},
    {"object_name", FnName<kObjects>, 1},
    {"object_get_name", FnName<kObjects>, 1},
    {"object_get_sprite", FnGet<kObjects, ObjectSprite>, 1},
    {"object_get_solid", FnGet<kObjects, ObjectSolid>, 1},
    {"object_get_visible", FnGet<kObjects, ObjectVisible>, 1},
    {"object_get_depth", FnGet<kObjects, ObjectDepth>, 1},
    {"object_get_persistent", FnGet<kObjects, ObjectPersistent>, 1},
    {"object_get_mask", FnGet<kObjects, ObjectMask>, 1},
    {"object_get_parent", FnGet<kObjects, ObjectParent>, 1},
    {"object_is_ancestor", FnObjectIsAncestor, 2},
    {"object_set_sprite", FnSet<kObjects, ObjectSetSprite>, 2},
    {"object_set_solid", FnSet<kObjects, ObjectSetSolid>, 2},
    {"object_set_visible", FnSet<kObjects, ObjectSetVisible>, 2},
    {"object_set_depth", FnSet<kObjects, ObjectSetDepth>, 2},
    {"object_set_persistent", FnSet<kObjects, ObjectSetPersistent>, 2},
    {"object_set_mask", FnSet<kObjects, ObjectSetMask>, 2},
    {"object_set_parent", FnObjectSetParent, 2},
    {"object_add", FnObjectAdd, 0},
    {"object_delete", FnDelete<kObjects, kDeleteObject, RebuildDispatch>, 1},
    {"object_event_clear", FnObjectEventClear, 3},
    {"object_event_add", FnObjectEventAdd, 4},
    {"room_exists", FnExists<kRooms>, 1},
    {"room_name", FnName<kRooms>, 1},
    {"room_get_name", FnName<kRooms>, 1},
    {"room_set_width", FnSet<kRooms, RoomSetWidth>, 2},
    {"room_set_height", FnSet<kRooms, RoomSetHeight>, 2},
    {"room_set_caption", FnSet<kRooms, RoomSetCaption>, 2},
    {"room_set_persistent", FnSet<kRooms, RoomSetPersistent>, 2},
    {"room_set_code", FnSet<kRooms, RoomSetCode>, 2},
    {"room_set_background_color", FnRoomSetBackgroundColor, 3},
    {"room_set_background", FnRoomSetBackground, 12},
    {"room_set_view", FnRoomSetView, 16},
    {"room_set_view_enabled", FnSet<kRooms, RoomSetViewEnabled>, 2},
    {"room_add", FnAdd<kRooms>, 0},
    {"room_duplicate", FnDuplicate<kRooms, kDuplicateRoom>, 1},
    {"room_assign", FnAssign<kRooms, kAssignRoom>, 2},
    {"room_instance_add", FnRoomInstanceAdd, 4},
    {"room_instance_clear", FnSet<kRooms, RoomInstanceClear>, 1},
    {"room_tile_add", FnRoomTileAdd<false>, 9},
    {"room_tile_add_ext", FnRoomTileAdd<true>, 12},
    {"room_tile_clear", FnSet<kRooms, RoomTileClear>, 1},
};

}  // namespace

// The image-resource functions are registered before this table.
void RegisterResourceFunctions() {
    RegisterImageResourceFunctions();
    RegisterFunctions(kFunctions);
}
