// Bitmaps, masks, sprites and backgrounds: mask building, picture files, image operations
// and the run-time loads.
#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "data/Support_Stream.h"
#include "platform/Platform_Image.h"
#include "resources/Background_Class.h"
#include "resources/Sprite_Class.h"
#include "TestSupport.h"

namespace {

// Colour bits of white with a zero alpha byte; AlphaImage ORs each alpha into bits 24 to 31, so
// alpha 200 gives 0xC8FFFFFF.
constexpr uint32_t kWhite = 0x00FFFFFF;

// An image whose pixels are white with the given alphas, row by row.
TBitmap32 AlphaImage(int w, int h, std::vector<uint8_t> alphas) {
    // Pixels past alphas.size() keep whatever the TBitmap32 constructor set, and alphas must not
    // hold more than w*h entries because the loop writes pixels[i] directly.
    TBitmap32 b(w, h);
    for (size_t i = 0; i < alphas.size(); ++i) b.pixels[i] = uint32_t(alphas[i]) << 24 | kWhite;
    return b;
}

// The vector replaces the pixels wholesale, so px is expected to hold exactly w*h values in row
// order; the tests use it to state exact ARGB words.
TBitmap32 PixelImage(int w, int h, std::vector<uint32_t> px) {
    TBitmap32 b(w, h);
    b.pixels = std::move(px);
    return b;
}

// Rows of '#' (set) and '.' separated by '/'.
std::string Rows(const TMask& m) {
    // Walks the mask row by row through Bit, so a 2x2 mask with only the top-left bit set reads
    // "#./..", and an empty mask gives "".
    std::string s;
    for (int y = 0; y < m.height; ++y) {
        if (y) s += '/';
        for (int x = 0; x < m.width; ++x) s += m.Bit(x, y) ? '#' : '.';
    }
    return s;
}

// Both overloads list left, top, right, bottom, the order the expected boxes in the tests are
// written in.
std::vector<int32_t> Box(const TMask& m) { return {m.left, m.top, m.right, m.bottom}; }
std::vector<int32_t> Box(const CSprite& s) { return {s.left, s.top, s.right, s.bottom}; }

// A GIF of a 4-colour global palette whose frames are coded with a clear code before every
// pair of pixels, so that every code keeps 3 bits.
struct RTestFrame {
    // disposal goes into bits 2 to 4 of the graphic control packed byte; a negative transparent
    // means the frame has no transparent index and the flag bit stays 0.
    int left, top, w, h, disposal, transparent;
    std::vector<uint8_t> indices;
};

// Builds the file in order: signature, screen size, global palette, then per frame a graphic
// control extension, an image descriptor and LZW data, then the trailer. The palette entries are
// black, red, blue and green for indices 0 to 3.
std::vector<uint8_t> MakeGif(int w, int h, const std::vector<RTestFrame>& frames) {
    std::vector<uint8_t> g = {'G', 'I', 'F', '8', '9', 'a'};
    // Writes v little-endian as two bytes; only the low 16 bits survive.
    auto word = [&](int v) { g.push_back(uint8_t(v)), g.push_back(uint8_t(v >> 8)); };
    word(w), word(h);
    // 0x81 marks a global table of 2^(1+1) = 4 entries; background index and aspect are 0; then
    // come the twelve palette bytes.
    g.insert(g.end(), {0x81, 0, 0, /*palette*/ 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 255, 0});
    for (const RTestFrame& f : frames) {
        // Extension introducer, label, block size 4, packed byte, two delay bytes, transparent
        // index, terminator. Disposal 2 with transparent 3 packs as 2<<2|1 = 9.
        g.insert(g.end(), {0x21, 0xF9, 4, uint8_t(f.disposal << 2 | (f.transparent >= 0)), 0, 0,
                           uint8_t(f.transparent < 0 ? 0 : f.transparent), 0});
        // Image separator, then the frame's position and size; the packed 0 after it means no
        // local palette and no interlace.
        g.push_back(0x2C);
        word(f.left), word(f.top), word(f.w), word(f.h);
        g.push_back(0);
        g.push_back(2);  // minimum code size
        std::vector<uint8_t> data;
        int bitPos = 0;
        // Packs each 3-bit code least significant bit first, opening a fresh byte whenever bitPos
        // reaches a multiple of 8; codes 4 then 1 fill one byte as 0x04 | 0x08 = 0x0C.
        auto code = [&](int c) {
            for (int i = 0; i < 3; ++i, ++bitPos) {
                if (bitPos % 8 == 0) data.push_back(0);
                data.back() |= ((c >> i) & 1) << (bitPos % 8);
            }
        };
        // With minimum code size 2 the clear code is 4, the end code 5 and the first free entry 6,
        // so codes start 3 bits wide; a clear before every pair adds at most entry 6 before the
        // next clear, so the width never reaches 4 bits.
        for (size_t i = 0; i < f.indices.size(); ++i) {
            if (i % 2 == 0) code(4);
            code(f.indices[i]);
        }
        // The end-of-information code closes the stream.
        code(5);
        // The whole stream goes in one sub-block whose length is a single byte, so data must stay
        // within 255 bytes; the small frames here do. The 0 pushed after it ends the sub-blocks.
        g.push_back(uint8_t(data.size()));
        g.insert(g.end(), data.begin(), data.end());
        g.push_back(0);
    }
    // 0x3B is the GIF trailer.
    g.push_back(0x3B);
    return g;
}

// Lays out a sprite file as LoadFromSpriteFile reads it in SpriteFile: the magic outside, and
// inside one compressed block the version, two ints that load as origin 3 and 4, the image count,
// each bitmap record, then eight mask settings.
struct RSpriteFile {
    int32_t magic = CSprite::kFileMagic, version = 800;
    std::vector<TBitmap32> images;
    int32_t shape = 0, tolerance = 0;
    bool separate = false;
    int32_t boxKind = 0, left = 0, right = 0, bottom = 0, top = 0;

