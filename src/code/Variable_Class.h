// Values and variable storage: RString, RValue, RVariable and CVariableList.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CStream;

// An immutable byte string shared by reference count: copying a value never copies text.
class RString {
public:
    RString() = default;
    RString(std::string_view s) { Assign(s.data(), s.size()); }
    RString(const char* s) : RString(std::string_view(s)) {}
    RString(const std::string& s) : RString(std::string_view(s)) {}
    RString(const RString& o) : rep_(o.rep_) {
        if (rep_) ++rep_->refs;
    }
    RString(RString&& o) noexcept : rep_(o.rep_) { o.rep_ = nullptr; }
    RString& operator=(const RString& o) {
        Rep* r = o.rep_;  // taken first: `o` may be this string itself
        if (r) ++r->refs;
        Release();
        rep_ = r;
        return *this;
    }
    RString& operator=(RString&& o) noexcept {
        if (this != &o) {
            Release();
            rep_ = o.rep_;
            o.rep_ = nullptr;
        }
        return *this;
    }
    ~RString() { Release(); }

    size_t size() const { return rep_ ? rep_->len : 0; }
    bool empty() const { return size() == 0; }
    const char* data() const { return rep_ ? rep_->data : ""; }
    std::string_view view() const { return {data(), size()}; }
    std::string str() const { return std::string(view()); }
    char operator[](size_t i) const { return rep_->data[i]; }
    void reset() {
        if (rep_) Release();
    }
    bool operator==(const RString& o) const { return rep_ == o.rep_ || view() == o.view(); }

    static RString Concat(std::string_view a, std::string_view b);
    // Adds `b` at the end. A string no other value holds grows in place, into spare room
    // kept by the growth, so building a string by appending is linear in its length.
    // `b` may point into this string.
    void Append(std::string_view b);
    // A string of `n` bytes to be filled through Mutable() before it is shared.
    static RString Uninitialised(size_t n);
    char* Mutable() { return rep_ ? rep_->data : nullptr; }

private:
    struct Rep {
        uint32_t refs;
        uint32_t len;
        uint32_t cap;  // bytes the data can hold, besides the closing zero
        char data[1];
    };
    static Rep* Allocate(size_t cap);
    static Rep* OneByte(unsigned char c);
    void Assign(const char* p, size_t n);
    void Release() {
        if (rep_ && --rep_->refs == 0) ::operator delete(rep_);
        rep_ = nullptr;
    }
    Rep* rep_ = nullptr;
};

// kValueUnset marks a local slot not yet written; no other value ever carries it.
enum : int32_t { kValueReal = 0, kValueString = 1, kValueUnset = 2 };

// Longer strings are refused rather than exhausting memory.
constexpr size_t kMaxStringLength = 0x7FFFFFFF;

// A value of the language: a real or a string. A real carries an empty string and a
// string the real 0, so the field of the other kind is always defined.
struct RValue {
    int32_t kind = kValueReal;
    double real = 0.0;
    RString str;

    RValue() = default;
    RValue(double v) : real(v) {}
    RValue(RString s) : kind(kValueString), str(std::move(s)) {}
    static RValue Str(std::string_view s) { return RValue(RString(s)); }

    bool IsReal() const { return kind == kValueReal; }
    bool IsString() const { return kind == kValueString; }
    void SetReal(double v) {
        kind = kValueReal;
        real = v;
        str.reset();
    }
    void SetString(RString s) {
        kind = kValueString;
        real = 0.0;
        str = std::move(s);
    }
    bool operator==(const RValue& o) const {
        return kind == o.kind && (kind == kValueReal ? (real == o.real || (std::isnan(real) && std::isnan(o.real))) : str == o.str);
    }

    void Save(CStream& s) const;
    void Load(CStream& s);
};

// Nearest integer, ties to even, without a library call: adding and taking away 2^52
// leaves no fraction, and the default rounding breaks ties to even.
[[gnu::always_inline]] inline double RoundHalfEven(double v) {
    if (!(std::fabs(v) < 4503599627370496.0)) return v;  // already integral, or not a number
    const double m = std::copysign(4503599627370496.0, v);
    return (v + m) - m;
}

// A real used as an integer: nearest, ties to even, as a signed 64-bit integer.
[[gnu::always_inline]] inline int64_t RoundToInt64(double v) {
    double r = RoundHalfEven(v);
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) return INT64_MIN;
    return static_cast<int64_t>(r);
}
inline int32_t RoundToInt(double v) { return static_cast<int32_t>(RoundToInt64(v)); }
// A real is true when it is at least 0.5.
inline bool IsTrue(double v) { return v >= 0.5; }

