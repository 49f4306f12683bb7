/*
 * Reads RTF into paragraphs of formatted runs by moving one index over the bytes, and reads
 * anything else as plain lines. CReader keeps the current format and a stack of formats saved at
 * each "{" and restored at "}". Control words go through ControlWord and then Apply, and shown
 * bytes go through Text, which adds to or extends the last run of the last paragraph. The font and
 * colour tables are read in place when their words are met, filling the maps that later \f and \cf
 * words look up.
 */
#include "dialogs/Rich_Text.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>

namespace {

// The character and paragraph state at the current position; a copy is pushed for every group.
struct RFormat {
    std::string font = "Arial";
    int32_t points = 10;
    bool bold = false, italic = false, underline = false;
    int32_t color = 0;
    EParagraphAlign align = EParagraphAlign::kLeft;
    bool skip = false;      // inside a group whose text is not shown
    int32_t unicodeSkip = 1;  // bytes that follow \uN as its stand-in
};

// Groups whose content is never text of the document.
bool IsIgnoredDestination(const std::string& word) {
    static const char* const kWords[] = {"fonttbl", "colortbl", "stylesheet", "info", "pict", "header", "footer",
                                         "headerl", "headerr", "footerl", "footerr", "footnote", "object",
                                         "xe", "tc", "field", "fldinst", "listtable", "listoverridetable",
                                         "rsidtbl", "generator", "themedata", "colorschememapping", "latentstyles",
                                         "datastore", "filetbl", "revtbl", "pntext", "pntxta", "pntxtb"};
    for (const char* w : kWords)
        if (word == w) return true;
    return false;
}

class CReader {
public:
    // s_ refers to the caller's string, which must outlive the reader.
    explicit CReader(const std::string& data) : s_(data) {}

