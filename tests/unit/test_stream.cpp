// CStream primitives and blocks, embedded images, BMP decoding, the hex text form, body
// scrambling and the keyed byte substitution.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "data/Support_Stream.h"
#include "resources/BM32_Bitmap.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports AddressSanitizer through __has_feature and GCC through __SANITIZE_ADDRESS__ below,
// so either compiler turns the allocation watch on.
#define KELVRA_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KELVRA_TEST_ASAN 1
#endif

#ifdef KELVRA_TEST_ASAN
// The sanitizer runtime calls these hooks on every malloc and free once installed; a nonzero
// result means the hooks took effect.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                          void (*free_hook)(const volatile void*));
#endif

namespace {

using Bytes = std::vector<uint8_t>;

// ---------------------------------------------------------------------------------------
// Helpers

// Largest single allocation seen while watching; only observable in sanitizer builds.
std::atomic<bool> gWatchAllocations{false};
// Zeroed by ExpectReadFailsCheaply before each watched read; OnMalloc only ever raises it.
std::atomic<size_t> gLargestAllocation{0};

#ifdef KELVRA_TEST_ASAN
// Hooks can run on any thread, so the maximum is kept with a compare-exchange loop: on failure
// compare_exchange_weak reloads cur, and the loop ends once cur is already at least n.
void OnMalloc(const volatile void*, size_t n) {
    if (!gWatchAllocations.load(std::memory_order_relaxed)) return;
    size_t cur = gLargestAllocation.load(std::memory_order_relaxed);
    while (n > cur && !gLargestAllocation.compare_exchange_weak(cur, n)) {
    }
}
// Nothing is tracked on free, but the installer needs both hooks.
void OnFree(const volatile void*) {}
#endif

// Installs the hooks once, on the first call, and reports whether that worked; builds without the
// sanitizer always answer false, so the size check is skipped and only the throw is tested.
bool CanWatchAllocations() {
#ifdef KELVRA_TEST_ASAN
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
    return installed;
#else
    return false;
#endif
}

// 1 MiB; a read that sized its buffer from a forged length such as INT32_MAX would ask for about 2
// GiB and go far past this.
constexpr size_t kHugeAllocation = 1 << 20;

// Runs `read`, expecting EStreamError, and checks nothing large was allocated on the way.
void ExpectReadFailsCheaply(const std::function<void()>& read, const std::string& what) {
    const bool watch = CanWatchAllocations();
    // The maximum is reset before the flag is set, so the counter cannot hold a size left from an
    // earlier watch.
    gLargestAllocation = 0;
    gWatchAllocations = watch;
    bool threw = false;
    try {
        read();
    } catch (const EStreamError&) {
        threw = true;
    }
    // Watching stops before any EXPECT runs, so gtest's own message buffers are not counted
    // against the read.
    gWatchAllocations = false;
    EXPECT_TRUE(threw) << what;
    if (watch) {
        EXPECT_LT(gLargestAllocation.load(), kHugeAllocation) << what;
    }
}

// The same seed always gives the same bytes; each generator output is cut to its low byte.
Bytes RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& x : b) x = static_cast<uint8_t>(rng());
    return b;
}

// Holds each byte value once at its own index, so a byte substitution run over it leaves its whole
// table in the stream.
Bytes Ramp256() {
    Bytes b(256);
    std::iota(b.begin(), b.end(), 0);
    return b;
}

