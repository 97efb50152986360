#include "song/MidiImport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "song/SmfImage.h"
#include "song/Timeline.h"
#include "support/MidiBytes.h"

namespace lyrane {

void PrintTo(const ImportNotice& n, std::ostream* os) {
    *os << "{" << ImportNoticeMessage(n.kind) << " x" << n.count << " at " << n.line << ":"
        << n.column << "}";
}

namespace {

using namespace std::string_literals;
using Kind = ImportNotice::Kind;
using test::Hex;
using test::SmfFile;

std::expected<ImportedSong, MidiImportError> Import(const std::vector<std::uint8_t>& bytes,
                                                    MidiImportOptions options = {}) {
    return ImportMidi(bytes, options);
}

// What a song sounds like: its notes of some length with their start ticks, and its
// length. Rests side by side and notes of no length make no difference to it.
struct Sounding {
    std::vector<std::tuple<std::int64_t, std::int32_t, int>> notes;  // start, length, note
    std::int64_t total = 0;
    friend bool operator==(const Sounding&, const Sounding&) = default;
};

Sounding SoundOf(const Song& song) {
    const Timeline timeline(song);
    Sounding s;
    for (const TimelineToken& t : timeline.tokens())
        if (t.isNote() && t.length > 0) s.notes.emplace_back(t.start, t.length, t.note);
    s.total = timeline.totalTicks();
    return s;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& l : lines) all += l;
    return all;
}

// ---- Songs of ours come back as they sound

struct RoundTrip {
    std::string what;
    Song song;
    std::vector<std::string> lines;  // the import's lines when given, written by hand
};

void PrintTo(const RoundTrip& c, std::ostream* os) {
    *os << c.what;
}

class MidiRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(MidiRoundTrip, ImportOfTheImageSoundsTheSame) {
    const Song& song = GetParam().song;
    const auto image = BuildSmfImage(song);
    ASSERT_TRUE(image);
    const auto imported = ImportMidi(*image);
    ASSERT_TRUE(imported) << static_cast<int>(imported.error().failure);
    EXPECT_EQ(SoundOf(imported->song), SoundOf(song));
    EXPECT_EQ(imported->song.tone, std::to_string(std::stoi(song.tone)));
    EXPECT_EQ(imported->song.tempo, song.tempo);
    EXPECT_EQ(Joined(imported->song.titleLines), Joined(song.titleLines));
    EXPECT_EQ(imported->channel, 1);
    if (!GetParam().lines.empty()) {
        EXPECT_EQ(imported->song.eventLines, GetParam().lines);
    }
    // Its own image imports to itself: nothing is lost a second time.
    const auto again = ImportMidi(*BuildSmfImage(imported->song));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->song, imported->song);
}

INSTANTIATE_TEST_SUITE_P(
    Songs, MidiRoundTrip,
    ::testing::Values(
        RoundTrip{"a scale, one note a line",
                  {{"C major scale"},
                   "0",
                   "120",
                   {"c496", "d496", "e496", "f496", "g496", "a496", "b496", "c5192"}},
                  {"c496 d496 e496 f496", "g496 a496 b496 c5192"}},
        RoundTrip{"rests at the start, between and at the end",
                  {{"Rests"}, "10", "100", {"P096 c448P048 d4192", "P 96 P096 e4288 P0384"}},
                  {"P096 c448 P048 d4192", "P0192 e4288", "P0288", "P096"}},
        RoundTrip{"sharps and the whole range",
                  {{}, "127", "60", {"C0 96 b9 96 A496 F596 c3 1 G8 2"}},
                  {}},
        RoundTrip{"lengths no bar divides",
                  {{"Odd"}, "0", "999", {"c41 d4100 e4283 P07 f4383 g432 a432 b432"}},
                  {}},
        RoundTrip{"notes over bar lines",
                  {{"Long"}, "73", "90", {"c41000 d496 e4384 P0200 f4268435455 g496"}},
                  {}},
        RoundTrip{"a title of two lines in Shift-JIS",
                  {{"\x82\xb3\x82\xad\x82\xe7", "\x82\xb3\x82\xad\x82\xe7"}, "0", "7", {"a448"}},
                  {"a448"}},
        RoundTrip{
            "a long title",
            {{"Twinkle, twinkle, little star, how I wonder what you are"}, "0", "120", {"c496"}},
            {"c496"}}));

