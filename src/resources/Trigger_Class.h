// CTrigger: a condition tested every step, raising the trigger event when it holds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class CCode;
class CStream;

class CTrigger {
public:
    CTrigger();
    ~CTrigger();
    CTrigger(CTrigger&&) noexcept;
    CTrigger& operator=(CTrigger&&) noexcept;

    std::string name;          // shown in error messages
    std::string condition;     // code text
    int32_t moment = 1;        // the phase of the step in which the condition is tested
    std::string constantName;  // how game code names this trigger's index
    std::unique_ptr<CCode> code;  // made at preparation

    static constexpr int32_t kVersion = 800;
    bool LoadRecord(CStream& s);
    void WriteRecord(CStream& s) const;
};