// Encoded through CStream itself, so expected layouts follow WriteInt: 4 bytes, lowest first, as
// LittleEndianLayout checks.
Bytes IntBytes(int32_t v) {
    CStream s;
    s.WriteInt(v);
    return s.Bytes();
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// compressBound gives the worst-case output size; the buffer is cut to the real length afterwards.
// EXPECT is used rather than ASSERT because ASSERT cannot appear in a function that returns a
// value.
Bytes ZlibCompress(const Bytes& plain, int level) {
    uLongf len = compressBound(static_cast<uLong>(plain.size()));
    Bytes out(len);
    EXPECT_EQ(compress2(out.data(), &len, plain.data(), static_cast<uLong>(plain.size()), level), Z_OK);
    out.resize(len);
    return out;
}

// ---------------------------------------------------------------------------------------
// Primitives

TEST(StreamPrimitives, LittleEndianLayout) {
    struct Case {
        const char* name;
        std::function<void(CStream&)> write;
        Bytes expected;
    };
    // A real is the 8 IEEE bytes lowest first, a bool is a full 4-byte int, and a string is a
    // 4-byte length followed by its raw bytes with no terminator.
    const std::vector<Case> cases = {
        {"int", [](CStream& s) { s.WriteInt(0x12345678); }, {0x78, 0x56, 0x34, 0x12}},
        {"negative int", [](CStream& s) { s.WriteInt(-2); }, {0xFE, 0xFF, 0xFF, 0xFF}},
        {"real", [](CStream& s) { s.WriteReal(1.0); }, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        {"true", [](CStream& s) { s.WriteBool(true); }, {1, 0, 0, 0}},
        {"false", [](CStream& s) { s.WriteBool(false); }, {0, 0, 0, 0}},
        {"string", [](CStream& s) { s.WriteString("ab"); }, {2, 0, 0, 0, 'a', 'b'}},
        {"empty string", [](CStream& s) { s.WriteString(""); }, {0, 0, 0, 0}},
        {"byte", [](CStream& s) { s.WriteByte(0xC3); }, {0xC3}},
    };
    for (const auto& c : cases) {
        CStream s;
        c.write(s);
        EXPECT_EQ(s.Bytes(), c.expected) << c.name;
        // Every write leaves the position at the end of what it wrote.
        EXPECT_EQ(s.Position(), s.Size()) << c.name;
    }
}

TEST(StreamPrimitives, RoundTripEveryKind) {
    const std::vector<int32_t> ints = {0, 1, -1, 0x12345678, -123456789, INT32_MIN, INT32_MAX};
    // Includes signed zero, a denormal, both infinities and two NaNs, which only a bit-exact copy
    // keeps apart.
    const std::vector<double> reals = {0.0,
                                       -0.0,
                                       1.5,
                                       -1e300,
                                       std::numeric_limits<double>::denorm_min(),
                                       std::numeric_limits<double>::infinity(),
                                       -std::numeric_limits<double>::infinity(),
                                       std::numeric_limits<double>::quiet_NaN(),
                                       std::bit_cast<double>(uint64_t{0xFFF4000000000123})};
    // Strings carry embedded zero bytes and high bytes; the length prefix, not a terminator,
    // decides where each one ends.
    const std::vector<std::string> strings = {"", "a", std::string("a\0b\0", 4), "\xFF\x80\x01\x7F",
                                              std::string(1000, 'z')};
    CStream s;
    for (int32_t v : ints) s.WriteInt(v);
    for (double v : reals) s.WriteReal(v);
    for (const auto& v : strings) s.WriteString(v);
    s.WriteBool(true);
    s.WriteBool(false);
    for (int v = 0; v < 256; ++v) s.WriteByte(static_cast<uint8_t>(v));

    s.Seek(0);
    for (int32_t v : ints) EXPECT_EQ(s.ReadInt(), v);
    // Compared as raw bits, because NaN never equals itself and -0.0 equals 0.0 under ==.
    for (double v : reals) EXPECT_EQ(std::bit_cast<uint64_t>(s.ReadReal()), std::bit_cast<uint64_t>(v)) << v;
    for (const auto& v : strings) EXPECT_EQ(s.ReadString(), v);
    EXPECT_TRUE(s.ReadBool());
    EXPECT_FALSE(s.ReadBool());
    for (int v = 0; v < 256; ++v) EXPECT_EQ(s.ReadByte(), v);
    EXPECT_EQ(s.Position(), s.Size());
}

// Only stored ints of 1 or more read as true, so -1 and INT32_MIN are false; every read takes
// exactly 4 bytes.
TEST(StreamPrimitives, BoolIsTrueFromOneUp) {
    const std::vector<std::pair<int32_t, bool>> cases = {
        {1, true}, {2, true}, {INT32_MAX, true}, {0, false}, {-1, false}, {INT32_MIN, false}};
    for (auto [stored, expected] : cases) {
        CStream s(IntBytes(stored));
        EXPECT_EQ(s.ReadBool(), expected) << stored;
        EXPECT_EQ(s.Position(), 4);
    }
}

// A zero or negative length gives an empty string and consumes only the length; reading 777 next
// shows that no further bytes were skipped.
TEST(StreamPrimitives, NonPositiveStringLengthReadsEmpty) {
    for (int32_t len : {0, -1, -5, INT32_MIN}) {
        CStream s(Concat({IntBytes(len), IntBytes(777)}));
        EXPECT_EQ(s.ReadString(), "") << len;
        EXPECT_EQ(s.Position(), 4) << len;
        EXPECT_EQ(s.ReadInt(), 777) << len;
    }
}

// ---------------------------------------------------------------------------------------
// Reads past the end

TEST(StreamErrors, ReadPastEndThrowsWithoutHugeAllocation) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::function<void(CStream&)> read;
    };
    // A length prefix followed by 16 bytes of 0x78, so any length above 16 points past the end of
    // a 20-byte stream.
    const auto big = [](int32_t n) { return Concat({IntBytes(n), Bytes(16, 0x78)}); };
    // A scrambled body is stored as two filler counts, the first count of ints, a 256-byte table,
    // the second count of ints, then a length and the body (see StoredBody); the last three cases
    // break it in the table, in the filler and in the body.
    const std::vector<Case> cases = {
        {"int with 3 bytes left", {1, 2, 3}, [](CStream& s) { s.ReadInt(); }},
        {"real with 7 bytes left", Bytes(7), [](CStream& s) { s.ReadReal(); }},
        {"bool with 3 bytes left", {1, 0, 0}, [](CStream& s) { s.ReadBool(); }},
        {"byte from empty", {}, [](CStream& s) { s.ReadByte(); }},
        {"int after seek past end", Bytes(8), [](CStream& s) { s.Seek(6); s.ReadInt(); }},
        {"string longer than rest", Concat({IntBytes(5), Bytes(4, 'x')}), [](CStream& s) { s.ReadString(); }},
        {"string of forged length", big(INT32_MAX), [](CStream& s) { s.ReadString(); }},
        {"block longer than rest", Concat({IntBytes(10), Bytes(9)}), [](CStream& s) { s.ReadBlock(); }},
        {"block of forged length", big(INT32_MAX), [](CStream& s) { s.ReadBlock(); }},
        {"block of negative length", big(-1), [](CStream& s) { s.ReadBlock(); }},
        {"block of minimal length", big(INT32_MIN), [](CStream& s) { s.ReadBlock(); }},
        {"zblock longer than rest", big(17), [](CStream& s) { s.ReadCompressedBlock(); }},
        {"zblock of forged length", big(INT32_MAX), [](CStream& s) { s.ReadCompressedBlock(); }},
        {"zblock of negative length", big(-4), [](CStream& s) { s.ReadCompressedBlock(); }},
        {"image with forged block", Concat({IntBytes(1), big(INT32_MAX)}), [](CStream& s) { ReadStreamImage(s); }},
        {"image with no block", IntBytes(1), [](CStream& s) { ReadStreamImage(s); }},
        {"scrambled body cut in the table", Concat({IntBytes(0), IntBytes(0), Bytes(100)}),
         [](CStream& s) { UnscrambleBody(s); }},
        {"scrambled body with forged filler", Concat({IntBytes(INT32_MAX), IntBytes(0), Bytes(300)}),
         [](CStream& s) { UnscrambleBody(s); }},
        // The body buffer must not be sized from the stored length before the bytes are there.
        {"scrambled body of forged length", Concat({IntBytes(0), IntBytes(0), Bytes(256), IntBytes(1 << 26), Bytes(3)}),
         [](CStream& s) { UnscrambleBody(s); }},
    };
    for (const auto& c : cases) {
        // Each case reads from its own stream, so a failed read cannot shift the next one.
        CStream s(c.bytes);
        ExpectReadFailsCheaply([&] { c.read(s); }, c.name);
    }
}

