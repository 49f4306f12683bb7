// An INI file as the classic profile functions treat it: "[section]" lines, "key=value"
// lines, everything else (comments, blank lines) kept as it stands. Sections and keys are
// matched without regard to letter case and the first match wins; names and values are
// trimmed, and a value in matching quotes loses them. Read with any line ends, a
// byte-order mark or a last line without an end; written with CR LF.
#pragma once

#include <optional>
#include <string>
#include <vector>

class CIniFile {
public:
    // A missing file reads as empty; false only when it exists and cannot be read.
    bool Load(const std::string& path);
    // Writes the whole file beside itself and renames it into place.
    bool Save(const std::string& path) const;

    std::optional<std::string> Read(const std::string& section, const std::string& key) const;
    bool HasSection(const std::string& section) const;
    void Write(const std::string& section, const std::string& key, const std::string& value);
    // False when there was nothing to remove.
    bool DeleteKey(const std::string& section, const std::string& key);
    bool DeleteSection(const std::string& section);

private:
    // The line of the first section of that name (its header), or npos.
    size_t FindSection(const std::string& section) const;
    // The end of the section starting at header line `at`: the next header or the end.
    size_t SectionEnd(size_t at) const;
    size_t FindKey(size_t header, const std::string& key) const;

    std::vector<std::string> lines_;
    bool byteOrderMark_ = false;
};
