/*
 * Builds the run-time side of extension packages from the loaded resources.
 * PrepareExtensionPackages defines each file's constants, sizes the slot table by the largest
 * function id, binds library functions through DefineExternal and compiles game-code functions
 * into their slots. Initialisation, finalisation and ordinary calls all go through
 * CallExtensionFunction, which runs a slot's compiled code if it has any and calls the bound
 * external function otherwise. Preparation must come first: before it the slot table is empty, so
 * every id is out of range. LibrariesOfGame is separate: it scans all code texts and package
 * library files to report which native library stands for each used library.
 */
#include "library/Extension_Main.h"

#include <algorithm>
#include <regex>
#include <strings.h>

#include "code/Code_Error.h"
#include "code/Code_Exec.h"
#include "code/Code_Main.h"
#include "code/Code_State.h"
#include "code/Constant_Main.h"
#include "code/Instance_Class.h"
#include "library/Function_File.h"
#include "platform/Platform_File.h"
#include "resources/Resource_Tables.h"

// Defined here rather than in the header, so that destroying each slot's unique_ptr<CCode> happens
// where these code headers are included.
RExtensions::~RExtensions() = default;

namespace {

// Walks packages, then their files, then their functions, in stored order. When f returns false,
// all three loops stop at once, so lookups end at the first match.
template <class F>
void ForEachFunction(const RResources& resources, F&& f) {
    for (const CExtensionPackage& p : resources.extensionPackages)
        for (const CExtensionFile& file : p.files)
            for (const CExtensionFunction& fn : file.functions)
                if (!f(p, file, fn)) return;
}

// Returns the first function with the id, or nullptr. The pointer points into the resources'
// vectors and stays valid only while they are not resized.
const CExtensionFunction* FunctionById(const RResources& resources, int32_t id) {
    const CExtensionFunction* found = nullptr;
    ForEachFunction(resources, [&](const CExtensionPackage&, const CExtensionFile&, const CExtensionFunction& fn) {
        if (fn.id != id) return true;
        found = &fn;
        return false;
    });
    return found;
}

// Only records the message, without showing it; the caller decides whether it becomes a fatal
// error.
void Refuse(RLanguage& language, const std::string& message) {
    language.errorRecorded = true;
    language.recordedMessage = message;
}

const char kSecureRefusal[] = "In secure mode you cannot use extension packages.";

// The initialisation or finalisation functions of every file, in order.
bool RunPackageFunctions(RExtensionCalls& c, bool initialise) {
    for (const CExtensionPackage& p : c.resources.extensionPackages)
        for (const CExtensionFile& file : p.files) {
            // An empty name means the file has no such function, and the file is skipped.
            const std::string& name = initialise ? file.initFunction : file.finalFunction;
            if (name.empty()) continue;
            // Secure mode refuses only when some file actually names a function, so a game without
            // initialisation or finalisation functions still starts.
            if (c.files.secureMode) {
                ShowError(c.language, kSecureRefusal, true);
                return false;
            }
            // The name is looked up only among this file's own functions, with case-sensitive
            // comparison.
            const auto fn = std::find_if(file.functions.begin(), file.functions.end(),
                                         [&](const CExtensionFunction& f) { return f.name == name; });
            if (fn == file.functions.end()) {
                ShowError(c.language,
                          std::string(initialise ? "Could not locate initialization function "
                                                 : "Could not locate finalization function ") + name,
                          true);
                return false;
            }
            // A throwaway instance serves as both self and other. The function gets no arguments,
            // since n is 0 although 16 default values are passed.
            CInstance temporary(0, 0);
            RValue result;
            const RValue zeros[16];
            // CallExtensionFunction leaves its reason in the recorded message. It is shown as a
            // fatal error and then cleared, and the remaining files are not run.
            if (!CallExtensionFunction(c, fn->id, &temporary, &temporary, result, zeros, 0)) {
                ShowError(c.language, c.language.recordedMessage, true);
                ClearRecordedError(c.language);
                return false;
            }
        }
    return true;
}

// Every code text of the game: scripts, actions, creation codes and triggers.
template <class F>
void ForEachCodeText(const RResources& r, F&& f) {
    // Each action contributes its code and every argument value, since argument values can also
    // hold code.
    auto actions = [&](const std::vector<CAction>& list) {
        for (const CAction& a : list) {
            f(a.code);
            for (const std::string& v : a.argumentValues) f(v);
        }
    };
    for (const CScript& s : r.scripts) f(s.text);
    for (const CObject& o : r.objects)
        for (const auto& type : o.events)
            for (const CEvent& e : type) actions(e.actions);
    for (const CTimeLine& t : r.timeLines)
        for (const RMoment& m : t.moments) actions(m.event.actions);
    for (const CRoom& room : r.rooms) {
        f(room.creationCode);
        for (const RRoomInstance& i : room.instances) f(i.creationCode);
    }
    for (const CTrigger& t : r.triggers) f(t.condition);
}

// The library and function of every external_define call with two quoted names.
void DirectUses(const std::string& text, std::vector<RLibraryUse>& uses) {
    // Matches external_define, optionally followed by one digit from 0 to 8, whose first two
    // arguments are each quoted. A backreference makes each closing quote match its opening quote.
    // For example, external_define("Foo.dll", 'bar', ...) gives file Foo.dll and function bar.
    // Names built at run time, or names that contain a quote, are not found.
    static const std::regex call(R"(external_define[0-8]?\s*\(\s*(["'])([^"']*)\1\s*,\s*(["'])([^"']*)\3)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it) {
        const std::string file = (*it)[2], function = (*it)[4];
        // Direct uses are merged by file name without regard to case. Only entries with an empty
        // package are considered, so package uses never absorb direct calls.
        auto use = std::find_if(uses.begin(), uses.end(), [&](const RLibraryUse& u) {
            return u.package.empty() && strcasecmp(u.file.c_str(), file.c_str()) == 0;
        });
        if (use == uses.end()) use = uses.insert(uses.end(), RLibraryUse{{}, file, {}, {}, {}});
        // Function names are kept once each, compared with case.
        if (std::find(use->functions.begin(), use->functions.end(), function) == use->functions.end())
            use->functions.push_back(function);
    }
}

}  // namespace