// ---------------------------------------------------------------------------------------
// Raw and compressed blocks

TEST(StreamBlocks, RawBlockLayoutAndRead) {
    CStream s;
    s.WriteInt(11);
    s.WriteBlock(CStream(Bytes{1, 2, 3}));
    s.WriteInt(22);
    EXPECT_EQ(s.Bytes(), Concat({IntBytes(11), IntBytes(3), {1, 2, 3}, IntBytes(22)}));

    // Skips the leading 11; the block's length and 3 bytes end at 4 + 4 + 3 = 11.
    s.Seek(4);
    CStream block = s.ReadBlock();
    EXPECT_EQ(block.Bytes(), (Bytes{1, 2, 3}));
    // A block comes back as a separate stream positioned at its start.
    EXPECT_EQ(block.Position(), 0);
    EXPECT_EQ(s.Position(), 11);
    EXPECT_EQ(s.ReadInt(), 22);
}

TEST(StreamBlocks, RoundTripEmptyAndLarge) {
    const std::vector<std::pair<const char*, Bytes>> contents = {
        {"empty", {}}, {"1 MB random", RandomBytes(1 << 20, 1)}, {"1 MB zeros", Bytes(1 << 20, 0)}};
    for (const auto& [name, bytes] : contents) {
        CStream s;
        s.WriteBlock(CStream(bytes));
        s.WriteCompressedBlock(CStream(bytes));
        s.WriteInt(99);
        s.Seek(0);
        CStream raw = s.ReadBlock();
        // EXPECT_TRUE with == keeps a 1 MB mismatch from being printed byte by byte.
        EXPECT_TRUE(raw.Bytes() == bytes) << name;
        CStream inflated = s.ReadCompressedBlock();
        EXPECT_TRUE(inflated.Bytes() == bytes) << name;
        EXPECT_EQ(inflated.Position(), 0) << name;
        EXPECT_EQ(s.ReadInt(), 99) << name;
    }
}

TEST(StreamBlocks, CompressedBlockIsOneZlibStream) {
    const Bytes plain = RandomBytes(3000, 2);
    CStream s;
    s.WriteCompressedBlock(CStream(plain));
    s.Seek(0);
    const int32_t n = s.ReadInt();
    // The length prefix counts exactly the rest of the stream, so nothing follows the zlib data.
    ASSERT_EQ(n, s.Size() - 4);
    // Decodable by zlib itself, header and checksum included.
    Bytes out(plain.size());
    uLongf outLen = static_cast<uLongf>(out.size());
    // Skips the 4-byte prefix; zlib's uncompress checks the header and the trailing checksum
    // itself.
    ASSERT_EQ(uncompress(out.data(), &outLen, s.Data() + 4, static_cast<uLong>(n)), Z_OK);
    EXPECT_EQ(outLen, plain.size());
    EXPECT_TRUE(out == plain);

    // And any valid zlib stream is accepted, whatever the compression level.
    for (int level : {0, 1, 9}) {
        const Bytes z = ZlibCompress(plain, level);
        CStream in(Concat({IntBytes(static_cast<int32_t>(z.size())), z}));
        EXPECT_TRUE(in.ReadCompressedBlock().Bytes() == plain) << level;
    }
}