constexpr int32_t kArrayDimension = 32000;
constexpr int32_t kFirstUserVariable = 100000;

struct RVariable {
    int32_t id = 0;
    RValue value;                            // also element 0
    std::vector<std::vector<RValue>> rows;   // the other elements, row by row
};

// A found value into `out`; a missing one is an error, or the real 0 when the game reads
// uninitialised variables as 0.
bool ReadFound(const RValue* v, RValue& out, bool uninitialisedAsZero);

// The variables of an instance or of the game (and the few locals only a designator worked
// out while running reaches). Lookups are by id; a position hint, then an index once the
// list grows, keep them constant time.
class CVariableList {
public:
    // The stored element, or nullptr when the variable or element is missing.
    const RValue* Find(int32_t id, int32_t flatIndex) const;
    [[gnu::always_inline]] const RValue* Find(int32_t id, int32_t flatIndex, int32_t& hint) const {
        // The hint is right almost always: the same code reads the same variable again.
        if (flatIndex == 0 && HintHolds(id, hint)) return &vars_[hint].value;
        return FindSlow(id, flatIndex, hint);
    }
    // The variable, or nullptr.
    [[gnu::always_inline]] const RVariable* FindVariable(int32_t id, int32_t& hint) const {
        if (HintHolds(id, hint)) return &vars_[hint];
        const int32_t i = IndexOf(id, hint);
        return i < 0 ? nullptr : &vars_[i];
    }
    // Element (row, col) of a variable (row * kArrayDimension + col as a flat index), or
    // nullptr when missing.
    [[gnu::always_inline]] static const RValue* ElementAt(const RVariable& v, int32_t row, int32_t col) {
        if ((row | col) == 0) return &v.value;
        // Each position is scaled once, for its test and for its address alike.
        const size_t i = static_cast<uint32_t>(row), j = static_cast<uint32_t>(col);
        if (!Within(v.rows, i)) return nullptr;
        const std::vector<RValue>& r = v.rows.data()[i];
        return Within(r, j) ? r.data() + j : nullptr;
    }
    bool Get(int32_t id, int32_t flatIndex, RValue& out, bool uninitialisedAsZero) const;
    // The element, created with the variable and its arrays as needed.
    RValue& Slot(int32_t id, int32_t flatIndex);
    [[gnu::always_inline]] RValue& Slot(int32_t id, int32_t flatIndex, int32_t& hint) {
        if (flatIndex == 0 && HintHolds(id, hint)) return vars_[hint].value;
        return SlotSlow(id, flatIndex, hint);
    }
    [[gnu::always_inline]] RValue& SlotAt(int32_t id, int32_t row, int32_t col, int32_t& hint) {
        if (HintHolds(id, hint)) {
            RVariable& v = vars_[hint];
            if (const RValue* e = ElementAt(v, row, col)) return const_cast<RValue&>(*e);
        }
        return SlotSlow(id, row * kArrayDimension + col, hint);
    }
    // A negative flat index (only the variable functions can pass one) stores nothing.
    void Set(int32_t id, int32_t flatIndex, const RValue& v) {
        if (flatIndex >= 0) Slot(id, flatIndex) = v;
    }
    void Declare(int32_t id);
    bool Has(int32_t id) const { return IndexOf(id) >= 0; }
    void Clear();
    void Assign(const CVariableList& source);
    int32_t Count() const { return static_cast<int32_t>(vars_.size()); }
    const RVariable& At(int32_t i) const { return vars_[i]; }

    static constexpr int32_t kFormatVersion = 440;
    void Save(CStream& s) const;
    void Load(CStream& s);

    // Element `flatIndex` of a variable, or nullptr; the same made as needed.
    static const RValue* Element(const RVariable& v, int32_t flatIndex);
    static RValue& GrowElement(RVariable& v, int32_t flatIndex);

private:
    // Position i is in the vector: compared in bytes, which needs no division by the
    // element size.
    template <typename T>
    static bool Within(const std::vector<T>& v, size_t i) {
        return i * sizeof(T) < v.size() * sizeof(T);
    }
    template <typename T>
    static bool Within(const std::vector<T>& v, int32_t i) {
        return Within(v, static_cast<size_t>(static_cast<uint32_t>(i)));
    }
    bool HintHolds(int32_t id, int32_t hint) const { return Within(vars_, hint) && vars_[hint].id == id; }
    const RValue* FindSlow(int32_t id, int32_t flatIndex, int32_t& hint) const;
    RValue& SlotSlow(int32_t id, int32_t flatIndex, int32_t& hint);
    int32_t IndexOf(int32_t id) const;
    int32_t IndexOf(int32_t id, int32_t& hint) const;
    int32_t Append(int32_t id);
    void Reindex();