std::vector<RLibraryUse> LibrariesOfGame(const RResources& resources, const std::string& gameFolder,
                                         const std::string& tempDir) {
    std::vector<RLibraryUse> uses;
    ForEachCodeText(resources, [&](const std::string& text) {
        // A plain substring test first, so the regex runs only on texts that could match.
        if (text.find("external_define") != std::string::npos) DirectUses(text, uses);
    });
    // Direct uses are resolved against the game's folder. The Windows library met on the way goes
    // into foreign.
    for (RLibraryUse& u : uses) u.native = FindNativeLibrary(u.file, gameFolder, u.foreign);
    for (const CExtensionPackage& p : resources.extensionPackages)
        for (const CExtensionFile& file : p.files) {
            // Only files of kind 1 are libraries; every other file kind is skipped.
            if (file.kind != 1) continue;
            RLibraryUse u{p.name, file.fileName, {}, {}, {}};
            for (const CExtensionFunction& fn : file.functions) u.functions.push_back(fn.externalName);
            // A package library is looked for in that package's own folder under the temporary
            // directory. Package entries come after all direct ones and are not merged with them.
            u.native = FindNativeLibrary(file.fileName, p.FolderPath(tempDir), u.foreign);
            uses.push_back(std::move(u));
        }
    return uses;
}

int32_t FindExtensionFunction(const RResources& resources, std::string_view name) {
    int32_t id = -1;
    ForEachFunction(resources, [&](const CExtensionPackage&, const CExtensionFile&, const CExtensionFunction& fn) {
        // The comparison is exact and case-sensitive. The first match in package order wins, and
        // -1 is returned when nothing matches.
        if (fn.name != name) return true;
        id = fn.id;
        return false;
    });
    return id;
}

int32_t ExtensionFunctionArgumentCount(const RResources& resources, int32_t id) {
    const CExtensionFunction* fn = FunctionById(resources, id);
    // -100 marks an unknown id, which keeps it apart from -1, the argument count that accepts any
    // number.
    return fn ? fn->argumentCount : -100;
}

std::string ExtensionFunctionName(const RResources& resources, int32_t id) {
    const CExtensionFunction* fn = FunctionById(resources, id);
    return fn ? fn->name : std::string();
}

