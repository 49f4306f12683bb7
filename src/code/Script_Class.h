// CScript: a script's code text and its compiled code.
#pragma once

#include <memory>
#include <string>

class CCode;
class CStream;

class CScript {
public:
    CScript();
    ~CScript();
    CScript(CScript&&) noexcept;
    CScript& operator=(CScript&&) noexcept;

    std::string text;
    std::unique_ptr<CCode> code;  // made at preparation

    static constexpr int32_t kVersion = 800;
    bool LoadRecord(CStream& s);
    void WriteRecord(CStream& s) const;
};
