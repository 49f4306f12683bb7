/*
 * Implements the reads and writes of CStream, the two field-visitor functions that are not inline,
 * and the helpers for zlib, the hex text form, body scrambling and byte substitution. Each read
 * calls Need before touching the buffer, so a short or damaged stream raises EStreamError instead
 * of reading past the end. Each write goes through WriteBytes, which overwrites at the position
 * and extends the buffer as needed. Blocks, strings and compressed blocks are all stored as a
 * 32-bit little-endian length followed by that many bytes, so each read function matches the write
 * function of the same name.
 */
#include "data/Support_Stream.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <utility>


// Fails when n is negative, when the position is already past the end (Seek allows that), or when
// fewer than n bytes remain. The pos_ > Size() test comes first so that Size() - pos_ is never
// negative when it is compared with n.
void CStream::Need(int64_t n) const {
    if (n < 0 || pos_ > Size() || n > Size() - pos_) throw EStreamError("Read past the end of the stream");
}

// With 100 bytes remaining and minBytes 4, counts up to 25 pass and 26 fails. A minBytes of 0 or
// less is treated as 1, and a count of 0 always passes.
void CStream::CheckCount(int64_t count, int64_t minBytes) const {
    if (count < 0 || (count > 0 && count > Remaining() / std::max<int64_t>(minBytes, 1)))
        throw EStreamError("Count larger than the stream can hold");
}

void CStream::ReadBytes(void* dst, int64_t n) {
    Need(n);
    // For n of 0 there is no memcpy, so an empty read touches neither buffer.
    if (n > 0) std::memcpy(dst, buf_.data() + pos_, static_cast<size_t>(n));
    pos_ += n;
}

void CStream::Skip(int64_t n) {
    Need(n);
    pos_ += n;
}

