/*
 * Keeps an INI file as a list of sections, each owning its raw lines, with hash indexes of section
 * names and key lines that point into those lists. Load splits the text into lines and starts a
 * new section at each header line. Write, DeleteKey and DeleteSection edit the lines in place, so
 * comments and layout survive, and Text rebuilds the file by joining them again. The indexes rely
 * on std::list iterators staying valid while other elements are inserted or erased. Each section's
 * end iterator marks where new keys go, and FindEnd must be called again whenever trailing lines
 * change.
 */
#include "library/Ini_File.h"

#include <cstdint>
#include <string_view>

#include "platform/Platform_File.h"

namespace {

constexpr size_t kNone = std::string::npos;

std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t");
    if (a == kNone) return "";
    // "  a b  " becomes "a b"; a line of only blanks and tabs gives "".
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// The name as the index holds it: trimmed, ASCII letters in lower case.
std::string IndexName(const std::string& name) {
    std::string n = Trim(name);
    for (char& c : n)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return n;
}

// The section named by a header line, or nothing for another line.
std::optional<std::string> HeaderName(const std::string& line) {
    const std::string t = Trim(line);
    if (t.empty() || t[0] != '[') return std::nullopt;
    const size_t close = t.find(']');
    // "[ Main ] x" gives "Main"; without a ']' the rest of the line is used, so "[abc" gives
    // "abc".
    return Trim(t.substr(1, close == kNone ? kNone : close - 1));
}

// The key of a key line ("key=value", not a comment), or nothing.
std::optional<std::string> KeyName(const std::string& line) {
    const std::string t = Trim(line);
    // Header and comment lines never count as keys, and a line without '=' is not a key line
    // either.
    if (t.empty() || t[0] == ';' || t[0] == '[') return std::nullopt;
    const size_t eq = t.find('=');
    if (eq == kNone) return std::nullopt;
    return Trim(t.substr(0, eq));
}

bool Blank(const std::string& line) { return line.find_first_not_of(" \t") == kNone; }

std::string WriteProblem(const std::string& section, const std::string& key, const std::string& value) {
    auto lineBreak = [](const std::string& s) { return s.find_first_of("\r\n") != kNone; };
    if (lineBreak(section) || section.find(']') != kNone) return "a section name cannot hold ] or a line break";
    const std::string k = Trim(key);
    if (lineBreak(key) || k.find('=') != kNone || (!k.empty() && (k[0] == '[' || k[0] == ';')))
        return "a key cannot hold = or a line break, nor begin with [ or ;";
    if (lineBreak(value)) return "a value cannot hold a line break";
    return "";
}

}  // namespace

CIniFile::RSection& CIniFile::AddSection(std::optional<std::string> header) {
    RSection& s = sections_.emplace_back();
    s.end = s.lines.end();
    if (header) {
        // The stored header must parse as a header line; names that repeat are added behind the
        // earlier ones, so Find keeps returning the first.
        byName_[IndexName(*HeaderName(*header))].push_back(std::prev(sections_.end()));
        s.header = std::move(header);
    }
    return s;
}

void CIniFile::FindEnd(RSection& s) {
    while (s.end != s.lines.begin() && Blank(*std::prev(s.end))) --s.end;
}

bool CIniFile::Load(const std::string& path) {
    sections_.clear();
    byName_.clear();
    byteOrderMark_ = false;
    AddSection(std::nullopt);
    std::vector<uint8_t> bytes;
    // A missing file loads as empty and returns true; an existing file that cannot be read returns
    // false.
    if (!Platform::ReadFile(path, bytes)) return !Platform::PathExists(path);
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (text.substr(0, 3) == "\xEF\xBB\xBF") byteOrderMark_ = true, text.remove_prefix(3);
    auto addLine = [&](std::string line) {
        if (HeaderName(line)) {
            // Trims the finished section's trailing blanks before the next header opens a new
            // section.
            FindEnd(sections_.back());
            AddSection(std::move(line));
            return;
        }
        RSection& s = sections_.back();
        s.lines.push_back(std::move(line));
        // Lines before the first header are kept for Text but never indexed, so Read cannot see
        // them.
        if (!s.header) return;
        if (auto key = KeyName(s.lines.back())) s.keys[IndexName(*key)].push_back(std::prev(s.lines.end()));
    };
    size_t begin = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') continue;
        addLine(std::string(text.substr(begin, i - begin)));
        // CR, LF and CR LF each end one line: "a\r\n\r\nb" gives "a", "", "b".
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        begin = i + 1;
    }
    if (begin < text.size()) addLine(std::string(text.substr(begin)));
    FindEnd(sections_.back());
    return true;
}

