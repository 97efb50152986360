/*
 * Checks the one-track MIDI image of a song and the functions it rests on: the note name decoder,
 * the event line tokenizer, the track length sum and the plan that lets the image be written in
 * pieces. Expected images are put together from Note, Cat and EmptyTitleImage, which hold the
 * fixed bytes in one place. Tone, tempo, title and notes then vary one at a time around that base.
 * Refusals are checked for their kind and their order: the tone is tested before the notes, and
 * the notes before the size.
 */
#include "song/SmfImage.h"

#include <gtest/gtest.h>

#include "support/HexBytes.h"

#include "song/Messages.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace lyrane {
namespace {

using test::Hex;

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The title comes last and defaults to none, so that most tests can compare with EmptyTitleImage;
// its bytes would otherwise move everything after offset 42.
Song MakeSong(std::vector<std::string> events, std::string tone = "0", std::string tempo = "120",
              std::vector<std::string> title = {}) {
    return Song{std::move(title), std::move(tone), std::move(tempo), std::move(events)};
}

// The image of a song with an empty title, tone 0 and tempo 120, with the given note
// events: the fixed header and set-up events, then the notes and the end of track.
Bytes EmptyTitleImage(const Bytes& notes) {
    // The 26 bytes are 8 for the time signature, 7 for the tempo, 3 for the program, 4 for the
    // empty title and 4 for the end of track. The 22 bytes before them are not counted in a track
    // length.
    const std::uint32_t trackLength = 26 + static_cast<std::uint32_t>(notes.size());
    Bytes header = Hex("4D 54 68 64 00 00 00 06 00 00 00 01 00 60 4D 54 72 6B");
    // MIDI files store the length with its high byte first.
    for (int shift : {24, 16, 8, 0})
        header.push_back(static_cast<std::uint8_t>(trackLength >> shift));
    return Cat({header, Hex("00 FF 58 04 04 02 18 08  00 FF 51 03 07 A1 20  00 C0 00  00 FF 03 00"),
                notes, Hex("00 FF 2F 00")});
}

// One 11-byte note event: note on, the four length bytes, note off.
Bytes Note(std::uint8_t note, std::uint8_t velocity, const std::string& lengthBytes) {
    // The length always takes four bytes, padded with 80 in front, so every note is 11 bytes and
    // sizes can be foretold as 11 times the count. A rest is the same event with velocity 0, which
    // makes no sound but still lets its time pass.
    return Cat({Bytes{0x00, 0x90, note, velocity}, Hex(lengthBytes), Bytes{0x80, note, 0x40}});
}

// The track length 26 (hex) is 38: the 26 fixed bytes, one byte of title and one note of 11.
TEST(SmfImage, WorkedExample) {
    const auto image = BuildSmfImage(MakeSong({"c496"}, "0", "120", {"A"}));
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(*image, Hex("4D 54 68 64  00 00 00 06  00 00  00 01  00 60  4D 54 72 6B  00 00 00 26"
                          "  00 FF 58 04 04 02 18 08  00 FF 51 03 07 A1 20  00 C0 00"
                          "  00 FF 03 01 41  00 90 30 60  80 80 80 60  80 30 40  00 FF 2F 00"));
}

// The 48 bytes are the 14 of the file header, the 8 of the track header and 26 (1A) of events.
TEST(SmfImage, EmptySongIs48Bytes) {
    const auto image = BuildSmfImage(Song{});
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(*image, Hex("4D 54 68 64 00 00 00 06 00 00 00 01 00 60 4D 54 72 6B 00 00 00 1A"
                          " 00 FF 58 04 04 02 18 08 00 FF 51 03 07 A1 20 00 C0 00 00 FF 03 00"
                          " 00 FF 2F 00"));
}

// ---- Tone ----

struct ToneCase {
    std::string tone;
    // Some refused cases pair a bad tone with bad notes, to show that the tone decides which
    // failure is reported.
    std::vector<std::string> events;
    bool accepted;
};

void PrintTo(const ToneCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.tone);
}

