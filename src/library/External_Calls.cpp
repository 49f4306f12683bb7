/*
 * Resolves Windows-style library names to native shared libraries and keeps the table of bound
 * functions, whose ids are indices into the table. LibraryCandidates builds the ordered search
 * list, and OpenNative tries each candidate while skipping Windows libraries. DefineExternal
 * reuses the handle of a library already bound under the same name, compared without case, or
 * loads the library; it then looks up the entry and appends it. CallExternal converts the argument
 * values to native arguments. FreeExternalLibrary drops the handle from every entry of a library
 * and closes it once, and the destructor does the same for each library still loaded.
 */
#include "library/External_Calls.h"

#include <cstdio>
#include <strings.h>

#include "code/Variable_Class.h"
#include "library/File_Names.h"
#include "platform/Platform_File.h"
#include "platform/Platform_Library.h"

namespace {

// strcasecmp compares without regard to ASCII case, so "FOO.DLL" and "foo.dll" are the same name.
bool SameName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// "foo.dll", "foo.so", "libfoo.so" for a name ending in .dll (any case); the name alone
// otherwise, with the .so forms after it when it has no extension.
std::vector<std::string> NameForms(const std::string& name) {
    std::vector<std::string> forms{name};
    std::string stem = name;
    const size_t dot = name.rfind('.');
    const size_t slash = name.find_last_of('/');
    // A dot counts as an extension only after the last slash. Any extension other than .dll
    // returns the name alone; for example, "foo.txt" gives {"foo.txt"}.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        if (!SameName(name.substr(dot), ".dll")) return forms;
        stem = name.substr(0, dot);
    }
    const size_t base = stem.find_last_of('/') == std::string::npos ? 0 : stem.find_last_of('/') + 1;
    forms.push_back(stem + ".so");
    // The lib prefix goes on the base name and the folders stay in front. For example,
    // "dir/foo.DLL" gives "dir/foo.DLL", "dir/foo.so" and "dir/libfoo.so".
    forms.push_back(stem.substr(0, base) + "lib" + stem.substr(base) + ".so");
    return forms;
}

// The name as a path inside a folder: separators of either kind, no root, no "..".
std::string Confined(const std::string& library) { return Platform::ConfinedPath(library); }

}  // namespace

RExternals::~RExternals() {
    // The first free of a library clears the handle of every entry of that name, so the later
    // entries are skipped and each library is closed once.
    for (int32_t i = 0; i < count; ++i)
        if (table[i].handle) FreeExternalLibrary(*this, table[i].library);
}

std::string UserLibraryFolder() { return Platform::JoinPath(Platform::UserDataDirectory(), "libraries"); }

std::vector<std::string> LibraryCandidates(const std::string& library, const std::string& folder) {
    std::vector<std::string> out;
    const std::string inside = Confined(library);
    // A name that cannot be confined yields no candidates, so nothing is loaded.
    if (inside.empty()) return out;
    // For "foo.dll" with folder "g", the order is g/foo.dll, g/foo.so, g/libfoo.so, then the same
    // three forms in the user folder, then the three bare names. An empty folder is skipped.
    for (const std::string& dir : {folder, UserLibraryFolder()}) {
        if (dir.empty()) continue;
        for (const std::string& form : NameForms(inside)) out.push_back(Platform::JoinPath(dir, form));
    }
    // The system's path takes bare names only: a name with folders stays inside those above.
    if (inside.find('/') == std::string::npos)
        for (const std::string& form : NameForms(inside)) out.push_back(form);
    return out;
}

namespace {

// The first candidate that loads, with its path; `foreign` the first Windows library met.
void* OpenNative(const std::string& file, const std::string& folder, std::string& foreign, std::string& path) {
    std::string error;
    for (const std::string& candidate : LibraryCandidates(file, folder)) {
        // Candidates with a slash must exist on disk. Bare names go straight to the loader, which
        // searches the system path.
        const bool isPath = candidate.find('/') != std::string::npos;
        if (isPath && !Platform::PathExists(candidate)) continue;
        // A Windows library is remembered and skipped, so a native form later in the list can
        // still load.
        if (isPath && Platform::IsForeignLibrary(candidate)) {
            if (foreign.empty()) foreign = candidate;
            continue;
        }
        if (void* handle = Platform::OpenLibrary(candidate, error)) {
            path = candidate;
            return handle;
        }
    }
    return nullptr;
}

void* LoadLibraryFor(const std::string& library, const std::string& function, const std::string& folder) {
    std::string foreign, path;
    if (void* handle = OpenNative(library, folder, foreign, path)) return handle;
    std::string searched = folder.empty() ? "" : folder + ", ";
    searched += UserLibraryFolder() + " and the system's library path";
    if (!foreign.empty())
        std::fprintf(stderr,
                     "kelvra-run: %s for %s is a Windows library (%s), which cannot run here; put a native "
                     "replacement (%s) in one of: %s\n",
                     library.c_str(), function.c_str(), foreign.c_str(), NameForms(Confined(library)).back().c_str(),
                     searched.c_str());
    else
        std::fprintf(stderr, "kelvra-run: no native library %s for %s was found in %s\n", library.c_str(),
                     function.c_str(), searched.c_str());
    return nullptr;
}

}  // namespace