int32_t CStream::ReadInt() {
    uint8_t b[4];
    ReadBytes(b, 4);
    // Little-endian, lowest byte first: the bytes 01 02 00 00 give 513.
    return static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

double CStream::ReadReal() {
    uint8_t b[8];
    ReadBytes(b, 8);
    uint64_t u = 0;
    // The eight bytes are assembled from the last to the first, so b[0] ends up lowest. The bit
    // pattern is then copied into the double unchanged.
    for (int i = 7; i >= 0; --i) u = u << 8 | b[i];
    double d;
    std::memcpy(&d, &u, 8);
    return d;
}

// Any stored int of 1 or more reads as true; 0 and negative values read as false.
bool CStream::ReadBool() { return ReadInt() >= 1; }

uint8_t CStream::ReadByte() {
    uint8_t b;
    ReadBytes(&b, 1);
    return b;
}

std::string CStream::ReadString() {
    int32_t n = ReadInt();
    // A length of zero or below gives an empty string and consumes only the four length bytes. No
    // terminator is stored.
    if (n <= 0) return {};
    Need(n);
    std::string s(reinterpret_cast<const char*>(buf_.data() + pos_), static_cast<size_t>(n));
    pos_ += n;
    return s;
}

CStream CStream::ReadBlock() {
    int32_t n = ReadInt();
    if (n < 0) throw EStreamError("Negative block length");
    Need(n);
    // The n bytes are copied into a new stream that starts at position 0; this stream moves past
    // them.
    std::vector<uint8_t> bytes(buf_.begin() + pos_, buf_.begin() + pos_ + n);
    pos_ += n;
    return CStream(std::move(bytes));
}

CStream CStream::ReadCompressedBlock() {
    int32_t n = ReadInt();
    if (n < 0) throw EStreamError("Negative block length");
    Need(n);
    // n is the compressed size. The returned stream holds the inflated bytes, whose length may
    // differ from n.
    std::vector<uint8_t> bytes = Inflate(buf_.data() + pos_, n);
    pos_ += n;
    return CStream(std::move(bytes));
}

void CStream::WriteBytes(const void* src, int64_t n) {
    if (n <= 0) return;
    // Growing the buffer with resize zero-fills any gap left by a Seek past the end before the new
    // bytes are copied.
    if (pos_ + n > Size()) buf_.resize(static_cast<size_t>(pos_ + n));
    std::memcpy(buf_.data() + pos_, src, static_cast<size_t>(n));
    pos_ += n;
}

void CStream::WriteInt(int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    // The same byte order that ReadInt expects, lowest byte first.
    uint8_t b[4] = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
    WriteBytes(b, 4);
}

void CStream::WriteReal(double v) {
    uint64_t u;
    std::memcpy(&u, &v, 8);
    uint8_t b[8];
    for (int i = 0; i < 8; ++i) b[i] = uint8_t(u >> (8 * i));
    WriteBytes(b, 8);
}

void CStream::WriteString(const std::string& s) {
    WriteInt(static_cast<int32_t>(s.size()));
    WriteBytes(s.data(), static_cast<int64_t>(s.size()));
}

void CStream::WriteBlock(const CStream& block) {
    WriteInt(static_cast<int32_t>(block.Size()));
    WriteBytes(block.Data(), block.Size());
}

void CStream::WriteCompressedBlock(const CStream& block) {
    std::vector<uint8_t> z = Deflate(block.Data(), block.Size());
    // The stored length is the compressed size, which is what ReadCompressedBlock reads back.
    WriteInt(static_cast<int32_t>(z.size()));
    WriteBytes(z.data(), static_cast<int64_t>(z.size()));
}

void CStreamReader::OptionalBlock(std::optional<std::vector<uint8_t>>& v) {
    v.reset();
    // The flag is stored as a 4-byte int through WriteBool, and the block follows only when the
    // flag is set.
    if (stream.ReadBool()) v = stream.ReadBlock().Bytes();
}

// The first parameter is unused when reading; it exists so that one field list can make the same
// call in both directions. maxCount is checked first, and CheckCount then rejects negative counts
// and counts the remaining bytes cannot hold.
int32_t CStreamReader::Count(int32_t, int64_t minBytes, int32_t maxCount) {
    const int32_t n = stream.ReadInt();
    if (n > maxCount) throw EStreamError("Count larger than the record allows");
    stream.CheckCount(n, minBytes);
    return n;
}

void CStreamWriter::OptionalBlock(const std::optional<std::vector<uint8_t>>& v) {
    stream.WriteBool(v.has_value());
    if (v) stream.WriteBlock(CStream(*v));
}

std::vector<uint8_t> Inflate(const uint8_t* data, int64_t size) {
    // Deflate cannot expand data by more than about 1032 to 1, so this bound never cuts a
    // valid stream and keeps a forged one from claiming memory the file cannot justify.
    const int64_t limit = size * 1040 + 4096;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) throw EStreamError("Cannot start decompression");
    std::vector<uint8_t> out;
    // The first buffer is four times the input, at least 256 bytes and never above limit. For
    // example, 100 input bytes start with a 400-byte buffer.
    out.resize(static_cast<size_t>(std::min<int64_t>(std::max<int64_t>(size * 4, 256), limit)));
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    int rc = Z_OK;
    while (true) {
        // next_out is recomputed on each pass because a resize can move the buffer; total_out
        // tells where the output continues.
        z.next_out = out.data() + z.total_out;
        z.avail_out = static_cast<uInt>(out.size() - z.total_out);
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) break;
        // Any other zlib result leaves rc different from Z_STREAM_END, which ends in the
        // damaged-block error.
        if (rc != Z_OK && rc != Z_BUF_ERROR) break;
        if (z.avail_out == 0) {
            // A full buffer doubles up to limit. If the buffer is already at limit and still full,
            // the stream is treated as damaged.
            if (static_cast<int64_t>(out.size()) >= limit) { rc = Z_DATA_ERROR; break; }
            out.resize(static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(out.size()) * 2, limit)));
        } else if (rc == Z_BUF_ERROR || z.avail_in == 0) {
            break;  // input ended before the stream did
        }
    }
    // The output is trimmed to the bytes actually produced. inflateEnd runs before the throw, so
    // the zlib state is released on failure too.
    out.resize(z.total_out);
    inflateEnd(&z);
    if (rc != Z_STREAM_END) throw EStreamError("Damaged compressed block");
    return out;
}

std::vector<uint8_t> Deflate(const uint8_t* data, int64_t size) {
    // compressBound gives the worst-case output size, so compress2 finishes in a single call; the
    // result is then trimmed to its real length.
    uLongf len = compressBound(static_cast<uLong>(size));
    std::vector<uint8_t> out(len);
    if (compress2(out.data(), &len, data, static_cast<uLong>(size), Z_DEFAULT_COMPRESSION) != Z_OK)
        throw EStreamError("Compression failed");
    out.resize(len);
    return out;
}

std::string StreamToHex(const CStream& s) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.resize(static_cast<size_t>(s.Size()) * 2);
    const uint8_t* p = s.Data();
    for (int64_t i = 0; i < s.Size(); ++i) {
        // High nibble first: the byte 0x3C becomes "3C".
        out[2 * i] = digits[p[i] >> 4];
        out[2 * i + 1] = digits[p[i] & 15];
    }
    return out;
}

static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool HexToStream(const std::string& hex, CStream& s) {
    s.Clear();
    std::vector<uint8_t>& out = s.Bytes();
    out.reserve(hex.size() / 2);
    bool ok = true;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) { ok = false; break; }
        out.push_back(static_cast<uint8_t>(hi << 4 | lo));
    }
    // Whether or not the text was valid, the stream is left at position 0 over the bytes decoded
    // so far.
    s.Seek(0);
    return ok;
}