class SmfTone : public ::testing::TestWithParam<ToneCase> {};

// An accepted tone is looked for at offset 39: 22 header bytes, 8 of time signature and 7 of tempo
// put the program event at 37, and its number is the third byte.
TEST_P(SmfTone, RangeIsTestedFirst) {
    const ToneCase& c = GetParam();
    const auto image = BuildSmfImage(MakeSong(c.events, c.tone));
    if (c.accepted) {
        ASSERT_TRUE(image.has_value()) << c.tone;
        // Guards the three fixed offsets read below.
        ASSERT_GE(image->size(), 40u);
        EXPECT_EQ((*image)[37], 0x00);
        EXPECT_EQ((*image)[38], 0xC0);
        // std::stoi throws on text without a number, so an accepted case must be empty or numeric;
        // the tone "piano" has a test of its own.
        EXPECT_EQ((*image)[39],
                  static_cast<std::uint8_t>(std::stoi(c.tone.empty() ? "0" : c.tone)));
    } else {
        ASSERT_FALSE(image.has_value()) << c.tone;
        EXPECT_EQ(image.error(), SmfFailure::ToneOutOfRange);
    }
}

// 0 and 127 are the ends of the accepted range, and an empty tone counts as 0. The eleven-digit
// numbers do not fit 32 bits and must be refused, not wrapped round into the range.
INSTANTIATE_TEST_SUITE_P(Cases, SmfTone,
                         ::testing::Values(ToneCase{"128", {}, false}, ToneCase{"-1", {}, false},
                                           ToneCase{"128", {"c0 bad"}, false},
                                           ToneCase{"-1", {" xyz"}, false},
                                           ToneCase{"99999999999", {}, false},
                                           ToneCase{"-99999999999", {}, false},
                                           ToneCase{"127", {}, true}, ToneCase{"0", {}, true},
                                           ToneCase{"", {}, true}, ToneCase{"19", {"c496"}, true}));

TEST(SmfImage, NonNumericToneReadsAsZero) {
    const auto image = BuildSmfImage(MakeSong({}, "piano"));
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(*image, EmptyTitleImage({}));
}

// ---- Tempo ----

struct TempoCase {
    std::string tempo;
    std::string bytes;  // the three tempo bytes at offset 34
};

void PrintTo(const TempoCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.tempo);
}

class SmfTempo : public ::testing::TestWithParam<TempoCase> {};

// With no title and no notes the image is 48 bytes whatever the tempo, and the tempo event lies at
// 30 to 36, its three value bytes last.
TEST_P(SmfTempo, MicrosecondsPerQuarter) {
    const auto image = BuildSmfImage(MakeSong({}, "0", GetParam().tempo));
    ASSERT_TRUE(image.has_value());
    ASSERT_EQ(image->size(), 48u);
    EXPECT_EQ(Bytes(image->begin() + 30, image->begin() + 37),
              Cat({Hex("00 FF 51 03"), Hex(GetParam().bytes)}))
        << GetParam().tempo;
}

// The value is 60,000,000 divided by the tempo with the fraction dropped: 90 gives 666666, or 0A
// 2C 2A. A tempo of 3 would give 20,000,000, more than the 16,777,215 that three bytes hold.
INSTANTIATE_TEST_SUITE_P(
    Cases, SmfTempo,
    ::testing::Values(TempoCase{"120", "07 A1 20"}, TempoCase{"60", "0F 42 40"},
                      TempoCase{"90", "0A 2C 2A"}, TempoCase{"999", "00 EA 9C"},
                      // No tempo, 0 or a negative one: 120 beats per minute.
                      TempoCase{"", "07 A1 20"}, TempoCase{"fast", "07 A1 20"},
                      TempoCase{"0", "07 A1 20"}, TempoCase{"-5", "07 A1 20"},
                      TempoCase{"-99999999999", "07 A1 20"},
                      // 4 is the slowest that fits; 1 to 3 are held at the largest value.
                      TempoCase{"4", "E4 E1 C0"}, TempoCase{"3", "FF FF FF"},
                      TempoCase{"1", "FF FF FF"},
                      // 60,000,000 gives 1; faster ones are held there instead of 0.
                      TempoCase{"60000000", "00 00 01"}, TempoCase{"60000001", "00 00 01"},
                      TempoCase{"99999999999", "00 00 01"}));