std::string FindNativeLibrary(const std::string& file, const std::string& folder, std::string& foreign) {
    std::string path;
    // The library is opened only to learn which candidate loads, and is closed again at once.
    Platform::CloseLibrary(OpenNative(file, folder, foreign, path));
    return path;
}

int32_t DefineExternal(RExternals& x, const std::string& library, const std::string& file, const std::string& function,
                       int32_t convention, int32_t resultType, const std::array<int32_t, 17>& types,
                       int32_t argumentCount, const std::string& folder) {
    // At most 16 arguments are allowed. With five or more arguments every one must be a real,
    // which matches how CallExternal passes them.
    if (argumentCount >= 17) return -1;
    if (argumentCount >= 5)
        for (int32_t i = 0; i < argumentCount; ++i)
            if (types[i] != 0) return -1;
    void* handle = nullptr;
    // An entry with the same library name lends its handle, and the last match wins. After a free
    // every such handle is null, so the library is loaded again.
    for (int32_t i = 0; i < x.count; ++i)
        if (SameName(x.table[i].library, library)) handle = x.table[i].handle;
    if (!handle) handle = LoadLibraryFor(file, function, folder);
    if (!handle) return -1;
    // The table grows five entries at a time, and count marks the used part.
    if (x.count >= static_cast<int32_t>(x.table.size())) x.table.resize(x.table.size() + 5);
    RExternalFunction& f = x.table[x.count];
    // The entry is reset, since it may hold data from an earlier definition that failed before
    // count was incremented.
    f = RExternalFunction{};
    f.handle = handle, f.library = library, f.function = function;
    f.entry = Platform::LibraryFunction(handle, function);
    if (!f.entry) {
        std::fprintf(stderr, "kelvra-run: the library %s has no function %s\n", library.c_str(), function.c_str());
        return -1;
    }
    f.convention = convention == 1 ? 1 : 0;
    f.argumentCount = argumentCount;
    for (int32_t i = 0; i < argumentCount && i < 17; ++i) f.argumentTypes[i] = types[i] == 1 ? 1 : 0;
    f.resultType = resultType == 1 ? 1 : 0;
    // The new id is the entry's index, and count grows only after the entry has succeeded.
    return x.count++;
}

void CallExternal(RExternals& x, int32_t id, int32_t n, const RValue* args, RValue& result) {
    result.SetReal(0);
    if (id < 0 || id >= x.count) return;
    const RExternalFunction& f = x.table[id];
    if (f.argumentCount != n || !f.handle || !f.entry) return;
    // The converted texts live in this vector until the call ends, so the c_str pointers given to
    // the native call stay valid.
    std::vector<std::string> texts(static_cast<size_t>(n));
    std::vector<Platform::RNativeArgument> a(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        // With five or more arguments every one is a double.
        if (n <= 4 && f.argumentTypes[i] == 1) {
            texts[i] = args[i].str.str();
            a[i].isString = true, a[i].text = texts[i].c_str();
        } else {
            a[i].real = args[i].real;
        }
    }
    double real = 0;
    std::string text;
    // A failed native call leaves the real 0 that was set at the start.
    if (!Platform::CallNativeFunction(f.entry, a, f.resultType == 1, real, text)) return;
    if (f.resultType == 1) result.SetString(RString(text));
    else result.SetReal(real);
}

void FreeExternalLibrary(RExternals& x, const std::string& library) {
    void* first = nullptr;
    for (int32_t i = 0; i < x.count; ++i) {
        RExternalFunction& f = x.table[i];
        if (!f.handle || !SameName(f.library, library)) continue;
        // All entries of one library name share a single handle, so only the first one found is
        // closed. Each entry keeps its id, and calls through it then return 0.
        if (!first) first = f.handle;
        f.handle = nullptr;
    }
    Platform::CloseLibrary(first);
}
