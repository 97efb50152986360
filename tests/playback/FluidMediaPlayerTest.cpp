// The FluidSynth player in real time on the silent output.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include <fluidsynth.h>

#include "TestSongs.h"
#include "playback/FluidMediaPlayer.h"
#include "playback/Repeat.h"
#include "support/Files.h"

namespace lyrane {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test::SmfOf;

SynthesizerStart SilentSynthesizer() {
    return StartSynthesizer({.soundfont = {}, .output = AudioOutput::Silent});
}

// The notifications of a player as the window's thread sees them: queued by the audio
// thread, taken here.
class Notifications {
public:
    explicit Notifications(FluidMediaPlayer& player) : m_player(player) {
        player.setPlaybackEnded([this](FluidMediaPlayer::PlaybackId id) {
            std::lock_guard lock(m_lock);
            m_ids.push_back(id);
            m_changed.notify_all();
        });
    }
    ~Notifications() { m_player.setPlaybackEnded(nullptr); }

    // The next notification of the latest playback (stale ones are dropped, as the
    // window drops them), or false after a generous wait.
    bool next(std::chrono::milliseconds patience = 20s) {
        std::unique_lock lock(m_lock);
        const auto deadline = Clock::now() + patience;
        for (;;) {
            while (!m_ids.empty()) {
                const auto id = m_ids.front();
                m_ids.pop_front();
                if (m_player.isLatestPlayback(id)) {
                    times.push_back(Clock::now());
                    return true;
                }
            }
            if (m_changed.wait_until(lock, deadline) == std::cv_status::timeout && m_ids.empty())
                return false;
        }
    }

