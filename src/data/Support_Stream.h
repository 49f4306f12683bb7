// CStream: the in-memory byte stream through which game data, saved games and the
// text forms of data structures pass. Little-endian primitives, raw and zlib blocks,
// the hex text form and the body scrambling of the game data.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// Raised by a read past the end of a stream or a damaged compressed block.
// The start-up sequence catches it once and reports the game data as corrupted.
class EStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CStream {
public:
    CStream() = default;
    explicit CStream(std::vector<uint8_t> bytes) : buf_(std::move(bytes)) {}

    int64_t Size() const { return static_cast<int64_t>(buf_.size()); }
    int64_t Position() const { return pos_; }
    int64_t Remaining() const { return pos_ < Size() ? Size() - pos_ : 0; }
    // Positions beyond the end are allowed; the next read fails, the next write extends.
    void Seek(int64_t pos) { pos_ = pos < 0 ? 0 : pos; }
    void Clear() { buf_.clear(); pos_ = 0; }

    const std::vector<uint8_t>& Bytes() const { return buf_; }
    std::vector<uint8_t>& Bytes() { return buf_; }
    uint8_t* Data() { return buf_.data(); }
    const uint8_t* Data() const { return buf_.data(); }

    // Reads; each advances the position or raises EStreamError.
    int32_t ReadInt();
    double ReadReal();
    bool ReadBool();
    std::string ReadString();
    uint8_t ReadByte();
    void ReadBytes(void* dst, int64_t n);
    void Skip(int64_t n);
    CStream ReadBlock();
    CStream ReadCompressedBlock();

    // Raises EStreamError unless `count` items of at least `minBytes` each can still follow.
    // Keeps a damaged count from sizing a list the file cannot fill.
    void CheckCount(int64_t count, int64_t minBytes) const;

    // Writes at the position, overwriting or extending the buffer.
    void WriteInt(int32_t v);
    void WriteReal(double v);
    void WriteBool(bool v) { WriteInt(v ? 1 : 0); }
    void WriteString(const std::string& s);
    void WriteByte(uint8_t v) { WriteBytes(&v, 1); }
    void WriteBytes(const void* src, int64_t n);
    void WriteBlock(const CStream& block);
    void WriteCompressedBlock(const CStream& block);

private:
    void Need(int64_t n) const;

    std::vector<uint8_t> buf_;
    int64_t pos_ = 0;
};

// Field visitors. A record's fields are listed once, in a function template over the
// visitor (`template <typename V> void XFields(V& v, X& x)`), which reads the record
// with a CStreamReader and writes it with a CStreamWriter. The list takes the record by
// non-const reference in both directions; the writer only reads it. Where the directions
// differ (a nested record with read and write functions of its own), a list tests V::kReads.
class CStreamReader {
public:
    static constexpr bool kReads = true;
    explicit CStreamReader(CStream& s) : stream(s) {}
    CStream& stream;

    void Int(int32_t& v) { v = stream.ReadInt(); }
    void Real(double& v) { v = stream.ReadReal(); }
    void Bool(bool& v) { v = stream.ReadBool(); }
    void String(std::string& v) { v = stream.ReadString(); }
    // A real stored as a whole number (written without its fraction).
    void Whole(double& v) { v = stream.ReadInt(); }
    // Bytes stored as a block with its length.
    void Block(std::vector<uint8_t>& v) { v = stream.ReadBlock().Bytes(); }
    // A flag, then the block when the flag is set.
    void OptionalBlock(std::optional<std::vector<uint8_t>>& v);
    // A stored constant such as a version or a mark: whether the stored one is `value`.
    bool Expect(int32_t value) { return stream.ReadInt() == value; }
    // The count before a list's items (the writer stores `count`): the stored one, after
    // checking it is at most `maxCount` and leaves room for `minBytes` per item.
    int32_t Count(int32_t count, int64_t minBytes, int32_t maxCount = INT32_MAX);
    // A list's count; the list is emptied and sized to it, and the caller visits the items.
    template <typename T>
    void List(std::vector<T>& list, int64_t minBytes, int32_t maxCount = INT32_MAX) {
        const int32_t n = Count(0, minBytes, maxCount);
        list.clear();
        list.resize(static_cast<size_t>(n));
    }
};

// The writing direction of the field visitors, with the same functions as CStreamReader.
class CStreamWriter {
public:
    static constexpr bool kReads = false;
    explicit CStreamWriter(CStream& s) : stream(s) {}
    CStream& stream;

    void Int(int32_t v) { stream.WriteInt(v); }
    void Real(double v) { stream.WriteReal(v); }
    void Bool(bool v) { stream.WriteBool(v); }
    void String(const std::string& v) { stream.WriteString(v); }
    void Whole(double v) { stream.WriteInt(static_cast<int32_t>(v)); }
    void Block(const std::vector<uint8_t>& v) { stream.WriteBlock(CStream(v)); }
    void OptionalBlock(const std::optional<std::vector<uint8_t>>& v);
    bool Expect(int32_t value) {
        stream.WriteInt(value);
        return true;
    }
    int32_t Count(int32_t count, int64_t, int32_t = INT32_MAX) {
        stream.WriteInt(count);
        return count;
    }
    template <typename T>
    void List(const std::vector<T>& list, int64_t, int32_t = INT32_MAX) {
        stream.WriteInt(static_cast<int32_t>(list.size()));
    }
};

// Hex text form: two uppercase digits per byte.
std::string StreamToHex(const CStream& s);
// Empties `s`, appends one byte per pair of hex digits (an unpaired last character is
// ignored) and positions it at 0. Returns false when a pair is not valid hexadecimal;
// the bytes before it are kept.
bool HexToStream(const std::string& hex, CStream& s);

// Inflates one zlib stream; raises EStreamError when it is damaged.
std::vector<uint8_t> Inflate(const uint8_t* data, int64_t size);
std::vector<uint8_t> Deflate(const uint8_t* data, int64_t size);

// Reads the scrambled body (filler counts, table, filler, length, bytes) from the
// position of `s` and returns the plain body, positioned at 0.
CStream UnscrambleBody(CStream& s);
// Writer direction: appends the stored form of `plain` with the permutation `table`
// and the given filler values.
void ScrambleBody(CStream& out, const CStream& plain, const std::array<uint8_t, 256>& table,
                  const std::vector<int32_t>& fillerA, const std::vector<int32_t>& fillerB);

// Keyed byte substitution of extension package files. A count below 1 means up to the
// end. `inverse` selects the reader's direction (the writer applies the forward table).
void SubstituteBytes(CStream& s, int32_t seed, int64_t start, int64_t count, bool inverse = true);
