// Videos: a small file of three solid frames decoded frame by frame, rewound, and a file
// that is no video refused.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/Platform_Video.h"

TEST(Video, FramesInOrderAndRewind) {
    Platform::CVideo video;
    std::string error;
    ASSERT_TRUE(video.Open(std::string(KELVRA_GAMES_DIR) + "/splash_video/game/included/clip.y4m", error)) << error;
    EXPECT_EQ(video.Width(), 32);
    EXPECT_EQ(video.Height(), 24);
    EXPECT_DOUBLE_EQ(video.FramesPerSecond(), 10);
    std::vector<uint32_t> pixels;
    const uint32_t expected[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    for (uint32_t color : expected) {
        ASSERT_TRUE(video.NextFrame(pixels));
        ASSERT_EQ(pixels.size(), 32u * 24u);
        const uint32_t p = pixels[5 * 32 + 7];
        for (int shift : {16, 8, 0}) EXPECT_NEAR(double(p >> shift & 255), double(color >> shift & 255), 3) << std::hex << p;
    }
    EXPECT_FALSE(video.NextFrame(pixels));
    ASSERT_TRUE(video.Rewind());
    ASSERT_TRUE(video.NextFrame(pixels));
    EXPECT_NEAR(double(pixels[0] >> 16 & 255), 255, 3);
}

TEST(Video, NotAVideo) {
    CScratchDir dir;
    dir.Write("text.avi", std::string("this is not a video at all"));
    Platform::CVideo video;
    std::string error;
    EXPECT_FALSE(video.Open(dir.File("text.avi"), error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(video.Open(dir.File("missing.avi"), error));
    std::vector<uint32_t> pixels;
    EXPECT_FALSE(video.NextFrame(pixels));
}
