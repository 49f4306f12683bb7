// The game information text: the subset of rich text (RTF) such texts use, read into
// paragraphs of runs (font, size, bold, italic, underline, colour, alignment). Control
// words outside the subset and ignorable groups are skipped, never shown; a text that is
// not rich text is plain text, one paragraph a line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RTextRun {
    std::string text;  // bytes of the game's code page
    std::string font = "Arial";
    int32_t points = 10;
    bool bold = false, italic = false, underline = false;
    int32_t color = 0;  // a game colour: red in the low byte
    bool operator==(const RTextRun&) const = default;
};

enum class EParagraphAlign : int32_t { kLeft, kCenter, kRight, kJustify };

struct RParagraph {
    EParagraphAlign align = EParagraphAlign::kLeft;
    std::vector<RTextRun> runs;
};

struct RRichText {
    std::vector<RParagraph> paragraphs;
    // The text without formatting, paragraphs separated by line feeds.
    std::string PlainText() const;
};

RRichText ReadRichText(const std::string& data);