TEST(StreamBlocks, DamagedZlibStreamThrows) {
    // Repeated short lines make the data truly compressible, and the size check ensures the middle
    // flips and the truncations land inside real compressed data.
    Bytes plain;
    for (int i = 0; i < 2000; ++i) {
        const std::string line = "line " + std::to_string(i * 7919 % 1000) + ";";
        plain.insert(plain.end(), line.begin(), line.end());
    }
    const Bytes good = ZlibCompress(plain, Z_DEFAULT_COMPRESSION);
    ASSERT_GT(good.size(), 64u);
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
    };
    // Changing bit 0 of byte 1 breaks the zlib rule that the first two bytes, read as a 16-bit
    // number, are a multiple of 31; setting the low nibble of byte 0 to 7 names a method other
    // than deflate.
    const std::vector<Case> cases = {
        {"flipped middle bytes", [](Bytes& z) { for (size_t i = z.size() / 2; i < z.size() / 2 + 4; ++i) z[i] ^= 0xFF; }},
        {"flipped checksum", [](Bytes& z) { z.back() ^= 0x01; }},
        {"truncated by one", [](Bytes& z) { z.pop_back(); }},
        {"truncated to half", [](Bytes& z) { z.resize(z.size() / 2); }},
        {"truncated to header", [](Bytes& z) { z.resize(2); }},
        {"empty", [](Bytes& z) { z.clear(); }},
        {"bad header check", [](Bytes& z) { z[1] ^= 0x01; }},
        {"not deflate", [](Bytes& z) { z[0] = 0x77; z[1] = 0x01; }},
    };
    for (const auto& c : cases) {
        Bytes z = good;
        c.damage(z);
        CStream s(Concat({IntBytes(static_cast<int32_t>(z.size())), z}));
        ExpectReadFailsCheaply([&] { s.ReadCompressedBlock(); }, c.name);
    }
}

// ---------------------------------------------------------------------------------------
// Images

TBitmap32 MakeImage(int w, int h, uint32_t seed, bool opaque) {
    TBitmap32 bmp;
    bmp.SetSize(w, h);
    std::mt19937 rng(seed);
    // Opaque images force the alpha byte to 0xFF; otherwise alpha is random and may be 0.
    for (auto& px : bmp.pixels) px = opaque ? (rng() | 0xFF000000u) : rng();
    return bmp;
}

TEST(StreamImage, AbsentImageIsOneFalse) {
    CStream s;
    WriteStreamImage(s, nullptr);
    s.WriteInt(5);
    // An absent image is written as a single false bool and nothing more.
    EXPECT_EQ(s.Bytes(), Concat({IntBytes(0), IntBytes(5)}));
    s.Seek(0);
    EXPECT_FALSE(ReadStreamImage(s).has_value());
    // Reading it consumes only that 4-byte flag.
    EXPECT_EQ(s.Position(), 4);
}

TEST(StreamImage, UndecodableImageIsConsumedAndGivesNothing) {
    const std::vector<std::pair<const char*, Bytes>> contents = {
        {"garbage", RandomBytes(200, 3)}, {"empty", {}}, {"header only", {'B', 'M', 0, 0, 0, 0}}};
    for (const auto& [name, content] : contents) {
        CStream s;
        s.WriteBool(true);
        // The flag says an image is there, but the compressed block does not decode as one.
        s.WriteCompressedBlock(CStream(content));
        const int64_t end = s.Position();
        s.WriteInt(-77);
        s.Seek(0);
        EXPECT_FALSE(ReadStreamImage(s).has_value()) << name;
        // The block is consumed in full even though no image comes out, so the reads after it stay
        // aligned, as the -77 shows.
        EXPECT_EQ(s.Position(), end) << name;
        EXPECT_EQ(s.ReadInt(), -77) << name;
    }
}

TEST(StreamImage, RoundTrip) {
    TBitmap32 varied = MakeImage(5, 3, 4, false);
    varied.Pixel(0, 0) = 0x00123456;  // transparent, colour kept
    varied.Pixel(1, 0) = 0xFF000000;
    varied.Pixel(2, 0) = 0x80FFFFFF;
    const std::vector<std::pair<const char*, TBitmap32>> images = {
        {"opaque", MakeImage(7, 4, 5, true)}, {"varied alpha", varied}};
    for (const auto& [name, image] : images) {
        CStream s;
        s.WriteInt(1234);
        WriteStreamImage(s, &image);
        const int64_t end = s.Position();
        s.WriteInt(4321);
        // Skips the 1234 marker written in front of the image.
        s.Seek(4);
        const auto back = ReadStreamImage(s);
        ASSERT_TRUE(back.has_value()) << name;
        EXPECT_EQ(back->width, image.width) << name;
        EXPECT_EQ(back->height, image.height) << name;
        EXPECT_EQ(back->pixels, image.pixels) << name;
        EXPECT_EQ(s.Position(), end) << name;
        EXPECT_EQ(s.ReadInt(), 4321) << name;
    }
}

// ---------------------------------------------------------------------------------------
// BMP files

void Put16(Bytes& v, size_t at, uint16_t x) {
    // Little-endian, as in the BMP format.
    v[at] = uint8_t(x);
    v[at + 1] = uint8_t(x >> 8);
}
void Put32(Bytes& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = uint8_t(x >> (8 * i));
}

