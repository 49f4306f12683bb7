#include "library/Ini_File.h"

#include <strings.h>

#include "platform/Platform_File.h"

namespace {

constexpr size_t kNone = std::string::npos;

std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t");
    if (a == kNone) return "";
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

bool SameName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// The section named by a header line, or nothing for another line.
std::optional<std::string> HeaderName(const std::string& line) {
    const std::string t = Trim(line);
    if (t.empty() || t[0] != '[') return std::nullopt;
    const size_t close = t.find(']');
    return Trim(t.substr(1, close == kNone ? kNone : close - 1));
}

// The key of a key line ("key=value", not a comment), or nothing.
std::optional<std::string> KeyName(const std::string& line) {
    const std::string t = Trim(line);
    if (t.empty() || t[0] == ';' || t[0] == '[') return std::nullopt;
    const size_t eq = t.find('=');
    if (eq == kNone) return std::nullopt;
    return Trim(t.substr(0, eq));
}

}  // namespace

bool CIniFile::Load(const std::string& path) {
    lines_.clear();
    byteOrderMark_ = false;
    std::vector<uint8_t> bytes;
    if (!Platform::ReadFile(path, bytes)) return !Platform::PathExists(path);
    std::string text(bytes.begin(), bytes.end());
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) byteOrderMark_ = true, text.erase(0, 3);
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            lines_.push_back(std::move(line));
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines_.push_back(std::move(line));
    return true;
}

bool CIniFile::Save(const std::string& path) const {
    std::string text = byteOrderMark_ ? "\xEF\xBB\xBF" : "";
    for (const std::string& l : lines_) text += l + "\r\n";
    return Platform::WriteFileAtomic(path, text.data(), text.size());
}

size_t CIniFile::FindSection(const std::string& section) const {
    for (size_t i = 0; i < lines_.size(); ++i)
        if (auto name = HeaderName(lines_[i]); name && SameName(*name, Trim(section))) return i;
    return kNone;
}

size_t CIniFile::SectionEnd(size_t at) const {
    size_t i = at + 1;
    while (i < lines_.size() && !HeaderName(lines_[i])) ++i;
    return i;
}

size_t CIniFile::FindKey(size_t header, const std::string& key) const {
    const size_t end = SectionEnd(header);
    for (size_t i = header + 1; i < end; ++i)
        if (auto name = KeyName(lines_[i]); name && SameName(*name, Trim(key))) return i;
    return kNone;
}

std::optional<std::string> CIniFile::Read(const std::string& section, const std::string& key) const {
    const size_t header = FindSection(section);
    if (header == kNone) return std::nullopt;
    const size_t at = FindKey(header, key);
    if (at == kNone) return std::nullopt;
    const std::string& line = lines_[at];
    std::string value = Trim(line.substr(line.find('=') + 1));
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
        value = value.substr(1, value.size() - 2);
    return value;
}

bool CIniFile::HasSection(const std::string& section) const { return FindSection(section) != kNone; }

void CIniFile::Write(const std::string& section, const std::string& key, const std::string& value) {
    const std::string line = Trim(key) + "=" + value;
    const size_t header = FindSection(section);
    if (header == kNone) {
        lines_.push_back("[" + Trim(section) + "]");
        lines_.push_back(line);
        return;
    }
    if (const size_t at = FindKey(header, key); at != kNone) {
        lines_[at] = line;
        return;
    }
    // After the section's last line that is not blank, so a blank line before the next
    // section stays where it is.
    size_t at = SectionEnd(header);
    while (at > header + 1 && Trim(lines_[at - 1]).empty()) --at;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), line);
}

bool CIniFile::DeleteKey(const std::string& section, const std::string& key) {
    const size_t header = FindSection(section);
    const size_t at = header == kNone ? kNone : FindKey(header, key);
    if (at == kNone) return false;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
}

bool CIniFile::DeleteSection(const std::string& section) {
    const size_t header = FindSection(section);
    if (header == kNone) return false;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(header),
                 lines_.begin() + static_cast<std::ptrdiff_t>(SectionEnd(header)));
    return true;
}
