// The lexer: the first step of compiling, from text to tokens.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Token kinds, shared by every compile phase and by the code tree.
enum ETokenKind : int32_t {
    kTokEnd = -2,
    kTokBad = -1,
    kTokIdentifier = 0,
    kTokNumber = 1,
    kTokString = 2,
    kTokBegin = 11,
    kTokEndBlock = 12,
    kTokIf = 13,
    kTokThen = 14,
    kTokElse = 15,
    kTokWhile = 16,
    kTokDo = 17,
    kTokFor = 18,
    kTokUntil = 19,
    kTokRepeat = 20,
    kTokExit = 21,
    kTokBreak = 22,
    kTokContinue = 23,
    kTokWith = 24,
    kTokReturn = 25,
    kTokSwitch = 26,
    kTokCase = 27,
    kTokDefault = 28,
    kTokVar = 29,
    kTokGlobalVar = 30,
    kTokAssign = 101,
    kTokAddAssign = 102,
    kTokSubAssign = 103,
    kTokMulAssign = 104,
    kTokDivAssign = 105,
    kTokOpen = 106,
    kTokClose = 107,
    kTokSemicolon = 108,
    kTokComma = 109,
    kTokOpenIndex = 110,
    kTokCloseIndex = 111,
    kTokDot = 112,
    kTokColon = 113,
    kTokOrAssign = 114,
    kTokAndAssign = 115,
    kTokXorAssign = 116,
    kTokAnd = 201,
    kTokOr = 202,
    kTokNot = 203,
    kTokLess = 204,
    kTokLessEqual = 205,
    kTokEqual = 206,
    kTokNotEqual = 207,
    kTokGreaterEqual = 208,
    kTokGreater = 209,
    kTokPlus = 210,
    kTokMinus = 211,
    kTokTimes = 212,
    kTokDivide = 213,
    kTokDiv = 214,
    kTokMod = 215,
    kTokXor = 216,
    kTokBitOr = 217,
    kTokBitAnd = 218,
    kTokBitXor = 219,
    kTokBitNot = 220,
    kTokShiftLeft = 221,
    kTokShiftRight = 222,
};

struct RToken1 {
    int32_t kind = kTokEnd;
    std::string text;
    int32_t position = 0;  // 1-based
};

// Reads one token of `text` at the 1-based `position` and advances it. `text` must end
// with the three spaces of look-ahead that Tokenize adds.
RToken1 NextToken(std::string_view text, int32_t& position);
// Cuts `source` into tokens ending with the end token. On a character that starts no
// token returns false with that token last.
bool Tokenize(std::string_view source, std::vector<RToken1>& tokens);
double NumberValue(std::string_view text);