    // Starts with one empty paragraph so Text and ParagraphFormat always have a last paragraph;
    // out_ is moved out at the end, so Read is called once.
    RRichText Read() {
        out_.paragraphs.emplace_back();
        std::vector<RFormat> stack;
        RFormat f;
        while (i_ < s_.size()) {
            const char c = s_[i_];
            if (c == '{') {
                ++i_;
                stack.push_back(f);
                // A group starting with \* is an optional destination a reader may skip.
                if (s_.compare(i_, 2, "\\*") == 0) f.skip = true;
            } else if (c == '}') {
                ++i_;
                // A "}" without a matching "{" keeps the current format; after a restore, a
                // paragraph without runs takes the restored alignment.
                if (!stack.empty()) f = stack.back(), stack.pop_back();
                ParagraphFormat(f);
            } else if (c == '\\') {
                ++i_;
                ControlWord(f);
            } else if (c == '\r' || c == '\n') {
                ++i_;  // line ends of the file are not text
            } else {
                ++i_;
                Text(f, std::string(1, c));
            }
        }
        // A last empty paragraph made by a closing \par is not shown.
        if (out_.paragraphs.size() > 1 && out_.paragraphs.back().runs.empty()) out_.paragraphs.pop_back();
        return std::move(out_);
    }

private:
    void ControlWord(RFormat& f) {
        if (i_ >= s_.size()) return;
        const char c = s_[i_];
        // Control symbols, a backslash and one non-letter, are handled here and take no parameter.
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++i_;
            if (c == '\'') {  // a byte in hex
                int v = 0, n = 0;
                while (n < 2 && i_ < s_.size() && std::isxdigit(static_cast<unsigned char>(s_[i_]))) {
                    // Up to two hex digits are read, so \'e9 gives 14 * 16 + 9 = 233, shown as
                    // that byte.
                    v = v * 16 + std::stoi(std::string(1, s_[i_]), nullptr, 16);
                    ++i_, ++n;
                }
                if (pendingSkip_ > 0) --pendingSkip_;
                else Text(f, std::string(1, static_cast<char>(v)));
            } else if (c == '\\' || c == '{' || c == '}') {
                Text(f, std::string(1, c));
            } else if (c == '~') {
                Text(f, " ");
            } else if (c == '-' || c == '_') {
                // An optional hyphen (\-) is dropped; a non-breaking one (\_) is shown as "-".
                if (c == '_') Text(f, "-");
            } else if (c == '\r' || c == '\n') {
                // A backslash before a line end is a paragraph break, like \par.
                NewParagraph(f);
            } else if (c == '*') {
                f.skip = true;
            }
            return;
        }
        std::string word;
        while (i_ < s_.size() && std::isalpha(static_cast<unsigned char>(s_[i_]))) word += s_[i_++];
        bool hasParam = false;
        long param = 0;
        const size_t start = i_;
        // The parameter is an optional "-" and digits, at most 11 characters in all: "\fs24" gives
        // word fs and parameter 24.
        if (i_ < s_.size() && (s_[i_] == '-' || std::isdigit(static_cast<unsigned char>(s_[i_])))) {
            ++i_;
            while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_])) && i_ - start < 11) ++i_;
            param = std::strtol(s_.substr(start, i_ - start).c_str(), nullptr, 10);
            // A lone "-" is not a parameter, so "\b-" acts like "\b".
            hasParam = i_ - start > 1 || s_[start] != '-';
        }
        if (i_ < s_.size() && s_[i_] == ' ') ++i_;  // the delimiting space belongs to the word
        Apply(f, word, hasParam, param);
    }

    void Apply(RFormat& f, const std::string& w, bool hasParam, long p) {
        // A toggle word without a parameter or with a non-zero one switches on: "\b" and "\b1" set
        // bold, "\b0" clears it.
        const bool on = !hasParam || p != 0;
        if (IsIgnoredDestination(w)) {
            // Other ignored destinations set skip, which lasts until the "}" closing their group
            // restores the saved format.
            if (w == "fonttbl") ReadFontTable();
            else if (w == "colortbl") ReadColorTable();
            else f.skip = true;
        } else if (w == "par" || w == "sect" || w == "page") {
            NewParagraph(f);
        } else if (w == "line") {
            NewParagraph(f);
        } else if (w == "tab") {
            Text(f, "\t");
        } else if (w == "pard") {
            f.align = EParagraphAlign::kLeft;
            ParagraphFormat(f);
        } else if (w == "ql" || w == "qc" || w == "qr" || w == "qj") {
            f.align = w == "qc" ? EParagraphAlign::kCenter
                      : w == "qr" ? EParagraphAlign::kRight
                      : w == "qj" ? EParagraphAlign::kJustify
                                  : EParagraphAlign::kLeft;
            ParagraphFormat(f);
        } else if (w == "plain") {
            const RFormat keep = f;
            f = RFormat{};
            f.font = DefaultFont(), f.align = keep.align, f.skip = keep.skip, f.unicodeSkip = keep.unicodeSkip;
        } else if (w == "b") {
            f.bold = on;
        } else if (w == "i") {
            f.italic = on;
        } else if (w == "ul") {
            f.underline = on;
        } else if (w == "ulnone") {
            f.underline = false;
        } else if (w == "f" && hasParam) {
            auto it = fonts_.find(p);
            if (it != fonts_.end()) f.font = it->second;
        } else if (w == "deff" && hasParam) {
            defaultFont_ = p;
        } else if (w == "fs" && hasParam && p > 0) {
            // Sizes come in half points, rounded up: \fs21 gives 11 points, \fs24 gives 12.
            f.points = static_cast<int32_t>((p + 1) / 2);
        } else if (w == "cf" && hasParam) {
            // An index outside the colour table gives colour 0.
            f.color = p >= 0 && static_cast<size_t>(p) < colors_.size() ? colors_[p] : 0;
        } else if (w == "uc" && hasParam) {
            f.unicodeSkip = static_cast<int32_t>(std::max(0L, p));
        } else if (w == "u" && hasParam) {
            long cp = p < 0 ? p + 65536 : p;
            // Shown in the code page when it has the character, else as a question mark.
            Text(f, std::string(1, cp < 256 ? static_cast<char>(cp) : '?'));
            pendingSkip_ = f.unicodeSkip;
            SkipStandIn();
        }
        // Anything else is formatting this reader does not show: skipped.
    }

    // The stand-in characters after \uN (plain bytes or \'hh).
    void SkipStandIn() {
        while (pendingSkip_ > 0 && i_ < s_.size()) {
            if (s_[i_] == '\\' && i_ + 1 < s_.size() && s_[i_ + 1] == '\'') {
                i_ += 2;
                for (int n = 0; n < 2 && i_ < s_.size() && std::isxdigit(static_cast<unsigned char>(s_[i_])); ++n) ++i_;
            } else if (s_[i_] == '\\' || s_[i_] == '{' || s_[i_] == '}') {
                break;
            } else {
                ++i_;
            }
            --pendingSkip_;
        }
        pendingSkip_ = 0;
    }

    // {\fonttbl{\f0\fswiss Arial;}{\f1 Times New Roman;}} : the numbers and family names.
    void ReadFontTable() {
        // Called just after the fonttbl word; depth counts the entry groups opened inside the
        // table, while number and name collect one entry at a time.
        int depth = 0;
        long number = -1;
        std::string name;
        while (i_ < s_.size()) {
            const char c = s_[i_];
            if (c == '{') {
                ++depth, ++i_;
            } else if (c == '}') {
                if (depth == 0) return;  // the table's own group closes in the main loop
                --depth, ++i_;
            } else if (c == '\\') {
                ++i_;
                std::string w;
                while (i_ < s_.size() && std::isalpha(static_cast<unsigned char>(s_[i_]))) w += s_[i_++];
                const size_t st = i_;
                if (i_ < s_.size() && (s_[i_] == '-' || std::isdigit(static_cast<unsigned char>(s_[i_])))) ++i_;
                while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
                // Only \fN starts an entry, clearing the name; other control words such as \fswiss
                // are consumed with their parameter and ignored.
                if (w == "f" && i_ > st) number = std::strtol(s_.substr(st, i_ - st).c_str(), nullptr, 10), name.clear();
                if (w.empty() && i_ < s_.size()) ++i_;
                if (i_ < s_.size() && s_[i_] == ' ') ++i_;
            } else if (c == ';') {
                ++i_;
                while (!name.empty() && name.back() == ' ') name.pop_back();
                // At ";" the name, without leading or trailing spaces and line ends, is stored
                // under its number: "{\f1 Times New Roman;}" gives fonts_[1] = "Times New Roman".
                if (number >= 0 && !name.empty()) fonts_[number] = name;
                name.clear();
            } else {
                if (c != '\r' && c != '\n' && !(name.empty() && c == ' ')) name += c;
                ++i_;
            }
        }
    }

    // {\colortbl ;\red0\green0\blue0;\red255\green0\blue0;}: entry 0 is the automatic colour.
    void ReadColorTable() {
        int32_t r = 0, g = 0, b = 0;
        // Stops at the table's "}" without consuming it, so Read's "}" handling closes the group.
        while (i_ < s_.size() && s_[i_] != '}') {
            const char c = s_[i_];
            if (c == '\\') {
                ++i_;
                std::string w;
                while (i_ < s_.size() && std::isalpha(static_cast<unsigned char>(s_[i_]))) w += s_[i_++];
                const size_t st = i_;
                while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
                // At most four digits are parsed, and the result is clamped to 0..255.
                const int32_t v = i_ > st ? std::clamp<int32_t>(std::atoi(s_.substr(st, std::min<size_t>(i_ - st, 4)).c_str()), 0, 255) : 0;
                if (w == "red") r = v;
                else if (w == "green") g = v;
                else if (w == "blue") b = v;
                if (i_ < s_.size() && s_[i_] == ' ') ++i_;
            } else if (c == ';') {
                // Every ";" adds an entry with red in the low byte: "\red255\green0\blue0;" gives
                // 255, and a ";" with no colour words gives 0.
                colors_.push_back(r | g << 8 | b << 16);
                r = g = b = 0;
                ++i_;
            } else {
                ++i_;
            }
        }
    }

    std::string DefaultFont() const {
        auto it = fonts_.find(defaultFont_);
        return it != fonts_.end() ? it->second : std::string("Arial");
    }

    void ParagraphFormat(const RFormat& f) {
        // Alignment changes only a paragraph that has no runs yet, and never from a skipped group.
        if (!f.skip && out_.paragraphs.back().runs.empty()) out_.paragraphs.back().align = f.align;
    }

    void NewParagraph(const RFormat& f) {
        // Skipped groups make no paragraphs; a new paragraph inherits the current alignment.
        if (f.skip) return;
        out_.paragraphs.emplace_back();
        out_.paragraphs.back().align = f.align;
    }

    void Text(RFormat& f, const std::string& t) {
        if (f.skip) return;
        if (!started_) {
            started_ = true;
            // The table's default font is put into the current format at the first shown text,
            // because RFormat starts as Arial before \deff and the font table are read.
            if (f.font == "Arial" && fonts_.count(defaultFont_)) f.font = DefaultFont();
        }
        RParagraph& p = out_.paragraphs.back();
        if (p.runs.empty()) p.align = f.align;
        RTextRun run{t, f.font, f.points, f.bold, f.italic, f.underline, f.color};
        if (!p.runs.empty()) {
            RTextRun& last = p.runs.back();
            RTextRun probe = last;
            probe.text = t;
            // The run is compared with its text set equal, so runs differing only in text merge:
            // "a" then "b" in one format become a single run "ab".
            if (probe == run) {
                last.text += t;
                return;
            }
        }
        p.runs.push_back(std::move(run));
    }

    const std::string& s_;
    size_t i_ = 0;
    RRichText out_;
    std::map<long, std::string> fonts_;
    std::vector<int32_t> colors_;
    long defaultFont_ = 0;
    int32_t pendingSkip_ = 0;
    bool started_ = false;
};

}  // namespace

std::string RRichText::PlainText() const {
    std::string out;
    for (size_t k = 0; k < paragraphs.size(); ++k) {
        // Paragraphs are joined by "\n": paragraphs "ab" and "c" give "ab\nc".
        if (k) out += '\n';
        for (const RTextRun& r : paragraphs[k].runs) out += r.text;
    }
    return out;
}

RRichText ReadRichText(const std::string& data) {
    if (data.compare(0, 5, "{\\rtf") == 0) return CReader(data).Read();
    RRichText text;
    text.paragraphs.emplace_back();
    for (size_t i = 0; i < data.size(); ++i) {
        const char c = data[i];
        if (c == '\r' || c == '\n') {
            // CR LF counts as one line end; a lone CR or LF also ends a line, so a trailing line
            // end leaves a last empty paragraph.
            if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
            text.paragraphs.emplace_back();
        } else {
            auto& runs = text.paragraphs.back().runs;
            // Each line is one run in the default format; an empty line is a paragraph without
            // runs.
            if (runs.empty()) runs.emplace_back();
            runs.back().text += c;
        }
    }
    return text;
}
