/*
 * Loads shared libraries with dlopen and dlsym, and calls their C functions through libffi,
 * building a call description from each argument's kind. CallNativeFunction keeps every argument's
 * value in its own slot of vectors sized once before the call, so the addresses handed to ffi_call
 * stay valid throughout. The result is read as a pointer or a double, depending on the caller's
 * flag.
 */
#include "platform/Platform_Library.h"

#include <dlfcn.h>
#include <ffi.h>

#include <cstdio>

namespace Platform {

void* OpenLibrary(const std::string& path, std::string& error) {
    // Clears any earlier error, so the message read after a failed dlopen belongs to this call.
    dlerror();
    // RTLD_NOW resolves every symbol at load, so a missing one fails here rather than at its first
    // call; RTLD_LOCAL keeps the library's symbols out of other libraries' lookups.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* e = dlerror();
        error = e ? e : "cannot be loaded";
    }
    return library;
}

void* LibraryFunction(void* library, const std::string& name) {
    return library ? dlsym(library, name.c_str()) : nullptr;
}

void CloseLibrary(void* library) {
    if (library) dlclose(library);
}

bool IsForeignLibrary(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char magic[2] = {};
    // A file shorter than two bytes, or one not starting with "MZ", counts as not foreign.
    const bool pe = std::fread(magic, 1, 2, f) == 2 && magic[0] == 'M' && magic[1] == 'Z';
    std::fclose(f);
    return pe;
}

bool CallNativeFunction(void* function, const std::vector<RNativeArgument>& arguments, bool stringResult,
                        double& real, std::string& text) {
    const size_t n = arguments.size();
    // All four vectors have n slots before the loop, and values[i] points into pointers or
    // doubles, so none of them may grow or be resized afterwards.
    std::vector<ffi_type*> types(n);
    std::vector<void*> values(n);
    std::vector<const char*> pointers(n);
    std::vector<double> doubles(n);
    for (size_t i = 0; i < n; ++i) {
        if (arguments[i].isString) {
            types[i] = &ffi_type_pointer;
            // A null string argument is passed as an empty string, never as a null pointer.
            pointers[i] = arguments[i].text ? arguments[i].text : "";
            values[i] = &pointers[i];
        } else {
            types[i] = &ffi_type_double;
            doubles[i] = arguments[i].real;
            values[i] = &doubles[i];
        }
    }
    ffi_cif cif;
    if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, static_cast<unsigned>(n), stringResult ? &ffi_type_pointer : &ffi_type_double,
                     types.data()) != FFI_OK)
        return false;
    if (stringResult) {
        const char* out = nullptr;
        ffi_call(&cif, FFI_FN(function), &out, values.data());
        text = out ? out : "";
    } else {
        double out = 0;
        ffi_call(&cif, FFI_FN(function), &out, values.data());
        real = out;
    }
    return true;
}

}  // namespace Platform
