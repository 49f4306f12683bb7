// An INI file as the classic profile functions treat it: "[section]" lines, "key=value"
// lines, everything else (comments, blank lines) kept as it stands. Sections and keys are
// matched without regard to letter case and the first match wins; names and values are
// trimmed, and a value in matching quotes loses them. Read with any line ends, a
// byte-order mark or a last line without an end; written with CR LF. Sections and keys
// are found through indexes, so no call walks the whole file.
#pragma once

#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class CIniFile {
public:
    CIniFile() = default;
    // The indexes point into the lists: never copied or moved.
    CIniFile(const CIniFile&) = delete;
    CIniFile& operator=(const CIniFile&) = delete;

    // A missing file reads as empty; false only when it exists and cannot be read.
    bool Load(const std::string& path);
    // The file as it is written.
    std::string Text() const;
    // Writes the whole file beside itself and renames it into place.
    bool Save(const std::string& path) const;

    std::optional<std::string> Read(const std::string& section, const std::string& key) const;
    bool HasSection(const std::string& section) const;
    // "" when written; else why it would not read back as written (it would make a line of
    // another kind, or more lines), and nothing is written: a section name holding ']' or a
    // line break, a key holding '=' or a line break or beginning with '[' or ';', a value
    // holding a line break.
    std::string Write(const std::string& section, const std::string& key, const std::string& value);
    // False when there was nothing to remove.
    bool DeleteKey(const std::string& section, const std::string& key);
    bool DeleteSection(const std::string& section);

private:
    using RLine = std::list<std::string>::iterator;
    struct RSection {
        std::optional<std::string> header;  // none for the lines before the first header
        std::list<std::string> lines;
        // The key lines by lower-case name, in file order.
        std::unordered_map<std::string, std::vector<RLine>> keys;
        // Where a new key goes: after the last line that is not blank.
        RLine end;
    };
    using RSectionAt = std::list<RSection>::iterator;

    RSection& AddSection(std::optional<std::string> header);
    RSection* Find(const std::string& section) const;
    static void FindEnd(RSection& s);

    std::list<RSection> sections_;
    // The sections with a header by lower-case name, in file order.
    std::unordered_map<std::string, std::vector<RSectionAt>> byName_;
    bool byteOrderMark_ = false;
};
