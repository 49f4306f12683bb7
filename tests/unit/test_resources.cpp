// Sprite, background and font records, the sprite's bounding box and image index rule.
#include "data/Support_Stream.h"
#include "resources/Background_Class.h"
#include "resources/Font_Class.h"
#include "resources/Sprite_Class.h"
#include "TestSupport.h"

namespace {

template <typename T>
bool RoundTrip(const T& in, T& out) {
    CStream s;
    in.WriteRecord(s);
    s.Seek(0);
    const bool ok = out.LoadRecord(s);
    EXPECT_EQ(s.Position(), s.Size());
    return ok;
}

}  // namespace

TEST(Resources, SpriteMasksAndBoundingBox) {
    CSprite shared = TwoImageSprite();
    shared.separateMasks = false;
    shared.masks.resize(1);  // one mask for every image
    CSprite back;
    ASSERT_TRUE(RoundTrip(shared, back));
    EXPECT_EQ(back.masks.size(), 1u);
    EXPECT_EQ(std::vector<int32_t>({back.left, back.top, back.right, back.bottom}), std::vector<int32_t>({1, 1, 2, 1}));

    CSprite none;
    CSprite empty;
    ASSERT_TRUE(RoundTrip(none, empty));
    EXPECT_TRUE(empty.masks.empty());
    EXPECT_EQ(empty.Width(), 1);
    EXPECT_EQ(empty.right, 0);

    const CSprite two = TwoImageSprite();
    for (auto [index, image] : {std::pair{0, 0}, {1, 1}, {2, 0}, {-1, 1}, {-4, 0}, {7, 1}})
        EXPECT_EQ(two.ImageIndex(index), image) << index;
}

TEST(Resources, RecordVersionsAndDegenerateBitmaps) {
    CStream s;
    s.WriteInt(801);
    s.Seek(0);
    EXPECT_FALSE(CSprite().LoadRecord(s));
    s.Seek(0);
    s.WriteInt(800);  // backgrounds are 710
    s.Seek(0);
    EXPECT_FALSE(CBackground().LoadRecord(s));

    // Two negative sizes multiply to a positive count: the block is there, the pixels not.
    CStream neg;
    neg.WriteInt(800);
    neg.WriteInt(-2);
    neg.WriteInt(-3);
    neg.WriteBlock(CStream(std::vector<uint8_t>(24, 7)));
    neg.WriteInt(12345);
    neg.Seek(0);
    TBitmap32 b;
    EXPECT_TRUE(b.ReadRecord(neg));
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(neg.ReadInt(), 12345);

    // A pixel block shorter than the size claims fails the record.
    CStream shortBlock;
    shortBlock.WriteInt(800);
    shortBlock.WriteInt(2);
    shortBlock.WriteInt(2);
    shortBlock.WriteBlock(CStream(std::vector<uint8_t>(8, 0)));
    shortBlock.Seek(0);
    EXPECT_FALSE(TBitmap32().ReadRecord(shortBlock));

    CFont font;
    font.atlasWidth = 4, font.atlasHeight = 4;
    font.atlas.assign(16, 9);
    CFont back;
    ASSERT_TRUE(RoundTrip(font, back));
    EXPECT_EQ(back.atlas.size(), 16u);
    EXPECT_EQ(back.first, 32);
}
