// File names as game code writes them: "\" and ":" delimit, drive letters and network
// names ("\\server\share") lead, the extension follows the last dot.
#pragma once

#include <string>

std::string FileNameName(const std::string& name);   // after the last delimiter
std::string FileNamePath(const std::string& name);   // up to and including it
std::string FileNameDir(const std::string& name);    // the path without its final "\"
std::string FileNameDrive(const std::string& name);  // "C:", "\\server\share" or ""
std::string FileNameExt(const std::string& name);    // ".txt" or ""
std::string FileNameChangeExt(const std::string& name, const std::string& ext);

// Whether `name` matches a mask of "*" (any run) and "?" (any one character), without
// regard to letter case; "*.*" matches every name, also one without a dot.
bool MaskMatches(const std::string& mask, const std::string& name);