// A BMP file with a 40-byte info header. `rows` are the pixel rows in file order, unpadded;
// padding is filled with junk so a decoder that reads it shows up. `palette` is 0x00RRGGBB.
Bytes MakeBmp(int32_t width, int32_t height, uint16_t bpp, const std::vector<Bytes>& rows,
              const std::vector<uint32_t>& palette = {}) {
    // A 14-byte file header, a 40-byte info header and 4 bytes per palette entry; for example a
    // 4-colour palette puts the pixels at 14 + 40 + 16 = 70.
    const size_t offset = 14 + 40 + 4 * palette.size();
    Bytes v(offset, 0);
    v[0] = 'B';
    v[1] = 'M';
    // Fields at their BMP offsets: 10 is the pixel offset, 14 the header size, 18 and 22 the width
    // and height, 26 the planes, 28 the bits per pixel and 46 the palette count.
    Put32(v, 10, static_cast<uint32_t>(offset));
    Put32(v, 14, 40);
    Put32(v, 18, static_cast<uint32_t>(width));
    Put32(v, 22, static_cast<uint32_t>(height));
    Put16(v, 26, 1);
    Put16(v, 28, bpp);
    Put32(v, 46, static_cast<uint32_t>(palette.size()));
    for (size_t i = 0; i < palette.size(); ++i) Put32(v, 54 + 4 * i, palette[i]);
    // Each row is padded to a multiple of 4 bytes counted from the pixel start; a row of 3 pixels
    // at 24 bits is 9 bytes plus 3 bytes of 0xEE.
    for (const auto& row : rows) {
        v.insert(v.end(), row.begin(), row.end());
        while ((v.size() - offset) % 4) v.push_back(0xEE);
    }
    // The file size and image size depend on the rows, so they are filled in last.
    Put32(v, 2, static_cast<uint32_t>(v.size()));
    Put32(v, 34, static_cast<uint32_t>(v.size() - offset));
    return v;
}

bool Load(const Bytes& file, TBitmap32& out) {
    // An exact-size heap copy, so the sanitizer catches any read beyond the end.
    Bytes copy(file.begin(), file.end());
    return LoadBMP(copy.data(), copy.size(), out);
}

struct BmpCase {
    const char* name;
    Bytes file;
    int width, height;
    // Colours as 0xAARRGGBB.
    std::vector<uint32_t> pixels;  // top to bottom
};

std::vector<BmpCase> DecodableBmps() {
    // 3 pixels of 24 bits leave 3 bytes of padding per row.
    const Bytes top24 = {0x01, 0x02, 0x03, 0x11, 0x12, 0x13, 0x21, 0x22, 0x23};
    const Bytes bottom24 = {0xA1, 0xA2, 0xA3, 0xB1, 0xB2, 0xB3, 0xC1, 0xC2, 0xC3};
    // BMP stores blue, green, red, so the bytes 01 02 03 become 0xFF030201; 24-bit pixels always
    // come out opaque.
    const std::vector<uint32_t> pixels24 = {0xFF030201, 0xFF131211, 0xFF232221,
                                            0xFFA3A2A1, 0xFFB3B2B1, 0xFFC3C2C1};
    return {
        {"24-bit bottom-up", MakeBmp(3, 2, 24, {bottom24, top24}), 3, 2, pixels24},
        {"24-bit top-down", MakeBmp(3, -2, 24, {top24, bottom24}), 3, 2, pixels24},
        {"32-bit without alpha",
         MakeBmp(2, 2, 32, {{1, 2, 3, 0, 4, 5, 6, 0}, {7, 8, 9, 0, 10, 11, 12, 0}}),
         2, 2, {0xFF090807, 0xFF0C0B0A, 0xFF030201, 0xFF060504}},
        {"32-bit with alpha",
         MakeBmp(2, 2, 32, {{1, 2, 3, 0x80, 4, 5, 6, 0}, {7, 8, 9, 0xFF, 10, 11, 12, 0x01}}),
         2, 2, {0xFF090807, 0x010C0B0A, 0x80030201, 0x00060504}},
        {"8-bit palette",
         MakeBmp(3, 2, 8, {{2, 0, 1}, {3, 3, 0}}, {0x000000, 0xFF0000, 0x00FF00, 0x123456}),
         3, 2, {0xFF123456, 0xFF123456, 0xFF000000, 0xFF00FF00, 0xFF000000, 0xFFFF0000}},
    };
}

TEST(BitmapLoad, DecodesPixels) {
    for (const auto& c : DecodableBmps()) {
        TBitmap32 out;
        ASSERT_TRUE(Load(c.file, out)) << c.name;
        EXPECT_EQ(out.width, c.width) << c.name;
        EXPECT_EQ(out.height, c.height) << c.name;
        EXPECT_EQ(out.pixels, c.pixels) << c.name;
    }
}

TEST(BitmapLoad, RejectsTruncatedFiles) {
    for (const auto& c : DecodableBmps()) {
        // Every shorter prefix, down to the empty file, must be refused.
        for (size_t n = 0; n < c.file.size(); ++n) {
            TBitmap32 out;
            EXPECT_FALSE(Load(Bytes(c.file.begin(), c.file.begin() + n), out)) << c.name << " cut to " << n;
        }
    }
}

