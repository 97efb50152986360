// Offline rendering handed to a sink block by block, and sound files through libsndfile.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "TestSongs.h"
#include "playback/Renderer.h"
#include "playback/SoundFile.h"
#include "support/Files.h"

namespace lyrane {
namespace {

constexpr int kRate = 44100;

// Three quarters at 240 beats a minute (0.75 s): C, a rest, E.
const std::vector<std::string> kEvents = {"c496 P096 e496"};
constexpr double kSongSeconds = 0.75;

RenderOptions Options(int playbacks, std::string soundfont = {}, double maxSeconds = 3600) {
    return {.playbacks = playbacks, .soundfont = std::move(soundfont), .maxSeconds = maxSeconds};
}

// Keeps everything it is given; refuses more after a number of samples when asked to.
struct Collect : SampleSink {
    bool start(int sampleRate) override {
        rate = sampleRate;
        ++starts;
        return true;
    }
    bool write(std::span<const std::int16_t> block) override {
        if (samples.size() + block.size() > refuseAfter) return false;
        samples.insert(samples.end(), block.begin(), block.end());
        largestBlock = std::max(largestBlock, block.size());
        return true;
    }
    // The loudest sample of frames [from, to) seconds.
    int peak(double from, double to) const {
        const auto begin = static_cast<std::size_t>(from * kRate) * 2;
        const auto end = std::min(samples.size(), static_cast<std::size_t>(to * kRate) * 2);
        int loudest = 0;
        for (std::size_t i = begin; i < end; ++i)
            loudest = std::max(loudest, std::abs(int{samples[i]}));
        return loudest;
    }
    int rate = 0;
    int starts = 0;
    std::vector<std::int16_t> samples;
    std::size_t largestBlock = 0;
    std::size_t refuseAfter = SIZE_MAX;
};

TEST(RenderSongTest, LengthIsThePlaybacksThenTheRelease) {
    for (int playbacks : {1, 3}) {
        Collect sink;
        const auto rendering = RenderSong(test::SmfOf(kEvents, 240), Options(playbacks), sink);
        ASSERT_TRUE(rendering.has_value()) << rendering.error().reason;
        EXPECT_EQ(sink.starts, 1);
        EXPECT_EQ(sink.rate, kRate);
        EXPECT_EQ(rendering->frames, sink.samples.size() / 2);
        const double music = playbacks * kSongSeconds * kRate;
        // Each playback ends within one 64-frame block of its last tick.
        EXPECT_GE(static_cast<double>(rendering->musicFrames), music);
        EXPECT_LE(static_cast<double>(rendering->musicFrames), music + playbacks * 2 * 64);
        // A release tail, of a few seconds at most.
        EXPECT_GT(rendering->frames, rendering->musicFrames);
        EXPECT_LE(rendering->frames, rendering->musicFrames + 3 * kRate + 64);
        for (int n = 0; n < playbacks; ++n) {
            EXPECT_GT(sink.peak(n * kSongSeconds + 0.02, n * kSongSeconds + 0.2), 500)
                << "the C of playback " << n;
            EXPECT_GT(sink.peak(n * kSongSeconds + 0.52, n * kSongSeconds + 0.7), 500)
                << "the E of playback " << n;
        }
        // Handed on in blocks, never as a whole.
        EXPECT_LE(sink.largestBlock, 2u * 4096);
    }
}

TEST(RenderSongTest, RestsAreSilentAndAnEmptySongTakesNoTime) {
    Collect rests;
    const auto rendering = RenderSong(test::SmfOf({"P096 P096"}, 240), Options(2), rests);
    ASSERT_TRUE(rendering.has_value());
    EXPECT_LE(rests.peak(0, 10), 2);  // FluidSynth's dither only
    EXPECT_GE(rendering->musicFrames, static_cast<std::size_t>(2 * 0.5 * kRate));
    // However often it is repeated.
    Collect empty;
    const auto none = RenderSong(test::SmfOf({}, 240), Options(2'000'000'000), empty);
    ASSERT_TRUE(none.has_value());
    EXPECT_LE(none->frames, 64u);
}

TEST(RenderSongTest, WhatStopsARendering) {
    // No soundfont: the reason names it, and nothing reached the sink.
    Collect sink;
    const auto noFont = RenderSong(test::SmfOf(kEvents, 240), Options(1, "/nonexistent.sf2"), sink);
    ASSERT_FALSE(noFont.has_value());
    EXPECT_EQ(noFont.error().kind, RenderError::Kind::Synthesizer);
    EXPECT_NE(noFont.error().reason.find("/nonexistent.sf2"), std::string::npos);
    EXPECT_EQ(sink.starts, 0);
    // Music beyond the limit.
    Collect limited;
    const auto tooLong = RenderSong(test::SmfOf(kEvents, 240), Options(10, {}, 2.0), limited);
    ASSERT_FALSE(tooLong.has_value());
    EXPECT_EQ(tooLong.error().kind, RenderError::Kind::TooLong);
    EXPECT_LE(limited.samples.size() / 2, static_cast<std::size_t>(2.2 * kRate));
    // A sink that cannot take more: the rendering stops there.
    Collect refusing;
    refusing.refuseAfter = 2 * kRate;
    const auto refused = RenderSong(test::SmfOf(kEvents, 240), Options(3), refusing);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, RenderError::Kind::Sink);
}

// The WAV header libsndfile writes, read by hand from the format's layout: little-endian
// sizes, PCM, two channels, 44.1 kHz, 16 bits.
TEST(SoundFileSinkTest, WritesAWavFileIntoTheDescriptor) {
    test::TempDir dir;
    const auto path = dir / "x.wav";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    SoundFileSink sink(fd, SoundFileFormat::Wav);
    ASSERT_TRUE(sink.start(kRate));
    const std::vector<std::int16_t> samples = {1, -2, 0x1234, -32768};
    ASSERT_TRUE(sink.write(samples));
    ASSERT_TRUE(sink.close().has_value());
    EXPECT_NE(::fcntl(fd, F_GETFD), -1) << "the descriptor stays the caller's";
    ::close(fd);

    const std::string wav = test::ReadBytes(path);
    ASSERT_GE(wav.size(), 44u + 8u);
    auto u32 = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(wav[at + i]);
        return value;
    };
    auto u16 = [&](std::size_t at) {
        return static_cast<std::uint16_t>(static_cast<std::uint8_t>(wav[at]) |
                                          static_cast<std::uint8_t>(wav[at + 1]) << 8);
    };
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(u32(4), wav.size() - 8);
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(u16(20), 1);  // PCM
    EXPECT_EQ(u16(22), 2);
    EXPECT_EQ(u32(24), 44100u);
    EXPECT_EQ(u32(28), 44100u * 4);
    EXPECT_EQ(u16(32), 4);
    EXPECT_EQ(u16(34), 16);
    // The samples, little-endian, as the data chunk's last eight bytes.
    const std::string data("\x01\x00\xFE\xFF\x34\x12\x00\x80", 8);
    EXPECT_EQ(wav.substr(wav.size() - 8), data);
    EXPECT_EQ(wav.substr(wav.size() - 16, 8), std::string("data\x08\x00\x00\x00", 8));
}

TEST(SoundFileSinkTest, AFullDeviceIsAReason) {
    const int fd = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(fd, 0);
    SoundFileSink sink(fd, SoundFileFormat::Wav);
    std::vector<std::int16_t> second(2 * kRate, 100);
    bool written = sink.start(kRate);
    for (int i = 0; written && i < 4; ++i) written = sink.write(second);
    const auto closed = sink.close();
    ::close(fd);
    ASSERT_FALSE(closed.has_value());
    EXPECT_NE(closed.error().find("No space left on device"), std::string::npos) << closed.error();
}

}  // namespace
}  // namespace lyrane
