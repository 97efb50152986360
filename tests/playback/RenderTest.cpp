// Offline rendering, directly and through `lyrane render`; `lyrane play` run for real.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "TestSongs.h"
#include "playback/Renderer.h"
#include "support/Files.h"
#include "support/RunProgram.h"
#include "support/SongText.h"

namespace lyrane {
namespace {

constexpr int kRate = 44100;

// Three quarters at 240 beats a minute (0.75 s): C, a rest, E.
const std::vector<std::string> kEvents = {"c496 P096 e496"};
constexpr double kSongSeconds = 0.75;

// The loudest sample of frames [from, to) seconds.
int Peak(const std::vector<std::int16_t>& samples, double from, double to) {
    const auto begin = static_cast<std::size_t>(from * kRate) * 2;
    const auto end = std::min(samples.size(), static_cast<std::size_t>(to * kRate) * 2);
    int peak = 0;
    for (std::size_t i = begin; i < end; ++i) peak = std::max(peak, std::abs(int{samples[i]}));
    return peak;
}

TEST(RenderSongTest, LengthIsThePlaybacksThenTheRelease) {
    for (int playbacks : {1, 3}) {
        const auto rendering = RenderSong(test::SmfOf(kEvents, 240), playbacks, {});
        ASSERT_TRUE(rendering.has_value()) << rendering.error();
        const double music = playbacks * kSongSeconds * kRate;
        // Each playback ends within one 64-frame block of its last tick.
        EXPECT_GE(static_cast<double>(rendering->musicFrames), music);
        EXPECT_LE(static_cast<double>(rendering->musicFrames), music + playbacks * 2 * 64);
        // A release tail, of a few seconds at most.
        EXPECT_GT(rendering->frames(), rendering->musicFrames);
        EXPECT_LE(rendering->frames(), rendering->musicFrames + 3 * kRate + 64);
        for (int n = 0; n < playbacks; ++n) {
            EXPECT_GT(Peak(rendering->samples, n * kSongSeconds + 0.02, n * kSongSeconds + 0.2),
                      500)
                << "the C of playback " << n;
            EXPECT_GT(Peak(rendering->samples, n * kSongSeconds + 0.52, n * kSongSeconds + 0.7),
                      500)
                << "the E of playback " << n;
        }
    }
}

TEST(RenderSongTest, ARestOnlySongIsSilent) {
    const auto rendering = RenderSong(test::SmfOf({"P096 P096"}, 240), 2, {});
    ASSERT_TRUE(rendering.has_value());
    EXPECT_LE(Peak(rendering->samples, 0, 10), 2);  // FluidSynth's dither only
    EXPECT_GE(rendering->musicFrames, static_cast<std::size_t>(2 * 0.5 * kRate));
}

TEST(RenderSongTest, NoSoundfontIsAReason) {
    const auto rendering = RenderSong(test::SmfOf(kEvents, 240), 1, "/nonexistent.sf2");
    ASSERT_FALSE(rendering.has_value());
    EXPECT_NE(rendering.error().find("/nonexistent.sf2"), std::string::npos);
}

TEST(WavImageTest, HeaderAndSamplesLittleEndian) {
    Rendering rendering;
    rendering.samples = {1, -2, 0x1234, -32768};
    const Bytes wav = WavImage(rendering);
    const Bytes expected = {
        'R',  'I',  'F',  'F',  44,   0,    0,    0,    'W', 'A', 'V', 'E',  //
        'f',  'm',  't',  ' ',  16,   0,    0,    0,    1,   0,   2,   0,    // PCM, stereo
        0x44, 0xAC, 0,    0,    0x10, 0xB1, 0x02, 0,    4,   0,   16,  0,    // 44100 Hz, 176400 B/s
        'd',  'a',  't',  'a',  8,    0,    0,    0,                         //
        1,    0,    0xFE, 0xFF, 0x34, 0x12, 0x00, 0x80,                      // the samples
    };
    EXPECT_EQ(wav, expected);
}

// --- the lyrane program

class LyraneProgramTest : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("LYRANE_AUDIO", "silent", 1); }