TEST(MidiImport, ZeroLengthNotesAreLeftOutAndSaid) {
    const Song song{{}, "0", "120", {"c4 d496 e4 0"}};
    const auto imported = ImportMidi(*BuildSmfImage(song));
    ASSERT_TRUE(imported);
    EXPECT_EQ(imported->song.eventLines, (std::vector<std::string>{"d496"}));
    EXPECT_EQ(imported->notices, (std::vector<ImportNotice>{{Kind::TooShort, 2, -1, 0}}));
    EXPECT_EQ(imported->notesRead, 3u);
}

// ---- Files no song of ours makes

struct FileCase {
    std::string what;
    std::vector<std::uint8_t> file;
    std::vector<std::string> lines;
    std::vector<ImportNotice> notices;
    MidiImportOptions options{};
};

void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.what;
}

class MidiImportFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(MidiImportFile, OneVoiceInBars) {
    const auto imported = Import(GetParam().file, GetParam().options);
    ASSERT_TRUE(imported) << static_cast<int>(imported.error().failure);
    EXPECT_EQ(imported->song.eventLines, GetParam().lines);
    EXPECT_EQ(imported->notices, GetParam().notices);
}

// Notes on channel 1 at 96 ticks a quarter: note-on, delta, note-off.
std::string On(int key, const std::string& delta = "00") {
    char text[32];
    std::snprintf(text, sizeof text, "%s 90 %02X 40 ", delta.c_str(), key);
    return text;
}
std::string Off(int key, const std::string& delta) {
    char text[32];
    std::snprintf(text, sizeof text, "%s 80 %02X 40 ", delta.c_str(), key);
    return text;
}
const std::string kEnd = "00 FF 2F 00";

INSTANTIATE_TEST_SUITE_P(
    Cases, MidiImportFile,
    ::testing::Values(
        // 500 ticks a quarter: ends at 100, 200... are 19.2, 38.4, 57.6, 76.8, 96 ticks,
        // rounded to 19, 38, 58, 77, 96: the five notes still last one quarter.
        FileCase{"rescaled by absolute times",
                 SmfFile(0, 500,
                         {On(60) + Off(60, "64") + On(62) + Off(62, "64") + On(64) + Off(64, "64") +
                          On(65) + Off(65, "64") + On(67) + Off(67, "64") + kEnd}),
                 {"c519 d519 e520 f519 g519"},
                 {}},
        FileCase{"a chord: its highest note",
                 SmfFile(0, 96,
                         {On(60) + On(64) + On(67) + Off(60, "60") + Off(64, "00") + Off(67, "00") +
                          On(62) + Off(62, "60") + kEnd}),
                 {"g596 d596"},
                 {{Kind::Overlapped, 2, -1, 0}}},
        FileCase{"a low note resumed after a higher one",
                 SmfFile(0, 96, {On(60) + On(67, "60") + Off(67, "60") + Off(60, "81 40") + kEnd}),
                 {"c596 g596 c5192"},
                 {{Kind::Overlapped, 1, -1, 0}}},
        FileCase{"a higher note ends inside a lower one struck later",
                 SmfFile(0, 96, {On(67) + On(60, "60") + Off(67, "60") + Off(60, "60") + kEnd}),
                 {"g5192 c596"},
                 {{Kind::Overlapped, 1, -1, 0}}},
        // The same key in two tracks: the one struck last is heard; of two struck at
        // once, the longer.
        FileCase{
            "one key struck again in another track",
            SmfFile(1, 96,
                    {On(60) + Off(60, "81 40") + kEnd, On(60, "60") + Off(60, "81 40") + kEnd}),
            {"c596 c5192"},
            {{Kind::Overlapped, 1, -1, 0}}},
        FileCase{"one key struck at once in two tracks",
                 SmfFile(1, 96, {On(60) + Off(60, "60") + kEnd, On(60) + Off(60, "81 40") + kEnd}),
                 {"c5192"},
                 {{Kind::Overlapped, 1, -1, 0}}},
        // Silence: a rest to the bar's end, the whole bars as one rest, then what is left.
        // A note over a bar line stays on the line of its bar. The song lasts as long as
        // its longest track.
        FileCase{"rests and bars",
                 SmfFile(1, 96,
                         {On(60) + Off(60, "60") + On(62, "8C 00") + Off(62, "60") + kEnd,
                          "92 00 FF 2F 00"}),
                 {"c596 P0288", "P01152", "P096 d596 P0192", "P0384"},
                 {}},
        FileCase{
            "a note over a bar line",
            SmfFile(0, 96, {On(60, "82 20") + Off(60, "81 40") + On(62) + Off(62, "60") + kEnd}),
            {"P0288 c5192", "d596"},
            {}},
        FileCase{"notes the notation cannot write",
                 SmfFile(0, 96,
                         {On(59) + Off(59, "60") + On(0) + Off(0, "60") + On(12) + Off(12, "60") +
                          On(120) + Off(120, "60") + On(127) + Off(127, "60") + kEnd}),
                 {"b496 c296 c296 c996", "g996"},
                 {{Kind::OctaveMoved, 4, 0, 5}}},
        FileCase{"drums only: channel 10 after all",
                 SmfFile(0, 96, {"00 99 24 40 60 89 24 40 " + kEnd}),
                 {"c396"},
                 {}}));