// ---- Title ----

struct TitleCase {
    std::size_t size;
    std::string lengthBytes;
};

void PrintTo(const TitleCase& c, std::ostream* os) {
    *os << "title of " << c.size;
}

class SmfTitle : public ::testing::TestWithParam<TitleCase> {};

// Unlike the lengths of notes, the title's length is not padded, so the place where the title
// starts depends on it: 43 plus the bytes of the quantity.
TEST_P(SmfTitle, LengthIsShortestQuantity) {
    const TitleCase& c = GetParam();
    const std::string title(c.size, 'x');
    const auto image = BuildSmfImage(MakeSong({}, "0", "120", {title}));
    ASSERT_TRUE(image.has_value());
    const Bytes length = Hex(c.lengthBytes);
    // The 25 is the 26 of an empty song less its one length byte, which is counted here through
    // length.size().
    const std::size_t trackLength = 25 + length.size() + c.size;
    ASSERT_EQ(image->size(), 22 + trackLength);
    EXPECT_EQ(Bytes(image->begin() + 18, image->begin() + 22),
              (Bytes{static_cast<std::uint8_t>(trackLength >> 24),
                     static_cast<std::uint8_t>(trackLength >> 16),
                     static_cast<std::uint8_t>(trackLength >> 8),
                     static_cast<std::uint8_t>(trackLength)}));
    EXPECT_EQ(Bytes(image->begin() + 40, image->begin() + 43 + length.size()),
              Cat({Hex("00 FF 03"), length}));
    // Whatever lies between the length and the four bytes of the end of track must be the title,
    // so a missing or an extra byte fails too.
    EXPECT_EQ(std::string(image->begin() + 43 + length.size(), image->end() - 4), title);
    EXPECT_EQ(Bytes(image->end() - 4, image->end()), Hex("00 FF 2F 00"));
}

// The sizes lie on both sides of each step where the quantity grows by a byte. Each byte carries 7
// bits: 70000 is 4 * 16384 + 34 * 128 + 112, which gives 84 A2 70.
INSTANTIATE_TEST_SUITE_P(Cases, SmfTitle,
                         ::testing::Values(TitleCase{0, "00"}, TitleCase{1, "01"},
                                           TitleCase{127, "7F"}, TitleCase{128, "81 00"},
                                           TitleCase{191, "81 3F"}, TitleCase{16383, "FF 7F"},
                                           TitleCase{16384, "81 80 00"},
                                           // Longer than a piece of the streamed image.
                                           TitleCase{70000, "84 A2 70"},
                                           TitleCase{2097152, "81 80 80 00"}));

TEST(SmfImage, TrackLengthsOfTitles127And128) {
    // From the size rule: 25 + one or two length bytes + the title.
    const auto short127 = BuildSmfImage(MakeSong({}, "0", "120", {std::string(127, 'a')}));
    const auto long128 = BuildSmfImage(MakeSong({}, "0", "120", {std::string(128, 'a')}));
    ASSERT_TRUE(short127 && long128);
    EXPECT_EQ(Bytes(short127->begin() + 18, short127->begin() + 22), Hex("00 00 00 99"));  // 153
    EXPECT_EQ(Bytes(long128->begin() + 18, long128->begin() + 22), Hex("00 00 00 9B"));    // 155
}

// The length 05 counts the joined bytes, 2 + 0 + 3; the empty line in the middle adds neither a
// byte nor a separator.
TEST(SmfImage, TitleLinesAreJoinedWithNothingBetween) {
    const auto image = BuildSmfImage(MakeSong({}, "0", "120", {"Ab", "", "c d"}));
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(Bytes(image->begin() + 40, image->end() - 4), Hex("00 FF 03 05 41 62 63 20 64"));
}

// ---- Notes ----

