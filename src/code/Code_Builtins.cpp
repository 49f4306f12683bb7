/*
 * Registers the language's own functions and variables: one function reports an error with the
 * running event's header, another compiles and runs a string, and the variables read and write the
 * current call's argument slots, show the running event, and read or set the error record. Each
 * variable reaches the language state through getter and setter functions that take the language,
 * an instance and an array index. RegisterLanguageBuiltins registers both tables, then records the
 * variable ids of argument0 to argument15, which the executor compares against to read those
 * arguments straight from the slots.
 */
#include "code/Code_Builtins.h"

#include <string>

#include "code/Code_Error.h"
#include "code/Code_Exec.h"
#include "code/Code_State.h"

namespace {

void F_show_error(RLanguage& language, CInstance*, CInstance*, int32_t, RValue&, RValue* args) {
    // The truth of the second argument's real decides whether the error is fatal; RuntimeError
    // adds the event header.
    RuntimeError(language, args[0].str.str(), IsTrue(args[1].real));
}

void F_execute_string(RLanguage& language, CInstance* self, CInstance* other, int32_t argc, RValue& result,
                      RValue* args) {
    // With no argument there is no string to run, and the result is not touched.
    if (argc < 1) return;
    // The arguments after the string become argument0 onward of the executed code; the label names
    // the source in a compilation error message.
    ExecuteString(language, self, other, args[0].str.str(), args + 1, argc - 1, result, "string to be executed");
}

const RFunctionDefinition<RLanguage> kFunctions[] = {
    {"show_error", Fn<F_show_error>, 2},
    {"execute_string", Fn<F_execute_string>, kAnyArguments},
};

// Arguments: argument0..15 and argument[i]; an index outside 0..15 means argument0.
int32_t ArgumentIndex(int32_t i) { return i >= 0 && i < 16 ? i : 0; }

template <int N>
bool GetArgumentN(RLanguage& language, CInstance*, int32_t, RValue& r) {
    r = language.arguments[N];
    return true;
}
template <int N>
bool SetArgumentN(RLanguage& language, CInstance*, int32_t, const RValue& v) {
    language.arguments.Write(N, v);
    return true;
}
bool GetArgument(RLanguage& language, CInstance*, int32_t i, RValue& r) {
    // An index outside the range, such as argument[20] or argument[-1], reads argument0, because
    // ArgumentIndex maps it to 0.
    r = language.arguments[ArgumentIndex(i)];
    return true;
}
bool SetArgument(RLanguage& language, CInstance*, int32_t i, const RValue& v) {
    language.arguments.Write(ArgumentIndex(i), v);
    return true;
}

// One getter per numeric field, chosen by pointer to member; the field is converted to double, so
// errorOccurred reads as 1 or 0.
template <auto Field>
bool GetNumber(RLanguage& language, CInstance*, int32_t, RValue& r) {
    r.SetReal(static_cast<double>(language.*Field));
    return true;
}
bool GetVersion(RLanguage&, CInstance*, int32_t, RValue& r) {
    r.SetReal(800);
    return true;
}
bool GetErrorLast(RLanguage& language, CInstance*, int32_t, RValue& r) {
    r.SetString(RString(language.errorLast));
    return true;
}
bool SetErrorOccurred(RLanguage& language, CInstance*, int32_t, const RValue& v) {
    language.errorOccurred = IsTrue(v.real);
    return true;
}
bool SetErrorLast(RLanguage& language, CInstance*, int32_t, const RValue& v) {
    // A real stores its text form's absence: the design only ever writes strings here.
    language.errorLast = v.IsString() ? v.str.str() : std::string();
    return true;
}

const RVariableDefinition<RLanguage> kVariables[] = {
    {"argument_relative", Getter<GetNumber<&RLanguage::argumentRelative>>, {}},
    {"argument", Getter<GetArgument>, Setter<SetArgument>},
    {"argument0", Getter<GetArgumentN<0>>, Setter<SetArgumentN<0>>},
    {"argument1", Getter<GetArgumentN<1>>, Setter<SetArgumentN<1>>},
    {"argument2", Getter<GetArgumentN<2>>, Setter<SetArgumentN<2>>},
    {"argument3", Getter<GetArgumentN<3>>, Setter<SetArgumentN<3>>},
    {"argument4", Getter<GetArgumentN<4>>, Setter<SetArgumentN<4>>},
    {"argument5", Getter<GetArgumentN<5>>, Setter<SetArgumentN<5>>},
    {"argument6", Getter<GetArgumentN<6>>, Setter<SetArgumentN<6>>},
    {"argument7", Getter<GetArgumentN<7>>, Setter<SetArgumentN<7>>},
    {"argument8", Getter<GetArgumentN<8>>, Setter<SetArgumentN<8>>},
    {"argument9", Getter<GetArgumentN<9>>, Setter<SetArgumentN<9>>},
    {"argument10", Getter<GetArgumentN<10>>, Setter<SetArgumentN<10>>},
    {"argument11", Getter<GetArgumentN<11>>, Setter<SetArgumentN<11>>},
    {"argument12", Getter<GetArgumentN<12>>, Setter<SetArgumentN<12>>},
    {"argument13", Getter<GetArgumentN<13>>, Setter<SetArgumentN<13>>},
    {"argument14", Getter<GetArgumentN<14>>, Setter<SetArgumentN<14>>},
    {"argument15", Getter<GetArgumentN<15>>, Setter<SetArgumentN<15>>},
    {"event_type", Getter<GetNumber<&RLanguage::eventType>>, {}},
    {"event_number", Getter<GetNumber<&RLanguage::eventNumber>>, {}},
    {"event_object", Getter<GetNumber<&RLanguage::eventObject>>, {}},
    {"event_action", Getter<GetNumber<&RLanguage::eventAction>>, {}},
    {"error_occurred", Getter<GetNumber<&RLanguage::errorOccurred>>, Setter<SetErrorOccurred>},
    {"error_last", Getter<GetErrorLast>, Setter<SetErrorLast>},
    {"kelvra_version", Getter<GetVersion>, {}},
};

}  // namespace

void RegisterLanguageBuiltins(RLanguage& language) {
    RegisterFunctions(language.functions, language, kFunctions);
    RegisterVariables(language.variables, language, kVariables);
    // This runs after registration because the ids come from the variable table; the executor
    // compares variable ids with this array to read argumentN straight from the argument slots.
    for (int32_t k = 0; k < 16; ++k) language.argumentVariables[k] = language.variables.Find("argument" + std::to_string(k));
}