    // The defaults give a file that loads; SpriteFile changes magic or version on copies to get
    // the refused forms.
    std::vector<uint8_t> Bytes() const {
        CStream body;
        body.WriteInt(version);
        body.WriteInt(3);
        body.WriteInt(4);
        body.WriteInt(int32_t(images.size()));
        for (const TBitmap32& b : images) b.WriteRecord(body);
        // The order is shape, tolerance, separate, box kind, then left, right, bottom, top, which
        // differs from the left, top, right, bottom order of Box.
        for (int32_t v : {shape, tolerance, int32_t(separate), boxKind, left, right, bottom, top}) body.WriteInt(v);
        CStream file;
        file.WriteInt(magic);
        file.WriteCompressedBlock(body);
        return file.Bytes();
    }
};

}  // namespace

TEST(Masks, MadeFromAnImage) {
    // dots is 4x3 with alphas 9 at (1,1), 200 at (2,1) and 1 at (3,2). A precise mask keeps pixels
    // whose alpha exceeds the tolerance: 0 keeps all three, box 1,1 to 3,2; 9 keeps only the 200;
    // 255 keeps none, and the box comes out inverted as width-1, height-1, 0, 0.
    const TBitmap32 dots = AlphaImage(4, 3, {0, 0, 0, 0, 0, 9, 200, 0, 0, 0, 0, 1});
    const TBitmap32 blank5(5, 5);
    struct RCase {
        const TBitmap32* image;
        RMaskParams p;  // box kind, manual left, top, right, bottom, shape, tolerance
        std::vector<int32_t> box;
        std::string rows;
    } cases[] = {
        {&dots, {0, 0, 0, 0, 0, kShapePrecise, 0}, {1, 1, 3, 2}, "..../.##./...#"},
        {&dots, {0, 0, 0, 0, 0, kShapePrecise, 9}, {2, 1, 2, 1}, "..../..#./...."},
        {&dots, {0, 0, 0, 0, 0, kShapePrecise, 255}, {3, 2, 0, 0}, "..../..../...."},
        {&dots, {1, 0, 0, 0, 0, kShapeRectangle, 0}, {0, 0, 3, 2}, "####/####/####"},
        {&dots, {2, -5, 1, 2, 9, kShapeRectangle, 0}, {0, 1, 2, 2}, "..../###./###."},
        {&dots, {7, -5, 1, 2, 9, kShapePrecise, 0}, {0, 1, 2, 2}, "..../.##./...."},
        {&dots, {2, 2, 1, 2, 1, kShapeEllipse, 0}, {2, 1, 2, 1}, "..../..#./...."},
        {&dots, {1, 0, 0, 0, 0, 9, 0}, {0, 0, 3, 2}, "..../..../...."},
        {&blank5, {1, 0, 0, 0, 0, kShapeEllipse, 0}, {0, 0, 4, 4}, ".###./#####/#####/#####/.###."},
        {&blank5, {1, 0, 0, 0, 0, kShapeDiamond, 0}, {0, 0, 4, 4}, "..#../.###./#####/.###./..#.."},
        {nullptr, {1, 0, 0, 0, 0, kShapeRectangle, 0}, {0, 0, 0, 0}, ""},
    };
    // The manual cases clamp -5 to 0 and 9 to 2, giving box 0,1,2,2; kind 7 is expected to give
    // the same box, and the precise shape then drops (3,2) as outside it. The unknown shape 9
    // yields an empty mask over the full box, and a null image an empty mask with a zero box.
    for (const RCase& c : cases) {
        TMask m;
        m.Make(c.image, c.p);
        EXPECT_EQ(Box(m), c.box) << c.rows;
        EXPECT_EQ(Rows(m), c.rows);
    }
}