struct NotesCase {
    std::vector<std::string> events;
    // Only the note events; EmptyTitleImage puts the set-up events before them and the end of
    // track after them.
    Bytes notes;
};

void PrintTo(const NotesCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.events);
}

class SmfNotes : public ::testing::TestWithParam<NotesCase> {};

// Comparing the whole image also covers the track length, which must grow by 11 for each note.
TEST_P(SmfNotes, EventsInReadingOrder) {
    const auto image = BuildSmfImage(MakeSong(GetParam().events));
    ASSERT_TRUE(image.has_value()) << ::testing::PrintToString(GetParam().events);
    EXPECT_EQ(*image, EmptyTitleImage(GetParam().notes))
        << ::testing::PrintToString(GetParam().events);
}

// The lengths 96 and 0 in the padded four-byte form that Note takes.
const std::string k96 = "80 80 80 60";
const std::string k0 = "80 80 80 00";

// The character after the letter belongs to the name and the number starts after it. So P96 is the
// name P9 with length 6, P096 has length 96, and a token with no digits left has length 0. In
// c4192 the length is 192, or 81 40 after the padding.
INSTANTIATE_TEST_SUITE_P(
    Cases, SmfNotes,
    ::testing::Values(
        NotesCase{{"c496"}, Note(48, 0x60, k96)},
        NotesCase{{"c1 96"}, Note(12, 0x00, k96)},  // c1 is note 12, written as a rest
        NotesCase{{"P096"}, Note(12, 0x00, k96)}, NotesCase{{"P96"}, Note(12, 0x00, "80 80 80 06")},
        NotesCase{{"P 96"}, Note(12, 0x00, k96)}, NotesCase{{"c4"}, Note(48, 0x60, k0)},
        NotesCase{{"c4 96"}, Note(48, 0x60, k96)},
        NotesCase{{"c496P"}, Cat({Note(48, 0x60, k96), Note(12, 0x00, k0)})},
        NotesCase{{"Pc496"}, Cat({Note(12, 0x00, k0), Note(48, 0x60, k96)})},
        NotesCase{{"c496d496"}, Cat({Note(48, 0x60, k96), Note(50, 0x60, k96)})},
        NotesCase{{"c496 d496 e4192"},
                  Cat({Note(48, 0x60, k96), Note(50, 0x60, k96), Note(52, 0x60, "80 80 81 40")})},
        NotesCase{{"C0", "b9"}, Cat({Note(1, 0x60, k0), Note(119, 0x60, k0)})},
        // All twelve pitch letters in octave 5.
        NotesCase{
            {"c5C5d5D5e5f5F5g5G5a5A5b5"},
            Cat({Note(60, 0x60, k0), Note(61, 0x60, k0), Note(62, 0x60, k0), Note(63, 0x60, k0),
                 Note(64, 0x60, k0), Note(65, 0x60, k0), Note(66, 0x60, k0), Note(67, 0x60, k0),
                 Note(68, 0x60, k0), Note(69, 0x60, k0), Note(70, 0x60, k0), Note(71, 0x60, k0)})},
        // Lengths as four-byte quantities, up to the largest one.
        NotesCase{{"c4127", "c4128", "c4268435455"},
                  Cat({Note(48, 0x60, "80 80 80 7F"), Note(48, 0x60, "80 80 81 00"),
                       Note(48, 0x60, "FF FF FF 7F")})},
        NotesCase{{"c416384"}, Note(48, 0x60, "80 81 80 00")},
        NotesCase{{"c4+96"}, Note(48, 0x60, k96)},
        // Empty lines and comment lines are skipped whatever follows the slash.
        NotesCase{{"", "/c0 bad", "c496", "/", "", "// xyz"}, Note(48, 0x60, k96)},
        NotesCase{{"", "/"}, {}},
        // A Shift-JIS character whose bytes are no ASCII letters (\x82\xa0) is ignored.
        NotesCase{{"c496\x82\xa0"}, Note(48, 0x60, k96)}));