    std::vector<RVariable> vars_;
    std::vector<int32_t> index_;  // open addressing: position + 1, 0 for empty; used past kLinearLimit
    static constexpr size_t kLinearLimit = 8;
};

// The variables a running piece of code declares with var. Each has a slot fixed when the
// code was compiled, so code that names it reads it by position; a slot is unset (reading
// it is an error) until written. A local reached through a designator worked out while
// running, with a name the code declares nowhere, goes to a list of its own.
class CLocalVariables {
public:
    // The slots of running code and the ids of its locals by slot.
    void Bind(RVariable* slots, const int32_t* ids, int32_t count) {
        slots_ = slots;
        ids_ = ids;
        count_ = count;
    }
    RVariable* Slots() const { return slots_; }
    int32_t Count() const { return count_; }
    // ---- by slot, for the nodes that name the local
    [[gnu::always_inline]] const RValue* Find(int32_t slot) const {
        const RValue& v = slots_[slot].value;
        return v.kind != kValueUnset ? &v : nullptr;
    }
    // The stored value to be written at once (an unset slot becomes set by the write).
    [[gnu::always_inline]] RValue& Slot(int32_t slot) { return slots_[slot].value; }
    [[gnu::always_inline]] const RVariable* FindVariable(int32_t slot) const {
        const RVariable& v = slots_[slot];
        return v.value.kind != kValueUnset ? &v : nullptr;
    }
    [[gnu::always_inline]] RValue& SlotAt(int32_t slot, int32_t row, int32_t col) {
        RVariable& v = slots_[slot];
        if (v.value.kind == kValueUnset) v.value.SetReal(0);  // an array made by an element has element 0 as 0
        if (const RValue* e = CVariableList::ElementAt(v, row, col)) return const_cast<RValue&>(*e);
        return CVariableList::GrowElement(v, row * kArrayDimension + col);
    }
    const RValue* FindElement(int32_t slot, int32_t flatIndex) const {
        const RVariable* v = FindVariable(slot);
        return v ? CVariableList::Element(*v, flatIndex) : nullptr;
    }
    RValue& SlotElement(int32_t slot, int32_t flatIndex) {
        RVariable& v = slots_[slot];
        if (v.value.kind == kValueUnset) v.value.SetReal(0);
        return CVariableList::GrowElement(v, flatIndex);
    }
    // ---- by variable id
    int32_t SlotOf(int32_t id) const {
        for (int32_t i = 0; i < count_; ++i)
            if (ids_[i] == id) return i;
        return -1;
    }
    const RValue* FindById(int32_t id, int32_t flatIndex) const {
        const int32_t k = SlotOf(id);
        if (k >= 0) return FindElement(k, flatIndex);
        return others_ ? others_->Find(id, flatIndex) : nullptr;
    }
    RValue& SlotById(int32_t id, int32_t flatIndex) {
        const int32_t k = SlotOf(id);
        if (k >= 0) return SlotElement(k, flatIndex);
        if (!others_) others_ = std::make_unique<CVariableList>();
        return others_->Slot(id, flatIndex);
    }
    bool Get(int32_t id, int32_t flatIndex, RValue& out, bool uninitialisedAsZero) const {
        return ReadFound(FindById(id, flatIndex), out, uninitialisedAsZero);
    }
    // A negative flat index (only the variable functions can pass one) stores nothing.
    void Set(int32_t id, int32_t flatIndex, const RValue& v) {
        if (flatIndex >= 0) SlotById(id, flatIndex) = v;
    }

private:
    RVariable* slots_ = nullptr;
    const int32_t* ids_ = nullptr;
    int32_t count_ = 0;
    std::unique_ptr<CVariableList> others_;  // made when first needed: most code never needs it
};

// The text without the blanks and control characters at its ends.
std::string TrimBlanks(const std::string& s);
// The text of a number as `string` gives it: integers in full, others with two decimals
// (at most ten significant digits), "ERROR" beyond the 64-bit range.
std::string RealToString(double x);
// The number `real` reads from a text; false when the text is not a number.
bool TextToReal(std::string_view text, double& out);