// With separate masks off there is one mask the size of the first image, 3x2, so image 1's pixel
// at (4,3) falls outside it while (1,1) shows; the sprite box still stays 0,0 to 4,3 for every
// shape.
TEST(Masks, SharedMaskKeepsTheFirstImageSize) {
    CSprite s;
    s.images = {AlphaImage(3, 2, {255, 0, 0, 0, 0, 0}), TBitmap32(5, 4)};
    s.images[1].Pixel(4, 3) = 0xFF000000;
    s.images[1].Pixel(1, 1) = 0xFF000000;
    const std::pair<int32_t, std::string> cases[] = {
        {kShapePrecise, "#../.#."}, {kShapeRectangle, "###/###"}, {kShapeEllipse, ".##/###"}};
    for (const auto& [shape, rows] : cases) {
        s.BuildMasks(false, kBoxAutomatic, 0, 0, 0, 0, shape, 0);
        ASSERT_EQ(s.masks.size(), 1u);
        EXPECT_EQ(Rows(s.masks[0]), rows) << shape;
        EXPECT_EQ(Box(s), std::vector<int32_t>({0, 0, 4, 3}));
    }
}

// Image 1 shows nothing, so its mask box is inverted, yet the sprite box is 1,1,1,1 from image 0
// alone: an inverted box does not widen the union. Once image 0 is cleared too, the sprite box
// itself is inverted.
TEST(Masks, SeparateMasksAndTheBoundingBox) {
    CSprite s;
    s.images = {AlphaImage(4, 3, {0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0}), TBitmap32(4, 3)};
    s.BuildMasks(true, kBoxAutomatic, 0, 0, 0, 0, kShapePrecise, 0);
    ASSERT_EQ(s.masks.size(), 2u);
    EXPECT_EQ(Box(s.masks[1]), std::vector<int32_t>({3, 2, 0, 0}));  // nothing visible: inverted
    EXPECT_EQ(Box(s), std::vector<int32_t>({1, 1, 1, 1}));
    s.images[0].Pixel(1, 1) = 0;
    s.BuildMasks(true, kBoxAutomatic, 0, 0, 0, 0, kShapePrecise, 0);
    EXPECT_EQ(Box(s), std::vector<int32_t>({3, 2, 0, 0}));

    // With no images no mask is built and the box is all zero, even with the full-image kind.
    s.images.clear();
    s.BuildMasks(false, kBoxFullImage, 0, 0, 0, 0, kShapeRectangle, 0);
    EXPECT_TRUE(s.masks.empty());
    EXPECT_EQ(Box(s), std::vector<int32_t>({0, 0, 0, 0}));

    s.images.resize(3);
    // -1 maps to the last of the three images.
    EXPECT_EQ(s.ImageIndex(-1), 2);
}

TEST(Bitmaps, PngFileForm) {
    // The first pixel's alpha 0x80 keeps the image out of the all-transparent rule, so the file
    // reads back equal to b.
    const TBitmap32 b = PixelImage(2, 1, {0x80102030, 0x00FFEEDD});
    const std::vector<uint8_t> png = b.EncodePng();
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(std::memcmp(png.data(), "\x89PNG\r\n\x1A\n", 8), 0);
    // Chunks: length, type, data, CRC-32 over type and data.
    std::vector<std::string> types;
    std::vector<std::vector<uint8_t>> datas;
    // Every chunk takes 12 bytes besides its data: four of length, four of type, four of CRC; the
    // loop stops when fewer than 12 remain.
    for (size_t at = 8; at + 12 <= png.size();) {
        // Chunk lengths are big-endian.
        const uint32_t len = uint32_t(png[at]) << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
        ASSERT_LE(at + 12 + len, png.size());
        types.emplace_back(reinterpret_cast<const char*>(&png[at + 4]), 4);
        datas.emplace_back(png.begin() + at + 8, png.begin() + at + 8 + len);
        const uint8_t* c = &png[at + 8 + len];
        // The CRC covers the four type bytes and the data, len + 4 bytes in all, starting at the
        // type.
        EXPECT_EQ(uint32_t(c[0]) << 24 | c[1] << 16 | c[2] << 8 | c[3], crc32(0, &png[at + 4], len + 4)) << types.back();
        at += 12 + len;
    }
    ASSERT_GE(types.size(), 3u);
    EXPECT_EQ(types.front(), "IHDR");
    EXPECT_EQ(types.back(), "IEND");
    EXPECT_EQ(std::count(types.begin(), types.end(), "IDAT"), 1);
    // IHDR data: width 2, height 1, bit depth 8, colour type 6, then compression, filter and
    // interlace all 0.
    EXPECT_EQ(datas[0], std::vector<uint8_t>({0, 0, 0, 2, 0, 0, 0, 1, 8, 6, 0, 0, 0}));  // 8-bit RGBA
    EXPECT_TRUE(datas.back().empty());

    CScratchDir dir;
    ASSERT_TRUE(b.SaveToPng(dir.File("b.png")));
    TBitmap32 back;
    ASSERT_TRUE(back.LoadFromFile(dir.File("b.png")));
    EXPECT_EQ(back, b);
    // A bitmap with no pixels encodes to nothing, and saving it fails.
    EXPECT_TRUE(TBitmap32().EncodePng().empty());
    EXPECT_FALSE(TBitmap32().SaveToPng(dir.File("empty.png")));
}