// The parameter is the list of event lines itself, which GoogleTest can print without a PrintTo.
class SmfBadNote : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(SmfBadNote, Refused) {
    const auto image = BuildSmfImage(MakeSong(GetParam()));
    ASSERT_FALSE(image.has_value()) << ::testing::PrintToString(GetParam());
    EXPECT_EQ(image.error(), SmfFailure::BadNoteName);
}

// A slash opens a comment only as the first byte of a line, so in "c496 // xyz" the letters after
// it are read as tokens and refused. Bytes before the first letter are a token of their own
// without a note, which is why a leading space or digit is refused as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, SmfBadNote,
    ::testing::Values(
        std::vector<std::string>{"c0"}, std::vector<std::string>{"E4"},
        std::vector<std::string>{"B4"}, std::vector<std::string>{"h4"},
        std::vector<std::string>{"p096"}, std::vector<std::string>{"c"},
        std::vector<std::string>{"c496c"}, std::vector<std::string>{"c496d"},
        std::vector<std::string>{"cd496"}, std::vector<std::string>{"c 496"},
        std::vector<std::string>{" c496"}, std::vector<std::string>{"4c496"},
        std::vector<std::string>{"   "}, std::vector<std::string>{"c496 // xyz"},
        std::vector<std::string>{"c4x96"},
        // A Shift-JIS character with a byte of the value of 'a' (\x82\x61) starts a token.
        std::vector<std::string>{"c496\x82\x61"},
        // The first bad token ends the build even after good lines.
        std::vector<std::string>{"c496", "d496", "e4 96 h"},
        // Lengths the four-byte quantity cannot hold: negative, or 2^28 and more.
        std::vector<std::string>{"c4-96"}, std::vector<std::string>{"P0-1"},
        std::vector<std::string>{"c4268435456"}, std::vector<std::string>{"c499999999999"}));

// ---- Note names and the shared tokenizer ----

struct NameCase {
    std::string name;
    // 0 stands for a name that cannot be used. It is also what c0 would come to, so c0 is refused
    // although C0, note 1, is accepted.
    int note;
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.name);
}

class DecodeName : public ::testing::TestWithParam<NameCase> {};

TEST_P(DecodeName, Number) {
    EXPECT_EQ(DecodeNoteName(GetParam().name), GetParam().note) << GetParam().name;
}

// A note is 12 times the octave plus the step within it: A3 is 36 + 10 = 46 and b9 is 108 + 11 =
// 119. P gives 12 whatever follows it, the same number as c1. E and B have no sharp, so the
// capitals E4 and B4 give 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeName,
    ::testing::Values(NameCase{"c4", 48}, NameCase{"c5", 60}, NameCase{"b9", 119},
                      NameCase{"C0", 1}, NameCase{"c1", 12}, NameCase{"A3", 46}, NameCase{"P", 12},
                      NameCase{"P0", 12}, NameCase{"Px", 12}, NameCase{"c0", 0}, NameCase{"c", 0},
                      NameCase{"cx", 0}, NameCase{"c ", 0}, NameCase{"E4", 0}, NameCase{"B4", 0},
                      NameCase{"p0", 0}, NameCase{"h4", 0}, NameCase{"z4", 0}, NameCase{"44", 0},
                      NameCase{" c", 0}, NameCase{"", 0}, NameCase{"\x82\x61", 0}));

TEST(ScanEventLine, CommentAndEmptyLinesHaveNoTokens) {
    EXPECT_TRUE(ScanEventLine("").empty());
    EXPECT_TRUE(ScanEventLine("/").empty());
    EXPECT_TRUE(ScanEventLine("/c0 h4 E4").empty());
}

