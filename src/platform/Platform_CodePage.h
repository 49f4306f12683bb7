// Game texts are bytes of an 8-bit Windows code page; the host (fonts, the GUI, typed text,
// project files) speaks Unicode and UTF-8. This is the one conversion between them. Every
// code page maps all 256 byte values, the bytes it leaves undefined to the C1 control
// characters of the same value, so a text survives the way there and back unchanged.
#pragma once

#include <cstdint>
#include <string>

namespace Platform {

// The code page of the runner's texts and fonts, and the default of project folders.
constexpr int32_t kDefaultCodePage = 1252;

// Windows-1250 to Windows-1258.
bool CodePageKnown(int32_t codePage);
// The Unicode character of one byte.
uint32_t CodePoint(uint8_t byte, int32_t codePage = kDefaultCodePage);
std::string CodePageToUtf8(const std::string& bytes, int32_t codePage = kDefaultCodePage);
// UTF-8 to bytes. False when the text is not UTF-8 or holds a character the code page does
// not have; each such character becomes "?" in `out`.
bool Utf8ToCodePage(const std::string& text, std::string& out, int32_t codePage = kDefaultCodePage);

}  // namespace Platform