    std::vector<Clock::time_point> times;

private:
    FluidMediaPlayer& m_player;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<FluidMediaPlayer::PlaybackId> m_ids;
};

// Runs a series as the window does: count each notification, rewind and play again
// while the repeat count asks. Returns the playbacks counted.
int PlaySeries(FluidMediaPlayer& player, Notifications& notifications, int repeat) {
    int playCount = 0;
    player.play();
    while (notifications.next()) {
        ++playCount;
        if (!ShouldPlayAgain(repeat, playCount, 0)) break;
        player.rewind();
        player.play();
    }
    return playCount;
}

void WaitForNoteOns(const FluidMediaPlayer& player, std::uint64_t count) {
    const auto deadline = Clock::now() + 20s;
    while (player.noteOnsSent() < count && Clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
}

class FluidMediaPlayerTest : public ::testing::Test {
protected:
    std::string write(const std::string& name, const Bytes& bytes) {
        test::WriteBytes(m_tmp / name, bytes);
        return (m_tmp / name).string();
    }

    test::TempDir m_tmp{"lyrane-player"};
    const std::filesystem::path& m_dir = m_tmp.path();
};

TEST_F(FluidMediaPlayerTest, RepeatThreeGivesThreeNotificationsOneSongApart) {
    FluidMediaPlayer player(SilentSynthesizer());
    Notifications notifications(player);
    // Four quarters at 480 beats a minute: half a second.
    player.load(SmfOf({"c496 d496 e496 f496"}, 480));
    const auto start = Clock::now();
    EXPECT_EQ(PlaySeries(player, notifications, 3), 3);
    // Nothing more comes after the series is over.
    EXPECT_FALSE(notifications.next(700ms));
    ASSERT_EQ(notifications.times.size(), 3u);
    // The player runs in real time: each playback takes at least most of the song's
    // length (a lower bound only; a busy machine makes them longer).
    auto before = start;
    for (auto at : notifications.times) {
        EXPECT_GE(at - before, 350ms);
        before = at;
    }
    EXPECT_EQ(player.noteOnsSent(), 12u);
}

TEST_F(FluidMediaPlayerTest, StopEndsThePlaybackWithOneNotification) {
    FluidMediaPlayer player(SilentSynthesizer());
    Notifications notifications(player);
    player.load(SmfOf({"c496 d496 e496 f496 g496 a496 b496 c596"}, 60));  // 8 seconds
    player.play();
    WaitForNoteOns(player, 1);
    player.stop();
    EXPECT_TRUE(notifications.next());
    EXPECT_FALSE(notifications.next(500ms));
    EXPECT_LT(player.noteOnsSent(), 8u);
    // Stopped is stopped: a second Stop changes nothing and sends nothing.
    player.stop();
    EXPECT_FALSE(notifications.next(300ms));
}

TEST_F(FluidMediaPlayerTest, PlayAfterStopGoesOnFromWhereItStopped) {
    FluidMediaPlayer player(SilentSynthesizer());
    Notifications notifications(player);
    player.load(SmfOf({"c496 d496 e496 f496 g496 a496"}, 600));  // 0.1 s a note
    player.play();
    WaitForNoteOns(player, 2);
    player.stop();
    ASSERT_TRUE(notifications.next());
    const auto sounded = player.noteOnsSent();
    ASSERT_LT(sounded, 6u);
    player.play();
    ASSERT_TRUE(notifications.next());
    // The rest of the song, not all of it again (the note cut short may sound again).
    EXPECT_GE(player.noteOnsSent(), 6u);
    EXPECT_LE(player.noteOnsSent(), 7u);
}

TEST_F(FluidMediaPlayerTest, RewindAfterStopPlaysFromTheStart) {
    FluidMediaPlayer player(SilentSynthesizer());
    Notifications notifications(player);
    player.load(SmfOf({"c496 d496 e496 f496 g496 a496"}, 600));
    player.play();
    WaitForNoteOns(player, 2);
    player.stop();
    ASSERT_TRUE(notifications.next());
    const auto sounded = player.noteOnsSent();
    player.rewind();
    player.play();
    ASSERT_TRUE(notifications.next());
    EXPECT_EQ(player.noteOnsSent(), sounded + 6);
}

TEST_F(FluidMediaPlayerTest, ADeletedFileDoesNotStopARepeat) {
    FluidMediaPlayer player(SilentSynthesizer());
    Notifications notifications(player);
    const std::string path = write("song.mid", SmfOf({"c496 d496"}, 480));
    player.setFileName(path);
    player.open();
    player.play();
    std::filesystem::remove(path);
    int playCount = 0;
    while (notifications.next()) {
        if (!ShouldPlayAgain(2, ++playCount, 0)) break;
        player.rewind();
        player.play();
    }
    EXPECT_EQ(playCount, 2);
    EXPECT_EQ(player.noteOnsSent(), 4u);
}

TEST_F(FluidMediaPlayerTest, NothingLoadedRefusesPlayAndStopDoesNothing) {
    FluidMediaPlayer player(SilentSynthesizer());
    EXPECT_THROW(player.play(), MediaPlayerError);
    EXPECT_NO_THROW(player.stop());
    EXPECT_NO_THROW(player.rewind());
    EXPECT_NO_THROW(player.close());
}

TEST_F(FluidMediaPlayerTest, TheLastNoteDiesAwayAndStopSilencesAtOnce) {
    FluidMediaPlayer player(SilentSynthesizer());
    Notifications notifications(player);
    // One eighth of a second: the note ends with the song.
    player.load(SmfOf({"c496"}, 480));
    player.play();
    ASSERT_TRUE(notifications.next());
    // Well inside the note's release, which lasts a few tenths of a second: a note cut
    // at the end would be silent within one buffer.
    std::this_thread::sleep_for(40ms);
    EXPECT_GT(player.synthesizer()->activeVoices(), 0);
    // Between repeats too: the next playback starts while it dies away.
    player.rewind();
    player.play();
    ASSERT_TRUE(notifications.next());
    std::this_thread::sleep_for(40ms);
    EXPECT_GT(player.synthesizer()->activeVoices(), 0);

    player.load(SmfOf({"c496 d496 e496 f496"}, 60));
    player.play();
    WaitForNoteOns(player, 1);
    player.stop();
    // Cut within a buffer or two, where a release would still sound for tenths of a
    // second.
    const auto deadline = Clock::now() + 60ms;
    while (player.synthesizer()->activeVoices() > 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(player.synthesizer()->activeVoices(), 0);
    EXPECT_TRUE(notifications.next());
}

TEST_F(FluidMediaPlayerTest, CloseLeavesNothingToPlay) {
    FluidMediaPlayer player(SilentSynthesizer());
    Notifications notifications(player);
    player.load(SmfOf({"c496 d496 e496 f496"}, 60));
    player.play();
    WaitForNoteOns(player, 1);
    player.close();  // ends the playback without a notification
    EXPECT_FALSE(player.loaded());
    EXPECT_THROW(player.play(), MediaPlayerError);
    EXPECT_FALSE(notifications.next(300ms));
}

TEST_F(FluidMediaPlayerTest, ASynthesizerThatFailedToStartIsTriedAgain) {
    // The first start fails (no such soundfont) and says why; the next load starts a
    // new synthesizer, which works.
    int starts = 0;
    auto start = [&starts] {
        ++starts;
        return StartSynthesizer(
            {.soundfont = starts == 1 ? "/nonexistent/x.sf2" : "", .output = AudioOutput::Silent});
    };
    FluidMediaPlayer player(start(), {.restart = start});
    try {
        player.load(SmfOf({"c496"}, 480));
        ADD_FAILURE() << "loaded without a soundfont";
    } catch (const MediaPlayerError& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/x.sf2"), std::string::npos) << e.what();
    }
    EXPECT_EQ(starts, 1);
    Notifications notifications(player);
    player.load(SmfOf({"c496"}, 480));
    EXPECT_EQ(starts, 2);
    player.play();
    EXPECT_TRUE(notifications.next());
    EXPECT_EQ(player.noteOnsSent(), 1u);
}

TEST_F(FluidMediaPlayerTest, RequiringSoundRefusesTheSilentOutput) {
    // No sound server and no sound card: the system output falls back to the silent one,
    // which a player that must be heard refuses, saying which outputs failed.
    if (std::filesystem::exists("/dev/snd")) GTEST_SKIP() << "this machine has a sound card";
    const char* audio = std::getenv("LYRANE_AUDIO");
    const std::string saved = audio != nullptr ? audio : "";
    ::unsetenv("LYRANE_AUDIO");
    ::setenv("PULSE_SERVER", "unix:/nonexistent/pulse-socket", 1);
    FluidMediaPlayer heard(StartSynthesizer(), {.requireSound = true});
    FluidMediaPlayer silentAllowed(StartSynthesizer());
    std::string reason;
    try {
        heard.load(SmfOf({"c496"}, 480));
    } catch (const MediaPlayerError& e) {
        reason = e.what();
    }
    EXPECT_NO_THROW(silentAllowed.load(SmfOf({"c496"}, 480)));
    ::unsetenv("PULSE_SERVER");
    if (audio != nullptr) ::setenv("LYRANE_AUDIO", saved.c_str(), 1);
    EXPECT_NE(reason.find("pulseaudio: no sound server answered at unix:/nonexistent/pulse-socket"),
              std::string::npos)
        << reason;
    EXPECT_NE(reason.find("alsa"), std::string::npos) << reason;
    EXPECT_EQ(silentAllowed.synthesizer()->outputName(), "silent");
}

TEST_F(FluidMediaPlayerTest, AFailedOpenLeavesNothingLoaded) {
    FluidMediaPlayer player(SilentSynthesizer());
    player.load(SmfOf({"c496"}, 480));
    player.setFileName((m_dir / "missing.mid").string());
    EXPECT_THROW(player.open(), MediaPlayerError);
    EXPECT_FALSE(player.loaded());
    EXPECT_THROW(player.play(), MediaPlayerError);

    player.setFileName(write("text.mid", Bytes{'n', 'o', 't', ' ', 'm', 'i', 'd', 'i'}));
    EXPECT_THROW(player.open(), MediaPlayerError);
    EXPECT_THROW(player.play(), MediaPlayerError);
}

TEST_F(FluidMediaPlayerTest, LoadingAnotherSongMakesTheRunningPlaybackStale) {
    FluidMediaPlayer player(SilentSynthesizer());
    Notifications notifications(player);
    player.load(SmfOf({"c496 d496 e496 f496"}, 60));
    player.play();
    WaitForNoteOns(player, 1);
    player.load(SmfOf({"c496"}, 480));  // ends the long song without a notification
    player.play();
    ASSERT_TRUE(notifications.next());
    EXPECT_FALSE(notifications.next(300ms));
    EXPECT_EQ(player.noteOnsSent(), 2u);
}

TEST_F(FluidMediaPlayerTest, AnEmptySongEndsAtOnce) {
    FluidMediaPlayer player(SilentSynthesizer());
    Notifications notifications(player);
    player.load(SmfOf({}, 120));
    player.play();
    EXPECT_TRUE(notifications.next());
}

TEST(SynthesizerTest, PlayersRunInsideTheRendering) {
    const SynthesizerStart start = SilentSynthesizer();
    const SynthesizerResult& started = start.get();
    ASSERT_TRUE(started.has_value()) << started.error();
    char* source = nullptr;
    ASSERT_EQ(fluid_settings_dupstr((*started)->settings(), "player.timing-source", &source),
              FLUID_OK);
    EXPECT_STREQ(source, "sample");
    fluid_free(source);
}

TEST(SoundfontTest, AnExplicitPathMustExist) {
    EXPECT_FALSE(FindSoundfont("/nonexistent/x.sf2").has_value());
    const auto found = FindSoundfont();
    ASSERT_TRUE(found.has_value()) << found.error();
    EXPECT_TRUE(std::filesystem::exists(*found));
}

TEST(SoundfontTest, TheEnvironmentNamesOneUnlessEmpty) {
    const auto debians = FindSoundfont();
    ASSERT_TRUE(debians.has_value()) << debians.error();
    struct Case {
        const char* value;
        bool found;
        std::string path;
    };
    for (const Case& c : {Case{"/nonexistent/x.sf2", false, ""}, Case{"", true, *debians},
                          Case{debians->c_str(), true, *debians}}) {
        ::setenv("LYRANE_SOUNDFONT", c.value, 1);
        const auto found = FindSoundfont();
        ::unsetenv("LYRANE_SOUNDFONT");
        ASSERT_EQ(found.has_value(), c.found) << '"' << c.value << '"';
        if (c.found) {
            EXPECT_EQ(*found, c.path);
        }
    }
}

TEST(SoundfontTest, NoSoundfontMakesOpenFail) {
    FluidMediaPlayer player(StartSynthesizer({.soundfont = "/nonexistent/x.sf2"}));
    player.setFileName("/nonexistent/song.mid");
    EXPECT_THROW(player.open(), MediaPlayerError);
    EXPECT_THROW(player.play(), MediaPlayerError);
}

TEST(RepeatTest, PlaysMaxOfOneAndTheCount) {
    struct Case {
        std::int32_t repeat;
        int playbacks;
    };
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{-5, 1}, Case{3, 3}}) {
        int playCount = 0;
        while (ShouldPlayAgain(c.repeat, ++playCount, 0)) {
        }
        EXPECT_EQ(playCount, c.playbacks) << c.repeat;
    }
    EXPECT_FALSE(ShouldPlayAgain(3, 1, 1));
}

}  // namespace
}  // namespace lyrane
