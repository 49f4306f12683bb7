/*
 * Implements the values of game code. RString is reference counted, and its representation holds
 * the count, capacity, length and a trailing zero byte; one-byte strings are shared from a table.
 * A variable list keeps variables in insertion order and, past kLinearLimit entries, indexes them
 * with a linear-probing hash table. Each variable has a scalar value plus rows of elements reached
 * by a flat index. Saving and loading of values and lists, and the conversions between text and
 * reals, are also here.
 */
#include "code/Variable_Class.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "data/Support_Stream.h"

// The new count of 1 belongs to the caller; the length is left for the caller to set.
RString::Rep* RString::Allocate(size_t cap) {
    Rep* r = static_cast<Rep*>(::operator new(sizeof(Rep) + cap));
    r->refs = 1;
    r->cap = static_cast<uint32_t>(cap);
    return r;
}

// One-byte strings (`chr`, `string_char_at`, a character of a loop over a text) come from
// a shared table: made once, never freed (the count starts far above what copies reach).
RString::Rep* RString::OneByte(unsigned char c) {
    static Rep* const* table = [] {
        static Rep* reps[256];
        for (int i = 0; i < 256; ++i) {
            reps[i] = Allocate(1);
            reps[i]->refs = 0x40000000u;
            reps[i]->len = 1;
            reps[i]->data[0] = static_cast<char>(i);
            reps[i]->data[1] = 0;
        }
        return reps;
    }();
    Rep* r = table[c];
    // Each fetch adds a reference, so these strings are released like any other.
    ++r->refs;
    return r;
}

void RString::Assign(const char* p, size_t n) {
    // An empty input allocates nothing, and one byte reuses the shared table instead of
    // allocating.
    if (n == 0) return;
    if (n == 1) {
        rep_ = OneByte(static_cast<unsigned char>(*p));
        return;
    }
    rep_ = Allocate(n);
    rep_->len = static_cast<uint32_t>(n);
    std::memcpy(rep_->data, p, n);
    rep_->data[n] = 0;
}

// Only the length and terminator are set; the caller fills the bytes through Mutable.
RString RString::Uninitialised(size_t n) {
    RString s;
    if (n == 0) return s;
    s.rep_ = Allocate(n);
    s.rep_->len = static_cast<uint32_t>(n);
    s.rep_->data[n] = 0;
    return s;
}

RString RString::Concat(std::string_view a, std::string_view b) {
    RString s = Uninitialised(a.size() + b.size());
    // Mutable is checked because two empty inputs give an empty string with nothing to write into.
    if (char* d = s.Mutable()) {
        std::memcpy(d, a.data(), a.size());
        std::memcpy(d + a.size(), b.data(), b.size());
    }
    return s;
}

void RString::Append(std::string_view b) {
    if (b.empty()) return;
    const size_t len = size(), n = len + b.size();
    // Writing in place needs sole ownership and room. Otherwise the new capacity is about 1.5
    // times the new length plus 8, capped at kMaxStringLength but never below the length: length
    // 10 plus 5 bytes gives max(15, 15+7+8) = 30.
    if (rep_ && rep_->refs == 1 && n <= rep_->cap) {
        std::memcpy(rep_->data + len, b.data(), b.size());  // b lies below len if it is ours
    } else {
        const size_t cap = std::max(n, std::min(kMaxStringLength, n + n / 2 + 8));
        Rep* r = Allocate(cap);
        // Both copies are made before Release, since b may point into the old data.
        std::memcpy(r->data, data(), len);
        std::memcpy(r->data + len, b.data(), b.size());
        Release();
        rep_ = r;
    }
    rep_->len = static_cast<uint32_t>(n);
    rep_->data[n] = 0;
}

// All three fields are written whatever the kind; Load keeps the string only for kValueString and
// the real otherwise.
void RValue::Save(CStream& s) const {
    s.WriteInt(kind);
    s.WriteReal(real);
    s.WriteString(str.str());
}

void RValue::Load(CStream& s) {
    int32_t k = s.ReadInt();
    double r = s.ReadReal();
    std::string t = s.ReadString();
    if (k == kValueString) SetString(RString(t));
    else SetReal(r);
}

namespace {
// A multiplicative hash spreads consecutive ids across the table before the mask keeps the low
// bits.
inline uint32_t HashId(int32_t id) { return static_cast<uint32_t>(id) * 2654435761u; }
}  // namespace

int32_t CVariableList::IndexOf(int32_t id) const {
    // Small lists are searched from the end, so recently added variables are found first.
    if (vars_.size() <= kLinearLimit) {
        for (int32_t i = static_cast<int32_t>(vars_.size()) - 1; i >= 0; --i)
            if (vars_[i].id == id) return i;
        return -1;
    }
    const uint32_t mask = static_cast<uint32_t>(index_.size() - 1);
    // index_ holds position plus one, so 0 marks an empty slot. Append keeps the table at least
    // twice the variable count, so every probe run reaches an empty slot and ends.
    for (uint32_t h = HashId(id) & mask;; h = (h + 1) & mask) {
        int32_t slot = index_[h];
        if (slot == 0) return -1;
        if (vars_[slot - 1].id == id) return slot - 1;
    }
}

