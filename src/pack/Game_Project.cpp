/*
 * Converts a game's resources to a project folder of JSON, code, PNG and data files and back.
 * CProjectWriter picks a file stem for each existing resource, writes one JSON file per resource
 * with its side files, and writes game.json last. CProjectReader takes the code page from
 * game.json before converting its texts, scans the resource folders to fix every index and name,
 * then reads the game fields and the resources, so names resolve anywhere. Each record's field
 * list is a template run with RJsonIn to read and check, or with RJsonOut to write. ReadProject
 * stops at the first problem; CheckProject gathers all of them.
 */
#include "pack/Game_Project.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "platform/Platform_CodePage.h"
#include "platform/Platform_File.h"
#include "platform/Platform_Png.h"
#include "resources/Resource_Tables.h"

using Json = nlohmann::ordered_json;

namespace {

// Indexed by resource kind, so the order must follow EResourceKind. The same names are the
// folders, the keys of "slots" in game.json and the kind named in error messages.
const char* const kKindFolders[kResourceKinds] = {"sounds", "sprites", "backgrounds", "paths", "scripts",
                                                  "fonts", "timelines", "objects", "rooms"};
// Indexed by event type; each name is the part of an event key before the colon, and ParseEventKey
// searches this table for it.
const char* const kEventTypeNames[kEventTypes] = {"create", "destroy", "alarm", "step", "collision", "keyboard",
                                                  "mouse", "other", "draw", "keypress", "keyrelease", "trigger"};
// A shape's position here is the shape number passed to BuildMasks; projects write and read the
// name, never the number.
const char* const kMaskShapes[] = {"precise", "rectangle", "ellipse", "diamond"};
// The largest resource and trigger indices a project may use (slot counts go one further).
constexpr int32_t kMaxIndex = 1000000;
// Triggers are read into a vector indexed by their index, so this bounds the size that vector can
// grow to.
constexpr int32_t kMaxTriggerIndex = 100000;
// The largest font a project has drawn from a system font, in points.
constexpr int32_t kMaxFontSize = 1000;
// A box kind's position here is the number BuildMasks takes; only "manual" (position 2) carries an
// explicit bbox in a project.
const char* const kMaskBoxes[] = {"automatic", "full", "manual"};

// ---------------------------------------------------------------------------------------
// Names: how resources refer to each other and what their files are called.

// A name that can stand as a file name as it is.
bool PlainFileName(const std::string& name) {
    // A leading dot is refused so that no resource file becomes ".json", "..json" or a hidden
    // file; the length cap keeps paths short.
    if (name.empty() || name.size() > 100 || name[0] == '.') return false;
    for (unsigned char c : name)
        if (!std::isalnum(c) && c != '_' && c != '-' && c != '.' && c != ' ') return false;
    return true;
}

// Every byte that is not a letter, digit, '_' or '-' becomes '_', after cutting to 60 bytes: "my
// obj!" gives "my_obj_". Different names can give the same part, so callers add a "~index" suffix
// to keep files apart.
std::string SafeFilePart(const std::string& name) {
    std::string out;
    for (unsigned char c : name.substr(0, 60)) out += std::isalnum(c) || c == '_' || c == '-' ? char(c) : '_';
    return out.empty() ? "unnamed" : out;
}

// Lowers byte by byte; used to count names that differ only in letter case as the same file name.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// ---------------------------------------------------------------------------------------
// Texts: project files are UTF-8, the game's texts bytes of its code page.

const char kUtf8Mark[] = "\xEF\xBB\xBF";
// Bounds the nesting ParseJson accepts, checked by its parser callback.
constexpr int kMaxJsonDepth = 100;

// Only for messages: 1252 gives "Windows-1252".
std::string CodePageName(int32_t codePage) { return "Windows-" + std::to_string(codePage); }

// Every text of a JSON value, keys included, from the code page to UTF-8.
Json TextsToUtf8(const Json& j, int32_t codePage) {
    // Numbers, booleans and null are returned unchanged by the last line; only strings and object
    // keys are converted.
    if (j.is_string()) return Platform::CodePageToUtf8(j.get<std::string>(), codePage);
    if (j.is_array()) {
        Json out = Json::array();
        for (const Json& x : j) out.push_back(TextsToUtf8(x, codePage));
        return out;
    }
    if (j.is_object()) {
        Json out = Json::object();
        // The ordered JSON type keeps keys in insertion order, so the converted object keeps the
        // field order of the original.
        for (auto it = j.begin(); it != j.end(); ++it) out[Platform::CodePageToUtf8(it.key(), codePage)] = TextsToUtf8(it.value(), codePage);
        return out;
    }
    return j;
}

// Code in game data breaks its lines with a carriage return and a line feed, as the
// editors of these games wrote it; code files in a project with line feeds alone. Texts
// with other line ends (a carriage return or a line feed alone) are kept as they are both
// ways, so that every text comes back the same.
std::string LineFeedsOnly(const std::string& text) {
    // First pass: any carriage return not followed by a line feed, or any line feed not preceded
    // by one, means the text is returned untouched. "a\r\nb" is converted; "a\nb\r\n" is not.
    for (size_t i = 0; i < text.size(); ++i) {
        const bool loneReturn = text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n');
        const bool loneFeed = text[i] == '\n' && (i == 0 || text[i - 1] != '\r');
        if (loneReturn || loneFeed) return text;
    }
    std::string out;
    out.reserve(text.size());
    // Dropping every carriage return is enough here, because the first pass proved each one stands
    // just before a line feed: "a\r\nb" becomes "a\nb".
    for (char c : text)
        if (c != '\r') out += c;
    return out;
}

// The reading direction of LineFeedsOnly, applied by FileText to each code file after it is
// converted to the code page.
std::string CarriageReturnsAndLineFeeds(const std::string& text) {
    // A text that already holds a carriage return is returned as it stands; otherwise every line
    // feed gets a carriage return before it, so "a\nb" becomes "a\r\nb".
    if (text.find('\r') != std::string::npos) return text;
    std::string out;
    // The extra sixteenth is only a capacity guess for the added carriage returns, as if one line
    // ended every 16 bytes.
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// Converts one UTF-8 text to the code page; a character the code page cannot hold throws an
// EProjectError naming the file and the field.
std::string TextToCodePage(const std::string& text, int32_t codePage, const std::string& file, const std::string& field) {
    std::string out;
    if (!Platform::Utf8ToCodePage(text, out, codePage))
        throw EProjectError(file, field, "'" + text + "' has characters that " + CodePageName(codePage) + " does not have");
    return out;
}

// The inverse, naming the field of a text the code page cannot hold.
Json TextsToCodePage(const Json& j, int32_t codePage, const std::string& file, const std::string& field = "") {
    // Builds the dotted path of a member for messages: with field "settings" the key "caption"
    // becomes "settings.caption"; at the top level the key stands alone. Array elements are named
    // with "[i]" instead.
    const auto at = [&](const std::string& key) { return field.empty() ? key : field + "." + key; };
    if (j.is_string()) return TextToCodePage(j.get<std::string>(), codePage, file, field);
    if (j.is_array()) {
        Json out = Json::array();
        for (size_t i = 0; i < j.size(); ++i) out.push_back(TextsToCodePage(j[i], codePage, file, field + "[" + std::to_string(i) + "]"));
        return out;
    }
    if (j.is_object()) {
        Json out = Json::object();
        for (auto it = j.begin(); it != j.end(); ++it)
            out[TextToCodePage(it.key(), codePage, file, at(it.key()))] = TextsToCodePage(it.value(), codePage, file, at(it.key()));
        return out;
    }
    return j;
}

// The resources of one kind as the project sees them: names by index and back.
struct RKindNames {
    // One entry per slot; empty slots keep an empty name and a false entry in exists, so the two
    // vectors always have the same length.
    std::vector<std::string> names;  // by index
    std::vector<bool> exists;
    // The first index registered under each name; duplicates names those registered more than
    // once.
    std::map<std::string, int32_t> byName;
    std::set<std::string> duplicates;

    void Add(int32_t index, const std::string& name) {
        // Grows names and exists together (comma operator) so that exists stays parallel to names.
        if (index >= static_cast<int32_t>(names.size())) names.resize(index + 1), exists.resize(index + 1);
        names[index] = name;
        exists[index] = true;
        // emplace keeps the first index for a name, so a later slot with the same name leaves
        // byName pointing at the earlier one and only marks the name as duplicate.
        if (!byName.emplace(name, index).second) duplicates.insert(name);
    }
    // What a reference to `index` is written as: the name when it names only that slot.
    Json Ref(int32_t index) const {
        // A negative index means no resource and is written as JSON null, which ResolveRef reads
        // back as -1.
        if (index < 0) return nullptr;
        // The name is written only when that slot exists and no other slot shares its name;
        // otherwise the number is written. Two sprites named "spr" at 3 and 5 are referred to as 3
        // and 5.
        if (index < static_cast<int32_t>(names.size()) && exists[index] && !duplicates.count(names[index]))
            return names[index];
        return index;
    }
};

struct RNames {
    // One table of names per kind; the reader and writer each keep one and hand a pointer to
    // RJsonIn and RJsonOut for references.
    std::array<RKindNames, kResourceKinds> kinds;
};

// ---------------------------------------------------------------------------------------
// Reading fields: every JSON value is checked, and a problem names the file and the field.

struct RJsonIn {
    // The object being read, held by reference: it must outlive this reader, which Sub and Array
    // rely on when they wrap child values.
    const Json& j;
    std::string file;
    // The dotted path of this object inside its file, ending with a dot ("settings." or
    // "rooms[2]."), put before every field named in a message.
    std::string prefix;
    const RNames* names = nullptr;
    // Every field name asked for through Find, present or not; Finish reports the keys that are
    // not in it.
    std::set<std::string> known;

    [[noreturn]] void Fail(const std::string& field, const std::string& message) const {
        throw EProjectError(file, prefix + field, message);
    }
    // Records the name before looking, so a field the reader asks about is accepted by Finish even
    // when the reader then ignores it. Returns a pointer into j or null when the key is absent.
    const Json* Find(const char* name) {
        known.insert(name);
        auto it = j.find(name);
        return it == j.end() ? nullptr : &*it;
    }
    void operator()(const char* name, bool& v) {
        if (const Json* x = Find(name)) {
            if (!x->is_boolean()) Fail(name, "expected true or false");
            v = x->get<bool>();
        }
    }
    void operator()(const char* name, int32_t& v) {
        if (const Json* x = Find(name)) {
            // The range check runs on the 64-bit value before the narrowing get, so a number
            // beyond 32 bits is refused instead of wrapped.
            if (!x->is_number_integer() || x->get<int64_t>() < INT32_MIN || x->get<int64_t>() > INT32_MAX)
                Fail(name, "expected a whole number");
            v = x->get<int32_t>();
        }
    }
    void operator()(const char* name, double& v) {
        if (const Json* x = Find(name)) {
            // Integers are accepted too and converted to double.
            if (!x->is_number()) Fail(name, "expected a number");
            v = x->get<double>();
        }
    }
    // A number the game data stores as a whole one: a fraction would be lost, so it is refused.
    void Whole(const char* name, double& v) {
        if (const Json* x = Find(name)) {
            if (!x->is_number()) Fail(name, "expected a number");
            const double d = x->get<double>();
            // A fraction or a value outside 32 bits is refused. For 2.5 the message says the game
            // stores 2.5 as 2 (the clamped value cast to integer); for 1e12 it shows 2147483647.
            if (d != std::trunc(d) || d < INT32_MIN || d > INT32_MAX)
                Fail(name, "expected a whole number (the game stores " + x->dump() + " as " +
                               std::to_string(static_cast<int64_t>(std::clamp<double>(d, INT32_MIN, INT32_MAX))) + ")");
            v = d;
        }
    }
    void operator()(const char* name, std::string& v) {
        if (const Json* x = Find(name)) {
            if (!x->is_string()) Fail(name, "expected a text");
            v = x->get<std::string>();
        }
    }
    // A reference to a resource: its name, its index or null (none).
    void Ref(const char* name, int32_t& v, EResourceKind kind) {
        // An absent field leaves v unchanged, so the record keeps its default reference.
        const Json* x = Find(name);
        if (!x) return;
        v = ResolveRef(*x, kind, name);
    }
    // Null gives -1. An integer is taken as the index as written, which is how the writer stores
    // references to unnamed, empty or duplicate-named slots; only a name is looked up, among the
    // names Scan registered for that kind. names must be set for a name to resolve.
    int32_t ResolveRef(const Json& x, EResourceKind kind, const std::string& field) const {
        if (x.is_null()) return -1;
        if (x.is_number_integer()) return static_cast<int32_t>(x.get<int64_t>());
        if (!x.is_string()) Fail(field, "expected a resource name, an index or null");
        const RKindNames& k = names->kinds[kind];
        auto it = k.byName.find(x.get<std::string>());
        if (it == k.byName.end()) Fail(field, std::string("no resource named '") + x.get<std::string>() + "' in " +
                                                  kKindFolders[kind]);
        return it->second;
    }
    // Unknown fields are mistakes (a misspelt name would otherwise be ignored silently).
    void Finish() const {
        // A value that is not an object is reported against the path without its trailing dot, so
        // prefix "settings." gives field "settings".
        if (!j.is_object()) throw EProjectError(file, prefix.empty() ? "" : prefix.substr(0, prefix.size() - 1),
                                                "expected an object");
        // Must run after every field of the object has been asked for through Find, or a field
        // read later would be reported as unknown here.
        for (auto it = j.begin(); it != j.end(); ++it)
            if (!known.count(it.key())) Fail(it.key(), "unknown field");
    }
    // The child gets a fresh known set and the path "parent.field.", so its unknown keys are
    // reported with the full path; it holds the child by reference.
    RJsonIn Sub(const Json& child, const std::string& field) const {
        if (!child.is_object()) Fail(field, "expected an object");
        return RJsonIn{child, file, prefix + field + ".", names, {}};
    }
};

// Writing fields.
struct RJsonOut {
    // Writes into j with the same field names the field lists give RJsonIn, so one list describes
    // both directions.
    Json& j;
    const RNames* names = nullptr;
    template <typename T>
    void operator()(const char* name, const T& v) { j[name] = v; }
    // Stored as an integer, the form RJsonIn::Whole insists on when reading; the cast truncates
    // toward zero.
    void Whole(const char* name, double v) { j[name] = static_cast<int64_t>(v); }
    // Written as a name, an index or null according to RKindNames::Ref.
    void Ref(const char* name, int32_t v, EResourceKind kind) { j[name] = names->kinds[kind].Ref(v); }
};

// Drops the fields whose value is the default, so a file says only what is particular.
Json WithoutDefaults(Json j, const Json& defaults) {
    // A field is kept when the defaults lack its key or hold a different value; absent fields
    // leave the reader's default-constructed record as it is, so the record reads back the same.
    Json out = Json::object();
    for (auto it = j.begin(); it != j.end(); ++it) {
        auto d = defaults.find(it.key());
        if (d == defaults.end() || *d != it.value()) out[it.key()] = it.value();
    }
    return out;
}

// Runs the field list twice, once on the value and once on a default-constructed T, and keeps only
// the fields that differ.
template <typename T, typename F>
Json WriteFields(const T& value, const RNames* names, F fields) {
    Json j = Json::object(), d = Json::object();
    RJsonOut out{j, names}, def{d, names};
    // The field lists take non-const references so that RJsonIn can fill them; RJsonOut only reads
    // the members, which makes the const_cast harmless here.
    fields(out, const_cast<T&>(value));
    // The reader starts from a default-constructed record too, so a field omitted because it
    // matches this default reads back as the same value.
    T defaults{};
    fields(def, defaults);
    return WithoutDefaults(j, d);
}

// The field lists, one per record, used in both directions.

template <typename V>
void SettingsFields(V& v, RGameSettings& s) {
    // Each call pairs one JSON key with one member; RJsonIn reads and checks it, RJsonOut writes
    // it, so a key added here is both written and accepted. The order of the calls is the order of
    // keys in the written file.
    v("full_screen", s.fullScreen);
    v("interpolate", s.interpolate);
    v("no_border", s.noBorder);
    v("show_cursor", s.showCursor);
    v("scaling", s.scaling);
    v("resizable", s.resizable);
    v("stay_on_top", s.stayOnTop);
    v("outside_color", s.outsideColor);
    v("set_resolution", s.setResolution);
    v("color_depth", s.colorDepth);
    v("resolution", s.resolution);
    v("frequency", s.frequency);
    v("no_caption_buttons", s.noCaptionButtons);
    v("vertical_sync", s.verticalSync);
    v("block_screen_saver", s.blockScreenSaver);
    v("key_f4", s.keyF4);
    v("key_f1", s.keyF1);
    v("key_esc", s.keyEsc);
    v("key_f5_f6", s.keyF5F6);
    v("key_f9", s.keyF9);
    v("close_as_esc", s.closeAsEsc);
    v("priority", s.priority);
    v("freeze_when_inactive", s.freezeWhenInactive);
    v("show_progress_bar", s.showProgressBar);
    v("transparent_loading_image", s.transparentLoadingImage);
    v("loading_alpha", s.loadingAlpha);
    v("stretch_bar_image", s.stretchBarImage);
    v("show_errors", s.showErrors);
    v("log_errors", s.logErrors);
    v("abort_on_error", s.abortOnError);
    v("uninitialised_as_zero", s.uninitialisedAsZero);
}

template <typename V>
void InformationFields(V& v, RGameInformation& g) {
    v("background_color", g.backgroundColor);
    v("show_in_game_window", g.showInGameWindow);
    v("caption", g.caption);
    v("left", g.left);
    v("top", g.top);
    v("width", g.width);
    v("height", g.height);
    v("show_border", g.showBorder);
    v("sizeable", g.sizeable);
    v("stay_on_top", g.stayOnTop);
    v("pause_game", g.pauseGame);
}

template <typename V>
void IncludedFileFields(V& v, CDataFile& f) {
    v("file_name", f.fileName);
    v("source_path", f.sourcePath);
    v("data_present", f.dataPresent);
    v("size", f.size);
    v("export", f.exportKind);
    v("export_folder", f.exportFolder);
    v("overwrite", f.overwrite);
    v("free_after_export", f.freeAfterExport);
    v("remove_at_end", f.removeAtEnd);
}

template <typename V>
void SoundFields(V& v, CSound& s) {
    // Sound data is not in this list: the writer stores it as a separate file named by "data".
    v("kind", s.kind);
    v("file_type", s.fileType);
    v("file_name", s.fileName);
    v("effects", s.effects);
    v("volume", s.volume);
    v("pan", s.pan);
    v("preload", s.preload);
}

template <typename V>
void PathFields(V& v, CPath& p) {
    v("kind", p.kind);
    v("closed", p.closed);
    v("precision", p.precision);
}

template <typename V>
void FontFields(V& v, CFont& f) {
    v("font", f.fontName);
    v("size", f.size);
    v("bold", f.bold);
    v("italic", f.italic);
    v("first", f.first);
    v("last", f.last);
}

template <typename V>
void ObjectFields(V& v, CObject& o) {
    // References go through Ref, so they are written by name where possible and read back by name
    // or index.
    v.Ref("sprite", o.sprite, kSprites);
    v("solid", o.solid);
    v("visible", o.visible);
    v("depth", o.depth);
    v("persistent", o.persistent);
    v.Ref("parent", o.parent, kObjects);
    v.Ref("mask", o.mask, kSprites);
}

// code and argument lists are handled outside this list, since a code action's first argument goes
// to a separate file.
template <typename V>
void ActionFields(V& v, CAction& a) {
    v("library", a.libraryId);
    v("action", a.actionId);
    v("kind", a.kind);
    v("relative_option", a.mayBeRelative);
    v("question", a.isQuestion);
    v("applies_option", a.hasAppliesTo);
    v("execution", a.executionType);
    v("function", a.functionName);
    v("code", a.code);
    v("argument_count", a.argumentCount);
    v("relative", a.relative);
    v("not", a.negate);
}

template <typename V>
void RoomFields(V& v, CRoom& r) {
    v("caption", r.caption);
    v("width", r.width);
    v("height", r.height);
    v("speed", r.speed);
    v("persistent", r.persistent);
    v("background_color", r.backgroundColor);
    v("draw_background_color", r.drawBackgroundColor);
    v("views_enabled", r.viewsEnabled);
}

template <typename V>
void LayerFields(V& v, CBack& b) {
    v("visible", b.visible);
    v("foreground", b.foreground);
    v.Ref("background", b.background, kBackgrounds);
    // Layer positions and speeds are doubles the game stores whole, so Whole refuses fractions
    // when reading.
    v.Whole("x", b.x);
    v.Whole("y", b.y);
    v("tile_h", b.tileH);
    v("tile_v", b.tileV);
    v.Whole("hspeed", b.hspeed);
    v.Whole("vspeed", b.vspeed);
    v("stretch", b.stretch);
}

template <typename V>
void ViewFields(V& v, CView& w) {
    v("visible", w.visible);
    v("view_x", w.viewX);
    v("view_y", w.viewY);
    v("view_width", w.viewWidth);
    v("view_height", w.viewHeight);
    v("port_x", w.portX);
    v("port_y", w.portY);
    v("port_width", w.portWidth);
    v("port_height", w.portHeight);
    v("hborder", w.hborder);
    v("vborder", w.vborder);
    v("hspeed", w.hspeed);
    v("vspeed", w.vspeed);
    // The object a view follows, by name or index, or null for none.
    v.Ref("follow", w.follow, kObjects);
}

template <typename V>
void InstanceFields(V& v, RRoomInstance& i) {
    // Instance positions are doubles the game stores whole; Whole refuses fractions.
    v.Whole("x", i.x);
    v.Whole("y", i.y);
    v.Ref("object", i.object, kObjects);
    // The writer also writes id and object explicitly after WriteFields, so they appear even when
    // they match the defaults.
    v("id", i.id);
}

template <typename V>
void TileFields(V& v, RTile& t) {
    v.Whole("x", t.x);
    v.Whole("y", t.y);
    v.Ref("background", t.background, kBackgrounds);
    v("left", t.left);
    v("top", t.top);
    v("width", t.width);
    v("height", t.height);
    v.Whole("depth", t.depth);
    v("id", t.id);
}

template <typename V>
void FunctionFields(V& v, CExtensionFunction& f) {
    v("name", f.name);
    v("external_name", f.externalName);
    v("calling_convention", f.callingConvention);
    v("id", f.id);
    v("argument_count", f.argumentCount);
    v("result_type", f.resultType);
}

template <typename V>
void ExtensionFileFields(V& v, CExtensionFile& f) {
    v("file", f.fileName);
    v("kind", f.kind);
    v("init", f.initFunction);
    v("final", f.finalFunction);
}

// ---------------------------------------------------------------------------------------
// Event keys: "create", "alarm:3", "collision:obj_wall", "keypress:65", ...

std::string EventKey(int type, int32_t number, const RNames& names) {
    // The type name alone for create, destroy, step and draw with number 0; every other case
    // appends ":" and a number or, for collisions, an object name.
    std::string key = kEventTypeNames[type];
    const bool plain = type == kEventCreate || type == kEventDestroy || type == kEventStep || type == kEventDraw;
    if (number == 0 && plain) return key;
    // Only collision keys use a name: a collision with a uniquely named object gives
    // "collision:obj_wall", with an unnamed or duplicate-named object "collision:12". Other types
    // always give numbers, such as "alarm:3" or "step:1".
    const Json ref = names.kinds[kObjects].Ref(number);
    if (type == kEventCollision && ref.is_string()) return key + ":" + ref.get<std::string>();
    return key + ":" + std::to_string(number);
}

bool ParseEventKey(const std::string& key, const RNames& names, int& type, int32_t& number) {
    const size_t colon = key.find(':');
    const std::string name = key.substr(0, colon);
    type = -1;
    for (int t = 0; t < kEventTypes; ++t)
        if (name == kEventTypeNames[t]) type = t;
    if (type < 0) return false;
    number = 0;
    // A bare type name means number 0, the inverse of EventKey's plain keys; "alarm" alone is
    // accepted as alarm 0.
    if (colon == std::string::npos) return true;
    const std::string rest = key.substr(colon + 1);
    // At most seven digits keeps std::stoi within range (9999999 fits); an empty rest, as in
    // "alarm:", falls through to the name case.
    if (!rest.empty() && std::all_of(rest.begin(), rest.end(), [](unsigned char c) { return std::isdigit(c); }) &&
        rest.size() <= 7) {
        number = std::stoi(rest);
        return true;
    }
    // Names are accepted only for collisions: "keypress:A" is refused, while "collision:3" and
    // "collision:obj_wall" both work.
    if (type != kEventCollision) return false;
    auto it = names.kinds[kObjects].byName.find(rest);
    if (it == names.kinds[kObjects].byName.end()) return false;
    number = it->second;
    return true;
}

// ---------------------------------------------------------------------------------------
// Writing a project.

class CProjectWriter {
public:
    // tempDir_ keeps a reference to the caller's string, so the writer must not outlive it;
    // WriteProject builds and uses the writer within one call.
    CProjectWriter(const RResources& resources, const std::string& tempDir, const std::string& dir, int32_t codePage)
        : resources_(resources), tempDir_(tempDir), dir_(dir), codePage_(codePage) {}

    void Write();

private:
    const RResources& resources_;
    const std::string& tempDir_;  // where the package files of the loaded game are
    std::string dir_;
    int32_t codePage_;
    RNames names_;
    // Empty for empty slots; filled by AssignStems before any resource is written.
    std::array<std::vector<std::string>, kResourceKinds> stems_;  // file stem per slot

    // Creates the parent folders on every write, so callers may name files in folders that do not
    // exist yet; failure throws with the full path.
    void Bytes(const std::string& rel, const void* data, size_t size) {
        const std::string path = Platform::JoinPath(dir_, rel);
        Platform::CreateDirectories(Platform::DirectoryOf(path));
        if (!Platform::WriteFile(path, data, size)) throw EProjectError(path, "", "cannot write the file");
    }
    void Utf8(const std::string& rel, const std::string& utf8) { Bytes(rel, utf8.data(), utf8.size()); }
    // A game text (code) as a UTF-8 file.
    // A code file: the game's carriage returns and line feeds become line feeds.
    void Text(const std::string& rel, const std::string& text) {
        Utf8(rel, Platform::CodePageToUtf8(LineFeedsOnly(text), codePage_));
    }
    // Texts are converted to UTF-8 before dumping with an indent of two, and a final line feed
    // ends the file.
    void JsonFile(const std::string& rel, const Json& j) { Utf8(rel, TextsToUtf8(j, codePage_).dump(2) + "\n"); }
    void Png(const std::string& rel, int w, int h, const std::vector<uint32_t>& pixels) {
        std::vector<uint8_t> png;
        // EncodePngExact must succeed; failure names the relative path.
        if (!Platform::EncodePngExact(w, h, pixels, png)) throw EProjectError(rel, "", "cannot encode the image");
        Bytes(rel, png.data(), png.size());
    }
    // An image file, or null for an empty image (a PNG has at least one pixel).
    Json Image(const std::string& rel, const TBitmap32& b) {
        // The returned string is the relative path that the reader's Image decodes back; null
        // means an empty bitmap there.
        if (b.Empty()) return nullptr;
        Png(rel, b.width, b.height, b.pixels);
        return rel;
    }

    void AssignStems();
    Json Actions(const std::vector<CAction>& actions, const std::string& base, bool allowPlain);
    Json Resource(int kind, int32_t i);
    Json Sprite(const CSprite& s, const std::string& stem);
    Json Font(const CFont& f, const std::string& stem);
    Json Object(const CObject& o, const std::string& stem);
    Json Room(const CRoom& r, const std::string& stem);
    Json Package(const CExtensionPackage& p, size_t index);
};

// Two passes per kind: the first registers every existing name and counts names ignoring letter
// case, the second picks the stems from those counts.
void CProjectWriter::AssignStems() {
    for (int k = 0; k < kResourceKinds; ++k) {
        const auto& names = resources_.resourceNames[k];
        std::map<std::string, int> count;
        for (size_t i = 0; i < names.size(); ++i)
            if (ResourceExists(resources_, EResourceKind(k), i)) {
                names_.kinds[k].Add(static_cast<int32_t>(i), names[i]);
                ++count[Lower(names[i])];
            }
        stems_[k].resize(names.size());
        for (size_t i = 0; i < names.size(); ++i) {
            if (!ResourceExists(resources_, EResourceKind(k), i)) continue;
            // A name is used as it stands only when it is a valid file name, unique ignoring case
            // and not "index"; otherwise the stem is its safe part plus "~" and the slot. "Wall"
            // at 4 and "wall" at 9 give "Wall~4" and "wall~9". PlainFileName never allows '~', so
            // suffixed stems never meet plain ones.
            const bool plain = PlainFileName(names[i]) && count[Lower(names[i])] == 1 && Lower(names[i]) != "index";
            stems_[k][i] = plain ? names[i] : SafeFilePart(names[i]) + "~" + std::to_string(i);
        }
    }
}

Json CProjectWriter::Actions(const std::vector<CAction>& actions, const std::string& base, bool allowPlain) {
    // One plain code action is written as a bare code file name, which the reader's Actions
    // accepts as a string value.
    if (allowPlain && actions.size() == 1 && actions[0].IsPlainCode()) {
        Text(base + ".code", actions[0].argumentValues[0]);
        return base + ".code";
    }
    Json list = Json::array();
    for (size_t n = 0; n < actions.size(); ++n) {
        const CAction& a = actions[n];
        // Each action in a list has its own file name, "base_0.code", "base_1.code" and so on,
        // created only when the action has code.
        const std::string codeFile = base + "_" + std::to_string(n) + ".code";
        // A plain code action in a list is written as the code file name alone, which the reader
        // turns back into a code action.
        if (a.IsPlainCode()) {
            Text(codeFile, a.argumentValues[0]);
            list.push_back(codeFile);
            continue;
        }
        Json j = WriteFields(a, &names_, [](auto& v, CAction& x) { ActionFields(v, x); });
        if (!a.argumentKinds.empty()) j["argument_kinds"] = a.argumentKinds;
        // -1 is the default and is not written; -2 is written as "other", and any other target as
        // an object reference, matching what the reader accepts.
        if (a.appliesTo != -1)
            j["applies_to"] = a.appliesTo == -2 ? Json("other") : names_.kinds[kObjects].Ref(a.appliesTo);
        std::vector<std::string> args = a.argumentValues;
        // A code action that is not plain keeps its fields, and its first argument, the code, goes
        // to a file; the reader inserts that file's text back as the first argument.
        if (a.kind == kActionCode && !args.empty()) {
            Text(codeFile, args[0]);
            j["code_file"] = codeFile;
            args.erase(args.begin());
        }
        if (!args.empty()) j["arguments"] = args;
        list.push_back(j);
    }
    return list;
}

// Stored masks are described by the parameters that rebuild them exactly when there are
// such parameters; otherwise they are kept as images with their boxes.
Json CProjectWriter::Sprite(const CSprite& s, const std::string& stem) {
    Json j;
    // Written every time as a two-number array; the reader requires exactly two integers.
    j["origin"] = {s.xOrigin, s.yOrigin};
    Json images = Json::array();
    for (size_t i = 0; i < s.images.size(); ++i)
        images.push_back(Image("sprites/" + stem + "/" + std::to_string(i) + ".png", s.images[i]));
    j["images"] = images;
    // Without images no mask is described; the reader then builds masks with its defaults.
    if (s.images.empty()) return j;

    // Compares the serialized records byte for byte, so a mask description is written only when it
    // rebuilds every stored mask exactly.
    auto same = [&](const CSprite& built) {
        if (built.masks.size() != s.masks.size()) return false;
        for (size_t i = 0; i < s.masks.size(); ++i) {
            CStream a, b;
            s.masks[i].WriteRecord(a);
            built.masks[i].WriteRecord(b);
            if (a.Bytes() != b.Bytes()) return false;
        }
        return true;
    };
    // The candidate tolerances are 0 and every top byte (alpha) that occurs in any pixel.
    std::set<int32_t> tolerances{0};
    for (const TBitmap32& b : s.images)
        for (uint32_t p : b.pixels) tolerances.insert(static_cast<int32_t>(p >> 24));
    CSprite trial;
    trial.images = s.images;
    // Box kinds and shapes are tried in table order, and the tolerances only for the precise shape
    // with the automatic box; the first combination that rebuilds the masks is written.
    for (int32_t box = 0; box < 3; ++box)
        for (int32_t shape = 0; shape < 4; ++shape)
            for (int32_t tol : (shape == 0 && box == 0) ? tolerances : std::set<int32_t>{0}) {
                // The sprite's stored box is passed every time; the reader gets it back from
                // "bbox", which is written only for the manual box kind.
                trial.BuildMasks(s.separateMasks, box, s.left, s.top, s.right, s.bottom, shape, tol);
                if (!same(trial)) continue;
                Json m;
                m["separate"] = s.separateMasks;
                m["box"] = kMaskBoxes[box];
                if (box == 2) m["bbox"] = {s.left, s.top, s.right, s.bottom};
                m["shape"] = kMaskShapes[shape];
                // A tolerance of 0 is left out; the reader's default is 0.
                if (tol) m["tolerance"] = tol;
                j["mask"] = m;
                return j;
            }
    // When no combination rebuilds the masks, each mask is stored as an image with its box.
    Json m, files = Json::array(), boxes = Json::array();
    m["separate"] = s.separateMasks;
    for (size_t i = 0; i < s.masks.size(); ++i) {
        const TMask& k = s.masks[i];
        std::vector<uint32_t> px(k.bits.size());
        // A set bit becomes an opaque white pixel and a clear one opaque black; the reader takes
        // one colour byte above 127 as set.
        for (size_t p = 0; p < px.size(); ++p) px[p] = k.bits[p] ? 0xFFFFFFFFu : 0xFF000000u;
        const std::string rel = "sprites/" + stem + "/mask_" + std::to_string(i) + ".png";
        // A PNG needs at least one pixel, so an empty mask is written as null and comes back from
        // the reader as an empty bitmap.
        if (k.width >= 1 && k.height >= 1) {
            Png(rel, k.width, k.height, px);
            files.push_back(rel);
        } else {
            files.push_back(nullptr);
        }
        // One box per mask, written even when the mask file is null, as the reader expects one box
        // per file.
        boxes.push_back({k.left, k.top, k.right, k.bottom});
    }
    m["files"] = files;
    m["boxes"] = boxes;
    j["stored_masks"] = m;
    return j;
}

Json CProjectWriter::Font(const CFont& f, const std::string& stem) {
    Json j = WriteFields(f, &names_, [](auto& v, CFont& x) { FontFields(v, x); });
    Json glyphs = Json::array();
    // Each glyph as six numbers, the array the reader checks for.
    for (const RGlyph& g : f.glyphs) glyphs.push_back({g.x, g.y, g.width, g.height, g.advance, g.offset});
    j["glyphs"] = glyphs;
    // atlas_size is written whatever the atlas holds; the reader requires a given atlas image to
    // have exactly this size.
    j["atlas_size"] = {f.atlasWidth, f.atlasHeight};
    // The atlas is written only when it has a size and enough bytes to fill it.
    if (f.atlasWidth >= 1 && f.atlasHeight >= 1 &&
        f.atlas.size() >= static_cast<size_t>(f.atlasWidth) * f.atlasHeight) {
        std::vector<uint32_t> px(static_cast<size_t>(f.atlasWidth) * f.atlasHeight);
        // Each atlas byte goes into all three colour bytes of an opaque pixel; the reader takes
        // the lowest byte back.
        for (size_t p = 0; p < px.size(); ++p) px[p] = 0xFF000000u | f.atlas[p] * 0x010101u;
        const std::string rel = "fonts/" + stem + ".png";
        Png(rel, f.atlasWidth, f.atlasHeight, px);
        j["atlas"] = rel;
    }
    return j;
}

Json CProjectWriter::Object(const CObject& o, const std::string& stem) {
    Json j = WriteFields(o, &names_, [](auto& v, CObject& x) { ObjectFields(v, x); });
    Json events = Json::object();
    for (int type = 0; type < kEventTypes; ++type)
        for (size_t n = 0; n < o.events[type].size(); ++n) {
            const CEvent& e = o.events[type][n];
            // Absent events get no key, so the reader leaves them absent too.
            if (!e.Present()) continue;
            const std::string key = EventKey(type, static_cast<int32_t>(n), names_);
            std::string file = key;
            // The event key becomes the file name with ':' replaced, "collision:obj_wall" giving
            // "collision_obj_wall", then passed through SafeFilePart.
            std::replace(file.begin(), file.end(), ':', '_');
            events[key] = Actions(e.actions, "objects/" + stem + "/" + SafeFilePart(file), true);
        }
    j["events"] = events;
    return j;
}

Json CProjectWriter::Room(const CRoom& r, const std::string& stem) {
    Json j = WriteFields(r, &names_, [](auto& v, CRoom& x) { RoomFields(v, x); });
    const std::string folder = "rooms/" + stem + "/";
    if (!r.creationCode.empty()) {
        Text(folder + "creation.code", r.creationCode);
        j["creation_code"] = folder + "creation.code";
    }
    // Writes each layer whose fields differ from the defaults, adding its position as "layer";
    // default layers are left out and the reader leaves them at their defaults.
    auto layers = [&](const char* key, const auto& list, auto fields) {
        Json out = Json::array();
        for (size_t i = 0; i < list.size(); ++i) {
            Json l = WriteFields(list[i], &names_, fields);
            // Tested before "layer" is added, which would make every entry non-empty.
            if (l.empty()) continue;
            l["layer"] = i;
            out.push_back(l);
        }
        if (!out.empty()) j[key] = out;
    };
    layers("backgrounds", r.backgrounds, [](auto& v, CBack& x) { LayerFields(v, x); });
    layers("views", r.views, [](auto& v, CView& x) { ViewFields(v, x); });
    Json instances = Json::array();
    for (const RRoomInstance& in : r.instances) {
        Json i = WriteFields(in, &names_, [](auto& v, RRoomInstance& x) { InstanceFields(v, x); });
        // The object and id are always written: the reader gives a new id to any instance whose
        // JSON lacks "id".
        i["object"] = names_.kinds[kObjects].Ref(in.object);
        i["id"] = in.id;
        if (!in.creationCode.empty()) {
            // Creation code goes to a file named by the instance id.
            const std::string rel = folder + "instance_" + std::to_string(in.id) + ".code";
            Text(rel, in.creationCode);
            i["creation_code"] = rel;
        }
        instances.push_back(i);
    }
    if (!instances.empty()) j["instances"] = instances;
    Json tiles = Json::array();
    for (const RTile& t : r.tiles) {
        Json x = WriteFields(t, &names_, [](auto& v, RTile& y) { TileFields(v, y); });
        // Written always, as for instances: the reader gives a tile without "id" the next tile id.
        x["id"] = t.id;
        tiles.push_back(x);
    }
    if (!tiles.empty()) j["tiles"] = tiles;
    return j;
}

Json CProjectWriter::Resource(int kind, int32_t i) {
    const std::string& stem = stems_[kind][i];
    const std::string folder = std::string(kKindFolders[kind]) + "/";
    Json j;
    // The index is always written, so Scan never has to assign one to a written project.
    j["index"] = i;
    // The file stem is the reader's default name, so the name is written only when the stem
    // differs from it.
    if (stem != resources_.resourceNames[kind][i]) j["name"] = resources_.resourceNames[kind][i];
    Json body;
    switch (kind) {
        case kSounds: {
            const CSound& s = resources_.sounds[i];
            body = WriteFields(s, &names_, [](auto& v, CSound& x) { SoundFields(v, x); });
            if (s.data) {
                // The extension is the file type without its leading dots: ".wav" gives "wav", and
                // a type of dots only or empty gives "data".
                std::string ext = s.fileType.substr(s.fileType.find_first_not_of('.') == std::string::npos
                                                        ? s.fileType.size() : s.fileType.find_first_not_of('.'));
                ext = ext.empty() ? "data" : SafeFilePart(ext);
                const std::string rel = folder + stem + "." + ext;
                Bytes(rel, s.data->data(), s.data->size());
                body["data"] = rel;
            }
            break;
        }
        case kSprites: body = Sprite(resources_.sprites[i], stem); break;
        case kBackgrounds: body["image"] = Image(folder + stem + ".png", resources_.backgrounds[i].image); break;
        case kPaths: {
            const CPath& p = resources_.paths[i];
            body = WriteFields(p, &names_, [](auto& v, CPath& x) { PathFields(v, x); });
            Json points = Json::array();
            // Each point as [x, y, speed], the form the reader checks.
            for (const RPathPoint& pt : p.points) points.push_back({pt.x, pt.y, pt.speed});
            body["points"] = points;
            break;
        }
        case kScripts:
            // The script's JSON holds no "code" field; the reader falls back to the ".code" file
            // with the same stem.
            Text(folder + stem + ".code", resources_.scripts[i].text);  // found beside its description
            break;
        case kFonts: body = Font(resources_.fonts[i], stem); break;
        case kTimeLines: {
            Json moments = Json::array();
            for (const RMoment& m : resources_.timeLines[i].moments)
                moments.push_back({{"position", m.position},
                                   {"actions", Actions(m.event.actions,
                                                       folder + stem + "/" + std::to_string(m.position), true)}});
            body["moments"] = moments;
            break;
        }
        case kObjects: body = Object(resources_.objects[i], stem); break;
        case kRooms: body = Room(resources_.rooms[i], stem); break;
    }
    // Copied after index and name, so those two keys come first in the file.
    for (auto it = body.begin(); it != body.end(); ++it) j[it.key()] = it.value();
    return j;
}

Json CProjectWriter::Package(const CExtensionPackage& p, size_t index) {
    // The package folder is its safe folder name plus "~" and its position, so packages with
    // similar names stay apart.
    const std::string folder = "extensions/" + SafeFilePart(p.folderName) + "~" + std::to_string(index) + "/";
    const std::string source = p.FolderPath(tempDir_);
    Json j;
    j["name"] = p.name;
    j["folder"] = p.folderName;
    Json files = Json::array();
    for (size_t n = 0; n < p.files.size(); ++n) {
        const CExtensionFile& f = p.files[n];
        Json fj = WriteFields(f, &names_, [](auto& v, CExtensionFile& x) { ExtensionFileFields(v, x); });
        // The file name is always written, even when it matches the default.
        fj["file"] = f.fileName;
        // The number prefix keeps two files with the same safe name apart.
        const std::string rel = folder + std::to_string(n) + "_" + SafeFilePart(Platform::FileNameOf(f.fileName));
        // The data comes from the script bytes for kind 2 and from the unpacked package folder for
        // other kinds except 3, which gets no data file.
        if (f.kind == 2) {
            Bytes(rel, f.scriptBytes.data(), f.scriptBytes.size());
            fj["data"] = rel;
        } else if (f.kind != 3) {
            std::vector<uint8_t> bytes;
            // The file name passes through ConfinedPath before it is joined to the package folder.
            Platform::ReadFile(Platform::JoinPath(source, Platform::ConfinedPath(f.fileName)), bytes);
            Bytes(rel, bytes.data(), bytes.size());
            fj["data"] = rel;
        }
        Json functions = Json::array();
        for (const CExtensionFunction& fn : f.functions) {
            Json x = WriteFields(fn, &names_, [](auto& v, CExtensionFunction& y) { FunctionFields(v, y); });
            x["argument_types"] = fn.argumentTypes;
            functions.push_back(x);
        }
        if (!functions.empty()) fj["functions"] = functions;
        Json constants = Json::array();
        // Each constant as its name and its value text.
        for (const CExtensionConstant& c : f.constants) constants.push_back({{"name", c.name}, {"value", c.valueText}});
        if (!constants.empty()) fj["constants"] = constants;
        files.push_back(fj);
    }
    j["files"] = files;
    return j;
}

void CProjectWriter::Write() {
    // Writing into a non-empty folder is refused before anything is written, so WriteProject's
    // cleanup can only remove what this writer made.
    if (Platform::PathExists(dir_)) {
        for (const auto& e : Platform::ListDirectory(dir_))
            if (e.name != "." && e.name != "..") throw EProjectError(dir_, "", "the folder exists and is not empty");
    }
    if (!Platform::CreateDirectories(dir_)) throw EProjectError(dir_, "", "cannot create the folder");
    AssignStems();

    Json g;
    g["format"] = 1;
    // The default code page is left out; the reader starts from the same default.
    if (codePage_ != Platform::kDefaultCodePage) g["code_page"] = codePage_;
    g["game_id"] = resources_.gameId;
    // Written as hex; the reader requires exactly 32 hex digits, that is 16 bytes.
    g["application_id"] = StreamToHex(CStream(std::vector<uint8_t>(resources_.applicationId.begin(), resources_.applicationId.end())));
    if (resources_.debugMode) g["debug_mode"] = true;
    RGameSettings settings = resources_.settings;
    Json s = WriteFields(settings, &names_, [](auto& v, RGameSettings& x) { SettingsFields(v, x); });
    // Images are written only where the settings hold them; an empty one becomes null.
    if (settings.barEmpty) s["bar_empty"] = Image("settings/bar_empty.png", *settings.barEmpty);
    if (settings.barFull) s["bar_full"] = Image("settings/bar_full.png", *settings.barFull);
    if (settings.loadingImage) s["loading_image"] = Image("settings/loading_image.png", *settings.loadingImage);
    g["settings"] = s;
    Json constants = Json::array();
    for (size_t i = 0; i < resources_.constantNames.size(); ++i)
        constants.push_back({{"name", resources_.constantNames[i]}, {"value", resources_.constantValues[i]}});
    g["constants"] = constants;
    Json triggers = Json::array();
    // A trigger with no name, condition or constant counts as an empty slot and is not written.
    auto emptyTrigger = [&](size_t i) {
        const CTrigger& t = resources_.triggers[i];
        return t.name.empty() && t.condition.empty() && t.constantName.empty();
    };
    for (size_t i = 0; i < resources_.triggers.size(); ++i) {
        const CTrigger& t = resources_.triggers[i];
        if (emptyTrigger(i)) continue;
        // The index is written because empty triggers are skipped, so the reader can place each
        // one in its slot.
        triggers.push_back({{"index", i}, {"name", t.name}, {"condition", t.condition}, {"moment", t.moment},
                            {"constant", t.constantName}});
    }
    g["triggers"] = triggers;
    Json packages = Json::array();
    for (size_t i = 0; i < resources_.extensionPackages.size(); ++i)
        packages.push_back(Package(resources_.extensionPackages[i], i));
    g["extension_packages"] = packages;
    Json included = Json::array();
    std::map<std::string, int> includedNames;
    // Counts included file names ignoring case, so two names that differ only in case do not share
    // a file.
    for (const CDataFile& f : resources_.includedFiles) ++includedNames[Lower(f.fileName)];
    for (size_t i = 0; i < resources_.includedFiles.size(); ++i) {
        const CDataFile& f = resources_.includedFiles[i];
        Json j = WriteFields(f, &names_, [](auto& v, CDataFile& x) { IncludedFileFields(v, x); });
        j["file_name"] = f.fileName;
        // Only files whose data is stored get a data file; the others are described by their
        // fields alone.
        if (f.dataStored) {
            // What the packer takes for granted when a file's data is given.
            if (f.dataPresent) j.erase("data_present");
            else j["data_present"] = false;
            // The size is left out when it equals the data length, since the reader then takes
            // that length.
            if (f.size == static_cast<int32_t>(f.data.size())) j.erase("size");
            else j["size"] = f.size;
            const bool plain = PlainFileName(f.fileName) && includedNames[Lower(f.fileName)] == 1;
            // The file keeps its own name when it is plain and unique, otherwise "i_safename" with
            // its position.
            const std::string rel = "included/" + (plain ? f.fileName : std::to_string(i) + "_" + SafeFilePart(f.fileName));
            Bytes(rel, f.data.data(), f.data.size());
            j["data"] = rel;
        }
        included.push_back(j);
    }
    g["included_files"] = included;
    RGameInformation info = resources_.gameInformation;
    Json help = WriteFields(info, &names_, [](auto& v, RGameInformation& x) { InformationFields(v, x); });
    // The information text is written as its bytes, with no code page conversion.
    if (!info.text.empty()) {
        Bytes("game_information.rtf", info.text.data(), info.text.size());
        help["text"] = "game_information.rtf";
    }
    if (!help.empty()) g["game_information"] = help;
    Json init = Json::array();
    for (size_t i = 0; i < resources_.libraryInitCode.size(); ++i) {
        const std::string rel = "init/" + std::to_string(i) + ".code";
        // Each library init text becomes "init/<i>.code"; the reader reads them back in the list's
        // order.
        Text(rel, resources_.libraryInitCode[i]);
        init.push_back(rel);
    }
    g["library_init_code"] = init;
    Json order = Json::array();
    // Rooms are referred to by name or index as RKindNames::Ref gives them.
    for (int32_t r : resources_.roomOrder) order.push_back(names_.kinds[kRooms].Ref(r));
    g["room_order"] = order;
    g["last_instance_id"] = resources_.lastInstanceId;
    g["last_tile_id"] = resources_.lastTileId;
    // Slot counts are written only where empty slots at the end would otherwise be lost.
    Json slots = Json::object();
    // Five triggers with the last one empty are written as four entries at most, so "triggers": 5
    // records the full count.
    if (!resources_.triggers.empty() && emptyTrigger(resources_.triggers.size() - 1)) slots["triggers"] = resources_.triggers.size();
    for (int k = 0; k < kResourceKinds; ++k) {
        if (resources_.resourceNames[k].empty()) continue;
        // Likewise for resources: when the last slot is empty, the slot count keeps the empty
        // slots at the end.
        if (!ResourceExists(resources_, EResourceKind(k), resources_.resourceNames[k].size() - 1))
            slots[kKindFolders[k]] = resources_.resourceNames[k].size();
        for (size_t i = 0; i < resources_.resourceNames[k].size(); ++i)
            if (ResourceExists(resources_, EResourceKind(k), i))
                JsonFile(std::string(kKindFolders[k]) + "/" + stems_[k][i] + ".json", Resource(k, static_cast<int32_t>(i)));
    }
    if (!slots.empty()) g["slots"] = slots;
    // Empty lists are dropped; the reader treats an absent list as empty. room_order is kept.
    for (const char* key : {"constants", "triggers", "extension_packages", "included_files", "library_init_code"})
        if (g[key].empty()) g.erase(key);
    // game.json is written last, so a failure while writing resources leaves no game.json.
    JsonFile("game.json", g);
}


// ---------------------------------------------------------------------------------------
// Reading a project.

class CProjectReader {
public:
    // With `problems`, every problem is added there and reading goes on past it.
    CProjectReader(const std::string& dir, std::vector<std::string>* problems)
        : dir_(dir), realDir_(Platform::ResolvedPath(dir)), problems_(problems) {}
    RGameFileContent Read();
    // The project's code files that nothing read.
    std::vector<std::string> UnusedCodeFiles() const;

private:
    // One resource file found by Scan: its index (given or assigned), its name (the name field or
    // the file stem), its path relative to the project and its JSON already converted to the code
    // page.
    struct REntry {
        int32_t index = -1;
        std::string name, file;
        Json json;
    };
    std::string dir_;
    std::string realDir_;  // with links resolved: no file of the project may lead outside it
    // The default holds until Read takes code_page from game.json.
    int32_t codePage_ = Platform::kDefaultCodePage;
    RNames names_;
    std::array<std::vector<REntry>, kResourceKinds> entries_;
    int32_t* lastInstanceId_ = nullptr;  // instances and tiles placed without ids get the next ones
    int32_t* lastTileId_ = nullptr;
    std::vector<std::string>* problems_ = nullptr;
    // mutable because FileBytes, which records each file, is const.
    mutable std::set<std::string> read_;  // the files read, relative to the project

    // Runs one part of the reading: a problem stops it, and the whole reading unless the
    // problems are being gathered.
    template <typename F>
    void Part(F part) {
        // Without a problem list the exception leaves at once and the first problem ends the
        // reading; with one, each EProjectError is recorded and the next part runs.
        if (!problems_) return part();
        try {
            part();
        } catch (const EProjectError& e) {
            problems_->push_back(e.what());
        }
    }

    // The bytes of a file named in `in` by `field`: relative to the project, inside it.
    std::vector<uint8_t> FileBytes(const RJsonIn& in, const std::string& field, const std::string& rel) const {
        // Refuses empty and absolute paths, backslashes and any ".." component; wrapping in
        // slashes makes "../a", "a/../b" and "a/.." all contain "/../".
        if (rel.empty() || rel[0] == '/' || rel.find('\\') != std::string::npos ||
            ("/" + rel + "/").find("/../") != std::string::npos)
            in.Fail(field, "'" + rel + "' is not a path inside the project");
        std::vector<uint8_t> bytes;
        if (!Platform::FileExists(Platform::JoinPath(dir_, rel))) in.Fail(field, "missing file '" + rel + "'");
        // The text checks cannot see links, so the resolved path is checked as well.
        if (!Inside(rel)) in.Fail(field, "'" + rel + "' is a link that leads outside the project");
        if (!Platform::ReadFile(Platform::JoinPath(dir_, rel), bytes)) in.Fail(field, "cannot read '" + rel + "'");
        // Recorded so that UnusedCodeFiles can list code files nothing asked for.
        read_.insert(rel);
        return bytes;
    }
    bool Inside(const std::string& rel) const {
        const std::string real = Platform::ResolvedPath(Platform::JoinPath(dir_, rel));
        // The resolved path must start with the resolved project folder followed by '/', so
        // "/games/proj2/a" is not inside "/games/proj"; for the root folder, whose name already
        // ends in '/', any longer path counts. The folder itself is not inside.
        return real.size() > realDir_.size() && real.compare(0, realDir_.size(), realDir_) == 0 &&
               (real[realDir_.size()] == '/' || realDir_ == "/");
    }
    // A code file: UTF-8, a byte-order mark allowed, in the game's code page.
    std::string FileText(const RJsonIn& in, const std::string& field, const std::string& rel) const {
        std::vector<uint8_t> b = FileBytes(in, field, rel);
        std::string text(b.begin(), b.end());
        if (text.starts_with(kUtf8Mark)) text.erase(0, 3);
        std::string out;
        // One failure covers both text that is not UTF-8 and characters the code page lacks.
        if (!Platform::Utf8ToCodePage(text, out, codePage_))
            in.Fail(field, "'" + rel + "' is not UTF-8 text or has characters that " + CodePageName(codePage_) + " does not have");
        // Line feeds become carriage returns and line feeds again, as the game's texts keep them.
        return CarriageReturnsAndLineFeeds(out);
    }
    std::string FileField(RJsonIn& in, const char* field) const {
        // An absent field gives an empty string, which callers take as "no file"; the field is
        // still marked known.
        std::string rel;
        in(field, rel);
        return rel;
    }
    // A JSON file as UTF-8; TextsToCodePage makes its texts the game's.
    Json ParseJson(const std::string& rel) const {
        std::vector<uint8_t> bytes;
        // Checks only for links leading out; a missing file fails in ReadFile.
        if (!Inside(rel)) throw EProjectError(rel, "", "a link that leads outside the project");
        if (!Platform::ReadFile(Platform::JoinPath(dir_, rel), bytes)) throw EProjectError(rel, "", "cannot read the file");
        // No project file nests deeply; a bound here keeps the walks over a file's values
        // (which recurse) in bounded stack and memory at any depth a file claims.
        const Json::parser_callback_t bounded = [&rel](int depth, Json::parse_event_t, Json&) {
            // The parser reports the depth of each value as it goes, so the error comes before a
            // deep file is built.
            if (depth > kMaxJsonDepth)
                throw EProjectError(rel, "", "values nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
            return true;
        };
        try {
            return Json::parse(bytes.begin(), bytes.end(), bounded);
        } catch (const Json::exception& e) {  // a syntax error, or a number out of range
            throw EProjectError(rel, "", std::string("bad JSON: ") + e.what());
        }
    }
    // Null gives an empty bitmap; a string is a file path, read through FileBytes and decoded by
    // DecodePngExact.
    TBitmap32 Image(const RJsonIn& in, const std::string& field, const Json& value) const {
        TBitmap32 b;
        if (value.is_null()) return b;
        if (!value.is_string()) in.Fail(field, "expected a file name or null");
        std::string error;
        if (!Platform::DecodePngExact(FileBytes(in, field, value.get<std::string>()), b.width, b.height, b.pixels, error))
            in.Fail(field, "'" + value.get<std::string>() + "': " + error);
        return b;
    }
    template <typename T>
    void Array(RJsonIn& in, const char* field, std::vector<T>& out, int64_t maxCount) {
        const Json* x = in.Find(field);
        if (!x) return;
        // The count bound is checked before any element is read.
        if (!x->is_array() || static_cast<int64_t>(x->size()) > maxCount) in.Fail(field, "expected a list of at most " + std::to_string(maxCount));
        out.clear();
        for (size_t i = 0; i < x->size(); ++i) {
            T v{};
            const std::string key = std::to_string(i);
            // Each element is wrapped in a one-key object named by its index and read with the
            // typed operator, so it is checked like any field and an error names "field.3".
            Json wrap = {{key, (*x)[i]}};
            RJsonIn w{wrap, in.file, in.prefix + field + ".", in.names, {}};
            w(key.c_str(), v);
            out.push_back(v);
        }
    }

    void Scan(const Json& game);
    std::vector<CAction> Actions(RJsonIn& in, const std::string& field, const Json& value);
    RPackedResource Resource(int kind, const REntry& e);
    CSprite Sprite(RJsonIn& in);
    CFont Font(RJsonIn& in);
    CObject Object(RJsonIn& in);
    CRoom Room(RJsonIn& in);
    RPackedPackage Package(RJsonIn& in, const Json& value, const std::string& field);
};

// Walks the project folder depth-first with a stack of relative folder paths, "" being the root.
std::vector<std::string> CProjectReader::UnusedCodeFiles() const {
    std::vector<std::string> unused;
    std::vector<std::string> folders = {""};
    while (!folders.empty()) {
        const std::string rel = folders.back();
        folders.pop_back();
        for (const Platform::RDirEntry& e : Platform::ListDirectory(rel.empty() ? dir_ : Platform::JoinPath(dir_, rel))) {
            if (e.name == "." || e.name == "..") continue;
            // Paths are joined with '/', the same form the project's JSON uses and read_ records.
            const std::string path = rel.empty() ? e.name : rel + "/" + e.name;
            if (e.directory) folders.push_back(path);
            else if (path.ends_with(".code") && !read_.count(path)) unused.push_back(path);
        }
    }
    // Sorted so that problems are listed in the same order every run.
    std::sort(unused.begin(), unused.end());
    return unused;
}

void CProjectReader::Scan(const Json& game) {
    for (int k = 0; k < kResourceKinds; ++k) {
        const std::string folder = kKindFolders[k];
        // A missing folder means no resources of that kind.
        if (!Platform::DirectoryExists(Platform::JoinPath(dir_, folder))) continue;
        std::map<int32_t, std::string> taken;
        std::vector<REntry> unindexed;
        auto list = Platform::ListDirectory(Platform::JoinPath(dir_, folder));
        // Sorting by file name makes the indices given to resources without one the same on every
        // run.
        std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
        auto name = [&](const REntry& e, RJsonIn& in) {
            // Refuses a name already registered for this kind; indexed files are registered first,
            // so unindexed ones are checked against all of them.
            if (names_.kinds[k].byName.count(e.name)) in.Fail("name", "duplicate name '" + e.name + "' in " + folder);
        };
        for (const auto& d : list) {
            // Only ".json" files with at least one byte of stem are resources; code, images and
            // data files in the folder are skipped.
            if (d.name.size() < 6 || d.name.substr(d.name.size() - 5) != ".json") continue;
            Part([&] {
                REntry e;
                e.file = folder + "/" + d.name;
                // Converted to the code page before any field is read, so names and texts compare
                // as the game's bytes.
                e.json = TextsToCodePage(ParseJson(e.file), codePage_, e.file);
                RJsonIn in{e.json, e.file, "", &names_, {}};
                // A file that is not an object is reported through Finish's "expected an object".
                if (!e.json.is_object()) in.Finish();
                // The default name is the file stem in the code page; a "name" field replaces it.
                e.name = TextToCodePage(d.name.substr(0, d.name.size() - 5), codePage_, e.file, "name");
                in("name", e.name);
                // A file without an index waits until every given index is known.
                if (!in.Find("index")) return unindexed.push_back(std::move(e));
                in("index", e.index);
                if (e.index < 0 || e.index > kMaxIndex) in.Fail("index", "out of range (0 to " + std::to_string(kMaxIndex) + ")");
                // The second file with an index is refused, naming the first file that took it.
                if (!taken.emplace(e.index, e.file).second)
                    in.Fail("index", "duplicate index " + std::to_string(e.index) + " (also in " + taken[e.index] + ")");
                name(e, in);
                names_.kinds[k].Add(e.index, e.name);
                entries_[k].push_back(std::move(e));
            });
        }
        // A resource without an index takes the next free one: after every index given and
        // the slots the game keeps, in the order of the file names.
        int32_t next = 0;
        if (const auto slots = game.find("slots"); slots != game.end() && slots->is_object())
            if (const auto n = slots->find(folder); n != slots->end() && n->is_number_integer())
                next = static_cast<int32_t>(std::clamp<int64_t>(n->get<int64_t>(), 0, kMaxIndex + 1));
        for (const REntry& e : entries_[k]) next = std::max(next, e.index + 1);
        for (REntry& e : unindexed)
            Part([&] {
                RJsonIn in{e.json, e.file, "", &names_, {}};
                // The next index is bounded like given ones.
                if (next > kMaxIndex) in.Fail("index", "missing, and no index is free");
                name(e, in);
                e.index = next++;
                names_.kinds[k].Add(e.index, e.name);
                entries_[k].push_back(std::move(e));
            });
    }
}

std::vector<CAction> CProjectReader::Actions(RJsonIn& in, const std::string& field, const Json& value) {
    std::vector<CAction> out;
    // A single string is one code file, the form the writer uses for one plain code action.
    if (value.is_string()) {
        out.push_back(CAction::CodeAction(FileText(in, field, value.get<std::string>())));
        return out;
    }
    if (!value.is_array()) in.Fail(field, "expected a code file or a list of actions");
    for (size_t n = 0; n < value.size(); ++n) {
        const std::string f = field + "[" + std::to_string(n) + "]";
        const Json& item = value[n];
        // A string item is a code file for one plain code action.
        if (item.is_string()) {
            out.push_back(CAction::CodeAction(FileText(in, f, item.get<std::string>())));
            continue;
        }
        RJsonIn a = in.Sub(item, f);
        CAction act;
        ActionFields(a, act);
        Array(a, "argument_kinds", act.argumentKinds, CAction::kMaxArguments);
        Array(a, "arguments", act.argumentValues, CAction::kMaxArguments);
        if (const Json* applies = a.Find("applies_to")) {
            // "self" and "other" are accepted by name; anything else is an object reference.
            if (applies->is_string() && applies->get<std::string>() == "self") act.appliesTo = -1;
            else if (applies->is_string() && applies->get<std::string>() == "other") act.appliesTo = -2;
            else act.appliesTo = a.ResolveRef(*applies, kObjects, "applies_to");
        }
        const std::string code = FileField(a, "code_file");
        if (!code.empty()) {
            // Checked before the code is added, so the arguments with the code stay within
            // kMaxArguments.
            if (act.argumentValues.size() >= CAction::kMaxArguments) a.Fail("arguments", "too many arguments");
            // The code goes first among the arguments, undoing the writer's removal of the first
            // argument.
            act.argumentValues.insert(act.argumentValues.begin(), FileText(a, "code_file", code));
        }
        // Runs after every field, including code_file, has been asked for.
        a.Finish();
        out.push_back(act);
    }
    return out;
}

CSprite CProjectReader::Sprite(RJsonIn& in) {
    CSprite s;
    if (const Json* o = in.Find("origin")) {
        if (!o->is_array() || o->size() != 2 || !(*o)[0].is_number_integer() || !(*o)[1].is_number_integer())
            in.Fail("origin", "expected [x, y]");
        // Values are checked to be integers but not range-checked here.
        s.xOrigin = (*o)[0].get<int32_t>(), s.yOrigin = (*o)[1].get<int32_t>();
    }
    if (const Json* images = in.Find("images")) {
        if (!images->is_array()) in.Fail("images", "expected a list of image files");
        for (size_t i = 0; i < images->size(); ++i)
            s.images.push_back(Image(in, "images[" + std::to_string(i) + "]", (*images)[i]));
    }
    // Both fields are looked up before either is used, so both count as known to the caller's
    // Finish even when stored_masks wins and mask is ignored.
    const Json* stored = in.Find("stored_masks");
    const Json* mask = in.Find("mask");
    if (stored) {
        RJsonIn m = in.Sub(*stored, "stored_masks");
        m("separate", s.separateMasks);
        const Json* files = m.Find("files");
        const Json* boxes = m.Find("boxes");
        // No images means no masks; separate masks need one per image, shared ones just one.
        const size_t expected = s.images.empty() ? 0 : s.separateMasks ? s.images.size() : 1;
        if (!files || !files->is_array() || files->size() != expected)
            m.Fail("files", "expected " + std::to_string(expected) + " mask files");
        if (!boxes || !boxes->is_array() || boxes->size() != expected) m.Fail("boxes", "expected one box per mask");
        for (size_t i = 0; i < expected; ++i) {
            TBitmap32 b = Image(m, "files[" + std::to_string(i) + "]", (*files)[i]);
            TMask k;
            k.width = b.width, k.height = b.height;
            k.bits.resize(b.pixels.size());
            // One colour byte above 127 sets the bit, reading back the white and black pixels the
            // writer stores.
            for (size_t p = 0; p < b.pixels.size(); ++p) k.bits[p] = ((b.pixels[p] >> 16) & 0xFF) > 127;
            const Json& box = (*boxes)[i];
            if (!box.is_array() || box.size() != 4) m.Fail("boxes", "expected [left, top, right, bottom]");
            for (const Json& v : box)
                if (!v.is_number_integer()) m.Fail("boxes", "expected whole numbers");
            k.left = box[0].get<int32_t>(), k.top = box[1].get<int32_t>();
            k.right = box[2].get<int32_t>(), k.bottom = box[3].get<int32_t>();
            s.masks.push_back(std::move(k));
        }
        m.Finish();
        // The sprite's bounding box is recomputed from the masks read.
        s.ComputeBoundingBox();
        return s;
    }
    // Without a mask description the defaults are used: shared masks, the automatic box, the
    // precise shape, tolerance 0.
    bool separate = false;
    int32_t boxKind = 0, shape = 0, tolerance = 0;
    std::array<int32_t, 4> box{0, 0, 0, 0};
    if (mask) {
        RJsonIn m = in.Sub(*mask, "mask");
        m("separate", separate);
        auto choice = [&](const char* field, const auto& options, int32_t& out) {
            // The first option is the default, so an absent field gives box kind 0 or shape 0; an
            // unknown text is refused.
            std::string text = options[0];
            m(field, text);
            auto it = std::find(std::begin(options), std::end(options), text);
            if (it == std::end(options)) m.Fail(field, "unknown value '" + text + "'");
            out = static_cast<int32_t>(it - std::begin(options));
        };
        choice("box", kMaskBoxes, boxKind);
        choice("shape", kMaskShapes, shape);
        m("tolerance", tolerance);
        if (tolerance < 0 || tolerance > 255) m.Fail("tolerance", "expected 0 to 255");
        if (const Json* b = m.Find("bbox")) {
            if (!b->is_array() || b->size() != 4) m.Fail("bbox", "expected [left, top, right, bottom]");
            for (size_t i = 0; i < 4; ++i) {
                if (!(*b)[i].is_number_integer()) m.Fail("bbox", "expected whole numbers");
                box[i] = (*b)[i].get<int32_t>();
            }
        }
        m.Finish();
    }
    s.BuildMasks(separate, boxKind, box[0], box[1], box[2], box[3], shape, tolerance);
    return s;
}

CFont CProjectReader::Font(RJsonIn& in) {
    CFont f;
    FontFields(in, f);
    const Json* glyphs = in.Find("glyphs");
    const Json* size = in.Find("atlas_size");
    const std::string atlas = FileField(in, "atlas");
    // Without glyphs the font is drawn from a system font, which requires a size from 1 to
    // kMaxFontSize.
    if (!glyphs) {
        if (f.size < 1 || f.size > kMaxFontSize) in.Fail("size", "expected 1 to " + std::to_string(kMaxFontSize));
        if (!f.CreateFromSystemFont(f.fontName, f.size, f.bold, f.italic, f.first, f.last))
            in.Fail("font", "no system font '" + f.fontName + "' to draw the glyphs from");
        return f;
    }
    // Exactly 256 glyph entries, one per byte value.
    if (!glyphs->is_array() || glyphs->size() != 256) in.Fail("glyphs", "expected 256 glyphs");
    for (size_t c = 0; c < 256; ++c) {
        const Json& g = (*glyphs)[c];
        if (!g.is_array() || g.size() != 6) in.Fail("glyphs", "expected [x, y, width, height, advance, offset]");
        std::array<int32_t, 6> v{};
        for (size_t i = 0; i < 6; ++i) {
            if (!g[i].is_number_integer()) in.Fail("glyphs", "expected whole numbers");
            v[i] = g[i].get<int32_t>();
        }
        f.glyphs[c] = {v[0], v[1], v[2], v[3], v[4], v[5]};
    }
    if (size) {
        if (!size->is_array() || size->size() != 2 || !(*size)[0].is_number_integer() || !(*size)[1].is_number_integer())
            in.Fail("atlas_size", "expected [width, height]");
        f.atlasWidth = (*size)[0].get<int32_t>(), f.atlasHeight = (*size)[1].get<int32_t>();
    }
    if (!atlas.empty()) {
        TBitmap32 b = Image(in, "atlas", atlas);
        // The atlas must match atlas_size exactly.
        if (b.width != f.atlasWidth || b.height != f.atlasHeight) in.Fail("atlas", "its size differs from atlas_size");
        f.atlas.resize(b.pixels.size());
        // The lowest byte of each pixel, the byte the writer filled with the atlas value.
        for (size_t p = 0; p < b.pixels.size(); ++p) f.atlas[p] = static_cast<uint8_t>(b.pixels[p] & 0xFF);
    }
    return f;
}

CObject CProjectReader::Object(RJsonIn& in) {
    CObject o;
    ObjectFields(in, o);
    if (const Json* events = in.Find("events")) {
        if (!events->is_object()) in.Fail("events", "expected an object of events");
        for (auto it = events->begin(); it != events->end(); ++it) {
            int type;
            int32_t number;
            // An event number beyond kMaxEventNumber is refused as unknown, like an unparsable
            // key.
            if (!ParseEventKey(it.key(), names_, type, number) || number > CObject::kMaxEventNumber)
                in.Fail("events." + it.key(), "unknown event name");
            o.Event(type, number).actions = Actions(in, "events." + it.key(), it.value());
        }
    }
    return o;
}

CRoom CProjectReader::Room(RJsonIn& in) {
    CRoom r;
    RoomFields(in, r);
    const std::string creation = FileField(in, "creation_code");
    // Creation code is read only when a file is named.
    if (!creation.empty()) r.creationCode = FileText(in, "creation_code", creation);
    auto layers = [&](const char* key, auto& list, auto fields) {
        const Json* x = in.Find(key);
        if (!x) return;
        if (!x->is_array()) in.Fail(key, "expected a list");
        for (size_t i = 0; i < x->size(); ++i) {
            RJsonIn l = in.Sub((*x)[i], std::string(key) + "[" + std::to_string(i) + "]");
            int32_t layer = -1;
            l("layer", layer);
            // The layer number selects which of the room's layers the fields fill.
            if (layer < 0 || layer >= CRoom::kLayers) l.Fail("layer", "expected 0 to 7");
            fields(l, list[layer]);
            l.Finish();
        }
    };
    layers("backgrounds", r.backgrounds, [](auto& v, CBack& b) { LayerFields(v, b); });
    layers("views", r.views, [](auto& v, CView& w) { ViewFields(v, w); });
    if (const Json* x = in.Find("instances")) {
        if (!x->is_array()) in.Fail("instances", "expected a list");
        for (size_t i = 0; i < x->size(); ++i) {
            RJsonIn l = in.Sub((*x)[i], "instances[" + std::to_string(i) + "]");
            RRoomInstance inst;
            InstanceFields(l, inst);
            // The raw JSON is tested, since InstanceFields leaves an absent id at its default;
            // only then is the id taken from the counter.
            if (!l.j.contains("id")) NextId(*lastInstanceId_, inst.id);
            if (inst.id < 0 || inst.id > RResources::kMaxIdCounter)
                l.Fail("id", "expected up to " + std::to_string(RResources::kMaxIdCounter));
            // Ids handed out while the game runs start after every placed instance.
            *lastInstanceId_ = std::max(*lastInstanceId_, inst.id);
            const std::string code = FileField(l, "creation_code");
            if (!code.empty()) inst.creationCode = FileText(l, "creation_code", code);
            l.Finish();
            r.instances.push_back(inst);
        }
    }
    if (const Json* x = in.Find("tiles")) {
        if (!x->is_array()) in.Fail("tiles", "expected a list");
        for (size_t i = 0; i < x->size(); ++i) {
            RJsonIn l = in.Sub((*x)[i], "tiles[" + std::to_string(i) + "]");
            RTile t;
            TileFields(l, t);
            // Tiles follow the same rule with their own counter.
            if (!l.j.contains("id")) NextId(*lastTileId_, t.id);
            if (t.id < 0 || t.id > RResources::kMaxIdCounter)
                l.Fail("id", "expected up to " + std::to_string(RResources::kMaxIdCounter));
            *lastTileId_ = std::max(*lastTileId_, t.id);
            l.Finish();
            r.tiles.push_back(t);
        }
    }
    return r;
}

RPackedResource CProjectReader::Resource(int kind, const REntry& e) {
    RJsonIn in{e.json, e.file, "", &names_, {}};
    // index and name were read by Scan; asking again marks them known for the Finish at the end.
    in.Find("index"), in.Find("name");
    RPackedResource out;
    switch (kind) {
        case kSounds: {
            CSound s;
            SoundFields(in, s);
            const std::string data = FileField(in, "data");
            // The sound's data is the named file's bytes as they are.
            if (!data.empty()) s.data = FileBytes(in, "data", data);
            out = PackRecord(e.name, s);
            break;
        }
        case kSprites: out = PackRecord(e.name, Sprite(in)); break;
        case kBackgrounds: {
            CBackground b;
            if (const Json* image = in.Find("image")) b.image = Image(in, "image", *image);
            out = PackRecord(e.name, b);
            break;
        }
        case kPaths: {
            CPath p;
            PathFields(in, p);
            if (const Json* points = in.Find("points")) {
                if (!points->is_array()) in.Fail("points", "expected a list of [x, y, speed]");
                for (const Json& pt : *points) {
                    if (!pt.is_array() || pt.size() != 3 || !pt[0].is_number() || !pt[1].is_number() || !pt[2].is_number())
                        in.Fail("points", "expected a list of [x, y, speed]");
                    p.points.push_back({pt[0].get<double>(), pt[1].get<double>(), pt[2].get<double>()});
                }
            }
            out = PackRecord(e.name, p);
            break;
        }
        case kScripts: {
            std::string code = FileField(in, "code");
            // Without a code field the script's code is the file with the same stem:
            // "scripts/move.json" gives "scripts/move.code".
            if (code.empty()) code = e.file.substr(0, e.file.size() - 5) + ".code";
            out = PackScript(e.name, FileText(in, "code", code));
            break;
        }
        case kFonts: out = PackRecord(e.name, Font(in)); break;
        case kTimeLines: {
            CTimeLine t;
            if (const Json* moments = in.Find("moments")) {
                if (!moments->is_array()) in.Fail("moments", "expected a list");
                for (size_t i = 0; i < moments->size(); ++i) {
                    const std::string f = "moments[" + std::to_string(i) + "]";
                    RJsonIn m = in.Sub((*moments)[i], f);
                    RMoment moment;
                    m("position", moment.position);
                    const Json* actions = m.Find("actions");
                    // A moment without actions gets an empty action list.
                    if (actions) moment.event.actions = Actions(m, "actions", *actions);
                    m.Finish();
                    t.moments.push_back(std::move(moment));
                }
            }
            out = PackRecord(e.name, t);
            break;
        }
        case kObjects: out = PackRecord(e.name, Object(in)); break;
        case kRooms: out = PackRecord(e.name, Room(in)); break;
    }
    // Runs after the kind's reader has asked for all its fields, so any other key is reported.
    in.Finish();
    return out;
}

RPackedPackage CProjectReader::Package(RJsonIn& parent, const Json& value, const std::string& field) {
    RJsonIn in = parent.Sub(value, field);
    RPackedPackage p;
    in("name", p.package.name);
    in("folder", p.package.folderName);
    if (const Json* files = in.Find("files")) {
        if (!files->is_array()) in.Fail("files", "expected a list");
        for (size_t n = 0; n < files->size(); ++n) {
            RJsonIn f = in.Sub((*files)[n], "files[" + std::to_string(n) + "]");
            CExtensionFile file;
            ExtensionFileFields(f, file);
            std::vector<uint8_t> content;
            const std::string data = FileField(f, "data");
            // Files without a data field get empty contents.
            if (!data.empty()) content = FileBytes(f, "data", data);
            if (const Json* functions = f.Find("functions")) {
                if (!functions->is_array()) f.Fail("functions", "expected a list");
                for (size_t i = 0; i < functions->size(); ++i) {
                    RJsonIn x = f.Sub((*functions)[i], "functions[" + std::to_string(i) + "]");
                    CExtensionFunction fn;
                    FunctionFields(x, fn);
                    std::vector<int32_t> types;
                    Array(x, "argument_types", types, 17);
                    // When given, the list must hold exactly 17 types; copied into the function's
                    // array.
                    if (x.Find("argument_types") && types.size() != 17) x.Fail("argument_types", "expected 17 types");
                    std::copy(types.begin(), types.end(), fn.argumentTypes.begin());
                    x.Finish();
                    file.functions.push_back(fn);
                }
            }
            if (const Json* constants = f.Find("constants")) {
                if (!constants->is_array()) f.Fail("constants", "expected a list");
                for (size_t i = 0; i < constants->size(); ++i) {
                    RJsonIn x = f.Sub((*constants)[i], "constants[" + std::to_string(i) + "]");
                    CExtensionConstant c;
                    x("name", c.name);
                    x("value", c.valueText);
                    x.Finish();
                    file.constants.push_back(c);
                }
            }
            f.Finish();
            p.package.files.push_back(file);
            // contents stays parallel to files, one entry per file.
            p.contents.push_back(content);
        }
    }
    in.Finish();
    // Computed only from the file count and the name's length: 3 files and a 5-byte name give 3 ×
    // 7919 + 5 = 23762.
    p.seed = static_cast<int32_t>(p.package.files.size() * 7919 + p.package.name.size());
    return p;
}

RGameFileContent CProjectReader::Read() {
    if (!Platform::DirectoryExists(dir_)) throw EProjectError(dir_, "", "no such project folder");
    Json game = ParseJson("game.json");
    RJsonIn in{game, "game.json", "", &names_, {}};
    // A game.json that is not an object is reported through Finish.
    if (!game.is_object()) in.Finish();
    // Read from the raw UTF-8 JSON, because converting the other texts needs the code page first.
    in("code_page", codePage_);
    if (!Platform::CodePageKnown(codePage_)) in.Fail("code_page", "expected a Windows code page from 1250 to 1258");
    // in holds a reference to game, so it sees the converted JSON after this assignment and keeps
    // code_page as known.
    game = TextsToCodePage(game, codePage_, "game.json");
    // Scanned before the game fields, so room_order and the resources can refer to resources by
    // name.
    Scan(game);

    RGameFileContent g;
    std::array<int32_t, kResourceKinds> slots{};
    // All game fields are one part: a problem stops the rest of them, while the resources are
    // still read when problems are gathered.
    Part([&] {
        int32_t format = 1;
        in("format", format);
        if (format != 1) in.Fail("format", "this packer reads format 1");
        in("game_id", g.gameId);
        std::string appId;
        in("application_id", appId);
        if (!appId.empty()) {
            CStream bytes;
            if (!HexToStream(appId, bytes) || bytes.Size() != 16) in.Fail("application_id", "expected 32 hex digits");
            std::copy(bytes.Bytes().begin(), bytes.Bytes().end(), g.applicationId.begin());
        }
        in("debug_mode", g.debugMode);
        if (const Json* s = in.Find("settings")) {
            RJsonIn x = in.Sub(*s, "settings");
            SettingsFields(x, g.settings);
            for (auto [key, image] : {std::pair{"bar_empty", &g.settings.barEmpty}, std::pair{"bar_full", &g.settings.barFull},
                                      std::pair{"loading_image", &g.settings.loadingImage}})
                if (const Json* v = x.Find(key)) *image = Image(x, key, *v);
            // With the progress bar on, both bar images exist afterwards, empty when the project
            // gives none.
            if (g.settings.showProgressBar) {
                if (!g.settings.barEmpty) g.settings.barEmpty = TBitmap32();
                if (!g.settings.barFull) g.settings.barFull = TBitmap32();
            }
            x.Finish();
        }
        if (const Json* list = in.Find("constants")) {
            if (!list->is_array()) in.Fail("constants", "expected a list");
            for (size_t i = 0; i < list->size(); ++i) {
                RJsonIn x = in.Sub((*list)[i], "constants[" + std::to_string(i) + "]");
                std::string name, value;
                x("name", name);
                x("value", value);
                x.Finish();
                g.constants.emplace_back(name, value);
            }
        }
        if (const Json* list = in.Find("triggers")) {
            if (!list->is_array()) in.Fail("triggers", "expected a list");
            for (size_t i = 0; i < list->size(); ++i) {
                RJsonIn x = in.Sub((*list)[i], "triggers[" + std::to_string(i) + "]");
                int32_t index = -1;
                RPackedTrigger t;
                x("index", index);
                if (index < 0 || index > kMaxTriggerIndex) x.Fail("index", "missing or out of range (0 to " + std::to_string(kMaxTriggerIndex) + ")");
                x("name", t.name);
                x("condition", t.condition);
                x("moment", t.moment);
                x("constant", t.constantName);
                x.Finish();
                // Triggers are placed by index, leaving earlier slots empty; a slot already filled
                // is a duplicate.
                if (index >= static_cast<int32_t>(g.triggers.size())) g.triggers.resize(index + 1);
                if (g.triggers[index]) x.Fail("index", "duplicate index " + std::to_string(index));
                g.triggers[index] = t;
            }
        }
        if (const Json* list = in.Find("extension_packages")) {
            if (!list->is_array()) in.Fail("extension_packages", "expected a list");
            for (size_t i = 0; i < list->size(); ++i)
                g.packages.push_back(Package(in, (*list)[i], "extension_packages[" + std::to_string(i) + "]"));
        }
        if (const Json* list = in.Find("included_files")) {
            if (!list->is_array()) in.Fail("included_files", "expected a list");
            for (size_t i = 0; i < list->size(); ++i) {
                RJsonIn x = in.Sub((*list)[i], "included_files[" + std::to_string(i) + "]");
                CDataFile f;
                IncludedFileFields(x, f);
                const std::string data = FileField(x, "data");
                if (!data.empty()) {
                    f.data = FileBytes(x, "data", data);
                    f.dataStored = true;
                    // The same defaults the writer leaves out: data present, and the size of the
                    // data read.
                    if (!x.Find("data_present")) f.dataPresent = true;
                    if (!x.Find("size")) f.size = static_cast<int32_t>(f.data.size());
                }
                x.Finish();
                g.includedFiles.push_back(f);
            }
        }
        if (const Json* help = in.Find("game_information")) {
            RJsonIn x = in.Sub(*help, "game_information");
            InformationFields(x, g.gameInformation);
            const std::string text = FileField(x, "text");
            if (!text.empty()) g.gameInformation.text = FileBytes(x, "text", text);
            x.Finish();
        }
        if (const Json* list = in.Find("library_init_code")) {
            if (!list->is_array()) in.Fail("library_init_code", "expected a list of code files");
            for (size_t i = 0; i < list->size(); ++i) {
                const std::string f = "library_init_code[" + std::to_string(i) + "]";
                if (!(*list)[i].is_string()) in.Fail(f, "expected a code file");
                g.libraryInitCode.push_back(FileText(in, f, (*list)[i].get<std::string>()));
            }
        }
        // Cleared so that only the project's list, or the rooms found, make up the order.
        g.roomOrder.clear();
        if (const Json* list = in.Find("room_order")) {
            if (!list->is_array()) in.Fail("room_order", "expected a list of rooms");
            for (size_t i = 0; i < list->size(); ++i)
                g.roomOrder.push_back(in.ResolveRef((*list)[i], kRooms, "room_order[" + std::to_string(i) + "]"));
        }
        // Without a room order every existing room is used in index order.
        if (g.roomOrder.empty()) {
            for (size_t r = 0; r < names_.kinds[kRooms].exists.size(); ++r)
                if (names_.kinds[kRooms].exists[r]) g.roomOrder.push_back(static_cast<int32_t>(r));
        }
        if (g.roomOrder.empty()) in.Fail("room_order", "a game needs at least one room");
        in("last_instance_id", g.lastInstanceId);
        in("last_tile_id", g.lastTileId);
        // Both counters are range-checked whether or not they were given.
        for (auto [field, counter] : {std::pair{"last_instance_id", g.lastInstanceId}, std::pair{"last_tile_id", g.lastTileId}})
            if (counter < 0 || counter > RResources::kMaxIdCounter)
                in.Fail(field, "expected 0 to " + std::to_string(RResources::kMaxIdCounter));
        if (const Json* s = in.Find("slots")) {
            RJsonIn x = in.Sub(*s, "slots");
            for (int k = 0; k < kResourceKinds; ++k) {
                // Resource slot counts are kept for the vectors sized below; they may exceed every
                // index, keeping empty slots at the end.
                x(kKindFolders[k], slots[k]);
                if (slots[k] < 0 || slots[k] > kMaxIndex + 1) x.Fail(kKindFolders[k], "expected 0 to " + std::to_string(kMaxIndex + 1));
            }
            int32_t triggers = 0;
            x("triggers", triggers);
            if (triggers < 0 || triggers > kMaxTriggerIndex + 1) x.Fail("triggers", "expected 0 to " + std::to_string(kMaxTriggerIndex + 1));
            // The trigger count only grows the list, keeping empty trigger slots at the end.
            if (triggers > static_cast<int32_t>(g.triggers.size())) g.triggers.resize(triggers);
            x.Finish();
        }
        in.Finish();
    });

    // Room reading hands out instance and tile ids from these counters, so they point into the
    // result before any resource is read.
    lastInstanceId_ = &g.lastInstanceId;
    lastTileId_ = &g.lastTileId;
    for (int k = 0; k < kResourceKinds; ++k) {
        // Each kind gets as many slots as the larger of its slot count and its highest index plus
        // one; unused ones stay empty.
        int32_t count = slots[k];
        for (const REntry& e : entries_[k]) count = std::max(count, e.index + 1);
        g.resources[k].assign(static_cast<size_t>(count), RPackedResource{});
        // Each resource is its own part, so one bad file does not stop the others when problems
        // are gathered.
        for (const REntry& e : entries_[k]) Part([&] { g.resources[k][e.index] = Resource(k, e); });
    }
    return g;
}

}  // namespace

// Without a problem list, the first problem throws out of Read.
RGameFileContent ReadProject(const std::string& dir) { return CProjectReader(dir, nullptr).Read(); }

std::vector<std::string> CheckProject(const std::string& dir, RGameFileContent* content) {
    std::vector<std::string> problems;
    CProjectReader reader(dir, &problems);
    try {
        RGameFileContent g = reader.Read();
        // The content is handed out only when no problem was found.
        if (problems.empty() && content) *content = std::move(g);
    } catch (const EProjectError& e) {
        problems.push_back(e.what());  // the game.json the rest depends on
        return problems;
    }
    // A resource that could not be read names no code: its files would be listed wrongly.
    if (problems.empty())
        for (const std::string& file : reader.UnusedCodeFiles()) problems.push_back(file + ": no resource names this code file");
    return problems;
}

void WriteProject(const RResources& resources, const std::string& tempDir, const std::string& dir, int32_t codePage) {
    if (!Platform::CodePageKnown(codePage)) throw EProjectError(dir, "", "no code page " + std::to_string(codePage));
    // Recorded before writing, to decide what may be removed if writing fails.
    const bool existed = Platform::PathExists(dir);
    bool empty = true;
    for (const Platform::RDirEntry& e : Platform::ListDirectory(dir)) empty = empty && (e.name == "." || e.name == "..");
    try {
        CProjectWriter(resources, tempDir, dir, codePage).Write();
    } catch (...) {
        // Nothing half written stays when the folder was new or empty.
        if (!existed) {
            // A folder the writer created is removed whole.
            Platform::RemoveTree(dir);
        } else if (empty) {
            // A folder that was empty before is emptied again; a non-empty one was never written
            // to, as Write refuses it before writing.
            for (const Platform::RDirEntry& e : Platform::ListDirectory(dir))
                if (e.name != "." && e.name != "..") Platform::RemoveTree(Platform::JoinPath(dir, e.name));
        }
        // The original error goes on to the caller after the cleanup.
        throw;
    }
}