TEST(BitmapLoad, RejectsBadSizesAndDepths) {
    // 64-byte rows regardless of the stated width, so the file has data while its header sizes are
    // wrong.
    const Bytes row(64, 0x55);
    const auto withOffset = [&](uint32_t offset) {
        Bytes f = MakeBmp(2, 2, 24, {row, row});
        Put32(f, 10, offset);
        return f;
    };
    const std::vector<std::pair<std::string, Bytes>> cases = {
        {"zero width", MakeBmp(0, 2, 24, {row, row})},
        {"zero height", MakeBmp(2, 0, 24, {row, row})},
        {"huge width", MakeBmp(INT32_MAX, 1, 24, {row})},
        {"huge negative height", MakeBmp(1, INT32_MIN, 24, {row})},
        {"negative width", MakeBmp(-2, 2, 24, {row, row})},
        {"larger than the file", MakeBmp(65535, 65535, 32, {row})},
        {"pixels past the end", withOffset(0xFFFFFFF0u)},
        {"bitmap magic missing", [&] { Bytes f = MakeBmp(2, 2, 24, {row, row}); f[0] = 'X'; return f; }()},
    };
    for (const auto& [name, file] : cases) {
        TBitmap32 out;
        EXPECT_FALSE(Load(file, out)) << name;
    }
    // Each of these depths is refused even with plenty of pixel data behind it.
    for (uint16_t bpp : {0, 2, 3, 7, 12, 15, 48, 64, 0xFFFF}) {
        TBitmap32 out;
        EXPECT_FALSE(Load(MakeBmp(2, 2, bpp, {row, row}), out)) << bpp << " bits";
    }
}

TEST(BitmapSave, LoadGivesBackTheImage) {
    TBitmap32 clear = MakeImage(4, 4, 6, false);
    // The loader reads a 32-bit file whose alpha bytes are all 0 as opaque, so for this image to
    // come back equal, SaveBMP's output must not be read that way.
    for (auto& px : clear.pixels) px &= 0x00FFFFFF;  // alpha 0 everywhere must stay 0
    const std::vector<std::pair<const char*, TBitmap32>> images = {
        {"1x1 opaque", MakeImage(1, 1, 7, true)},
        {"3x2 opaque", MakeImage(3, 2, 8, true)},
        {"odd width opaque", MakeImage(13, 5, 9, true)},
        {"varied alpha", MakeImage(5, 3, 10, false)},
        {"fully transparent", clear},
    };
    for (const auto& [name, image] : images) {
        TBitmap32 out;
        ASSERT_TRUE(Load(SaveBMP(image), out)) << name;
        EXPECT_EQ(out, image) << name;
    }
}

// ---------------------------------------------------------------------------------------
// Hex text

TEST(HexText, StreamToHexIsUppercasePairs) {
    EXPECT_EQ(StreamToHex(CStream()), "");
    EXPECT_EQ(StreamToHex(CStream(Bytes{0x00, 0x0A, 0xFF, 0x7F, 0xc5})), "000AFF7FC5");
    const Bytes all = Ramp256();
    const std::string hex = StreamToHex(CStream(all));
    // Two digits per byte, so 256 bytes give 512 characters.
    ASSERT_EQ(hex.size(), 512u);
    CStream back;
    EXPECT_TRUE(HexToStream(hex, back));
    EXPECT_TRUE(back.Bytes() == all);
}