int32_t CVariableList::IndexOf(int32_t id, int32_t& hint) const {
    // The unsigned cast makes a negative hint fail the bounds test too.
    if (static_cast<uint32_t>(hint) < vars_.size() && vars_[hint].id == id) return hint;
    int32_t i = IndexOf(id);
    if (i >= 0) hint = i;
    return i;
}

void CVariableList::Reindex() {
    // The capacity is a power of two, at least 16 and at least twice the count, so masking
    // replaces modulo: 40 variables give 128.
    size_t cap = 16;
    while (cap < vars_.size() * 2) cap *= 2;
    index_.assign(cap, 0);
    const uint32_t mask = static_cast<uint32_t>(cap - 1);
    for (size_t i = 0; i < vars_.size(); ++i) {
        uint32_t h = HashId(vars_[i].id) & mask;
        while (index_[h] != 0) h = (h + 1) & mask;
        index_[h] = static_cast<int32_t>(i + 1);
    }
}

int32_t CVariableList::Append(int32_t id) {
    vars_.emplace_back();
    vars_.back().id = id;
    const int32_t pos = static_cast<int32_t>(vars_.size() - 1);
    if (vars_.size() > kLinearLimit) {
        // On the first crossing of kLinearLimit the index is still empty, so this rebuilds it from
        // every variable.
        if (vars_.size() * 2 > index_.size()) {
            Reindex();
        } else {
            const uint32_t mask = static_cast<uint32_t>(index_.size() - 1);
            uint32_t h = HashId(id) & mask;
            while (index_[h] != 0) h = (h + 1) & mask;
            index_[h] = pos + 1;
        }
    }
    return pos;
}

const RValue* CVariableList::Element(const RVariable& v, int32_t flatIndex) {
    if (flatIndex == 0) return &v.value;
    // A flat index is row * kArrayDimension + col. Index 0 is the scalar value, so element [0,0]
    // and the plain variable are one value. A negative or absent position gives null.
    const int32_t row = flatIndex / kArrayDimension, col = flatIndex % kArrayDimension;
    if (row < 0 || col < 0 || row >= static_cast<int32_t>(v.rows.size())) return nullptr;
    const std::vector<RValue>& r = v.rows[row];
    if (col >= static_cast<int32_t>(r.size())) return nullptr;
    return &r[col];
}

RValue& CVariableList::GrowElement(RVariable& v, int32_t flatIndex) {
    if (flatIndex == 0) return v.value;
    const int32_t row = flatIndex / kArrayDimension, col = flatIndex % kArrayDimension;
    // Missing rows and columns are created as default values up to the one asked for.
    if (row >= static_cast<int32_t>(v.rows.size())) v.rows.resize(static_cast<size_t>(row) + 1);
    std::vector<RValue>& r = v.rows[row];
    if (col >= static_cast<int32_t>(r.size())) r.resize(static_cast<size_t>(col) + 1);
    return r[col];
}

const RValue* CVariableList::Find(int32_t id, int32_t flatIndex) const {
    int32_t i = IndexOf(id);
    return i < 0 ? nullptr : Element(vars_[i], flatIndex);
}

const RValue* CVariableList::FindSlow(int32_t id, int32_t flatIndex, int32_t& hint) const {
    int32_t i = IndexOf(id, hint);
    return i < 0 ? nullptr : Element(vars_[i], flatIndex);
}

// An unset variable fails the read unless uninitialisedAsZero, and then it reads as the real 0.
bool ReadFound(const RValue* v, RValue& out, bool uninitialisedAsZero) {
    if (v) {
        out = *v;
        return true;
    }
    if (!uninitialisedAsZero) return false;
    out.SetReal(0);
    return true;
}

bool CVariableList::Get(int32_t id, int32_t flatIndex, RValue& out, bool uninitialisedAsZero) const {
    return ReadFound(Find(id, flatIndex), out, uninitialisedAsZero);
}

RValue& CVariableList::Slot(int32_t id, int32_t flatIndex) {
    int32_t i = IndexOf(id);
    if (i < 0) i = Append(id);
    return GrowElement(vars_[i], flatIndex);
}

RValue& CVariableList::SlotSlow(int32_t id, int32_t flatIndex, int32_t& hint) {
    int32_t i = IndexOf(id, hint);
    // The hint follows a newly appended variable, so the next access finds it at once.
    if (i < 0) hint = i = Append(id);
    return GrowElement(vars_[i], flatIndex);
}

