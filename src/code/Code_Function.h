// The built-in function table of a game, and the one form in which every module registers
// its functions: a table of rows {name, Fn<handler>, argument count} with the state the
// module's handlers take.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct RValue;
class CInstance;

// A built-in function as the executor calls it: `args` holds 16 values, the first `argc` of
// them given; `result` starts as the real 0; `state` is what its module registered it
// with. Problems are reported as run-time errors, never by failing.
using TFunctionHandler = void (*)(void* state, CInstance* self, CInstance* other, int32_t argc, RValue& result,
                                  RValue* args);

constexpr int32_t kMaxArguments = 16;
constexpr int32_t kAnyArguments = -1;
constexpr int32_t kScriptFunctionBase = 100000;
constexpr int32_t kExtensionFunctionBase = 500000;

struct RFunctionEntry {
    std::string_view name;  // a name that lives as long as the program (a table's literal)
    TFunctionHandler handler = nullptr;
    void* state = nullptr;
    int32_t argumentCount = 0;
};

// The built-in functions by id, an id being the position of registration.
class CFunctionTable {
public:
    void Add(std::string_view name, TFunctionHandler handler, void* state, int32_t argumentCount);
    // The first function with the name, or -1.
    int32_t Find(std::string_view name) const;
    const RFunctionEntry& Entry(int32_t id) const { return entries_[id]; }
    int32_t Count() const { return static_cast<int32_t>(entries_.size()); }
    void Call(int32_t id, CInstance* self, CInstance* other, int32_t argc, RValue& result, RValue* args) const {
        const RFunctionEntry& e = entries_[id];
        e.handler(e.state, self, other, argc, result, args);
    }

private:
    std::vector<RFunctionEntry> entries_;
    std::unordered_map<std::string_view, int32_t> first_;  // name -> first entry with it
};

// A module's handler with the state it works on: void F(S& state, CInstance* self,
// CInstance* other, int32_t argc, RValue& result, RValue* args). CallBound<F> is what the
// table keeps: it gives F its state back with its type.
template <class F>
struct TBuiltinState;
template <class S>
struct TBuiltinState<void (*)(S&, CInstance*, CInstance*, int32_t, RValue&, RValue*)> {
    using type = S;
};

template <auto F>
void CallBound(void* state, CInstance* self, CInstance* other, int32_t argc, RValue& result, RValue* args) {
    F(*static_cast<typename TBuiltinState<decltype(F)>::type*>(state), self, other, argc, result, args);
}

// A handler bound to the type of state it takes, so a table accepts only handlers of its
// module's state.
template <class S>
struct RBuiltinHandler {
    TFunctionHandler call;
};
template <auto F>
inline constexpr RBuiltinHandler<typename TBuiltinState<decltype(F)>::type> Fn{&CallBound<F>};

// One row of a module's table of built-in functions.
template <class S>
struct RFunctionDefinition {
    const char* name;
    RBuiltinHandler<S> handler;
    int32_t argumentCount;
};

template <class S, size_t N>
void RegisterFunctions(CFunctionTable& table, S& state, const RFunctionDefinition<S> (&definitions)[N]) {
    for (const RFunctionDefinition<S>& f : definitions) table.Add(f.name, f.handler.call, &state, f.argumentCount);
}