TEST(HexText, HexToStream) {
    struct Case {
        std::string hex;
        bool ok;
        Bytes bytes;  // checked when ok
    };
    // A trailing odd digit is dropped and digits of either case are taken; any other character,
    // including a space or a 0x prefix, fails the whole string.
    const std::vector<Case> cases = {
        {"0aFF1", true, {0x0A, 0xFF}},
        {"", true, {}},
        {"7", true, {}},
        {"deadBEEF", true, {0xDE, 0xAD, 0xBE, 0xEF}},
        {"zz", false, {}},
        {"0G", false, {}},
        {"AB 12", false, {}},
        {"0x12", false, {}},
    };
    for (const auto& c : cases) {
        // Prefilled with 9s and positioned at 7, so each case shows the stream being replaced and
        // rewound whether or not parsing succeeds.
        CStream s(Bytes{9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
        s.Seek(7);
        EXPECT_EQ(HexToStream(c.hex, s), c.ok) << c.hex;
        EXPECT_EQ(s.Position(), 0) << c.hex;
        if (c.ok) {
            EXPECT_EQ(s.Bytes(), c.bytes) << c.hex;
        } else {
            EXPECT_EQ(std::count(s.Bytes().begin(), s.Bytes().end(), 9), 0) << c.hex;  // old contents gone
        }
    }
    CStream s;
    ASSERT_TRUE(HexToStream("0aFF1", s));
    // The odd digit dropped on input does not come back on output.
    EXPECT_EQ(StreamToHex(s), "0AFF");
}

// ---------------------------------------------------------------------------------------
// Scrambled body

using Table = std::array<uint8_t, 256>;

Table RandomPermutation(uint32_t seed) {
    Table t;
    std::iota(t.begin(), t.end(), 0);
    std::shuffle(t.begin(), t.end(), std::mt19937(seed));
    return t;
}

// Mirrors the stored layout; zero or negative filler counts write no filler ints at all.
CStream StoredBody(int32_t a, int32_t b, const Table& table, const Bytes& body, int32_t fillerValue = 0x5A5A5A5A) {
    CStream s;
    s.WriteInt(a);
    s.WriteInt(b);
    for (int32_t i = 0; i < a; ++i) s.WriteInt(fillerValue);
    s.WriteBytes(table.data(), 256);
    for (int32_t i = 0; i < b; ++i) s.WriteInt(fillerValue);
    s.WriteInt(static_cast<int32_t>(body.size()));
    s.WriteBytes(body.data(), static_cast<int64_t>(body.size()));
    return s;
}

// The reader's algorithm written out plainly.
Bytes ReferenceUnscramble(const Table& t, Bytes x) {
    // u is the inverse table: u[t[i]] = i.
    Table u{};
    for (int i = 0; i < 256; ++i) u[t[i]] = static_cast<uint8_t>(i);
    const int64_t len = static_cast<int64_t>(x.size());
    // Runs from the end down to index 1, so x[i - 1] is still the stored byte when x[i] uses it;
    // the double modulo keeps negative differences in 0..255, since % in C++ can be negative. x[0]
    // is left alone.
    for (int64_t i = len - 1; i >= 1; --i) x[i] = static_cast<uint8_t>(((u[x[i]] - x[i - 1] - i) % 256 + 256) % 256);
    for (int64_t i = len - 1; i >= 0; --i) {
        // Each byte is swapped with one up to t[i % 256] places earlier, clamped at index 0, again
        // working from the end down.
        int64_t j = i - t[i % 256];
        if (j < 0) j = 0;
        std::swap(x[i], x[j]);
    }
    return x;
}

TEST(ScrambledBody, HandComputedExample) {
    // Identity table, stored bytes 200 5 3.
    // First pass:  x[2] = 3 - 5 - 2 = -4 -> 252;  x[1] = 5 - 200 - 1 = -196 -> 60;  => 200 60 252
    // Second pass: i=2, j=0: swap -> 252 60 200;  i=1, j=0: swap -> 60 252 200;  i=0: j=0.
    Table identity;
    std::iota(identity.begin(), identity.end(), 0);
    CStream s = StoredBody(0, 0, identity, {200, 5, 3});
    s.Seek(0);
    CStream plain = UnscrambleBody(s);
    EXPECT_EQ(plain.Bytes(), (Bytes{60, 252, 200}));
    EXPECT_EQ(plain.Position(), 0);
}

TEST(ScrambledBody, MatchesReferenceReader) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        const Table t = RandomPermutation(seed);
        const Bytes stored = RandomBytes(seed * 131, seed + 100);
        // Bodies of 131 to 786 bytes, with the first filler count cycling through 0, 1 and 2.
        CStream s = StoredBody(static_cast<int32_t>(seed % 3), 2, t, stored);
        s.Seek(0);
        EXPECT_TRUE(UnscrambleBody(s).Bytes() == ReferenceUnscramble(t, stored)) << seed;
        // The read ends exactly after the body.
        EXPECT_EQ(s.Position(), s.Size());
    }
}

TEST(ScrambledBody, RoundTripAndLayout) {
    uint32_t seed = 1;
    // Lengths around 256 exercise the wrap of the table index i % 256 in the swap pass.
    for (size_t len : {0, 1, 2, 255, 256, 257, 5000}) {
        ++seed;
        std::mt19937 rng(seed);
        const Table t = RandomPermutation(seed);
        const Bytes plain = RandomBytes(len, seed * 7);
        std::vector<int32_t> fillerA(rng() % 5), fillerB(rng() % 5);
        for (auto& v : fillerA) v = static_cast<int32_t>(rng());
        for (auto& v : fillerB) v = static_cast<int32_t>(rng());

        CStream out;
        // The writer appends at the current position, leaving what came before untouched.
        out.WriteInt(-1);  // something before the body
        ScrambleBody(out, CStream(plain), t, fillerA, fillerB);
        const int64_t end = out.Position();
        out.WriteInt(0x600D);

        out.Seek(4);
        EXPECT_EQ(out.ReadInt(), static_cast<int32_t>(fillerA.size()));
        EXPECT_EQ(out.ReadInt(), static_cast<int32_t>(fillerB.size()));
        for (int32_t v : fillerA) EXPECT_EQ(out.ReadInt(), v);
        Table stored;
        out.ReadBytes(stored.data(), 256);
        EXPECT_EQ(stored, t);
        for (int32_t v : fillerB) EXPECT_EQ(out.ReadInt(), v);
        EXPECT_EQ(out.ReadInt(), static_cast<int32_t>(len));
        // What remains is the body plus the trailing 0x600D int.
        EXPECT_EQ(out.Remaining(), static_cast<int64_t>(len) + 4);

        out.Seek(4);
        CStream back = UnscrambleBody(out);
        EXPECT_TRUE(back.Bytes() == plain) << len;
        EXPECT_EQ(back.Position(), 0);
        EXPECT_EQ(out.Position(), end) << len;
        if (len == 1) {
            // A single byte goes through unchanged: the first pass starts at index 1 and the swap
            // pass only swaps x[0] with itself.
            EXPECT_EQ(out.Bytes()[static_cast<size_t>(end - 1)], plain[0]);
        }
    }
}

