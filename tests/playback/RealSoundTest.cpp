// Real sound: a PulseAudio server of the test's own on a null sink, `lyrane play` and
// the player it shares with the window playing into it, and parec recording what
// reached the sink. Skipped where PulseAudio or parec is not installed.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/Files.h"
#include "support/RunProgram.h"
#include "support/SongText.h"

namespace lyrane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kRate = 44100;

std::string Installed(const char* program) {
    for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"}) {
        const fs::path path = fs::path(dir) / program;
        if (::access(path.c_str(), X_OK) == 0) return path.string();
    }
    return {};
}

// The loudest sample of each frame, both channels.
std::vector<int> Levels(const std::string& raw) {
    std::vector<int> levels(raw.size() / 4);
    for (std::size_t i = 0; i < levels.size(); ++i) {
        auto sample = [&](std::size_t at) {
            return std::abs(int(std::int16_t(std::uint16_t(std::uint8_t(raw[at])) |
                                             std::uint16_t(std::uint8_t(raw[at + 1])) << 8)));
        };
        levels[i] = std::max(sample(4 * i), sample(4 * i + 2));
    }
    return levels;
}

int Peak(const std::vector<int>& levels, std::size_t from, std::size_t to) {
    int peak = 0;
    for (std::size_t i = from; i < to && i < levels.size(); ++i) peak = std::max(peak, levels[i]);
    return peak;
}

std::size_t Frames(std::chrono::milliseconds t) {
    return std::size_t(t.count()) * kRate / 1000;
}

class RealSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_pulseaudio = Installed("pulseaudio");
        m_parec = Installed("parec");
        if (m_pulseaudio.empty() || m_parec.empty())
            GTEST_SKIP() << "pulseaudio and parec (Debian pulseaudio, pulseaudio-utils) are "
                            "not installed";
        ::chmod(m_runtime.path().c_str(), 0700);
        m_environment = {
            "XDG_RUNTIME_DIR=" + m_runtime.path().string(), "HOME=" + m_runtime.path().string(),
            "PULSE_SERVER=unix:" + (m_runtime / "pulse/native").string(), "LYRANE_AUDIO="};
        m_server.emplace(
            m_pulseaudio,
            std::vector<std::string>{"--daemonize=no", "--exit-idle-time=-1", "-n",
                                     "--use-pid-file=no", "-L", "module-null-sink sink_name=out",
                                     "-L", "module-native-protocol-unix"},
            test::RunOptions{.environment = m_environment});
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!fs::exists(m_runtime / "pulse/native") &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        ASSERT_TRUE(fs::exists(m_runtime / "pulse/native")) << "the sound server did not start";
    }
    void TearDown() override {
        if (m_server) m_server->signal(SIGTERM);
    }

    // What reached the sink while command ran, from a little before to a little after.
    std::vector<int> Recorded(const std::vector<std::string>& command) {
        test::Process parec(m_parec,
                            {"-d", "out.monitor", "--format=s16le", "--rate=44100", "--channels=2",
                             "--latency-msec=5"},
                            {.environment = m_environment});
        std::this_thread::sleep_for(300ms);
        const test::Outcome played = test::RunProgram(
            command.front(), {command.begin() + 1, command.end()}, {.environment = m_environment});
        EXPECT_EQ(played.status, 0) << played.err;
        std::this_thread::sleep_for(300ms);
        parec.signal(SIGINT);
        return Levels(parec.wait().out);
    }

    test::TempDir m_runtime{"lyrane-pulse"};
    test::TempDir m_songs{"lyrane-sound"};
    std::string m_pulseaudio, m_parec;
    std::vector<std::string> m_environment;
    std::optional<test::Process> m_server;
};

TEST_F(RealSoundTest, TheLastNoteOfASeriesRingsOut) {
    // One note of half a second (a quarter at 120), played twice: it sounds on after its
    // end, between the playbacks and after the last, as the note's release dies away.
    const fs::path song = m_songs.write("one.lrn", test::SongText({"T"}, "0", "120", {"c496"}));
    const std::vector<int> levels = Recorded({LYRANE_CLI, "play", song.string(), "--repeat", "2"});
    std::size_t onset = 0;
    while (onset < levels.size() && levels[onset] < 200) ++onset;
    ASSERT_LT(onset, levels.size()) << "nothing reached the sink";
    // The second note held, whatever the gap between the playbacks.
    const int held = Peak(levels, onset + Frames(800ms), onset + Frames(900ms));
    ASSERT_GT(held, 200);
    // After it, how long the sound takes to fall from half its level to a twentieth: a
    // note cut at the end drops at once, one that rings out takes tenths of a second.
    std::chrono::milliseconds dying{0};
    for (std::size_t at = onset + Frames(900ms); at + Frames(5ms) <= levels.size();
         at += Frames(5ms)) {
        const int peak = Peak(levels, at, at + Frames(5ms));
        if (peak < held / 2 && peak > held / 20) dying += 5ms;
    }
    EXPECT_GE(dying, 80ms) << "held at " << held;
}

}  // namespace
}  // namespace lyrane