TEST(MidiImport, LengthsBeyondATokenAreCutOrShortened) {
    // A note of 2^28 ticks (a delta of 2^28 - 1 to an empty text event, then 1): the
    // most a token says; the tick left and the 32 after the note are one rest, on the
    // line of its bar.
    const auto note = Import(SmfFile(
        0, 96, {"00 90 3C 40 FF FF FF 7F FF 01 00 01 80 3C 40 20 90 3E 40 60 80 3E 40 " + kEnd}));
    ASSERT_TRUE(note);
    EXPECT_EQ(note->song.eventLines, (std::vector<std::string>{"c5268435455", "P033 d596"}));
    EXPECT_EQ(note->notices, (std::vector<ImportNotice>{{Kind::NoteCut, 1, 0, 0}}));

    // A silence of 2^28 + 96 ticks after a quarter, shortened to 268,435,455: 288 to
    // the first bar's end, the whole bars up to tick 268,435,200 as one rest, and the
    // 351 ticks left on the line of the next note.
    const auto silence = Import(SmfFile(
        0, 96, {"00 90 3C 40 60 80 3C 40 FF FF FF 7F FF 01 00 61 90 3E 40 60 80 3E 40 " + kEnd}));
    ASSERT_TRUE(silence);
    EXPECT_EQ(silence->song.eventLines,
              (std::vector<std::string>{"c596 P0288", "P0268434816", "P0351 d596"}));
    EXPECT_EQ(silence->notices, (std::vector<ImportNotice>{{Kind::SilenceCut, 1, 0, 5}}));
    EXPECT_EQ(SoundOf(silence->song).total, 96 + 268435455 + 96);
}

// ---- Which notes, tone, tempo and title

// A format 1 file as sequencers write it: a conductor track with the sequence name and
// the tempos, then one track per part.
std::vector<std::uint8_t> Band() {
    return SmfFile(
        1, 96,
        {"00 FF 03 04 53 6F 6E 67  00 FF 51 03 07 A1 20  83 00 FF 51 03 09 27 C0 " + kEnd,
         // Piano, channel 1: tone 40 first, 41 later.
         "00 FF 03 05 50 69 61 6E 6F  00 C0 28  00 90 3C 40  60 80 3C 40  00 C0 29 " + kEnd,
         // Drums, channel 10.
         "00 C9 00  00 99 24 40  60 89 24 40 " + kEnd,
         // Bass, channel 2, no name.
         "00 C1 20  00 91 30 40  60 81 30 40 " + kEnd});
}

