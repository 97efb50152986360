#include "song/SmfReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "song/Messages.h"
#include "support/MidiBytes.h"

namespace lyrane {
namespace {

using test::Cut;
using test::Hex;
using test::SmfFile;

}  // namespace

void PrintTo(const SmfNote& n, std::ostream* os) {
    *os << "{" << n.start << ".." << n.end << " ch" << int(n.channel) << " key " << int(n.key)
        << " vel " << int(n.velocity) << "}";
}

namespace {

std::expected<SmfSequence, SmfReadError> Read(const std::vector<std::uint8_t>& bytes) {
    return ReadSmfImage(bytes);
}

// One track of format 0 with every kind of event the reader meets: running status,
// a note-on of velocity 0 as note-off, SysEx in both forms, meta events it skips, a
// program change, a tempo, a name, and bytes after the end of track.
TEST(SmfReader, ReadsTheEventsOfATrack) {
    const auto sequence = Read(SmfFile(0, 480,
                                       {"00 FF 03 04 54 75 6E 65"  // name "Tune"
                                        " 00 FF 51 03 07 A1 20"    // 500,000 us
                                        " 00 F0 04 7E 7F 09 F7"    // SysEx, F7 counted
                                        " 00 C2 28"                // program 40, ch 3
                                        " 00 FF 01 02 68 69"       // a text event
                                        " 00 92 3C 64"             // C, ch 3
                                        " 83 60 3E 50"             // running: D at 480
                                        " 00 3C 00"                // C off at 480
                                        " 60 F7 02 01 02"          // escaped SysEx
                                        " 00 82 3E 40"             // D off at 576
                                        " 81 00 FF 2F 00"          // end at 704
                                        " 00 90 40 40"}));         // after the end
    ASSERT_TRUE(sequence) << static_cast<int>(sequence.error().failure);
    EXPECT_EQ(sequence->format, 0);
    EXPECT_EQ(sequence->division, 480);
    ASSERT_EQ(sequence->tracks.size(), 1u);
    const SmfTrack& track = sequence->tracks[0];
    EXPECT_EQ(track.name, "Tune");
    EXPECT_EQ(track.tempos, (std::vector<SmfTempo>{{0, 500000}}));
    EXPECT_EQ(track.programs, (std::vector<SmfProgram>{{0, 2, 40}}));
    EXPECT_EQ(track.notes, (std::vector<SmfNote>{{0, 480, 2, 60, 100}, {480, 576, 2, 62, 80}}));
    EXPECT_EQ(track.end, 704);
}

TEST(SmfReader, PairsNotesPerTrackChannelAndKey) {
    const auto sequence =
        Read(SmfFile(1, 96,
                     {// Struck again before its note-off: the first C ends there. A note-off with
                      // no note sounding is nothing; a note still sounding ends with the track,
                      // which here has no end-of-track event.
                      "00 90 3C 40  60 90 3C 41  00 80 45 40  60 80 3C 40  00 80 3C 40  00 91 3C "
                      "42  60 91 40 43",
                      // The same key on another track and channel is another note.
                      "30 91 3C 44  30 81 3C 00  00 FF 2F 00"}));
    ASSERT_TRUE(sequence);
    ASSERT_EQ(sequence->tracks.size(), 2u);
    EXPECT_EQ(sequence->tracks[0].notes, (std::vector<SmfNote>{{0, 96, 0, 60, 64},
                                                               {96, 192, 0, 60, 65},
                                                               {192, 288, 1, 60, 66},
                                                               {288, 288, 1, 64, 67}}));
    EXPECT_EQ(sequence->tracks[0].end, 288);
    EXPECT_EQ(sequence->tracks[1].notes, (std::vector<SmfNote>{{48, 96, 1, 60, 68}}));
    EXPECT_FALSE(sequence->tracks[1].name);
}

TEST(SmfReader, SkipsChunksOfOtherTypesAndLongerHeaders) {
    // A header of 8 bytes (two unknown ones at its end) and an unknown chunk between
    // the tracks; bytes after the last track are not looked at.
    std::vector<std::uint8_t> file = test::Chunk("MThd", Hex("00 01 00 02 00 60 AB CD"));
    for (const auto& chunk : {test::Chunk("MTrk", Hex("00 90 30 40 60 80 30 40 00 FF 2F 00")),
                              test::Chunk("XFIH", Hex("01 02 03")),
                              test::Chunk("MTrk", Hex("00 FF 2F 00")), Hex("00 01 02")})
        file.insert(file.end(), chunk.begin(), chunk.end());
    const auto sequence = Read(file);
    ASSERT_TRUE(sequence);
    ASSERT_EQ(sequence->tracks.size(), 2u);
    EXPECT_EQ(sequence->tracks[0].notes, (std::vector<SmfNote>{{0, 96, 0, 48, 64}}));
}

struct FailureCase {
    std::string what;
    std::vector<std::uint8_t> bytes;
    MidiFailure failure;
    std::size_t offset;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.what;
}

class SmfReaderFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(SmfReaderFailure, SaysWhatAndWhere) {
    const auto sequence = Read(GetParam().bytes);
    ASSERT_FALSE(sequence);
    EXPECT_EQ(sequence.error(), (SmfReadError{GetParam().failure, GetParam().offset}));
}

// The track of a file: 14 bytes of header, then MTrk and its length, so the first
// event byte is at offset 22.
std::vector<std::uint8_t> OneTrack(const std::string& events) {
    return SmfFile(0, 96, {events});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SmfReaderFailure,
    ::testing::Values(
        FailureCase{"empty", {}, MidiFailure::NotMidi, 0},
        FailureCase{"a RIFF file", Hex("52 49 46 46 04 00 00 00 52 4D 49 44"), MidiFailure::NotMidi,
                    0},
        FailureCase{"a song file", Hex("4C 59 52 41 4E 45"), MidiFailure::NotMidi, 0},
        FailureCase{"MTh", Hex("4D 54 68"), MidiFailure::Truncated, 0},
        FailureCase{"header without length", Hex("4D 54 68 64 00 00"), MidiFailure::Truncated, 6},
        FailureCase{"header of 5 bytes", Hex("4D 54 68 64 00 00 00 05 00 00 00 01 00"),
                    MidiFailure::BadLength, 4},
        FailureCase{"header cut short", Cut(OneTrack("00 FF 2F 00"), 12), MidiFailure::Truncated,
                    12},
        FailureCase{"format 2", SmfFile(2, 96, {"00 FF 2F 00"}), MidiFailure::UnsupportedFormat, 8},
        FailureCase{"SMPTE 25 frames, 40 ticks", SmfFile(0, 0xE728, {"00 FF 2F 00"}),
                    MidiFailure::SmpteDivision, 12},
        FailureCase{"0 ticks a quarter", SmfFile(0, 0, {"00 FF 2F 00"}), MidiFailure::BadDivision,
                    12},
        // Tracks: the header promises two, the file holds one.
        FailureCase{"a track missing",
                    Hex("4D 54 68 64 00 00 00 06 00 01 00 02 00 60"
                        " 4D 54 72 6B 00 00 00 04 00 FF 2F 00"),
                    MidiFailure::Truncated, 26},
        FailureCase{"a chunk longer than the file", Cut(OneTrack("00 90 30 40 60 80 30 40"), 25),
                    MidiFailure::Truncated, 25},
        FailureCase{"a chunk length of 4 GB",
                    Hex("4D 54 68 64 00 00 00 06 00 00 00 01 00 60 4D 54 72 6B FF FF FF FF 00"),
                    MidiFailure::Truncated, 23},
        // Events running past the end of their chunk.
        FailureCase{"a note cut short", OneTrack("00 90 30"), MidiFailure::BadLength, 25},
        FailureCase{"a delta with no event", OneTrack("00 90 30 40 60"), MidiFailure::BadLength,
                    27},
        FailureCase{"a delta cut short", OneTrack("00 90 30 40 81"), MidiFailure::BadLength, 27},
        FailureCase{"a delta of five bytes", OneTrack("81 81 81 81 01 90 30 40"),
                    MidiFailure::BadLength, 22},
        FailureCase{"a meta longer than its chunk", OneTrack("00 FF 03 10 41 42"),
                    MidiFailure::BadLength, 25},
        FailureCase{"a meta without its type", OneTrack("00 FF"), MidiFailure::BadLength, 24},
        FailureCase{"a SysEx longer than its chunk", OneTrack("00 F0 05 7E 7F"),
                    MidiFailure::BadLength, 24},
        // Bytes that are no event.
        FailureCase{"running status with none before", OneTrack("00 30 40"), MidiFailure::BadEvent,
                    23},
        FailureCase{"a status byte as data", OneTrack("00 90 30 90"), MidiFailure::BadEvent, 25},
        FailureCase{"a system common message", OneTrack("00 F2 00 00"), MidiFailure::BadEvent, 23},
        FailureCase{"a real-time message", OneTrack("00 F8"), MidiFailure::BadEvent, 23}));

TEST(SmfReader, EveryFailureHasItsMessage) {
    const std::vector<std::pair<MidiFailure, std::string_view>> messages = {
        {MidiFailure::NotMidi, msg::kMidiNotMidi},
        {MidiFailure::Truncated, msg::kMidiTruncated},
        {MidiFailure::BadLength, msg::kMidiBadLength},
        {MidiFailure::BadEvent, msg::kMidiBadEvent},
        {MidiFailure::UnsupportedFormat, msg::kMidiFormat},
        {MidiFailure::SmpteDivision, msg::kMidiSmpte},
        {MidiFailure::BadDivision, msg::kMidiBadDivision},
        {MidiFailure::NoSuchTrack, msg::kMidiNoSuchTrack},
        {MidiFailure::BadChannel, msg::kMidiBadChannel},
        {MidiFailure::NoNotes, msg::kMidiNoNotes},
    };
    for (const auto& [failure, message] : messages) EXPECT_EQ(MidiFailureMessage(failure), message);
}

}  // namespace
}  // namespace lyrane