bool PrepareExtensionPackages(RExtensionCalls& c) {
    std::string problem;
    for (const CExtensionPackage& p : c.resources.extensionPackages)
        for (const CExtensionFile& file : p.files)
            for (const CExtensionConstant& k : file.constants) DefineConstant(c.language, k.name, k.valueText, &problem);
    // largest starts at 0, so the table always has at least one slot. Functions with a negative id
    // are skipped when slots are filled.
    int32_t largest = 0;
    ForEachFunction(c.resources, [&](const CExtensionPackage&, const CExtensionFile&, const CExtensionFunction& fn) {
        largest = std::max(largest, fn.id);
        return true;
    });
    c.extensions.slots.clear();
    // Indices run from 0 to largest, so each non-negative id indexes its own slot directly.
    c.extensions.slots.resize(static_cast<size_t>(largest) + 1);
    for (CExtensionPackage& p : c.resources.extensionPackages) {
        const std::string folder = p.FolderPath(c.files.tempDir.path);
        for (CExtensionFile& file : p.files)
            for (CExtensionFunction& fn : file.functions) {
                if (fn.id < 0) continue;
                RExtensionSlot& slot = c.extensions.slots[fn.id];
                if (file.kind == 1) {
                    std::array<int32_t, 17> types{};
                    // Only 16 argument types are copied: 1 becomes string and any other value
                    // becomes real. The seventeenth entry stays 0.
                    for (int32_t i = 0; i < 16; ++i) types[i] = fn.argumentTypes[i] == 1 ? 1 : 0;
                    // The full path is the name the entry keeps and frees by, while the bare file
                    // name is what is searched for in the package folder. A calling convention of
                    // 12 maps to 0, caller cleans, and anything else maps to 1. A failed bind
                    // stores -1, and preparation continues; calls to that slot then return the
                    // real 0.
                    slot.libraryFunction = DefineExternal(c.extensions.externals, Platform::JoinPath(folder, file.fileName),
                                                          file.fileName, fn.externalName,
                                                          fn.callingConvention == 12 ? 0 : 1, fn.resultType == 1 ? 1 : 0,
                                                          types, fn.argumentCount, folder);
                } else if (file.kind == 2 && !fn.code.empty()) {
                    // The text is moved into the slot and cleared from the resources. A second
                    // preparation over the same resources therefore finds no text and leaves this
                    // slot without code.
                    slot.code = std::make_unique<CCode>(fn.code, false);
                    fn.code.clear();
                    // The first compilation failure is fatal and ends preparation, so later
                    // functions are not compiled.
                    if (!slot.code->Compile(c.language)) {
                        ShowError(c.language, "COMPILATION ERROR in extension package " + p.name + "\r" +
                                                  c.language.recordedMessage, true);
                        return false;
                    }
                }
            }
    }
    return true;
}

bool InitializeExtensionPackages(RExtensionCalls& c) { return RunPackageFunctions(c, true); }
bool FinalizeExtensionPackages(RExtensionCalls& c) { return RunPackageFunctions(c, false); }

bool CallExtensionFunction(RExtensionCalls& c, int32_t id, CInstance* self, CInstance* other, RValue& result,
                           const RValue* args, int32_t n) {
    // The result is set to the real 0 before any check, so every early return leaves 0.
    result.SetReal(0);
    // An id out of range fails without recording a message.
    if (id < 0 || id >= static_cast<int32_t>(c.extensions.slots.size())) return false;
    if (c.files.secureMode) {
        Refuse(c.language, kSecureRefusal);
        return false;
    }
    RExtensionSlot& slot = c.extensions.slots[id];
    // Slots without code go to the external table. This includes a slot whose bind failed (-1),
    // which yields the real 0 and still counts as success.
    if (!slot.code) {
        CallExternal(c.extensions.externals, slot.libraryFunction, n, args, result);
        return true;
    }
    const bool ok = CallCode(c.language, *slot.code, self, other, result, args, n);
    if (!ok) {
        // A failed game-code function returns the string "ERROR", and the function's name is put
        // in front of the recorded message.
        result.SetString(RString("ERROR"));
        c.language.recordedMessage =
            "In extension function " + ExtensionFunctionName(c.resources, id) + ":\r" + c.language.recordedMessage;
    }
    return ok;
}