struct ChoiceCase {
    std::string what;
    MidiImportOptions options;
    std::vector<std::string> lines;
    std::string tone;
    std::vector<std::string> title;
    int channel;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) {
    *os << c.what;
}

class MidiImportChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(MidiImportChoice, ChannelToneAndTitle) {
    const ChoiceCase& c = GetParam();
    const auto imported = Import(Band(), c.options);
    ASSERT_TRUE(imported) << static_cast<int>(imported.error().failure);
    EXPECT_EQ(imported->song.eventLines, c.lines);
    EXPECT_EQ(imported->song.tone, c.tone);
    EXPECT_EQ(imported->song.titleLines, c.title);
    EXPECT_EQ(imported->channel, c.channel);
    // The first tempo, 500,000 us; the later one is said.
    EXPECT_EQ(imported->song.tempo, "120");
    EXPECT_EQ(imported->notices, (std::vector<ImportNotice>{{Kind::TempoChanges, 1, -1, 0}}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MidiImportChoice,
    // The conductor track lasts a bar, and so does every song made of the file.
    ::testing::Values(
        ChoiceCase{"the lowest channel", {}, {"c596 P0288"}, "40", {"Song"}, 1},
        ChoiceCase{"channel 10 asked for", {{}, 10}, {"c396 P0288"}, "0", {"Song"}, 10},
        ChoiceCase{"channel 2 asked for", {{}, 2}, {"c496 P0288"}, "32", {"Song"}, 2},
        ChoiceCase{"a track with a name", {2, {}}, {"c596 P0288"}, "40", {"Piano"}, 1},
        ChoiceCase{"a track without one", {4, {}}, {"c496 P0288"}, "32", {"Song"}, 2},
        ChoiceCase{"track and channel", {2, 1}, {"c596 P0288"}, "40", {"Piano"}, 1}));

TEST(MidiImport, RefusesChoicesWithoutNotes) {
    const std::vector<std::pair<MidiImportOptions, MidiFailure>> cases = {
        {{1, {}}, MidiFailure::NoNotes},     {{5, {}}, MidiFailure::NoSuchTrack},
        {{0, {}}, MidiFailure::NoSuchTrack}, {{{}, 0}, MidiFailure::BadChannel},
        {{{}, 17}, MidiFailure::BadChannel}, {{{}, 3}, MidiFailure::NoNotes},
        {{2, 10}, MidiFailure::NoNotes},
    };
    for (const auto& [options, failure] : cases) {
        const auto imported = Import(Band(), options);
        ASSERT_FALSE(imported);
        EXPECT_EQ(imported.error().failure, failure);
    }
    // No notes at all, or only notes that round to no length at 96 ticks a quarter.
    for (const auto& file : {SmfFile(0, 96, {kEnd}), SmfFile(1, 96, {}),
                             SmfFile(0, 960, {"00 90 3C 40 04 80 3C 40 " + kEnd})}) {
        const auto imported = Import(file);
        ASSERT_FALSE(imported);
        EXPECT_EQ(imported.error().failure, MidiFailure::NoNotes);
    }
    // The reader's failures come with their place.
    const auto bad = Import(Hex("4D 54 68 64 00 00 00 06 00 00 00 01 E7 28"));
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), (MidiImportError{MidiFailure::SmpteDivision, 12}));
}

TEST(MidiImport, TempoInBeatsPerMinuteRoundedHalvesUp) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"07 A1 20", "120"},       // 500,000 us
        {"0A 2C 2B", "90"},        // 666,667: 89.99996
        {"0E A6 00", "63"},        // 960,000: 62.5
        {"04 E2 00", "188"},       // 320,000: 187.5
        {"00 00 01", "60000000"},  // 1 us
        {"FF FF FF", "4"},         // 3.58
        {"00 00 00", "120"},       // no time a quarter: no tempo
    };
    for (const auto& [bytes, bpm] : cases) {
        const auto imported =
            Import(SmfFile(0, 96, {"00 FF 51 03 " + bytes + " 00 90 3C 40 60 80 3C 40 " + kEnd}));
        ASSERT_TRUE(imported);
        EXPECT_EQ(imported->song.tempo, bpm) << bytes;
    }
    // Without a set-tempo: 120.
    const auto none = Import(SmfFile(0, 96, {"00 90 3C 40 60 80 3C 40 " + kEnd}));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->song.tempo, "120");
    EXPECT_EQ(none->song.tone, "0");
}

