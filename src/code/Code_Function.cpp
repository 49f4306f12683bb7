/*
 * Registers built-in functions by id, the order of Add, with a name index for lookup.
 */
#include "code/Code_Function.h"

namespace {

// Room for the functions of every module without growing.
constexpr size_t kTypicalCount = 2048;

}  // namespace

void CFunctionTable::Add(std::string_view name, TFunctionHandler handler, void* state, int32_t argumentCount) {
    const int32_t id = Count();
    if (entries_.empty()) {
        entries_.reserve(kTypicalCount);
        first_.reserve(kTypicalCount);
    }
    entries_.push_back({name, handler, state, argumentCount});
    // emplace keeps an existing key, so Find returns the first function added under a name.
    first_.emplace(name, id);
}

int32_t CFunctionTable::Find(std::string_view name) const {
    auto it = first_.find(name);
    return it == first_.end() ? -1 : it->second;
}
