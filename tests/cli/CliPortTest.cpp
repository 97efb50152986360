// `lyrane play --port` and `--list-ports` run for real, sending to MIDI ports of the
// test on a JACK server of its own (the dummy driver), where a JACK client of the test
// stamps each message on JACK's clock as it arrives.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "song/Messages.h"
#include "support/Files.h"
#include "support/JackMidiReceiver.h"
#include "support/JackTest.h"
#include "support/MidiArrivals.h"
#include "support/RunProgram.h"
#include "support/SongText.h"

namespace lyrane {
namespace {

using test::ExpectedMidi;
using test::JackMidiReceiver;
using test::Outcome;

bool HasAlsaSequencer() {
    return ::access("/dev/snd/seq", F_OK) == 0;
}
const std::string kNoAlsa =
    "lyrane play: ALSA sequencer: open /dev/snd/seq failed: No such file or directory\n";

// The lines of a text, sorted.
std::vector<std::string> SortedLines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    std::sort(lines.begin(), lines.end());
    return lines;
}

class CliPortTest : public test::JackTest {
protected:
    void song(const std::string& name, int bpm, const std::string& tone,
              const std::vector<std::string>& events) {
        m_tmp.write(name, test::SongText({"Test"}, tone, std::to_string(bpm), events));
    }
    test::RunOptions options(std::vector<std::string> environment = {}) const {
        return {.directory = m_tmp.path(), .environment = std::move(environment)};
    }
    Outcome run(const std::vector<std::string>& args,
                std::vector<std::string> environment = {}) const {
        return test::RunProgram(LYRANE_CLI, args, options(std::move(environment)));
    }

    test::TempDir m_tmp{"lyrane-cli-port"};
};

TEST_F(CliPortTest, PlaysTheSeriesOnThePortAsTheSongTimesIt) {
    JackMidiReceiver synth("lyrane-synth");
    // Tone 5, 100 ms a quarter: a note, a rest, a key struck again.
    song("song.lrn", 600, "5", {"c496 P096 e424 e424"});
    const Outcome r = run({"play", "song.lrn", "--port", "lyrane-synth", "--repeat", "2"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::vector<ExpectedMidi> playback = {
        {0, "b0 79 00"},   {0, "c0 05"},      {0, "90 30 60"},
        {100, "80 30 40"}, {200, "90 34 60"}, {225, "80 34 40"},
        {225, "90 34 60"}, {250, "80 34 40"}, {250, "b0 7b 00"},
    };
    const auto got = synth.received();
    ASSERT_EQ(got.size(), 2 * playback.size());
    // Each playback counts from its own first message; the second follows the first's
    // end at once.
    for (std::size_t n = 0; n < 2; ++n) {
        const std::size_t first = n * playback.size();
        EXPECT_EQ(test::ArrivalMismatches(got, first, test::At(got[first].time), playback), "")
            << "playback " << n + 1;
    }
    const double gap = test::MsOf(got[playback.size()].time) - test::MsOf(got[0].time);
    EXPECT_GE(gap, 250 - test::kArrivalToleranceMs);
    EXPECT_LE(gap, 250 + 50);
    EXPECT_EQ(test::NotesLeftOn(got), "");
}

TEST_F(CliPortTest, CtrlCEndsTheSoundingNoteAtOnce) {
    JackMidiReceiver synth("lyrane-synth");
    // A second a quarter: c4 sounds for four.
    song("long.lrn", 60, "0", {"c4384 d4384"});
    test::Process play(LYRANE_CLI, {"play", "long.lrn", "--port=lyrane-synth:in", "--repeat=3"},
                       options());
    ASSERT_TRUE(synth.waitFor(3));  // reset, program, c4 on
    const jack_time_t interrupted = JackMidiReceiver::Now();
    play.signal(SIGINT);
    EXPECT_EQ(play.wait().status, 130);
    // The note-off and All Notes Off, and nothing more: no repeat.
    const auto got = synth.received();
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(test::HexOf(got[3].bytes), "80 30 40");
    EXPECT_EQ(test::HexOf(got[4].bytes), "b0 7b 00");
    // The program looks for Ctrl+C every 50 ms.
    EXPECT_GE(got[3].time, interrupted);
    EXPECT_LE(test::MsOf(got[4].time) - test::MsOf(interrupted), 50 + test::kArrivalToleranceMs);
    EXPECT_EQ(test::NotesLeftOn(got), "");
}

TEST_F(CliPortTest, APortThatCannotBeOpenedIsAFileErrorWithItsReason) {
    JackMidiReceiver a("lyrane-synth-a"), b("lyrane-synth-b");
    song("song.lrn", 600, "0", {"c496"});
    struct Case {
        std::string port;
        std::string_view message;
        std::vector<std::string> reasonHas;
    };
    const Case cases[] = {
        {"nobody:in", msg::kMidiPortNotFound, {"no MIDI port is named \"nobody:in\""}},
        {"lyrane-synth", msg::kMidiPortAmbiguous, {"lyrane-synth-a:in", "lyrane-synth-b:in"}},
    };
    for (const Case& c : cases) {
        const Outcome r = run({"play", "song.lrn", "--port", c.port});
        EXPECT_EQ(r.status, 3) << c.port;
        EXPECT_TRUE(r.err.starts_with("lyrane play: " + std::string(c.message) + ": ")) << r.err;
        for (const std::string& part : c.reasonHas)
            EXPECT_NE(r.err.find(part), std::string::npos) << r.err;
    }
    // With no MIDI system at all, the reasons of both.
    const Outcome none = run({"play", "song.lrn", "--port", "lyrane-synth-a:in"},
                             {"JACK_DEFAULT_SERVER=lyrane-nobody"});
    EXPECT_EQ(none.status, 3);
    EXPECT_NE(none.err.find("JACK: no server \"lyrane-nobody\" is running"), std::string::npos)
        << none.err;
    EXPECT_TRUE(a.received().empty());
    EXPECT_TRUE(b.received().empty());
}

TEST_F(CliPortTest, ListsThePortsOneALineAsTheyAreTyped) {
    JackMidiReceiver a("lyrane-synth-a"), b("lyrane-synth-b");
    const Outcome r = run({"play", "--list-ports"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The server is the test's own: these two are all it has, and the program's own
    // output (none is open) would be no port to send to.
    EXPECT_EQ(SortedLines(r.out), (std::vector<std::string>{a.portName(), b.portName()}));
    if (!HasAlsaSequencer()) {
        EXPECT_EQ(r.err, kNoAlsa);
    }

    // No system that answers: nothing listed, why on standard error, status 3.
    const Outcome none = run({"play", "--list-ports"}, {"JACK_DEFAULT_SERVER=lyrane-nobody"});
    EXPECT_EQ(none.out, "");
    if (!HasAlsaSequencer()) {
        EXPECT_EQ(none.status, 3);
        EXPECT_EQ(none.err,
                  "lyrane play: JACK: no server \"lyrane-nobody\" is running\n" + kNoAlsa);
    }
}

}  // namespace
}  // namespace lyrane