CStream UnscrambleBody(CStream& s) {
    // Two filler counts come first. The first filler's a ints sit before the 256-byte table and
    // the second filler's b ints after it; a negative count skips nothing.
    int32_t a = s.ReadInt();
    int32_t b = s.ReadInt();
    if (a > 0) s.Skip(int64_t(a) * 4);
    uint8_t t[256];
    s.ReadBytes(t, 256);
    if (b > 0) s.Skip(int64_t(b) * 4);
    uint8_t u[256] = {};
    // u is the reverse lookup of t: if t[i] is v, then u[v] is i.
    for (int i = 0; i < 256; ++i) u[t[i]] = static_cast<uint8_t>(i);

    int32_t len = s.ReadInt();
    if (len < 0) throw EStreamError("Negative body length");
    // The length is checked against the remaining bytes before the vector is allocated, so a
    // damaged length cannot size a large buffer.
    if (len > s.Remaining()) throw EStreamError("Read past the end of the stream");
    std::vector<uint8_t> x(static_cast<size_t>(len));
    s.ReadBytes(x.data(), len);
    // The chaining is undone back to front so that x[i - 1] still holds its stored byte when x[i]
    // is decoded. Byte 0 is stored unchanged, and the uint8_t arithmetic wraps modulo 256.
    for (int64_t i = int64_t(len) - 1; i >= 1; --i)
        x[i] = static_cast<uint8_t>(u[x[i]] - x[i - 1] - i);
    // The swaps run in the reverse order of ScrambleBody's front-to-back pass with the same
    // partners, clamped at index 0, which undoes them.
    for (int64_t i = int64_t(len) - 1; i >= 0; --i) {
        int64_t j = i - t[i & 255];
        if (j < 0) j = 0;
        std::swap(x[i], x[j]);
    }
    return CStream(std::move(x));
}

void ScrambleBody(CStream& out, const CStream& plain, const std::array<uint8_t, 256>& table,
                  const std::vector<int32_t>& fillerA, const std::vector<int32_t>& fillerB) {
    // The layout written here is the one UnscrambleBody reads: both filler counts, filler A, the
    // table, filler B, the length and the bytes.
    out.WriteInt(static_cast<int32_t>(fillerA.size()));
    out.WriteInt(static_cast<int32_t>(fillerB.size()));
    for (int32_t v : fillerA) out.WriteInt(v);
    out.WriteBytes(table.data(), 256);
    for (int32_t v : fillerB) out.WriteInt(v);

    std::vector<uint8_t> p = plain.Bytes();
    const int64_t len = static_cast<int64_t>(p.size());
    // Position i is swapped with position i - table[i & 255], clamped at 0, going from front to
    // back.
    for (int64_t i = 0; i < len; ++i) std::swap(p[i], p[std::max<int64_t>(0, i - table[i & 255])]);
    // Each stored byte depends on the stored byte before it, so go front to back keeping it.
    for (int64_t i = 1; i < len; ++i) p[i] = table[static_cast<uint8_t>(p[i] + p[i - 1] + i)];
    out.WriteInt(static_cast<int32_t>(len));
    out.WriteBytes(p.data(), len);
}

void SubstituteBytes(CStream& s, int32_t seed, int64_t start, int64_t count, bool inverse) {
    // C++ % and / truncate toward zero, so a negative seed gives negative parts, which are then
    // lifted by 256. With seed -300, a = -50 + 6 = -44, which becomes 212, and b = -1, which
    // becomes 255. With seed 1000, a = 6 and b = 4, and the first pass (k = 1) swaps f[11] and
    // f[12].
    int32_t a = seed % 250 + 6;
    if (a < 0) a += 256;
    int32_t b = seed / 250;
    if (b < 0) b += 256;
    uint8_t f[256], g[256];
    for (int i = 0; i < 256; ++i) f[i] = static_cast<uint8_t>(i);
    for (int64_t k = 1; k <= 10000; ++k) {
        // Very negative seeds can make k*a+b negative; keep the index in range.
        int64_t m = (k * a + b) % 254;
        if (m < 0) m += 254;
        // j runs from 1 to 254, so the swaps only touch indices 1 to 255. Index 0 never moves,
        // which means a zero byte maps to itself in both directions.
        int64_t j = m + 1;
        std::swap(f[j], f[j + 1]);
    }
    // g is the inverse of f, so applying f and then g returns the original bytes.
    for (int i = 0; i < 256; ++i) g[f[i]] = static_cast<uint8_t>(i);
    const uint8_t* map = inverse ? g : f;

    // A start past the end gives an empty range, and the end is clamped to the stream size.
    if (start < 0) start = 0;
    if (count < 1) count = s.Size() - start;
    int64_t end = std::min(start + count, s.Size());
    uint8_t* p = s.Data();
    for (int64_t i = start; i < end; ++i) p[i] = map[p[i]];
}