// In every case the token texts laid end to end give back the line, spaces included, so an offset
// can point at the exact place of a bad token.
TEST(ScanEventLine, TokensWithOffsetNoteLengthAndWritable) {
    struct Expected {
        std::size_t offset;
        std::string text;
        int note;
        std::int32_t length;
        // True needs both a note other than 0 and a length from 0 to 268435455. The other fields
        // are still filled in when it is false: c0 96 keeps its length 96, and d4-1 keeps its note
        // 50.
        bool writable;
    };
    const std::vector<std::pair<std::string, std::vector<Expected>>> cases = {
        {"c496 d4-1P",
         {{0, "c496 ", 48, 96, true}, {5, "d4-1", 50, -1, false}, {9, "P", 12, 0, true}}},
        {" c496", {{0, " ", 0, 0, false}, {1, "c496", 48, 96, true}}},
        {"   ", {{0, "   ", 0, 0, false}}},
        {"cd496", {{0, "c", 0, 0, false}, {1, "d496", 50, 96, true}}},
        {"c4268435455", {{0, "c4268435455", 48, 268435455, true}}},
        {"c4268435456", {{0, "c4268435456", 48, 268435456, false}}},
        {"P96", {{0, "P96", 12, 6, true}}},
        {"c0 96", {{0, "c0 96", 0, 96, false}}},
    };
    for (const auto& [line, expected] : cases) {
        const std::vector<NoteToken> tokens = ScanEventLine(line);
        // The loop indexes both lists by the same number, so the counts must agree before it
        // starts.
        ASSERT_EQ(tokens.size(), expected.size()) << line;
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            EXPECT_EQ(tokens[i].offset, expected[i].offset) << line << " #" << i;
            EXPECT_EQ(tokens[i].text, expected[i].text) << line << " #" << i;
            EXPECT_EQ(tokens[i].note, expected[i].note) << line << " #" << i;
            EXPECT_EQ(tokens[i].length, expected[i].length) << line << " #" << i;
            EXPECT_EQ(tokens[i].writable, expected[i].writable) << line << " #" << i;
        }
    }
}

TEST(SmfImage, ManyNotesGrowTheImage) {
    // Far more notes than a 7000-byte image would take: the image grows to hold them.
    const std::size_t count = 5000;
    Song song = MakeSong({});
    for (std::size_t i = 0; i < count; ++i) song.eventLines.push_back("c496");
    const auto big = BuildSmfImage(song);
    ASSERT_TRUE(big.has_value());
    ASSERT_EQ(big->size(), 48 + 11 * count);
    // The last 15 bytes are one note of 11 and the end of track of 4.
    EXPECT_EQ(Bytes(big->end() - 15, big->end()), Cat({Note(48, 0x60, k96), Hex("00 FF 2F 00")}));
    const std::size_t trackLength = 26 + 11 * count;
    // The track length is 55026, below 2^24, so the first of its four bytes can be written as a
    // plain 0.
    EXPECT_EQ(Bytes(big->begin() + 18, big->begin() + 22),
              (Bytes{0, static_cast<std::uint8_t>(trackLength >> 16),
                     static_cast<std::uint8_t>(trackLength >> 8),
                     static_cast<std::uint8_t>(trackLength)}));
}

// ---- What a MIDI file cannot say ----

struct SizeCase {
    const char* name;
    std::uint64_t titleSize;
    std::uint64_t notes;
    std::optional<std::uint32_t> trackLength;  // nothing: TooLarge
};

// SmfTrackLength takes only counts, so the 4 GiB limit can be tested here without a song of that
// size.
class SmfSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SmfSizes, TrackLengthOrTooLarge) {
    const SizeCase& c = GetParam();
    const auto length = SmfTrackLength(c.titleSize, c.notes);
    if (c.trackLength) {
        ASSERT_TRUE(length.has_value());
        EXPECT_EQ(*length, *c.trackLength);
    } else {
        ASSERT_FALSE(length.has_value());
        EXPECT_EQ(length.error(), SmfFailure::TooLarge);
    }
}

