// The built-in variable table of a game: variables whose values live in the engine, read
// and written through the getters and setters their modules register with their state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct RValue;
class CInstance;

using TVariableGetter = bool (*)(void* state, CInstance* instance, int32_t flatIndex, RValue& result);
using TVariableSetter = bool (*)(void* state, CInstance* instance, int32_t flatIndex, const RValue& value);

constexpr int32_t kMaxBuiltinVariables = 500;

struct RVariableEntry {
    std::string_view name;  // a name that lives as long as the program (a table's literal)
    TVariableGetter getter = nullptr;
    TVariableSetter setter = nullptr;
    void* state = nullptr;
    bool writable = false;
};

// The built-in variables by id, an id being the position of registration.
class CVariableTable {
public:
    // False (after the message on standard error) when the table is full.
    bool Add(std::string_view name, TVariableGetter getter, TVariableSetter setter, void* state, bool writable);
    // The first variable with the name, or -1.
    int32_t Find(std::string_view name) const;
    const RVariableEntry& Entry(int32_t id) const { return entries_[id]; }
    int32_t Count() const { return static_cast<int32_t>(entries_.size()); }
    bool Get(int32_t id, CInstance* instance, int32_t flatIndex, RValue& result) const {
        const RVariableEntry& e = entries_[id];
        return e.getter(e.state, instance, flatIndex, result);
    }
    bool Set(int32_t id, CInstance* instance, int32_t flatIndex, const RValue& value) const {
        const RVariableEntry& e = entries_[id];
        return e.setter(e.state, instance, flatIndex, value);
    }

private:
    std::vector<RVariableEntry> entries_;
    std::unordered_map<std::string_view, int32_t> first_;
};

// A module's getter and setter with the state they work on:
// bool G(S& state, CInstance* instance, int32_t flatIndex, RValue& result) and
// bool Set(S& state, CInstance* instance, int32_t flatIndex, const RValue& value).
template <class F>
struct TAccessorState;
template <class S>
struct TAccessorState<bool (*)(S&, CInstance*, int32_t, RValue&)> {
    using type = S;
};
template <class S>
struct TAccessorState<bool (*)(S&, CInstance*, int32_t, const RValue&)> {
    using type = S;
};

template <auto G>
bool CallGetter(void* state, CInstance* instance, int32_t flatIndex, RValue& result) {
    return G(*static_cast<typename TAccessorState<decltype(G)>::type*>(state), instance, flatIndex, result);
}
template <auto F>
bool CallSetter(void* state, CInstance* instance, int32_t flatIndex, const RValue& value) {
    return F(*static_cast<typename TAccessorState<decltype(F)>::type*>(state), instance, flatIndex, value);
}

template <class S>
struct RBuiltinGetter {
    TVariableGetter call = nullptr;
};
template <class S>
struct RBuiltinSetter {
    TVariableSetter call = nullptr;
};
template <auto G>
inline constexpr RBuiltinGetter<typename TAccessorState<decltype(G)>::type> Getter{&CallGetter<G>};
template <auto F>
inline constexpr RBuiltinSetter<typename TAccessorState<decltype(F)>::type> Setter{&CallSetter<F>};

// One row of a module's table of built-in variables; a read-only one has no setter.
template <class S>
struct RVariableDefinition {
    const char* name;
    RBuiltinGetter<S> getter;
    RBuiltinSetter<S> setter;
};

template <class S>
void RegisterVariable(CVariableTable& table, S& state, const RVariableDefinition<S>& v) {
    table.Add(v.name, v.getter.call, v.setter.call, &state, v.setter.call != nullptr);
}
template <class S, size_t N>
void RegisterVariables(CVariableTable& table, S& state, const RVariableDefinition<S> (&definitions)[N]) {
    for (const RVariableDefinition<S>& v : definitions) RegisterVariable(table, state, v);
}
