// The port player sending to a real JACK MIDI port, read back by a JACK client of the
// test that stamps each message on JACK's clock as it arrives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <thread>

#include "JackFixture.h"
#include "TestSongs.h"
#include "playback/Repeat.h"
#include "song/Messages.h"
#include "song/Song.h"
#include "support/Files.h"
#include "support/MidiArrivals.h"
#include "support/MidiBytes.h"

namespace lyrane {
namespace {

using namespace std::chrono_literals;
using test::At;
using test::HexOf;
using test::JackMidiReceiver;
using test::kArrivalToleranceMs;
using test::MsOf;
using test::PortNotifications;
using test::ReceivedMidi;
using Base = test::TimeBase;
using Expected = test::ExpectedMidi;
constexpr double kToleranceMs = kArrivalToleranceMs;

// The bytes of each message as they arrived, and their times from the base.
void ExpectArrivals(const std::vector<ReceivedMidi>& received, std::size_t first, Base base,
                    const std::vector<Expected>& expected) {
    EXPECT_EQ(test::ArrivalMismatches(received, first, base, expected), "");
}

// A song of ours: tone, tempo and event lines.
Bytes SongImage(const std::string& tone, int bpm, std::vector<std::string> events) {
    Song song;
    song.titleLines = {"test"};
    song.tone = tone;
    song.tempo = std::to_string(bpm);
    song.eventLines = std::move(events);
    auto image = BuildSmfImage(song);
    return image ? *image : Bytes();
}

// Calls play() and returns when it was called.
Base Play(MidiPortPlayer& player) {
    const jack_time_t before = JackMidiReceiver::Now();
    player.play();
    return {MsOf(before), MsOf(JackMidiReceiver::Now())};
}

// A series as the window plays it: each notification counts a playback; while the
// repeat count asks for more, rewind and play again. The playbacks counted; `plays`
// gets when each play() was called.
int PlaySeries(MidiPortPlayer& player, PortNotifications& notifications, int repeat,
               std::vector<Base>& plays) {
    int playCount = 0;
    plays.push_back(Play(player));
    while (notifications.next()) {
        if (!ShouldPlayAgain(repeat, ++playCount, 0)) break;
        player.rewind();
        plays.push_back(Play(player));
    }
    return playCount;
}

// Every key struck has been released again.
void ExpectNoNoteLeftOn(const std::vector<ReceivedMidi>& received) {
    EXPECT_EQ(test::NotesLeftOn(received), "");
}

class MidiPortPlayerTest : public test::JackTest {
protected:
    void SetUp() override {
        test::JackTest::SetUp();
        if (IsSkipped()) return;
        m_receiver = std::make_unique<JackMidiReceiver>("lyrane-synth");
        auto output = OpenMidiOutput(m_receiver->portName());
        ASSERT_TRUE(output.has_value()) << output.error().reason;
        m_player = std::make_unique<MidiPortPlayer>(std::move(*output));
    }
    void TearDown() override {
        m_player.reset();
        m_receiver.reset();
    }

    std::vector<ReceivedMidi> received() const { return m_receiver->received(); }