    // A song file: one title line, tone 0, the tempo.
    std::string writeSong(const std::string& name, int bpm,
                          const std::vector<std::string>& events) {
        return m_tmp.write(name, test::SongText({"Test"}, "0", std::to_string(bpm), events));
    }
    // Runs lyrane to its end and returns its exit status.
    static int run(std::vector<std::string> args) {
        return test::RunProgram(LYRANE_CLI, std::move(args)).status;
    }

    test::TempDir m_tmp{"lyrane-render"};
    const std::filesystem::path& m_dir = m_tmp.path();
};

TEST_F(LyraneProgramTest, RenderWritesTheRepeatedSongAsWav) {
    const std::string song = writeSong("song.lrn", 240, kEvents);
    const std::string out = (m_dir / "out.wav").string();
    ASSERT_EQ(run({"render", song, "-o", out, "--repeat", "3"}), 0);

    const std::string wav = test::ReadBytes(out);
    ASSERT_GT(wav.size(), 44u);
    ASSERT_EQ(wav.substr(0, 4), "RIFF");
    ASSERT_EQ(wav.substr(36, 4), "data");
    auto u32 = [&](std::size_t at) {
        return std::uint32_t{static_cast<std::uint8_t>(wav[at])} |
               std::uint32_t{static_cast<std::uint8_t>(wav[at + 1])} << 8 |
               std::uint32_t{static_cast<std::uint8_t>(wav[at + 2])} << 16 |
               std::uint32_t{static_cast<std::uint8_t>(wav[at + 3])} << 24;
    };
    ASSERT_EQ(u32(40), wav.size() - 44);
    EXPECT_EQ(u32(24), static_cast<std::uint32_t>(kRate));
    const double seconds = (wav.size() - 44) / 4.0 / kRate;
    // Three playbacks, then at most a few seconds of release.
    EXPECT_GE(seconds, 3 * kSongSeconds);
    EXPECT_LE(seconds, 3 * kSongSeconds + 3.1);

    std::vector<std::int16_t> samples((wav.size() - 44) / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(static_cast<std::uint8_t>(wav[44 + 2 * i]) |
                                               static_cast<std::uint8_t>(wav[45 + 2 * i]) << 8);
    for (int n = 0; n < 3; ++n)
        EXPECT_GT(Peak(samples, n * kSongSeconds + 0.02, n * kSongSeconds + 0.2), 500) << n;
}

TEST_F(LyraneProgramTest, RenderDefaultsBesideTheSongAndRefusesBadSongs) {
    const std::string song = writeSong("tune.lrn", 240, kEvents);
    EXPECT_EQ(run({"render", song}), 0);
    EXPECT_TRUE(std::filesystem::exists(m_dir / "tune.wav"));

    const std::string bad = writeSong("bad.lrn", 240, {"c496 x496"});
    EXPECT_EQ(run({"render", bad, "-o", (m_dir / "bad.wav").string()}), 1);
    EXPECT_FALSE(std::filesystem::exists(m_dir / "bad.wav"));
    EXPECT_EQ(run({"render", song, "--repeat", "two"}), 2);
    EXPECT_EQ(run({"render", song, "--soundfont", "/nonexistent.sf2"}), 3);
}

TEST_F(LyraneProgramTest, PlayReturnsWhenTheSeriesIsDone) {
    const std::string song = writeSong("song.lrn", 480, {"c496 d496"});
    EXPECT_EQ(run({"play", song, "--repeat", "2"}), 0);
}

TEST_F(LyraneProgramTest, CtrlCStopsPlayCleanly) {
    const std::string song = writeSong("long.lrn", 60, {"c496 d496 e496 f496 g496 a496"});
    // SIGINT starts blocked, so one sent early waits until the program is ready for it.
    test::Process play(LYRANE_CLI, {"play", song, "--repeat", "3"}, {.blockInterrupt = true});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    play.signal(SIGINT);
    EXPECT_EQ(play.wait().status, 130);
}

}  // namespace
}  // namespace lyrane