std::string CIniFile::Text() const {
    std::string text = byteOrderMark_ ? "\xEF\xBB\xBF" : "";
    for (const RSection& s : sections_) {
        // Every line gets CR LF, so a loaded last line without an end gains one when saved.
        if (s.header) text += *s.header, text += "\r\n";
        for (const std::string& l : s.lines) text += l, text += "\r\n";
    }
    return text;
}

bool CIniFile::Save(const std::string& path) const {
    const std::string text = Text();
    return Platform::WriteFileAtomic(path, text.data(), text.size());
}

CIniFile::RSection* CIniFile::Find(const std::string& section) const {
    const auto it = byName_.find(IndexName(section));
    return it == byName_.end() ? nullptr : &*it->second.front();
}

std::optional<std::string> CIniFile::Read(const std::string& section, const std::string& key) const {
    const RSection* s = Find(section);
    if (!s) return std::nullopt;
    const auto at = s->keys.find(IndexName(key));
    if (at == s->keys.end()) return std::nullopt;
    const std::string& line = *at->second.front();
    // The value is everything after the first '=', so "k=a=b" reads as "a=b".
    std::string value = Trim(line.substr(line.find('=') + 1));
    // Strips the quotes only when both ends hold the same quote: "\"x y\"" gives "x y", while
    // "\"x'" stays as it is.
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
        value = value.substr(1, value.size() - 2);
    return value;
}

bool CIniFile::HasSection(const std::string& section) const { return Find(section) != nullptr; }

std::string CIniFile::Write(const std::string& section, const std::string& key, const std::string& value) {
    if (std::string why = WriteProblem(section, key, value); !why.empty()) return why;
    std::string line = Trim(key) + "=" + value;
    RSection* s = Find(section);
    if (!s) s = &AddSection("[" + Trim(section) + "]");
    if (const auto at = s->keys.find(IndexName(key)); at != s->keys.end()) {
        *at->second.front() = std::move(line);
        return "";
    }
    // After the section's last line that is not blank, so a blank line before the next
    // section stays where it is.
    s->keys[IndexName(key)].push_back(s->lines.insert(s->end, std::move(line)));
    return "";
}

bool CIniFile::DeleteKey(const std::string& section, const std::string& key) {
    RSection* s = Find(section);
    if (!s) return false;
    const auto at = s->keys.find(IndexName(key));
    if (at == s->keys.end()) return false;
    const RLine line = at->second.front();
    at->second.erase(at->second.begin());
    if (at->second.empty()) s->keys.erase(at);
    const bool last = std::next(line) == s->end;
    const RLine after = s->lines.erase(line);
    // When the last key before end goes, end moves to what followed it and then back past newly
    // exposed blanks: deleting "b=2" from "a=1", "", "b=2" leaves end on the "" line.
    if (last) s->end = after, FindEnd(*s);
    return true;
}

bool CIniFile::DeleteSection(const std::string& section) {
    const auto it = byName_.find(IndexName(section));
    if (it == byName_.end()) return false;
    const RSectionAt s = it->second.front();
    it->second.erase(it->second.begin());
    if (it->second.empty()) byName_.erase(it);
    // Only the first section of that name goes; a later duplicate then becomes the one Find
    // returns.
    sections_.erase(s);
    return true;
}