void CVariableList::Declare(int32_t id) {
    if (IndexOf(id) < 0) Append(id);
}

void CVariableList::Clear() {
    vars_.clear();
    index_.clear();
}

void CVariableList::Assign(const CVariableList& source) {
    if (&source == this) return;
    // Copying the index as well is consistent because positions are unchanged.
    vars_ = source.vars_;
    index_ = source.index_;
}

void CVariableList::Save(CStream& s) const {
    s.WriteInt(kFormatVersion);
    s.WriteInt(Count());
    for (const RVariable& v : vars_) {
        s.WriteInt(v.id);
        v.value.Save(s);
        s.WriteInt(static_cast<int32_t>(v.rows.size()));
        for (const std::vector<RValue>& row : v.rows) {
            s.WriteInt(static_cast<int32_t>(row.size()));
            for (const RValue& e : row) e.Save(s);
        }
    }
}

void CVariableList::Load(CStream& s) {
    Clear();
    // A different format version leaves the list empty and reads nothing further.
    if (s.ReadInt() != kFormatVersion) return;
    int32_t n = s.ReadInt();
    s.CheckCount(n, 4 + 20 + 4);
    for (int32_t i = 0; i < n; ++i) {
        RVariable& v = vars_[Append(s.ReadInt())];
        v.value.Load(s);
        int32_t rows = s.ReadInt();
        s.CheckCount(rows, 4);
        v.rows.resize(static_cast<size_t>(rows));
        for (std::vector<RValue>& row : v.rows) {
            int32_t cols = s.ReadInt();
            s.CheckCount(cols, 16);
            row.resize(static_cast<size_t>(cols));
            for (RValue& e : row) e.Load(s);
        }
    }
}

std::string TrimBlanks(const std::string& s) {
    // Every byte up to the space counts as a blank, so tabs and line ends are trimmed too.
    size_t a = 0, b = s.size();
    while (a < b && static_cast<uint8_t>(s[a]) <= ' ') ++a;
    while (b > a && static_cast<uint8_t>(s[b - 1]) <= ' ') --b;
    return s.substr(a, b - a);
}

std::string RealToString(double x) {
    // NaN fails both comparisons, so it gives "ERROR" like an infinity or a value outside the
    // int64 range.
    if (!(x > -9223372036854775808.0 && x < 9223372036854775808.0)) return "ERROR";
    const double r = std::nearbyint(x);
    // Whole numbers print without decimals: 3.0 gives "3".
    if (r == x) return std::to_string(static_cast<int64_t>(r));
    // Round to ten significant digits first, then to two decimals.
    char buf[64];
    // Two thirds becomes 6.666666667e-01, reads back as 0.6666666667, and prints as "0.67".
    std::snprintf(buf, sizeof buf, "%.9e", x);
    const double ten = std::strtod(buf, nullptr);
    std::snprintf(buf, sizeof buf, "%.2f", ten);
    std::string s = buf;
    // A small negative value such as -0.001 prints as "0.00" rather than "-0.00".
    if (s == "-0.00") s = "0.00";
    return s;
}

// Text that is all blanks, or empty, reads as 0. Otherwise only spaces may surround the number, so
// "\t5" fails while " 5 " reads 5. An exponent letter without digits is dropped: "1e" reads 1.
bool TextToReal(std::string_view t, double& out) {
    size_t i = 0, n = t.size();
    bool blank = true;
    for (char c : t)
        if (static_cast<unsigned char>(c) > 32) blank = false;
    if (blank) {
        out = 0;
        return true;
    }
    std::string number;
    while (i < n && t[i] == ' ') ++i;
    if (i < n && (t[i] == '+' || t[i] == '-')) number += t[i++];
    bool digits = false, dot = false;
    while (i < n && t[i] >= '0' && t[i] <= '9') number += t[i++], digits = true;
    if (i < n && t[i] == '.') {
        number += t[i++];
        dot = true;
        while (i < n && t[i] >= '0' && t[i] <= '9') number += t[i++], digits = true;
    }
    if (!digits && !dot) return false;
    if (!digits) number += '0';  // "." alone reads as 0
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        std::string exponent = "e";
        ++i;
        if (i < n && (t[i] == '+' || t[i] == '-')) exponent += t[i++];
        bool expDigits = false;
        while (i < n && t[i] >= '0' && t[i] <= '9') exponent += t[i++], expDigits = true;
        if (expDigits) number += exponent;
    }
    while (i < n && t[i] == ' ') ++i;
    if (i != n) return false;
    if (number == "+" || number == "-") number += "0";
    errno = 0;
    const double v = std::strtod(number.c_str(), nullptr);
    // Overflow to infinity fails; underflow toward zero is accepted.
    if (errno == ERANGE && std::isinf(v)) return false;
    out = v;
    return true;
}