TEST(ScrambledBody, ShortBodiesAreThemselves) {
    const Table t = RandomPermutation(42);
    // With 0 or 1 bytes nothing changes, whatever the table.
    for (const Bytes& body : {Bytes{}, Bytes{0x00}, Bytes{0x9C}, Bytes{0xFF}}) {
        CStream s = StoredBody(1, 1, t, body);
        s.Seek(0);
        EXPECT_EQ(UnscrambleBody(s).Bytes(), body);
    }
}

TEST(ScrambledBody, NonPositiveFillerCountsSkipNothing) {
    const Table t = RandomPermutation(43);
    const Bytes stored = RandomBytes(40, 44);
    for (auto [a, b] : {std::pair{-3, 0}, std::pair{0, -7}, std::pair{INT32_MIN, -1}}) {
        // Negative counts, down to INT32_MIN, must skip no filler, matching what StoredBody
        // writes.
        CStream s = StoredBody(a, b, t, stored);  // writes no filler for these counts
        s.WriteInt(31337);
        s.Seek(0);
        EXPECT_TRUE(UnscrambleBody(s).Bytes() == ReferenceUnscramble(t, stored)) << a << "," << b;
        EXPECT_EQ(s.ReadInt(), 31337) << a << "," << b;
    }
}

// ---------------------------------------------------------------------------------------
// Keyed byte substitution

// The forward table (writer direction) built independently.
Table ForwardTable(int32_t seed) {
    // seed % 250 + 6 lies in -243..255, and negatives get 256 added; b can stay negative for large
    // negative seeds, which the floored modulo below absorbs. For seed 0, a = 6 and b = 0, so k =
    // 1 swaps entries 7 and 8.
    int64_t a = seed % 250 + 6;
    if (a < 0) a += 256;
    int64_t b = seed / 250;
    if (b < 0) b += 256;
    Table f;
    std::iota(f.begin(), f.end(), 0);
    // 10000 swaps of neighbouring entries.
    for (int64_t k = 1; k <= 10000; ++k) {
        // Floored modulo: the index stays in 1..254, so entry 0 never moves.
        const int64_t j = ((k * a + b) % 254 + 254) % 254 + 1;
        std::swap(f[j], f[j + 1]);
    }
    return f;
}

Table Inverse(const Table& f) {
    Table g{};
    for (int i = 0; i < 256; ++i) g[f[i]] = static_cast<uint8_t>(i);
    return g;
}

// Seeds on either side of the 250 boundaries of % and /, negative seeds and both int extremes.
const std::vector<int32_t> kSeeds = {0, 1, -1, 249, 250, -250, 123456789, INT32_MIN, INT32_MAX, -64250, 7};

TEST(SubstituteBytes, TablesMatchReference) {
    for (int32_t seed : kSeeds) {
        const Table f = ForwardTable(seed);
        // Run over Ramp256, the stream ends up holding the table itself: the writer's forward
        // table f and the reader's inverse g.
        CStream reader(Ramp256()), writer(Ramp256());
        SubstituteBytes(reader, seed, 0, 0);
        SubstituteBytes(writer, seed, 0, 0, false);
        EXPECT_TRUE(std::equal(f.begin(), f.end(), writer.Bytes().begin())) << seed;
        const Table g = Inverse(f);
        EXPECT_TRUE(std::equal(g.begin(), g.end(), reader.Bytes().begin())) << seed;
        EXPECT_EQ(reader.Bytes()[0], 0) << seed;
        EXPECT_EQ(writer.Bytes()[0], 0) << seed;
        // The table is never the identity for these seeds.
        EXPECT_NE(reader.Bytes(), Ramp256()) << seed;
    }
}

TEST(SubstituteBytes, WriterThenReaderRestores) {
    const Bytes data = RandomBytes(3000, 11);
    for (int32_t seed : kSeeds) {
        CStream s(data);
        SubstituteBytes(s, seed, 0, 0, false);
        // The last argument picks the direction: false applies f, true applies its inverse.
        SubstituteBytes(s, seed, 0, 0, true);
        EXPECT_TRUE(s.Bytes() == data) << seed;
    }
}

TEST(SubstituteBytes, RangeSelection) {
    const int32_t seed = 123456789;
    const Table g = Inverse(ForwardTable(seed));
    struct Case {
        int64_t start, count;
        size_t from, to;  // bytes expected to change, [from, to)
    };
    const std::vector<Case> cases = {
        {0, 0, 0, 256}, {5, 0, 5, 256}, {5, -3, 5, 256}, {5, 10, 5, 15}, {250, 100, 250, 256}, {300, 0, 256, 256},
    };
    for (const auto& c : cases) {
        const Bytes before = Ramp256();
        CStream s(before);
        SubstituteBytes(s, seed, c.start, c.count);
        for (size_t i = 0; i < 256; ++i) {
            const uint8_t expected = i >= c.from && i < c.to ? g[before[i]] : before[i];
            ASSERT_EQ(s.Bytes()[i], expected) << "start " << c.start << " count " << c.count << " byte " << i;
        }
        // Only ranges over 100 bytes must show a change, since a short range could map onto itself
        // by chance.
        if (c.to - c.from > 100) {
            EXPECT_NE(s.Bytes(), before);
        }
    }
}

}  // namespace