TEST(Bitmaps, LoadedPicturesFollowTheConversionRule) {
    // Alpha kept; an image whose alphas are all 0 becomes opaque.
    const TBitmap32 clear = PixelImage(2, 1, {0x00112233, 0x00445566});
    TBitmap32 b;
    const std::vector<uint8_t> png = clear.EncodePng();
    ASSERT_TRUE(b.LoadFromMemory(png.data(), png.size()));
    // Both pixels had alpha 0, so both come back with alpha 0xFF and their colours unchanged.
    EXPECT_EQ(b.pixels, std::vector<uint32_t>({0xFF112233, 0xFF445566}));
    // A picture without an alpha channel is opaque.
    const std::vector<uint8_t> bmp = SaveBMP(PixelImage(1, 2, {0xFF0000FF, 0xFF00FF00}));
    ASSERT_TRUE(b.LoadFromMemory(bmp.data(), bmp.size()));
    EXPECT_EQ(b.pixels, std::vector<uint32_t>({0xFF0000FF, 0xFF00FF00}));
    // A GIF's transparent pixels show the fill colour; the first frame only.
    const std::vector<uint8_t> gif = MakeGif(2, 1, {{0, 0, 2, 1, 0, 2, {1, 2}}, {0, 0, 1, 1, 0, -1, {3}}});
    ASSERT_TRUE(b.LoadFromMemory(gif.data(), gif.size()));
    // Index 1 is red, so pixel 0 is 0xFFFF0000; index 2 is the frame's transparent index, so pixel
    // 1 takes the fill colour 0xFFFEFFFF; the second frame's green never shows.
    EXPECT_EQ(b.pixels, std::vector<uint32_t>({0xFFFF0000, 0xFFFEFFFF}));
}

