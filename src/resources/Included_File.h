// CDataFile: one included file of the game, with its bytes and export settings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CStream;

class CDataFile {
public:
    std::string fileName;
    std::string sourcePath;   // where the file came from when the game was made; unused
    bool dataPresent = false;
    int32_t size = 0;         // recorded size; unused
    bool dataStored = false;
    std::vector<uint8_t> data;
    int32_t exportKind = 2;   // 0 none, 1 temporary directory, 2 working directory, 3 export folder
    std::string exportFolder;
    bool overwrite = false;
    bool freeAfterExport = true;
    bool removeAtEnd = true;
    // The host path this run exported the file to; only such a file is removed at the end.
    std::string exportedTo;

    static constexpr int32_t kVersion = 800;

    // False when the record version is not 800 (the rest is then unread).
    bool LoadRecord(CStream& s);
    void WriteRecord(CStream& s) const;
    void ReleaseData() {
        data.clear();
        data.shrink_to_fit();
        dataPresent = false;
    }
};
