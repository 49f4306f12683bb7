/*
 * Resolves a constant name by searching resource names, trigger names, the game's constants and
 * the built-in constants in that order, and fills the last two tables.
 */
#include "code/Code_Constant.h"

#include <unordered_map>

#include "code/Code_State.h"

namespace {

template <typename Names>
int32_t FindName(const Names& names, std::string_view name) {
    for (size_t i = 0; i < names.size(); ++i)
        if (!names[i].empty() && names[i] == name) return static_cast<int32_t>(i);
    return -1;
}

}  // namespace

bool FindConstant(const RLanguage& language, std::string_view name, RValue& out) {
    // Resource names, in this order of kinds; then trigger constant names.
    static const EResourceKind kOrder[] = {kObjects, kSprites, kSounds, kBackgrounds, kPaths,
                                           kFonts,   kTimeLines, kScripts, kRooms};
    // The first kind with the name wins: if an object and a sprite are both named x, the object's
    // index is given.
    for (EResourceKind k : kOrder) {
        int32_t i = FindName((*language.resourceNames)[k], name);
        if (i >= 0) {
            out.SetReal(i);
            return true;
        }
    }
    if (int32_t i = FindName((*language.triggerConstantNames), name); i >= 0) {
        out.SetReal(i);
        return true;
    }
    auto g = language.gameConstantIndex.find(std::string(name));
    if (g != language.gameConstantIndex.end()) {
        out = language.gameConstantValues[g->second];
        return true;
    }
    auto b = language.builtinConstants.find(name);
    if (b == language.builtinConstants.end()) return false;
    out.SetReal(b->second);
    return true;
}

void AddGameConstant(RLanguage& language, const std::string& name, const RValue& value) {
    language.gameConstantNames.push_back(name);
    language.gameConstantValues.push_back(value);
    // A repeated name keeps its old entry in the lists, but the index now points at the new one,
    // so the newest value is found.
    language.gameConstantIndex[name] = static_cast<int32_t>(language.gameConstantNames.size() - 1);
}

void RegisterConstants(RLanguage& language, const RBuiltinConstant* constants, size_t count) {
    language.builtinConstants.reserve(language.builtinConstants.size() + count);
    // Assignment is by key, so a later constant with an existing name replaces its value.
    for (size_t i = 0; i < count; ++i) language.builtinConstants[constants[i].name] = constants[i].value;
}