// ---- Titles

struct TitleCase {
    std::string name;
    std::vector<std::string> lines;
    bool cut = false;
};

void PrintTo(const TitleCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.name);
}

class MidiImportTitle : public ::testing::TestWithParam<TitleCase> {};

TEST_P(MidiImportTitle, LinesOfTheTrackName) {
    const std::string& name = GetParam().name;
    std::string hex;
    char byte[4];
    for (const char c : name) {
        std::snprintf(byte, sizeof byte, "%02X ", static_cast<unsigned char>(c));
        hex += byte;
    }
    std::snprintf(byte, sizeof byte, "%02X ", static_cast<unsigned>(name.size()));
    ASSERT_LT(name.size(), 128u);
    const auto imported = Import(
        SmfFile(0, 96, {"00 FF 03 " + std::string(byte) + hex + On(60) + Off(60, "60") + kEnd}));
    ASSERT_TRUE(imported);
    EXPECT_EQ(imported->song.titleLines, GetParam().lines);
    const bool cut = !imported->notices.empty() && imported->notices.back().kind == Kind::TitleCut;
    EXPECT_EQ(cut, GetParam().cut);
}

const std::string kA0 = "\x82\xa0";  // a double-byte character

std::string Times(const std::string& s, int n) {
    std::string all;
    for (int i = 0; i < n; ++i) all += s;
    return all;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MidiImportTitle,
    ::testing::Values(TitleCase{"Tune", {"Tune"}}, TitleCase{"Tune\0\0"s, {"Tune"}},
                      TitleCase{"Twinkle, twinkle, little star",
                                {"Twinkle, twinkle, ", "little star"}},
                      TitleCase{"Twinkle twinkle little star", {"Twinkle twinkle ", "little star"}},
                      TitleCase{"abcdefghijklmnopqrstuvwxyz", {"abcdefghijklmnopqr", "stuvwxyz"}},
                      TitleCase{Times(kA0, 10), {Times(kA0, 9), kA0}},
                      TitleCase{"a" + Times(kA0, 9), {"a" + Times(kA0, 8), kA0}},
                      TitleCase{"A\0B\tC\r\nD"s, {"AB C  D"}}, TitleCase{")TN tune", {" )TN tune"}},
                      TitleCase{")TNabcdefghijklmnopqrstu", {" )TNabcdefghijklmn", "opqrstu"}},
                      TitleCase{"abcdefghijklmnopqr)TNx", {"abcdefghijklmnopq", "r)TNx"}},
                      TitleCase{std::string(127, 'x'),
                                {std::string(18, 'x'), std::string(18, 'x'), std::string(18, 'x'),
                                 std::string(18, 'x'), std::string(18, 'x'), std::string(18, 'x'),
                                 std::string(18, 'x'), "x"},
                                false},
                      TitleCase{"", {}}));

TEST(MidiImport, ALongTitleIsCutAtNineLines) {
    // A name of 200 bytes (a two-byte length): nine lines of 18 bytes.
    std::vector<std::uint8_t> events = Hex("00 FF 03 81 48");
    events.insert(events.end(), 200, 'x');
    for (const std::uint8_t b : Hex(On(60) + Off(60, "60") + kEnd)) events.push_back(b);
    std::vector<std::uint8_t> file = test::Chunk("MThd", Hex("00 00 00 01 00 60"));
    const auto track = test::Chunk("MTrk", events);
    file.insert(file.end(), track.begin(), track.end());
    const auto imported = Import(file);
    ASSERT_TRUE(imported);
    EXPECT_EQ(imported->song.titleLines, std::vector<std::string>(9, std::string(18, 'x')));
    EXPECT_EQ(imported->notices, (std::vector<ImportNotice>{{Kind::TitleCut, 1, -1, 0}}));
}

}  // namespace
}  // namespace lyrane