// The track length is 25 + the title's length quantity + the title + 11 a note; it must
// fit 32 bits, and the title's quantity four bytes (FF FF FF 7F at the most).
INSTANTIATE_TEST_SUITE_P(
    Cases, SmfSizes,
    ::testing::Values(SizeCase{"EmptySong", 0, 0, 26}, SizeCase{"Title128", 128, 0, 155},
                      SizeCase{"LongestTitle", (1u << 28) - 1, 0, 25 + 4 + (1u << 28) - 1},
                      SizeCase{"TitleOneTooLong", 1u << 28, 0, std::nullopt},
                      // 25 + 1 + 21 + 11 * 390451568 = 2^32 - 1
                      SizeCase{"LongestTrack", 21, 390451568, 0xFFFFFFFFu},
                      SizeCase{"TrackOf4GiB", 22, 390451568, std::nullopt},
                      SizeCase{"FarTooManyNotes", 0, std::uint64_t{1} << 62, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SmfImage, ATitleOf2To28BytesIsRefusedAfterTheToneAndTheNotes) {
    // One title of the first size the file cannot say; the checks before it still win.
    Song song = MakeSong({"c496"}, "0", "120", {std::string((std::size_t{1} << 28) - 1, 't')});
    // The plan alone gives the size. The sum is the 22 header bytes, 25 fixed track bytes, 4
    // length bytes, the title and one note.
    const auto longest = PlanSmfImage(song);
    ASSERT_TRUE(longest.has_value());
    EXPECT_EQ(longest->size(), 22u + 25u + 4u + ((1u << 28) - 1) + 11u);
    // The limit holds for the joined lines: neither line is too long by itself, but together they
    // make 2^28 bytes.
    song.titleLines.push_back("t");
    EXPECT_EQ(BuildSmfImage(song).error(), SmfFailure::TooLarge);
    EXPECT_EQ(MessageFor(SmfFailure::TooLarge), msg::kSmfTooLarge);
    // From here on each new fault is added to those already in the song, and the failure reported
    // must change to the one that is tested earlier. The order of these steps therefore matters:
    // with the tone spoilt first, the other two failures could not be seen.
    song.eventLines.push_back("h4");
    EXPECT_EQ(BuildSmfImage(song).error(), SmfFailure::BadNoteName);
    song.tone = "128";
    EXPECT_EQ(BuildSmfImage(song).error(), SmfFailure::ToneOutOfRange);
}

// ---- The image in pieces ----

TEST(SmfImage, WrittenInPiecesItIsTheWholeImage) {
    const std::size_t count = 20000;  // over three pieces of notes
    Song song = MakeSong({});
    Bytes notes;
    std::string line;
    for (std::size_t i = 0; i < count; ++i) {
        // Notes and rests alternate, so that a piece lost, repeated or out of order would show in
        // the comparison. P048 needs no space after it, because the next letter starts a new
        // token.
        line += i % 2 == 0 ? "c496 " : "P048";
        const Bytes note = i % 2 == 0 ? Note(48, 0x60, k96) : Note(12, 0x00, "80 80 80 30");
        notes.insert(notes.end(), note.begin(), note.end());
    }
    song.eventLines = {line};
    const auto plan = PlanSmfImage(song);
    ASSERT_TRUE(plan.has_value());
    EXPECT_EQ(plan->size(), 48 + 11 * count);
    Bytes streamed;
    std::size_t pieces = 0;
    EXPECT_TRUE(WriteSmfImage(song, *plan, [&](std::span<const std::uint8_t> piece) {
        // A piece may pass kSmfPieceSize by 11 bytes, the size of one note event.
        EXPECT_LE(piece.size(), kSmfPieceSize + 11);
        streamed.insert(streamed.end(), piece.begin(), piece.end());
        ++pieces;
        return true;
    }));
    // Makes sure the song was long enough to be split several times; an image handed over in one
    // piece would prove little.
    EXPECT_GT(pieces, 3u);
    EXPECT_EQ(streamed, EmptyTitleImage(notes));
    // A writer that refuses a piece ends the writing there.
    std::size_t offered = 0;
    // The writer accepts the first piece and refuses the second. A count of exactly 2 shows that
    // nothing more was offered after the refusal, and the false result passes the refusal on to
    // the caller.
    EXPECT_FALSE(
        WriteSmfImage(song, *plan, [&](std::span<const std::uint8_t>) { return ++offered < 2; }));
    EXPECT_EQ(offered, 2u);
}

}  // namespace
}  // namespace lyrane
