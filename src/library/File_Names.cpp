/*
 * Splits Windows-style file names: backslash and colon are delimiters, and a forward slash is an
 * ordinary character. The name and path split at the last delimiter. The directory is the path
 * without its trailing backslash, and the drive comes from "X:" or from a "\\server\share" prefix.
 * The extension is the last dot after the last delimiter. MaskMatches compares a name against a
 * mask with "*" and "?" wildcards, ignoring case.
 */
#include "library/File_Names.h"

#include <cctype>

namespace {

size_t LastDelimiter(const std::string& name) { return name.find_last_of("\\:"); }

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

}  // namespace

std::string FileNameName(const std::string& name) {
    const size_t k = LastDelimiter(name);
    // For "C:\a\b.txt" the result is "b.txt"; a name without a delimiter comes back whole.
    return k == std::string::npos ? name : name.substr(k + 1);
}

std::string FileNamePath(const std::string& name) {
    const size_t k = LastDelimiter(name);
    // For "C:\a\b.txt" the result is "C:\a\", which keeps the trailing delimiter.
    return k == std::string::npos ? "" : name.substr(0, k + 1);
}

std::string FileNameDir(const std::string& name) {
    std::string path = FileNamePath(name);
    const size_t n = path.size();
    // A "\" that is the first character or follows another delimiter stays: "C:\", "\".
    if (n > 1 && path[n - 1] == '\\' && path[n - 2] != '\\' && path[n - 2] != ':') path.pop_back();
    return path;
}

std::string FileNameDrive(const std::string& name) {
    // For "C:foo" the result is "C:".
    if (name.size() >= 2 && name[1] == ':') return name.substr(0, 2);
    if (name.size() >= 2 && name[0] == '\\' && name[1] == '\\') {
        // "\\server\share": up to the backslash after the share, or the whole name.
        const size_t first = name.find('\\', 2);
        if (first == std::string::npos) return name;
        const size_t second = name.find('\\', first + 1);
        // For "\\srv\share\x" the result is "\\srv\share", and "\\srv" alone comes back whole.
        return second == std::string::npos ? name : name.substr(0, second);
    }
    return "";
}

std::string FileNameExt(const std::string& name) {
    // In "a.b\c" the last of the three characters found is the backslash, so there is no extension
    // and the result is empty.
    const size_t k = name.find_last_of(".\\:");
    return k != std::string::npos && name[k] == '.' ? name.substr(k) : "";
}

std::string FileNameChangeExt(const std::string& name, const std::string& ext) {
    const size_t k = name.find_last_of(".\\:");
    return (k != std::string::npos && name[k] == '.' ? name.substr(0, k) : name) + ext;
}

bool MaskMatches(const std::string& mask, const std::string& name) {
    if (mask == "*.*" || mask == "*") return true;
    // Backtracking over the last "*" only: linear for all practical masks.
    size_t m = 0, n = 0, star = std::string::npos, resume = 0;
    while (n < name.size()) {
        // "?" matches any one character, and other characters are compared after lowering case.
        // For example, "a*c" against "abcbc" first matches "abc", then backtracks at the final "b"
        // and ends matching the last "c".
        if (m < mask.size() && (mask[m] == '?' || Lower(mask[m]) == Lower(name[n]))) {
            ++m, ++n;
        } else if (m < mask.size() && mask[m] == '*') {
            star = m++;
            resume = n;
        } else if (star != std::string::npos) {
            m = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    // Trailing stars match nothing, so an empty name matches only an empty mask or one made of
    // stars.
    return m == mask.size();
}
