/*
 * Appends built-in variables so that an id is the position of registration, and maps each name to
 * its id. Reserving the full capacity at the first add keeps the entry storage from moving as
 * later entries arrive.
 */
#include "code/Variable_BuiltIn.h"

#include <cstdio>

bool CVariableTable::Add(std::string_view name, TVariableGetter getter, TVariableSetter setter, void* state,
                         bool writable) {
    if (Count() >= kMaxBuiltinVariables) {
        std::fprintf(stderr, "INTERNAL ERROR: Adding too many variables\n");
        return false;
    }
    const int32_t id = Count();
    if (entries_.empty()) {
        entries_.reserve(kMaxBuiltinVariables);
        first_.reserve(kMaxBuiltinVariables);
    }
    entries_.push_back({name, getter, setter, state, writable});
    // emplace keeps an existing mapping, so a name registered twice is found at its first id while
    // both entries stay in the table.
    first_.emplace(name, id);
    return true;
}

int32_t CVariableTable::Find(std::string_view name) const {
    auto it = first_.find(name);
    return it == first_.end() ? -1 : it->second;
}

