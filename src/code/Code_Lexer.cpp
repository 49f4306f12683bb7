/*
 * Cuts source text into tokens. NextToken reads one token at a 1-based position, skipping blanks
 * and comments, and Tokenize calls it until the end or a bad token; NumberValue later turns a
 * number token's text into its value.
 */
#include "code/Code_Lexer.h"

namespace {

struct RKeyword {
    const char* text;
    int32_t kind;
};

// Matched case-sensitively against whole identifiers, so begin is a keyword but Begin is an
// identifier.
const RKeyword kKeywords[] = {
    {"begin", kTokBegin},     {"end", kTokEndBlock},  {"if", kTokIf},           {"then", kTokThen},
    {"else", kTokElse},       {"while", kTokWhile},   {"do", kTokDo},           {"for", kTokFor},
    {"until", kTokUntil},     {"repeat", kTokRepeat}, {"exit", kTokExit},       {"break", kTokBreak},
    {"continue", kTokContinue}, {"with", kTokWith},   {"return", kTokReturn},   {"switch", kTokSwitch},
    {"case", kTokCase},       {"default", kTokDefault}, {"var", kTokVar},       {"globalvar", kTokGlobalVar},
    {"and", kTokAnd},         {"or", kTokOr},         {"not", kTokNot},         {"div", kTokDiv},
    {"mod", kTokMod},         {"xor", kTokXor},
};

// Tried before single characters, so <= is one token rather than < then =.
const RKeyword kTwoCharSymbols[] = {
    {":=", kTokAssign},      {"+=", kTokAddAssign},  {"-=", kTokSubAssign},   {"*=", kTokMulAssign},
    {"/=", kTokDivAssign},   {"&&", kTokAnd},        {"||", kTokOr},          {"<=", kTokLessEqual},
    {"==", kTokEqual},       {"!=", kTokNotEqual},   {"<>", kTokNotEqual},    {">=", kTokGreaterEqual},
    {"|=", kTokOrAssign},    {"&=", kTokAndAssign},  {"^=", kTokXorAssign},   {"<<", kTokShiftLeft},
    {">>", kTokShiftRight},  {"^^", kTokXor},
};

// Any character not listed gives kTokBad, which stops Tokenize.
int32_t OneCharSymbol(unsigned char c) {
    switch (c) {
        case '{': return kTokBegin;
        case '}': return kTokEndBlock;
        case '=': return kTokAssign;
        case '(': return kTokOpen;
        case ')': return kTokClose;
        case '[': return kTokOpenIndex;
        case ']': return kTokCloseIndex;
        case ';': return kTokSemicolon;
        case ':': return kTokColon;
        case ',': return kTokComma;
        case '<': return kTokLess;
        case '>': return kTokGreater;
        case '+': return kTokPlus;
        case '-': return kTokMinus;
        case '*': return kTokTimes;
        case '/': return kTokDivide;
        case '!': return kTokNot;
        case '.': return kTokDot;
        case '|': return kTokBitOr;
        case '&': return kTokBitAnd;
        case '^': return kTokBitXor;
        case '~': return kTokBitNot;
        default: return kTokBad;
    }
}

inline bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
inline bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool IsHexDigit(unsigned char c) {
    return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

}  // namespace

RToken1 NextToken(std::string_view t, int32_t& p) {
    // Positions are 1-based: character p is t[p - 1].
    const int32_t n = static_cast<int32_t>(t.size());
    // Reads outside 1..n give 0, so look-ahead past the end never indexes out of range.
    auto at = [&](int32_t i) -> unsigned char { return i >= 1 && i <= n ? static_cast<unsigned char>(t[i - 1]) : 0; };
    RToken1 tok;
    // Every character code up to 32 counts as a blank; comments are skipped in the same loop, so
    // blanks and comments may alternate.
    while (true) {
        while (p <= n && at(p) <= 32) ++p;
        if (p > n) {
            tok.kind = kTokEnd;
            tok.position = p;
            return tok;
        }
        if (at(p) == '/' && p < n && at(p + 1) == '/') {
            while (p <= n && at(p) != 13 && at(p) != 10) ++p;
            ++p;
            continue;
        }
        if (at(p) == '/' && p < n && at(p + 1) == '*') {
            while (p < n && !(at(p) == '*' && at(p + 1) == '/')) ++p;
            p += 2;
            continue;
        }
        break;
    }
    const unsigned char c = at(p);
    tok.position = p;
    if (IsLetter(c)) {
        int32_t s = p;
        while (p <= n && (IsLetter(at(p)) || IsDigit(at(p)))) ++p;
        // Identifiers start with a letter or underscore and go on with letters, digits and
        // underscores.
        tok.text.assign(t.substr(s - 1, p - s));
        tok.kind = kTokIdentifier;
        for (const RKeyword& k : kKeywords)
            if (tok.text == k.text) {
                tok.kind = k.kind;
                break;
            }
        return tok;
    }
    // A number starts with a digit, with $ for hexadecimal, or with a dot followed by a digit, as
    // in .5.
    if (IsDigit(c) || c == '$' || (c == '.' && IsDigit(at(p + 1)))) {
        int32_t s = p;
        const bool hex = c == '$';
        // Hex numbers take hex digits only; decimal ones take digits and any count of dots, so
        // 1.2.3 is one token.
        if (hex) ++p;
        while (p <= n && (IsDigit(at(p)) || (hex ? IsHexDigit(at(p)) : at(p) == '.'))) ++p;
        tok.text.assign(t.substr(s - 1, p - s));
        tok.kind = kTokNumber;
        return tok;
    }
    if (c == '"' || c == '\'') {
        // Either quote opens a string closed only by the same quote, with no escapes; the text
        // kept excludes both quotes, and an unclosed string runs to the end.
        int32_t s = ++p;
        while (p <= n && at(p) != c) ++p;
        tok.text.assign(t.substr(s - 1, p - s));
        if (p <= n) ++p;
        tok.kind = kTokString;
        return tok;
    }
    // Needs a second character in the text before trying the two-character symbols.
    if (p < n) {
        const char two[2] = {static_cast<char>(c), static_cast<char>(at(p + 1))};
        for (const RKeyword& k : kTwoCharSymbols)
            if (k.text[0] == two[0] && k.text[1] == two[1]) {
                tok.kind = k.kind;
                tok.text.assign(two, 2);
                p += 2;
                return tok;
            }
    }
    tok.kind = OneCharSymbol(c);
    tok.text.assign(1, static_cast<char>(c));
    ++p;
    return tok;
}

bool Tokenize(std::string_view source, std::vector<RToken1>& tokens) {
    tokens.clear();
    std::string text(source);
    // The three spaces of look-ahead that NextToken expects.
    text += "   ";
    int32_t p = 1;
    while (true) {
        tokens.push_back(NextToken(text, p));
        if (tokens.back().kind == kTokBad) return false;
        if (tokens.back().kind == kTokEnd) return true;
    }
}

// Reads decimal or $-hexadecimal text: '12.5' gives 12, then a tenth times 5, so 12.5; '$1F' gives
// 1*16+15 = 31. Each dot after the first only keeps the fraction going, so '1.2.3' gives 1.23.
double NumberValue(std::string_view text) {
    double v = 0, scale = 1;
    bool hex = false, fraction = false;
    for (unsigned char c : text) {
        if (c == '$') hex = true;
        else if (c == '.') fraction = true;
        else if (hex) {
            if (c >= 'A' && c <= 'F') v = v * 16 + (c - 65 + 10);
            else if (c >= 'a' && c <= 'f') v = v * 16 + (c - 97 + 10);
            else v = v * 16 + (c - 48);
        } else if (fraction) {
            scale = scale / 10;
            v = v + (c - 48) * scale;
        } else {
            v = v * 10 + (c - 48);
        }
    }
    return v;
}
