// `lyrane play` and `lyrane render` run for real (the silent output in place of a sound
// card); the files render writes are read back by check_sound.py, not by our code.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "song/Messages.h"
#include "support/Files.h"
#include "support/RunProgram.h"
#include "support/SongText.h"

namespace lyrane {
namespace {

namespace fs = std::filesystem;
using test::Outcome;

const fs::path kCheckSound = fs::path(LYRANE_SOURCE_DIR) / "tests" / "cli" / "check_sound.py";

// Three quarters at 240 beats a minute (0.75 s): C, a rest, E.
const std::vector<std::string> kEvents = {"c496 P096 e496"};
constexpr double kSongSeconds = 0.75;

// A sound file as check_sound.py reads it.
struct Sound {
    int rate = 0;
    int channels = 0;
    int bits = 0;
    long frames = 0;
    std::vector<int> peaks;  // the loudest sample of each 10 ms
    double seconds() const { return rate > 0 ? static_cast<double>(frames) / rate : 0; }
    // The loudest sample of [from, to) seconds.
    int peak(double from, double to) const {
        int loudest = 0;
        for (auto i = static_cast<std::size_t>(from * 100); i < peaks.size() && i < to * 100; ++i)
            loudest = std::max(loudest, peaks[i]);
        return loudest;
    }
};

Sound ReadSound(const std::string& path, const std::string& input = "") {
    const Outcome r =
        test::RunProgram("/usr/bin/python3", {kCheckSound.string(), path}, {.input = input});
    EXPECT_EQ(r.status, 0) << r.err;
    Sound sound;
    std::istringstream lines(r.out);
    lines >> sound.rate >> sound.channels >> sound.bits >> sound.frames;
    for (int peak; lines >> peak;) sound.peaks.push_back(peak);
    return sound;
}

class PlaybackProgramTest : public ::testing::Test {
protected:
    std::string song(const std::string& name, int bpm, const std::vector<std::string>& events) {
        return m_tmp.write(name, test::SongText({"Test"}, "0", std::to_string(bpm), events));
    }
    Outcome run(const std::vector<std::string>& args, const std::string& input = "") {
        return test::RunProgram(LYRANE_CLI, args, options(input));
    }
    test::RunOptions options(const std::string& input = "") const {
        return {.input = input, .directory = m_dir, .environment = {"LYRANE_AUDIO=silent"}};
    }

