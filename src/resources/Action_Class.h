// CAction: one action of an event, as stored (its compiled form belongs to the runner).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "code/Variable_Class.h"

class CCode;
class CStream;
struct RLanguage;
struct RResources;
struct RRecordContext;

enum EActionKind {
    kActionNormal = 0, kActionBegin = 1, kActionEnd = 2, kActionElse = 3, kActionExit = 4,
    kActionRepeat = 5, kActionVariable = 6, kActionCode = 7
};

class CAction {
public:
    int32_t libraryId = 0;
    int32_t actionId = 0;
    int32_t kind = kActionNormal;
    bool mayBeRelative = false;
    bool isQuestion = false;
    bool hasAppliesTo = false;
    int32_t executionType = 0;  // 0 nothing, 1 call a function, 2 run code
    std::string functionName;   // as stored; `function` is its id, -1 when unknown
    int32_t function = -1;
    std::string code;
    int32_t argumentCount = 0;
    std::vector<int32_t> argumentKinds;      // at most 8
    int32_t appliesTo = -1;                  // -1 self, -2 other, or an object index
    bool relative = false;
    std::vector<std::string> argumentValues;  // at most 8
    bool negate = false;

    // Made when the game is prepared: the compiled code, and per argument either its final
    // value (kind -1) or its compiled expression.
    std::shared_ptr<CCode> compiled;
    std::vector<RValue> argumentValue;
    std::vector<std::shared_ptr<CCode>> argumentCode;

    static constexpr int32_t kVersion = 440;
    static constexpr int32_t kMaxArguments = 8;
    // A wrong version leaves the action empty and reads nothing more. The function name
    // is resolved against the game's scripts, extension and built-in functions; a missing
    // function of an action that calls one is reported and loading goes on.
    bool LoadRecord(CStream& s, const RRecordContext& context);
    void WriteRecord(CStream& s) const;
    bool operator==(const CAction&) const = default;

    // The standard piece-of-code action running `text` for the instance itself.
    static CAction CodeAction(const std::string& text);
    bool IsPlainCode() const;
};

// Turns set-variable and code actions into code, compiles code and arguments. False after
// the fatal error was reported.
bool PrepareAction(RLanguage& language, CAction& action);
// Prepares the actions of every object and time line (preparation); false after the error.
bool PrepareObjectActions(RLanguage& language, RResources& resources);
bool PrepareTimelineActions(RLanguage& language, RResources& resources);
