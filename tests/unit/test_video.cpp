// Videos: a small file of three solid frames decoded frame by frame, rewound, and a file
// that is no video refused; the sound track of a video written here, decoded and mixed.
#include <gtest/gtest.h>

#include <cmath>

#include "TestSupport.h"
#include "TestVideo.h"
#include "platform/Platform_Video.h"
#include "sound/Sound_Main.h"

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

namespace {

double Rms(const int16_t* stereo, int64_t frames, int channel) {
    double sum = 0;
    for (int64_t i = 0; i < frames; ++i) sum += double(stereo[2 * i + channel]) * stereo[2 * i + channel];
    return frames > 0 ? std::sqrt(sum / double(frames)) / 32768.0 : 0;
}

// Sign changes per second of one channel over twice the tone's frequency.
double ToneFrequency(const std::vector<int16_t>& stereo, int32_t rate) {
    int64_t changes = 0;
    for (size_t i = 2; i < stereo.size(); i += 2) changes += (stereo[i - 2] < 0) != (stereo[i] < 0);
    return double(changes) / 2 / (double(stereo.size() / 2) / rate);
}

}  // namespace

// A video with a sound track, written here: the pictures come as before, and the sound comes
// apart from them, converted to stereo at the mixer's rate, again from the start after a
// rewind; a video without one has no sound to give.
TEST(Video, SoundTrackDecodedAndConverted) {
    CScratchDir dir;
    std::string error;
    RTestVideo clip;
    clip.colors = {0xFF0000, 0x00FF00};
    clip.soundSeconds = 0.5;
    ASSERT_TRUE(WriteTestVideo(dir.File("tone.nut"), clip, error)) << error;
    clip.soundSeconds = 0;
    ASSERT_TRUE(WriteTestVideo(dir.File("mute.nut"), clip, error)) << error;

    Platform::CVideo video;
    ASSERT_TRUE(video.Open(dir.File("tone.nut"), error)) << error;
    EXPECT_DOUBLE_EQ(video.Seconds(), 0.2) << "two frames at 10 a second, whatever the sound's length";
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(video.NextFrame(pixels));
    EXPECT_EQ(pixels[0], 0xFFFF0000u);

    Platform::CVideoSound sound;
    ASSERT_TRUE(sound.Open(dir.File("tone.nut"), 44100, error)) << error;
    for (int round = 0; round < 2; ++round) {
        std::vector<int16_t> all, chunk(1000 * 2);
        for (int32_t n; (n = sound.Read(chunk.data(), 1000)) > 0;) all.insert(all.end(), chunk.begin(), chunk.begin() + 2 * n);
        const int64_t frames = int64_t(all.size() / 2);
        EXPECT_NEAR(double(frames), 22050, 100) << "round " << round;
        // A sine of level 0.5 has the RMS 0.5/√2; mono goes to both channels 3 dB lower.
        EXPECT_NEAR(Rms(all.data(), frames, 0), 0.25, 0.01);
        EXPECT_EQ(Rms(all.data(), frames, 0), Rms(all.data(), frames, 1));
        EXPECT_NEAR(ToneFrequency(all, 44100), 440, 5);
        EXPECT_EQ(sound.Read(chunk.data(), 1000), 0);
        ASSERT_TRUE(sound.Rewind());
    }

    Platform::CVideoSound none;
    EXPECT_FALSE(none.Open(dir.File("mute.nut"), 44100, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(none.Read(nullptr, 10), 0);
}

// The sound of a video reaches the mix through a stream of the sound part, at the global
// volume; without a device the stream is none and feeding it does nothing.
TEST(Video, SoundReachesTheMix) {
    CScratchDir dir;
    std::string error;
    RTestVideo clip;
    clip.colors = {0x000000};
    clip.soundSeconds = 0.3;
    ASSERT_TRUE(WriteTestVideo(dir.File("tone.nut"), clip, error)) << error;
    for (double volume : {1.0, 0.5}) {
        RSound mix;
        mix.loopback = true;
        StartSound(mix);
        ASSERT_TRUE(mix.device);
        SetGlobalVolume(mix, volume);
        Platform::CVideoSound sound;
        ASSERT_TRUE(sound.Open(dir.File("tone.nut"), StreamRate(mix), error)) << error;
        const uint32_t stream = OpenFeedStream(mix);
        ASSERT_NE(stream, 0u);
        std::vector<int16_t> chunk(4410 * 2), out(4410 * 2);
        ASSERT_EQ(sound.Read(chunk.data(), 4410), 4410);
        FeedStream(mix, stream, chunk.data(), 4410);
        EXPECT_EQ(FeedStreamQueued(mix, stream), 4410);
        mix.device->Render(out.data(), 4410);
        EXPECT_LT(FeedStreamQueued(mix, stream), 4410);
        // The stream's own level at full volume; the global volume's gain below it.
        const double expected = 0.25 * GainOfVolume(mix.masterVolume - 1000);
        EXPECT_NEAR(Rms(out.data() + 2000, 2000, 0), expected, expected * 0.15) << volume;
        CloseFeedStream(mix, stream);
        ReleaseSound(mix);
    }
    RSound silent;
    silent.mode = EAudioMode::kNone;
    StartSound(silent);
    EXPECT_EQ(OpenFeedStream(silent), 0u);
    FeedStream(silent, 0, nullptr, 10);
    EXPECT_EQ(FeedStreamQueued(silent, 0), 0);
}