    test::TempDir m_tmp{"lyrane-playback"};
    const fs::path& m_dir = m_tmp.path();
};

TEST_F(PlaybackProgramTest, RenderWritesTheRepeatedSongInEachFormat) {
    song("song.lrn", 240, kEvents);
    for (const char* name : {"out.wav", "out.flac", "out.ogg", "OUT.WAV"}) {
        const Outcome r = run({"render", "song.lrn", "-o", name, "--repeat", "3"});
        ASSERT_EQ(r.status, 0) << name << ": " << r.err;
        EXPECT_EQ(r.err, "");
        const Sound sound = ReadSound((m_dir / name).string());
        EXPECT_EQ(sound.rate, 44100) << name;
        EXPECT_EQ(sound.channels, 2) << name;
        EXPECT_EQ(sound.bits, 16) << name;
        // Three playbacks, then at most a few seconds of the notes' release.
        EXPECT_GE(sound.seconds(), 3 * kSongSeconds) << name;
        EXPECT_LE(sound.seconds(), 3 * kSongSeconds + 3.1) << name;
        for (int n = 0; n < 3; ++n) {
            EXPECT_GT(sound.peak(n * kSongSeconds + 0.02, n * kSongSeconds + 0.2), 500)
                << name << ": the C of playback " << n;
            EXPECT_GT(sound.peak(n * kSongSeconds + 0.52, n * kSongSeconds + 0.7), 500)
                << name << ": the E of playback " << n;
        }
    }
}

TEST_F(PlaybackProgramTest, RenderToStandardOutputIsAWholeWavFile) {
    const std::string text = test::SongText({"T"}, "0", "240", kEvents);
    const Outcome r = run({"render", "-", "-o", "-"}, text);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.out.substr(0, 4), "RIFF");
    const Sound sound = ReadSound("-", r.out);
    EXPECT_EQ(static_cast<std::size_t>(sound.frames) * 4 + 44, r.out.size());
    EXPECT_GT(sound.peak(0.02, 0.2), 500);
    EXPECT_TRUE(fs::is_empty(m_dir));
}

TEST_F(PlaybackProgramTest, RenderBesideTheSongAndRefusals) {
    song("tune.lrn", 240, kEvents);
    EXPECT_EQ(run({"render", "tune.lrn"}).status, 0);
    EXPECT_GT(ReadSound((m_dir / "tune.wav").string()).seconds(), kSongSeconds);

    // A song Export to SMF refuses: the same message, status 1, no file.
    song("bad.lrn", 240, {"c496 x496"});
    const Outcome bad = run({"render", "bad.lrn", "-o", "bad.wav"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "bad.lrn:9:6: " + std::string(msg::kDataError) + ": x496\n");
    EXPECT_FALSE(fs::exists(m_dir / "bad.wav"));
}

TEST_F(PlaybackProgramTest, ASongLongerThanTheLimitIsRefusedAtOnce) {
    // 61 quarters at 60 beats a minute: 61 seconds, over one minute.
    std::string quarters;
    for (int i = 0; i < 61; ++i) quarters += "c496 ";
    song("minute.lrn", 60, {quarters});
    test::WriteBytes(m_dir / "old.wav", "old");
    const Outcome over = run({"render", "minute.lrn", "-o", "old.wav", "--max-minutes", "1"});
    EXPECT_EQ(over.status, 1);
    EXPECT_EQ(over.err,
              "minute.lrn: the song plays 1:01 with its repeats, more than "
              "--max-minutes 1\n");
    EXPECT_EQ(test::ReadBytes(m_dir / "old.wav"), "old");
    // An hour by default: a short song repeated past it is refused before a sound is
    // made, however many repeats were asked for.
    song("short.lrn", 240, kEvents);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(run({"render", "short.lrn", "--repeat", "2147483647"}).status, 1);
    EXPECT_FALSE(fs::exists(m_dir / "short.wav"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30))
        << "refused after rendering, not before";
}

TEST_F(PlaybackProgramTest, AFailedRenderLeavesTheOldFile) {
    song("song.lrn", 240, kEvents);
    test::WriteBytes(m_dir / "old.wav", "old");
    const Outcome noFont = run({"render", "song.lrn", "-o", "old.wav", "--soundfont=none.sf2"});
    EXPECT_EQ(noFont.status, 3);
    EXPECT_NE(noFont.err.find("none.sf2"), std::string::npos) << noFont.err;
    EXPECT_EQ(test::ReadBytes(m_dir / "old.wav"), "old");
    // A device that takes no bytes (named by a link, for its extension).
    fs::create_symlink("/dev/full", m_dir / "full.wav");
    const Outcome full = run({"render", "song.lrn", "-o", "full.wav"});
    EXPECT_EQ(full.status, 3);
    EXPECT_EQ(full.err.find("full.wav: " + std::string(msg::kWriteFailed)), 0u) << full.err;
    // A folder that cannot be written.
    fs::create_directory(m_dir / "locked");
    ::chmod((m_dir / "locked").c_str(), 0500);
    if (::access((m_dir / "locked").c_str(), W_OK) != 0) {  // root writes anyway
        EXPECT_EQ(run({"render", "song.lrn", "-o", "locked/x.wav"}).status, 3);
        EXPECT_TRUE(fs::is_empty(m_dir / "locked"));
    }
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"full.wav", "locked", "old.wav", "song.lrn"}));
}

TEST_F(PlaybackProgramTest, PlayReturnsWhenTheSeriesIsDone) {
    song("song.lrn", 480, {"c496 d496"});
    const Outcome r = run({"play", "song.lrn", "--repeat", "2"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The silent output was asked for: no device failed, so there is nothing to tell.
    EXPECT_EQ(r.err, "");
}

TEST_F(PlaybackProgramTest, CtrlCStopsPlayCleanly) {
    song("long.lrn", 60, {"c496 d496 e496 f496 g496 a496"});
    test::RunOptions ctrlC = options();
    // SIGINT starts blocked, so one sent early waits until the program is ready for it.
    ctrlC.blockInterrupt = true;
    test::Process play(LYRANE_CLI, {"play", "long.lrn", "--repeat", "3"}, ctrlC);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    play.signal(SIGINT);
    EXPECT_EQ(play.wait().status, 130);
}

TEST_F(PlaybackProgramTest, AProgramWithoutItsPlaybackPartSaysSo) {
    // The program alone, without the module beside it or in the lib folder.
    fs::copy_file(LYRANE_CLI, m_dir / "lyrane");
    song("song.lrn", 240, kEvents);
    for (const char* command : {"play", "render"}) {
        const Outcome r =
            test::RunProgram((m_dir / "lyrane").string(), {command, "song.lrn"}, options());
        EXPECT_EQ(r.status, 3) << command;
        EXPECT_NE(r.err.find("the playback part cannot be loaded"), std::string::npos) << r.err;
    }
    EXPECT_EQ(test::RunProgram((m_dir / "lyrane").string(), {"smf", "song.lrn"}, options()).status,
              0);
}

}  // namespace
}  // namespace lyrane
