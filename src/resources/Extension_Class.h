// Extension packages: their files, functions and constants as stored in the game data.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CStream;

struct CExtensionFunction {
    std::string name;
    std::string externalName;
    int32_t callingConvention = 0;  // 12 caller cleans, anything else callee cleans
    int32_t id = 0;
    int32_t argumentCount = -1;
    std::array<int32_t, 17> argumentTypes{2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};  // 1 string, else real
    int32_t resultType = 2;         // 1 string, 2 real
    std::string code;               // only for functions of a script file
};

struct CExtensionConstant {
    std::string name;
    std::string valueText;
};

struct CExtensionFile {
    std::string fileName;
    int32_t kind = 0;  // 1 library, 2 script file, 3 action library, 4 other file
    std::string initFunction;
    std::string finalFunction;
    std::vector<CExtensionFunction> functions;
    std::vector<CExtensionConstant> constants;
    std::vector<uint8_t> scriptBytes;  // a script file as stored, kept for the packer
};

class CExtensionPackage {
public:
    std::string name;
    std::string folderName;
    std::vector<CExtensionFile> files;

    static constexpr int32_t kVersion = 700;

    // Reads the record from the body and writes the package's files into its folder under
    // `tempDir`. False when the record's version is wrong.
    bool LoadRecord(CStream& s, const std::string& tempDir);
    // Writer: `contents` holds the bytes of each file (unused for kind 3), `seed` keys the
    // substitution of the file data.
    void WriteRecord(CStream& s, const std::vector<std::vector<uint8_t>>& contents, int32_t seed) const;
    // The package's folder inside the temporary directory.
    std::string FolderPath(const std::string& tempDir) const;
};

// Gives the functions of a script file the code of the "#define" sections whose name is
// their external name.
void ParseExtensionScriptFile(CExtensionFile& file, const std::vector<uint8_t>& bytes);