    std::unique_ptr<JackMidiReceiver> m_receiver;
    std::unique_ptr<MidiPortPlayer> m_player;
};

TEST_F(MidiPortPlayerTest, SendsEachMessageWhenTheSongSaysSo) {
    struct Case {
        const char* what;
        Bytes image;
        double endMs;
        std::vector<Expected> expected;
    };
    const Case cases[] = {
        // Tone 5 at 600 beats a minute: 100 ms a quarter of 96 ticks. c4 is key 0x30.
        // The rest makes a gap, a key struck again sounds again, a note of no length
        // is struck and released.
        {"a song of ours",
         SongImage("5", 600, {"c496 d448 P048", "e424 e424 f40"}),
         250,
         {{0, "b0 79 00"},
          {0, "c0 05"},
          {0, "90 30 60"},
          {100, "80 30 40"},
          {100, "90 32 60"},
          {150, "80 32 40"},
          {200, "90 34 60"},
          {225, "80 34 40"},
          {225, "90 34 60"},
          {250, "80 34 40"},
          {250, "90 35 60"},
          {250, "80 35 40"},
          {250, "b0 7b 00"}}},
        // Format 1 at 480 ticks a quarter; the tempo track sets 120,000 microseconds a
        // quarter, then 60,000 from tick 960, and ends at tick 1920 (240 + 120 ms).
        // Channel 3, a note-off of velocity 0 and a note-on of velocity 0 as ends.
        {"a file of another program",
         test::SmfFile(1, 480,
                       {"00 FF 51 03 01 D4 C0  87 40 FF 51 03 00 EA 60  87 40 FF 2F 00",
                        "00 C2 05  00 92 3C 50  83 60 82 3C 00  00 92 3E 50  87 40 92 3E 00"
                        "  00 FF 2F 00"}),
         360,
         {{0, "b2 79 00"},
          {0, "c2 05"},
          {0, "92 3c 50"},
          {120, "82 3c 40"},
          {120, "92 3e 50"},
          {300, "82 3e 40"},
          {360, "b2 7b 00"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_receiver->clear();
        PortNotifications notifications(*m_player);
        m_player->load(c.image);
        m_player->play();
        ASSERT_TRUE(notifications.next());
        ASSERT_TRUE(m_receiver->waitFor(c.expected.size()));
        const auto got = received();
        EXPECT_EQ(got.size(), c.expected.size());
        ExpectArrivals(got, 0, At(got.front().time), c.expected);
        // The notification comes at the song's end (it is stamped on the player's
        // thread, not a cycle later).
        EXPECT_NEAR(MsOf(notifications.times.front()) - MsOf(got.front().time), c.endMs,
                    kToleranceMs);
        EXPECT_FALSE(notifications.next(300ms));
    }
}

TEST_F(MidiPortPlayerTest, RepeatThreeGivesThreePlaybacksAndThreeNotifications) {
    PortNotifications notifications(*m_player);
    // 100 ms a quarter: each playback takes 200 ms.
    m_player->load(SongImage("0", 600, {"c496 e496"}));
    std::vector<Base> plays;
    EXPECT_EQ(PlaySeries(*m_player, notifications, 3, plays), 3);
    EXPECT_FALSE(notifications.next(300ms));
    ASSERT_TRUE(m_receiver->waitFor(3 * 7));
    const auto got = received();
    ASSERT_EQ(got.size(), 3u * 7);
    for (std::size_t playback = 0; playback < 3; ++playback) {
        SCOPED_TRACE(playback);
        // Each playback starts at its play(), which follows the notification of the one
        // before, and its notification comes at its end.
        const Base start = plays[playback];
        if (playback > 0) {
            EXPECT_GE(start.from, MsOf(notifications.times[playback - 1]));
        }
        EXPECT_GE(MsOf(notifications.times[playback]) - start.from, 200 - kToleranceMs);
        EXPECT_LE(MsOf(notifications.times[playback]) - start.to, 200 + kToleranceMs);
        ExpectArrivals(got, playback * 7, start,
                       {{0, "b0 79 00"},
                        {0, "c0 00"},
                        {0, "90 30 60"},
                        {100, "80 30 40"},
                        {100, "90 34 60"},
                        {200, "80 34 40"},
                        {200, "b0 7b 00"}});
    }
    ExpectNoNoteLeftOn(got);
    EXPECT_EQ(m_player->noteOnsSent(), 6u);
}

TEST_F(MidiPortPlayerTest, StopSendsTheNoteOffAtOnceAndNothingAfter) {
    PortNotifications notifications(*m_player);
    // 200 ms a quarter; Stop comes during the second note.
    m_player->load(SongImage("0", 300, {"c496 d496 e496 f496"}));
    m_player->play();
    ASSERT_TRUE(m_receiver->waitFor(5));  // reset, program, c4 on and off, d4 on
    std::this_thread::sleep_for(50ms);
    m_receiver->clear();
    const jack_time_t stopping = JackMidiReceiver::Now();
    m_player->stop();
    const Base stopped{MsOf(stopping), MsOf(JackMidiReceiver::Now())};
    ASSERT_TRUE(notifications.next());
    ASSERT_TRUE(m_receiver->waitFor(2));
    ExpectArrivals(received(), 0, stopped, {{0, "80 32 40"}, {0, "b0 7b 00"}});
    // Nothing follows, not even when the song would have gone on; a second Stop sends
    // nothing and gives no notification.
    m_player->stop();
    EXPECT_FALSE(notifications.next(500ms));
    EXPECT_EQ(received().size(), 2u);
    EXPECT_EQ(m_player->noteOnsSent(), 2u);
}

TEST_F(MidiPortPlayerTest, PlayAfterStopGoesOnFromTheStopAndRewindStartsOver) {
    struct Case {
        bool rewind;
        std::vector<Expected> expected;  // from the second play() on
    };
    // 100 ms a quarter; the first playback is stopped 130 ms in, during d4.
    const Case cases[] = {
        // Going on: controllers reset and the program again, then the notes that start
        // after the stop, each as much later as the song says.
        {false,
         {{0, "b0 79 00"}, {0, "c0 07"}, {70, "90 34 60"}, {170, "80 34 40"}, {170, "b0 7b 00"}}},
        {true,
         {{0, "b0 79 00"},
          {0, "c0 07"},
          {0, "90 30 60"},
          {100, "80 30 40"},
          {100, "90 32 60"},
          {200, "80 32 40"},
          {200, "90 34 60"},
          {300, "80 34 40"},
          {300, "b0 7b 00"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rewind ? "rewind" : "go on");
        PortNotifications notifications(*m_player);
        m_player->load(SongImage("7", 600, {"c496 d496 e496"}));
        m_receiver->clear();
        const Base started = Play(*m_player);
        while (MsOf(JackMidiReceiver::Now()) - started.to < 130) std::this_thread::sleep_for(1ms);
        const double stopping = MsOf(JackMidiReceiver::Now());
        m_player->stop();
        const double stopped = MsOf(JackMidiReceiver::Now());
        ASSERT_TRUE(notifications.next());
        // Up to the stop: reset, program, c4 on and off, d4 on; then d4 off, notes off.
        ASSERT_TRUE(m_receiver->waitFor(7));
        if (c.rewind) m_player->rewind();
        m_receiver->clear();
        const Base resumed = Play(*m_player);
        ASSERT_TRUE(notifications.next());
        ASSERT_TRUE(m_receiver->waitFor(c.expected.size()));
        const auto got = received();
        EXPECT_EQ(got.size(), c.expected.size());
        if (c.rewind) {
            ExpectArrivals(got, 0, resumed, c.expected);
            continue;
        }
        // The set-up at once; the notes as much later than the stop as the song has them
        // after 130 ms, give or take how far from 130 ms the song really was.
        const double earliest = stopping - started.to, latest = stopped - started.from;
        ExpectArrivals(got, 0, resumed, {c.expected[0], c.expected[1]});
        const std::vector<Expected> notes(c.expected.begin() + 2, c.expected.end());
        ExpectArrivals(got, 2, {resumed.from + 130 - latest, resumed.to + 130 - earliest}, notes);
    }
}

TEST_F(MidiPortPlayerTest, LoadingAnotherSongEndsTheSoundingNoteWithoutANotification) {
    PortNotifications notifications(*m_player);
    m_player->load(SongImage("0", 60, {"c496 d496"}));  // a second a note
    m_player->play();
    ASSERT_TRUE(m_receiver->waitFor(3));
    m_receiver->clear();
    m_player->load(SongImage("0", 600, {"e496"}));
    ASSERT_TRUE(m_receiver->waitFor(2));
    const auto silenced = received();
    EXPECT_EQ(HexOf(silenced[0].bytes), "80 30 40");
    EXPECT_EQ(HexOf(silenced[1].bytes), "b0 7b 00");
    m_player->play();
    ASSERT_TRUE(notifications.next());
    EXPECT_FALSE(notifications.next(300ms));
    EXPECT_EQ(m_player->noteOnsSent(), 2u);
}

TEST_F(MidiPortPlayerTest, NothingLoadedRefusesPlayOnly) {
    test::TempDir dir("lyrane-port");
    EXPECT_THROW(m_player->play(), MediaPlayerError);
    // Stop and Rewind with nothing loaded do nothing, as the window's Stop expects.
    EXPECT_NO_THROW(m_player->stop());
    EXPECT_NO_THROW(m_player->rewind());

    // A failed load or open leaves nothing loaded, whatever was loaded before.
    m_player->load(SongImage("0", 600, {"c496"}));
    try {
        m_player->load(Bytes{'n', 'o', 't', ' ', 'm', 'i', 'd', 'i'});
        ADD_FAILURE() << "loaded text";
    } catch (const MediaPlayerError& e) {
        EXPECT_EQ(std::string(e.what()), msg::kMidiNotMidi);
    }
    EXPECT_FALSE(m_player->loaded());
    EXPECT_THROW(m_player->play(), MediaPlayerError);

    m_player->load(SongImage("0", 600, {"c496"}));
    m_player->setFileName((dir / "missing.mid").string());
    EXPECT_THROW(m_player->open(), MediaPlayerError);
    EXPECT_FALSE(m_player->loaded());

    // A file loads whole, and plays after it is gone.
    const auto path = dir / "song.mid";
    test::WriteBytes(path, SongImage("0", 600, {"c496"}));
    m_player->setFileName(path.string());
    m_player->open();
    std::filesystem::remove(path);
    PortNotifications notifications(*m_player);
    m_player->play();
    EXPECT_TRUE(notifications.next());
    EXPECT_EQ(m_player->noteOnsSent(), 1u);
}

TEST_F(MidiPortPlayerTest, ATempoFactorScalesTheTimesAndThePositionFollows) {
    PortNotifications notifications(*m_player);
    m_player->load(SongImage("0", 600, {"c496 d496 e496 f496"}));
    m_player->setTempoFactor(2);  // 50 ms a quarter
    m_player->setTempoFactor(0);  // ignored
    m_player->play();
    ASSERT_TRUE(notifications.next());
    const auto got = received();
    ExpectArrivals(got, 0, At(got.front().time),
                   {{0, "b0 79 00"},
                    {0, "c0 00"},
                    {0, "90 30 60"},
                    {50, "80 30 40"},
                    {50, "90 32 60"},
                    {100, "80 32 40"},
                    {100, "90 34 60"}});
    EXPECT_EQ(m_player->positionTick(), 0);  // the end reached: the start again
    ASSERT_TRUE(m_receiver->waitFor(11));

    // Stopped during the third quarter, the position is in its ticks.
    m_player->setTempoFactor(1);
    m_receiver->clear();
    m_player->play();
    ASSERT_TRUE(m_receiver->waitFor(7));  // e4 struck
    m_player->stop();
    ASSERT_TRUE(notifications.next());
    EXPECT_GE(m_player->positionTick(), 192);
    EXPECT_LT(m_player->positionTick(), 288);
}

// A server of this test alone, so that it can be stopped; no other server is used by
// the process meanwhile (libjack keeps one server's state per process), so ctest runs
// it in a process of its own.
TEST(StoppedServer, EndsThePlaybackAndPlayThenRefuses) {
    if (test::JackTest::ServerStarted())
        GTEST_SKIP() << "runs alone: --gtest_filter=StoppedServer.* (port_tests_stopped_server)";
    auto server = test::JackServer::start("stopped");
    if (!server) GTEST_SKIP() << "no JACK server for the tests: " << server.error();
    auto receiver = std::make_unique<JackMidiReceiver>("lyrane-synth");
    auto output = OpenMidiOutput(receiver->portName());
    ASSERT_TRUE(output.has_value()) << output.error().reason;
    MidiPortPlayer player(std::move(*output));
    PortNotifications notifications(player);
    player.load(SongImage("0", 60, {"c496 d496 e496"}));  // three seconds
    player.play();
    ASSERT_TRUE(receiver->waitFor(3));
    (*server)->stop();
    // The playback ends (its notification) instead of waiting for a JACK that will not
    // come back; Play then says why it cannot.
    EXPECT_TRUE(notifications.next(2s));
    try {
        player.play();
        ADD_FAILURE() << "played to a stopped server";
    } catch (const MediaPlayerError& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with(msg::kMidiPortLost)) << e.what();
    }
}

}  // namespace
}  // namespace lyrane
