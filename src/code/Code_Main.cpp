/*
 * Keeps each code text scrambled through a fixed pair of byte permutations and compiles it in
 * order: tokenizing, resolving names, parsing as a program or an expression, and rewriting the
 * tree, then preparing the tree for execution and numbering its locals.
 */
#include "code/Code_Main.h"

#include <array>

#include "code/Code_Error.h"
#include "code/Code_Exec.h"
#include "code/Code_Lexer.h"
#include "code/Code_Parser.h"
#include "code/Code_Resolve.h"
#include "code/Code_Rewrite.h"
#include "code/Code_State.h"

namespace {

// Only adjacent positions from 1 to 255 are swapped, so t stays a permutation that fixes byte 0,
// and u is filled as its inverse so UnscrambleText undoes ScrambleText.
struct RScrambleTables {
    std::array<uint8_t, 256> t, u;
    RScrambleTables() {
        const int32_t seed = 20261213;  // any fixed value; only this program reads the texts
        for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(i);
        const int32_t c = seed % 250 + 6, d = seed / 250;
        for (int32_t k = 1; k <= 10000; ++k) {
            const int32_t f = (d + c * k) % 254;
            std::swap(t[f + 1], t[f + 2]);
        }
        for (int i = 0; i < 256; ++i) u[i] = static_cast<uint8_t>(i);
        for (int i = 1; i < 256; ++i) u[t[i]] = static_cast<uint8_t>(i);
    }
};

const RScrambleTables& Tables() {
    // Built once, on first use.
    static const RScrambleTables tables;
    return tables;
}

}  // namespace

void ScrambleText(std::string& text) {
    const auto& t = Tables().t;
    for (char& c : text) c = static_cast<char>(t[static_cast<uint8_t>(c)]);
}

std::string UnscrambleText(std::string_view text) {
    const auto& u = Tables().u;
    std::string out(text);
    for (char& c : out) c = static_cast<char>(u[static_cast<uint8_t>(c)]);
    return out;
}

CCode::CCode(std::string_view text, bool isExpression)
    : kind(isExpression ? kCodeExpression : kCodeProgram), text_(text) {
    ScrambleText(text_);
}

CCode::~CCode() = default;

std::string CCode::SourceText() const { return UnscrambleText(text_); }

bool CCode::Compile(RLanguage& language) {
    if (compiled) {
        // Compiling twice is refused, since root, body and localIds are filled only once.
        RecordCodeError(language, *this, 1, "Internal Error: Recompiling compiled code.");
        return false;
    }
    ClearRecordedError(language);
    std::vector<RToken1> tokens1;
    if (!Tokenize(SourceText(), tokens1)) {
        RecordCodeError(language, *this, tokens1.back().position, "Unexpected symbol.");
        return false;
    }
    std::vector<RToken2> tokens2;
    if (!ResolveNames(language, *this, tokens1, tokens2)) return false;
    tokens1.clear();
    // Parsed into a local tree and moved into root only after parsing and rewriting succeed, so a
    // failure leaves root as it was.
    RToken tree;
    const bool parsed = kind == kCodeProgram ? ParseProgram(language, *this, tokens2, tree)
                                             : ParseExpression(language, *this, tokens2, tree);
    if (!parsed || !RewriteTree(language, *this, tree)) return false;
    root = std::move(tree);
    PrepareForExecution(language, root);
    NumberLocals(root, localIds);
    // body points into root; a lone statement that is not a case or default label is run on its
    // own.
    body = &root;
    if (root.kind == kNodeBlock && root.Count() == 1 && root.children[0].kind != kNodeCase && root.children[0].kind != kNodeDefault)
        body = &root.children[0];
    // An expression that folded to one constant is kept as that value.
    if (kind == kCodeExpression && root.kind == kNodeConstant) {
        constant = root.value;
        kind = kCodeConstant;
    }
    compiled = true;
    return true;
}
