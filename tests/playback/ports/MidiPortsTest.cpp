// Listing and opening MIDI ports: on a JACK server of the test's own, and with no MIDI
// system at all (no server, and no ALSA sequencer device on this machine).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "JackFixture.h"
#include "playback/MidiPorts.h"
#include "song/Messages.h"

namespace lyrane {
namespace {

using test::JackMidiReceiver;

bool HasAlsaSequencer() {
    // F_OK asks only whether the device file exists, not whether this process may open it. The
    // tests use the answer to decide how many problems a listing must report, or to skip.
    return ::access("/dev/snd/seq", F_OK) == 0;
}

class MidiPortsTest : public test::JackTest {};

TEST_F(MidiPortsTest, ListsTheInputPortsOfTheServerByTheirJackNames) {
    JackMidiReceiver a("lyrane-synth-a"), b("lyrane-synth-b");
    // Both receivers must exist before the listing is taken, since the list is a value read once
    // and searched for their ports below.
    const MidiPortList list = ListMidiPorts();
    for (const JackMidiReceiver* synth : {&a, &b}) {
        const MidiPort port{MidiSystem::Jack, synth->portName()};
        EXPECT_NE(std::find(list.ports.begin(), list.ports.end(), port), list.ports.end())
            << port.name;
    }
    // JACK's ports come first; our own output is no port to send to.
    EXPECT_TRUE(std::is_partitioned(list.ports.begin(), list.ports.end(), [](const MidiPort& p) {
        // This checks order alone: it also holds when the list has no sequencer ports after
        // JACK's.
        return p.system == MidiSystem::Jack;
    }));
    // The prefix is matched with its capital letter, so the receivers' own "lyrane-synth-..."
    // names do not trip it.
    EXPECT_TRUE(std::none_of(list.ports.begin(), list.ports.end(),
                             [](const MidiPort& p) { return p.name.starts_with("Lyrane"); }));
    if (!HasAlsaSequencer()) {
        // JACK is running here, so the one problem expected is the sequencer's. The ASSERT leaves
        // the test before problems[0] could be read from an empty list.
        ASSERT_EQ(list.problems.size(), 1u);
        EXPECT_TRUE(list.problems[0].starts_with("ALSA sequencer: ")) << list.problems[0];
    }
}

TEST_F(MidiPortsTest, OpensAPortByItsNameOrTheOnlyOneItBegins) {
    JackMidiReceiver a("lyrane-synth-a"), b("lyrane-synth-b");
    struct Case {
        std::string name;
        JackMidiReceiver* opens;  // null: refused
        // Compared only in rows where opens is null; the rows that open a port leave it
        // value-initialised.
        MidiPortFailure failure;
        std::string reasonHas;
    };
    // The two receivers differ only in their last letter, so "lyrane-synth-b" begins one port name
    // while "lyrane-synth" begins both and is refused as ambiguous, with a reason that lists the
    // candidates.
    const Case cases[] = {
        {"lyrane-synth-a:in", &a, {}, ""},
        {"lyrane-synth-b", &b, {}, ""},
        {"lyrane-synth", nullptr, MidiPortFailure::AmbiguousName, "lyrane-synth-b:in"},
        {"nobody:in", nullptr, MidiPortFailure::NoSuchPort, "\"nobody:in\""},
        {"", nullptr, MidiPortFailure::NoSuchPort, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The output lives for one pass of the loop, so it is destroyed before the next name is
        // tried.
        auto output = OpenMidiOutput(c.name);
        if (c.opens == nullptr) {
            ASSERT_FALSE(output.has_value());
            EXPECT_EQ(output.error().failure, c.failure);
            EXPECT_NE(output.error().reason.find(c.reasonHas), std::string::npos)
                << output.error().reason;
            continue;
        }
        ASSERT_TRUE(output.has_value()) << output.error().reason;
        EXPECT_EQ((*output)->port().name, c.opens->portName());
        // Connected: a message sent arrives there, and only there.
        const std::uint8_t noteOn[] = {0x90, 0x3C, 0x60};
        EXPECT_TRUE((*output)->send(noteOn));
        // Delivery runs through JACK's own cycle, so the test waits for the message; front() below
        // needs at least one.
        ASSERT_TRUE(c.opens->waitFor(1));
        EXPECT_EQ(c.opens->received().front().bytes, (std::vector<std::uint8_t>{0x90, 0x3C, 0x60}));
        c.opens->clear();
    }
    // The receiver a was last emptied at the end of its own row, so a message found in it now
    // would have come while another name was being tried. The refused rows send nothing.
    EXPECT_TRUE(a.received().empty());
    EXPECT_TRUE(b.received().empty());
}

TEST(MidiPortsAbsentTest, WithoutAnyMidiSystemNoPortsAndAClearFailure) {
    if (HasAlsaSequencer()) GTEST_SKIP() << "this machine has an ALSA sequencer device";
    const char* before = std::getenv("JACK_DEFAULT_SERVER");
    // The text is copied before setenv, which may invalidate the pointer that getenv returned.
    const std::string restore = before != nullptr ? before : "";
    ::setenv("JACK_DEFAULT_SERVER", "lyrane-no-such-server", 1);
    ::testing::internal::CaptureStderr();
    // Both calls run while the variable names a missing server and stderr is captured. Their
    // results are kept and checked only after both are undone, because a failing ASSERT returns at
    // once and would otherwise leave the changed environment to later tests.
    const MidiPortList list = ListMidiPorts();
    const auto output = OpenMidiOutput("FLUID Synth");
    const std::string stderrText = ::testing::internal::GetCapturedStderr();
    ::setenv("JACK_DEFAULT_SERVER", restore.c_str(), 1);

    EXPECT_TRUE(list.ports.empty());
    // One problem for each MIDI system, JACK's first; the reason checked further down joins them
    // in this same order.
    ASSERT_EQ(list.problems.size(), 2u);
    EXPECT_EQ(list.problems[0], "JACK: no server \"lyrane-no-such-server\" is running");
    // The ALSA library's own words on the missing device.
    EXPECT_TRUE(list.problems[1].starts_with("ALSA sequencer: ")) << list.problems[1];
    EXPECT_NE(list.problems[1].find("/dev/snd/seq"), std::string::npos) << list.problems[1];

    ASSERT_FALSE(output.has_value());
    // With no system reachable the failure is still that of an unknown name; what went wrong with
    // each system is told only in the reason.
    EXPECT_EQ(output.error().failure, MidiPortFailure::NoSuchPort);
    EXPECT_EQ(MidiPortFailureMessage(output.error().failure), msg::kMidiPortNotFound);
    EXPECT_EQ(output.error().reason, "no MIDI port is named \"FLUID Synth\"; " + list.problems[0] +
                                         "; " + list.problems[1]);
    // Quiet: the libraries' complaints became the reason, nothing was printed.
    EXPECT_EQ(stderrText, "");
}

TEST(MidiPortsFindTest, ANamePicksItsPortElseTheOnlyOneItBegins) {
    // Names as the ALSA sequencer gives them (client and port numbers behind) beside
    // JACK's.
    const std::vector<MidiPort> ports = {
        {MidiSystem::Jack, "fluidsynth:midi_00"},
        {MidiSystem::AlsaSequencer, "Midi Through:Midi Through Port-0 14:0"},
        {MidiSystem::AlsaSequencer, "FLUID Synth (4242):Synth input port (4242:0) 128:0"},
        {MidiSystem::AlsaSequencer, "FLUID Synth (4242):Synth input port (4242:0) 128:0 x"},
    };
    struct Case {
        std::string name;
        // Either the index into ports or the failure expected.
        std::expected<std::size_t, MidiPortFailure> picks;
    };
    // "FLUID Synth" begins ports 2 and 3, so it is ambiguous. The full name of port 2 also begins
    // port 3, yet it picks 2 because an equal name wins. "Synth input port" stands only in the
    // middle of names, which does not count as a match.
    const Case cases[] = {
        {"fluidsynth:midi_00", 0},
        {"fluid", 0},  // case counts
        {"Midi Through:Midi Through Port-0", 1},
        {"FLUID Synth (4242):Synth input port (4242:0) 128:0", 2},  // exact beats beginning
        {"FLUID Synth", std::unexpected(MidiPortFailure::AmbiguousName)},
        {"Synth input port", std::unexpected(MidiPortFailure::NoSuchPort)},
        {"", std::unexpected(MidiPortFailure::NoSuchPort)},
    };
    for (const Case& c : cases) {
        const auto found = FindMidiPort(ports, c.name);
        // Tests whether an index is held, not its value, so the rows that expect index 0 take this
        // branch too.
        if (c.picks) {
            ASSERT_TRUE(found.has_value()) << c.name << ": " << found.error().reason;
            EXPECT_EQ(*found, *c.picks) << c.name;
        } else {
            ASSERT_FALSE(found.has_value()) << c.name;
            EXPECT_EQ(found.error().failure, c.picks.error()) << c.name;
        }
    }
}

TEST(MidiPortsFindTest, TheNameRememberedLeavesOutTheSequencersNumbers) {
    struct Case {
        MidiPort port;
        std::string remembered;
    };
    // Only a final space, digits, colon, digits is dropped: "Port-0 14:0" becomes "Port-0", while
    // "(4242:0)" stays. "14:" lacks the second number and "1a:0" has a letter in the first. For "
    // 14:0" nothing would remain, so it is kept whole.
    const Case cases[] = {
        {{MidiSystem::AlsaSequencer, "Midi Through:Midi Through Port-0 14:0"},
         "Midi Through:Midi Through Port-0"},
        {{MidiSystem::AlsaSequencer, "FLUID Synth (4242):Synth input port (4242:0) 128:0"},
         "FLUID Synth (4242):Synth input port (4242:0)"},
        // Nothing that reads as an address at the end: the name whole.
        {{MidiSystem::AlsaSequencer, "Synth:in 14:"}, "Synth:in 14:"},
        {{MidiSystem::AlsaSequencer, "Synth:in 1a:0"}, "Synth:in 1a:0"},
        {{MidiSystem::AlsaSequencer, "Synth:in"}, "Synth:in"},
        {{MidiSystem::AlsaSequencer, " 14:0"}, " 14:0"},
        // JACK's names stay as they are, numbers and all.
        {{MidiSystem::Jack, "a2j:Midi Through [14] (capture): Port-0 14:0"},
         "a2j:Midi Through [14] (capture): Port-0 14:0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MidiPortNameToRemember(c.port), c.remembered) << c.port.name;
        // The port is found again by the name remembered, among others.
        const std::vector<MidiPort> ports = {{MidiSystem::Jack, "other:in"}, c.port};
        // Where the address was dropped, the remembered name is no longer equal to the port's name
        // and has to match as its beginning; the other rows match exactly.
        const auto found = FindMidiPort(ports, MidiPortNameToRemember(c.port));
        // The port sits at index 1, behind another one, so that a failed search, turned into 0 by
        // value_or, cannot pass for a find.
        EXPECT_EQ(found.value_or(0), 1u) << c.port.name;
    }
}

}  // namespace
}  // namespace lyrane
