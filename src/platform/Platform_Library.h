// Native shared libraries: loading by path, looking up functions, and calling a C
// function with any mix of doubles and C strings, returning a double or a C string.
#pragma once

#include <string>
#include <vector>

namespace Platform {

// Loads a library file (or, for a bare name, one found by the system's own search); null
// with `error` set when it cannot be loaded.
void* OpenLibrary(const std::string& path, std::string& error);
void* LibraryFunction(void* library, const std::string& name);
void CloseLibrary(void* library);
// Whether the file is a library of the reference platform (a PE file), which cannot be
// loaded here.
bool IsForeignLibrary(const std::string& path);

struct RNativeArgument {
    bool isString = false;
    double real = 0;
    const char* text = nullptr;
};
// Calls `function` with the C calling convention. A string result is copied up to its
// terminator at once; a null pointer is the empty string. False when the call cannot be
// prepared.
bool CallNativeFunction(void* function, const std::vector<RNativeArgument>& arguments, bool stringResult,
                        double& real, std::string& text);

}  // namespace Platform