TEST(Bitmaps, DamagedFilesFailCleanly) {
    const std::vector<uint8_t> png = TBitmap32(3, 3).EncodePng();
    // Rewrites the IHDR width and height at bytes 16 to 23 and recomputes the CRC over bytes 12 to
    // 28, the type and 13 data bytes, so only the declared size is wrong: 40000x1 and 10000x10000
    // must be refused.
    auto withSize = [&](uint32_t w, uint32_t h) {
        std::vector<uint8_t> v = png;
        for (int i = 0; i < 4; ++i) v[16 + i] = uint8_t(w >> (24 - 8 * i)), v[20 + i] = uint8_t(h >> (24 - 8 * i));
        const uLong crc = crc32(0, &v[12], 17);
        for (int i = 0; i < 4; ++i) v[29 + i] = uint8_t(crc >> (24 - 8 * i));
        return v;
    };
    std::vector<uint8_t> gifHuge = MakeGif(2, 1, {{0, 0, 2, 1, 0, -1, {1, 1}}});
    // Bytes 6 to 9 are the GIF screen width and height, so this declares 65535x65535.
    gifHuge[6] = gifHuge[7] = gifHuge[8] = gifHuge[9] = 0xFF;
    // The last file has a 1x1 screen and no palette, and goes straight to the trailer with no
    // frame at all.
    const std::vector<std::vector<uint8_t>> files = {
        {},
        {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'},
        std::vector<uint8_t>(png.begin(), png.begin() + 40),
        withSize(40000, 1),
        withSize(10000, 10000),
        gifHuge,
        {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B},
    };
    const TBitmap32 before = PixelImage(1, 1, {0x12345678});
    for (size_t i = 0; i < files.size(); ++i) {
        // Each failed load must leave the bitmap exactly as it was.
        TBitmap32 b = before;
        EXPECT_FALSE(b.LoadFromMemory(files[i].data(), files[i].size())) << i;
        EXPECT_EQ(b, before) << i;
    }
    CScratchDir dir;
    dir.Write("huge.gif", gifHuge);
    dir.Write("trailer.gif", files.back());
    dir.Write("junk.png", files[1]);
    CSprite s;
    s.CreateFromBitmap(before, false, false, 1, 2);
    for (const char* name : {"huge.gif", "trailer.gif", "junk.png", "missing.png"}) {
        // A failed image load, the missing file included, keeps the sprite's one image.
        EXPECT_FALSE(s.LoadFromImageFile(dir.File(name), 1, false, false, 0, 0)) << name;
        EXPECT_EQ(s.ImageCount(), 1);
    }
    TBitmap32 b;
    EXPECT_FALSE(b.LoadFromFile(dir.File("missing.png")));
}

// Each byte of a valid GIF and PNG is set to 0, to 0xFF and to itself with bit 4 flipped, and each
// variant is decoded whole and cut short at that byte; only the four bytes per pixel of decoded
// GIF frames are checked, besides getting through without a crash.
TEST(Bitmaps, CorruptedBytesNeverCrashTheDecoders) {
    const std::vector<uint8_t> gif = MakeGif(3, 2, {{0, 0, 3, 2, 1, 0, {1, 2, 3, 0, 1, 2}}, {1, 0, 2, 2, 0, -1, {3, 3, 2, 2}}});
    const std::vector<uint8_t> png = AlphaImage(3, 2, {1, 2, 3, 4, 5, 6}).EncodePng();
    for (const std::vector<uint8_t>* file : {&gif, &png}) {
        for (size_t i = 0; i < file->size(); ++i) {
            for (uint8_t v : {uint8_t(0), uint8_t(0xFF), uint8_t((*file)[i] ^ 0x10)}) {
                std::vector<uint8_t> bad = *file;
                bad[i] = v;
                Platform::RGifAnimation anim;
                TBitmap32 b;
                if (Platform::DecodeGif(bad.data(), bad.size(), anim)) {
                    for (const Platform::RGifFrame& f : anim.frames) EXPECT_EQ(f.rgba.size(), size_t(f.width) * f.height * 4);
                }
                b.LoadFromMemory(bad.data(), bad.size());
                b.LoadFromMemory(bad.data(), i);  // cut short
            }
        }
    }
}

TEST(Bitmaps, ImageOperations) {
    // Smoothing works in place: a pixel lowered to 0 lowers its own neighbours later.
    TBitmap32 b = AlphaImage(4, 1, {0, 32, 40, 31});
    // Traced left to right: 32 beside the 0 falls to 0, and only because it has, 40 then falls to
    // 8; 31 beside the 8 keeps its alpha.
    b.SmoothEdges();
    EXPECT_EQ(b, AlphaImage(4, 1, {0, 0, 8, 31}));
    // Bleeding: left, right, above, below; a bled pixel stays transparent.
    b = PixelImage(2, 2, {0x00000001, 0x00000002, 0x10AAAAAA, 0x20BBBBBB});
    // The top pixels are transparent and transparent neighbours do not count, so each takes the
    // colour of the pixel below, 0xAAAAAA and 0xBBBBBB, with alpha still 0.
    b.BleedColours();
    EXPECT_EQ(b.pixels, std::vector<uint32_t>({0x00AAAAAA, 0x00BBBBBB, 0x10AAAAAA, 0x20BBBBBB}));
    // Background removal keys on the bottom-left pixel's colour, whatever its alpha.
    b = PixelImage(2, 2, {0xFF010203, 0x80010203, 0x40010203, 0xFF010204});
    // The bottom-left pixel is index 2, 0x40010203; every pixel with RGB 010203 gets alpha 0,
    // while 010204 differs in its last bit and stays.
    b.RemoveBackground();
    EXPECT_EQ(b.pixels, std::vector<uint32_t>({0x00010203, 0x00010203, 0x00010203, 0xFF010204}));
    // Alpha from another image over the common area.
    b = AlphaImage(2, 1, {200, 200});
    // The result fits scaling alpha by the mean of the other pixel's red, green and blue: 200 ×
    // (255 + 255 + 0) / 3 / 255 = 133; the second pixel lies outside the 1x1 image and keeps 200.
    b.AlphaFrom(PixelImage(1, 1, {0x00FFFF00}));
    EXPECT_EQ(b, AlphaImage(2, 1, {133, 200}));
    // Supersampling: transparent samples add nothing, and 127.5 rounds to even.
    const TBitmap32 half = PixelImage(2, 1, {0xFFFF0000, 0x0000FF00});
    // Two samples per axis go into one pixel: alpha (255 + 0) / 2 and red (255 + 0) / 2 both give
    // 127.5, which rounds to 128; green stays 0 because the transparent sample's green is not
    // counted.
    EXPECT_EQ(half.Resized(1, 1, 2).pixels, std::vector<uint32_t>({0x80800000}));
    // Each source pixel covers a 2x2 block; the transparent source becomes the zero word.
    EXPECT_EQ(half.Resized(4, 2, 1).pixels, std::vector<uint32_t>({0xFFFF0000, 0xFFFF0000, 0, 0, 0xFFFF0000, 0xFFFF0000, 0, 0}));
    // A zero width yields an empty bitmap.
    EXPECT_TRUE(half.Resized(0, 5, 1).Empty());
}

TEST(Bitmaps, FillRectModes) {
    // Destination 0x80604020, source 0x90302010, per channel with alpha included. Add: 0x80 + 0x90
    // clamps to 0xFF, 0x60 + 0x30 = 0x90. Multiply: 0x80 × 0x90 / 255 ≈ 0x48. Alpha: source weight
    // 144/255, so red is 48 × 0.565 + 96 × 0.435 ≈ 69 = 0x45 and alpha 144 + 128 × 0.435 ≈ 200 =
    // 0xC8.
    const std::pair<EBlend, uint32_t> cases[] = {
        {EBlend::Copy, 0x90302010},     {EBlend::Add, 0xFF906030}, {EBlend::Subtract, 0x00302010},
        {EBlend::Multiply, 0x48120802}, {EBlend::Min, 0x80302010}, {EBlend::Max, 0x90604020},
        {EBlend::Alpha, 0xC8452E17},    {EBlend::Xor, 0x10506030},
    };
    for (const auto& [mode, expected] : cases) {
        TBitmap32 b = PixelImage(2, 2, {0x80604020, 0x80604020, 0x80604020, 0x80604020});
        // The 2x2 area at (-1,-1) clips to pixel (0,0), so the other three pixels stay as they
        // were.
        b.FillRect(-1, -1, 2, 2, 0x90302010, mode);
        EXPECT_EQ(b.pixels, std::vector<uint32_t>({expected, 0x80604020, 0x80604020, 0x80604020})) << int(mode);
    }
}

TEST(Sprites, LoadFromPictureStrip) {
    // Row 0 holds six distinct opaque colours, row 1 the colour that background removal keys on as
    // the bottom-left pixel.
    TBitmap32 strip(6, 2);
    for (int x = 0; x < 6; ++x) strip.Pixel(x, 0) = 0xFF000000u | uint32_t(x + 1);
    for (int x = 0; x < 6; ++x) strip.Pixel(x, 1) = 0xFF0000FF;  // the background colour
    CScratchDir dir;
    ASSERT_TRUE(strip.SaveToPng(dir.File("strip.png")));
    CSprite s;
    // Asking for 3 splits the 6-pixel width into three 2-pixel images; 0 gives one image; 100
    // gives six, one per column.
    for (auto [count, images] : {std::pair{3, 3}, {0, 1}, {100, 6}}) {
        ASSERT_TRUE(s.LoadFromImageFile(dir.File("strip.png"), count, false, false, 0, 0));
        EXPECT_EQ(s.ImageCount(), images);
        EXPECT_EQ(s.Width(), 6 / images);
    }
    // With background removal on, row 1 of image 1 turns transparent and takes the colours of row
    // 0 above it; the origin becomes 5,6, the mask is shared, and each image gets texture -1.
    ASSERT_TRUE(s.LoadFromImageFile(dir.File("strip.png"), 3, true, false, 5, 6));
    EXPECT_EQ(s.images[1].pixels, std::vector<uint32_t>({0xFF000003, 0xFF000004, 0x00000003, 0x00000004}));
    EXPECT_EQ(std::vector<int32_t>({s.xOrigin, s.yOrigin}), std::vector<int32_t>({5, 6}));
    EXPECT_FALSE(s.separateMasks);
    ASSERT_EQ(s.masks.size(), 1u);
    // Only row 0 is visible, so the shared 2x2 mask reads "##/..".
    EXPECT_EQ(Rows(s.masks[0]), "##/..");
    EXPECT_EQ(s.textures, std::vector<int32_t>(3, -1));
}

TEST(Sprites, GifFramesOnTheCanvas) {
    // Colours: 1 red, 2 blue, 3 green; the canvas colour where nothing is drawn.
    const std::vector<uint8_t> gif = MakeGif(3, 2, {
        {0, 0, 2, 1, 1, -1, {1, 1}},  // kept for the next frame
        {1, 1, 2, 1, 0, 3, {2, 3}},   // its second pixel is transparent; canvas filled afterwards
        {2, 0, 1, 1, 2, -1, {3}},
    });
    CScratchDir dir;
    // The upper-case extension still loads as a GIF.
    dir.Write("anim.GIF", gif);
    CSprite s;
    ASSERT_TRUE(s.LoadFromImageFile(dir.File("anim.GIF"), 1, false, false, 0, 0));
    const uint32_t R = 0xFFFF0000, B = 0xFF0000FF, G = 0xFF00FF00, C = 0xFF408000;
    ASSERT_EQ(s.ImageCount(), 3);
    EXPECT_EQ(s.images[0].pixels, std::vector<uint32_t>({R, R, C, C, C, C}));
    EXPECT_EQ(s.images[1].pixels, std::vector<uint32_t>({R, R, C, C, B, C}));
    EXPECT_EQ(s.images[2].pixels, std::vector<uint32_t>({C, C, G, C, C, C}));
    // Background removal keys on the canvas colour.
    ASSERT_TRUE(s.LoadFromImageFile(dir.File("anim.GIF"), 1, true, false, 0, 0));
    // With C keyed out, what stays visible is red at (0,0) and (1,0), blue at (1,1) and green at
    // (2,0), hence box 0,0 to 2,1.
    EXPECT_EQ(Box(s), std::vector<int32_t>({0, 0, 2, 1}));
}

TEST(Sprites, SpriteFile) {
    RSpriteFile f;
    f.images = {TBitmap32(12, 12), AlphaImage(1, 2, {0, 255})};
    f.images[1].Pixel(0, 1) = 0xFF123456;
    f.shape = kShapeRectangle, f.boxKind = kBoxManual;
    f.left = 2, f.right = 10, f.bottom = 8, f.top = 1;
    f.separate = true;
    CScratchDir dir;
    dir.Write("good.spr", f.Bytes());
    CSprite s;
    ASSERT_TRUE(s.LoadFromSpriteFile(dir.File("good.spr")));
    // The manual box 2,1 to 10,8 is kept as written inside the 12x12 image, and the two fixed ints
    // load as origin 3,4.
    EXPECT_EQ(Box(s.masks[0]), std::vector<int32_t>({2, 1, 10, 8}));
    EXPECT_EQ(std::vector<int32_t>({s.xOrigin, s.yOrigin, s.ImageCount()}), std::vector<int32_t>({3, 4, 2}));
    EXPECT_EQ(s.images[1].pixels, std::vector<uint32_t>({0x00123456, 0xFF123456}));  // bled

    RSpriteFile magic = f, version = f;
    magic.magic = 1234320, version.version = 710;
    std::vector<uint8_t> truncated = f.Bytes();
    // Cutting 9 bytes damages the compressed block, so the load must fail.
    truncated.resize(truncated.size() - 9);
    dir.Write("magic.spr", magic.Bytes());
    dir.Write("version.spr", version.Bytes());
    dir.Write("truncated.spr", truncated);
    // Each refused file, the missing one included, must leave the image count as it was.
    const CSprite before = s;
    for (const char* name : {"magic.spr", "version.spr", "truncated.spr", "missing.spr"}) {
        EXPECT_FALSE(s.LoadFromSpriteFile(dir.File(name))) << name;
        EXPECT_EQ(s.ImageCount(), before.ImageCount());
    }
}

TEST(Sprites, RecordGoesOnAfterABitmapOfAnotherVersion) {
    CStream s;
    // Record form read by LoadRecord: version 800, two zeros, one image, a bitmap record holding
    // only version 801, then separate 0 and an empty mask record.
    for (int32_t v : {800, 0, 0, 1, /*bitmap*/ 801, /*separate*/ 0}) s.WriteInt(v);
    TMask().WriteRecord(s);
    s.Seek(0);
    CSprite spr;
    // The unknown bitmap version leaves image 0 empty, but reading still goes on and stops exactly
    // at the stream's end.
    ASSERT_TRUE(spr.LoadRecord(s));
    EXPECT_TRUE(spr.images[0].Empty());
    EXPECT_EQ(s.Position(), s.Size());
}

TEST(Sprites, RunTimeChanges) {
    const TBitmap32 a = AlphaImage(2, 2, {255, 0, 0, 0}), b = AlphaImage(4, 4, std::vector<uint8_t>(16, 255));
    CSprite s;
    s.CreateFromBitmap(a, false, false, 1, 1);
    s.separateMasks = true;
    s.AddBitmap(b, false, false);  // resized to the first image's size
    ASSERT_EQ(s.ImageCount(), 2);
    // b's 16 opaque pixels shrink to four opaque ones.
    EXPECT_EQ(s.images[1], AlphaImage(2, 2, {255, 255, 255, 255}));
    EXPECT_EQ(s.masks.size(), 2u);
    // The box spans the 2x2 images: a's single pixel at (0,0) plus b's full area.
    EXPECT_EQ(Box(s), std::vector<int32_t>({0, 0, 1, 1}));

    // Merging with itself doubles the sprite to four images, and every texture slot reads -1.
    s.Merge(s);
    EXPECT_EQ(s.ImageCount(), 4);
    EXPECT_EQ(s.textures, std::vector<int32_t>(4, -1));

    CSprite grey;
    grey.CreateFromBitmap(PixelImage(1, 1, {0xFF808080}), false, false, 0, 0);
    // grey 0x808080 by the mean-of-colour rule gives 255 × 128 / 255 = 128 at (0,0); (1,1) lies
    // outside the 1x1 image and keeps 255; the masks are rebuilt, one per image.
    s.AlphaFromSprite(grey);
    EXPECT_EQ(s.images[3].Pixel(0, 0) >> 24, 128u);
    EXPECT_EQ(s.images[3].Pixel(1, 1) >> 24, 255u);  // outside the other image
    EXPECT_EQ(s.masks.size(), 4u);

    CSprite copy;
    s.textures[0] = 7;
    // Assign copies the images but not the texture slots: copy reads -1 although s has 7.
    copy.Assign(s);
    EXPECT_EQ(copy.images, s.images);
    EXPECT_EQ(copy.Texture(0), -1);
    copy.Clear();
    EXPECT_EQ(copy.ImageCount(), 0);
    // An empty sprite reports width 1.
    EXPECT_EQ(copy.Width(), 1);
}

TEST(Backgrounds, FilesAndColours) {
    CStream body;
    // Version 710 body: the version, seven ints of 99, then the bitmap record.
    body.WriteInt(710);
    for (int i = 0; i < 7; ++i) body.WriteInt(99);
    AlphaImage(2, 1, {0, 255}).WriteRecord(body);
    CStream file;
    file.WriteInt(CBackground::kFileMagic);
    file.WriteCompressedBlock(body);
    CScratchDir dir;
    dir.Write("good.bkg", file.Bytes());
    CBackground bg;
    ASSERT_TRUE(bg.LoadFromBackgroundFile(dir.File("good.bkg")));
    EXPECT_EQ(bg.image, AlphaImage(2, 1, {0, 255}));
    body.Seek(0);
    // 800 goes in the version's place at the start of the body, and that version is refused.
    body.WriteInt(800);
    file.Clear();
    file.WriteInt(CBackground::kFileMagic);
    file.WriteCompressedBlock(body);
    dir.Write("version.bkg", file.Bytes());
    EXPECT_FALSE(bg.LoadFromBackgroundFile(dir.File("version.bkg")));
    EXPECT_FALSE(bg.LoadFromBackgroundFile(dir.File("missing.bkg")));
    // The failed loads keep the 2x1 image.
    EXPECT_EQ(bg.Width(), 2);

    ASSERT_TRUE(bg.CreateColour(2, 1, 0x0000FF));  // red in the low byte
    // The colour arrives with red in its low byte and is stored with red in bits 16 to 23 and
    // alpha 0xFF.
    EXPECT_EQ(bg.image.pixels, std::vector<uint32_t>({0xFFFF0000, 0xFFFF0000}));
    // Zero and negative sizes, 40000 wide and 20000x20000 are refused, leaving the image at width
    // 2.
    for (auto [w, h] : {std::pair{0, 1}, {1, -1}, {40000, 1}, {20000, 20000}}) EXPECT_FALSE(bg.CreateColour(w, h, 0));
    EXPECT_EQ(bg.Width(), 2);

    CBackground other;
    // The bottom-left pixel of this 2x1 image is the black one at (0,0), so black is keyed out,
    // and (0,0) then takes blue from its right neighbour.
    other.CreateFromBitmap(PixelImage(2, 1, {0xFF000000, 0xFF0000FF}), true, false);
    EXPECT_EQ(other.image.pixels, std::vector<uint32_t>({0x000000FF, 0xFF0000FF}));  // removed, then bled
    bg.AlphaFromBackground(other);
    // Both pixels of other have RGB 0000FF, mean 85 = 0x55, which times alpha 255 / 255 stays
    // 0x55.
    EXPECT_EQ(bg.image.pixels, std::vector<uint32_t>({0x55FF0000, 0x55FF0000}));
    ASSERT_TRUE(other.image.SaveToPng(dir.File("other.png")));
    ASSERT_TRUE(bg.LoadFromImageFile(dir.File("other.png"), false, false));
    bg.texture = 3;
    // As with sprites, Assign copies the image and leaves texture at -1.
    other.Assign(bg);
    EXPECT_EQ(other.image, bg.image);
    EXPECT_EQ(other.texture, -1);
}
