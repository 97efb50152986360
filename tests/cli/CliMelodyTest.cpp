// The real `lyrane` program bringing melodies in and out: import of MIDI files (its own,
// abc2midi's and MuseScore's), transpose, and the MusicXML and ABC scores read by
// MuseScore 3 and abc2midi, whose notes mido compares with those of `lyrane smf`.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "song/Messages.h"
#include "support/Files.h"
#include "support/MidiBytes.h"
#include "support/RealClients.h"
#include "support/RunProgram.h"
#include "support/SongText.h"

namespace lyrane {
namespace {

namespace fs = std::filesystem;
using test::Outcome;
using test::SongText;

// The build supplies the source tree's root as a macro. The fixtures handed to abc2midi and
// MuseScore are found under it, and ListNotes is given it too.
const fs::path kSource = LYRANE_SOURCE_DIR;

// The steps of a test meet in one temporary folder: File puts the input there, Run starts the
// program in it, and Read and Names look at what came out. GoogleTest builds a new fixture object
// for each test, so no test sees another's files.
class CliMelodyTest : public ::testing::Test {
protected:
    // The program starts in m_dir, so a bare name such as "s.lrn" means the test's own folder, and
    // messages that repeat the name can be compared without the folder's path. The input is what
    // the program reads where an argument is "-".
    Outcome Run(const std::vector<std::string>& args, const std::string& input = "") {
        return test::RunProgram(LYRANE_CLI, args, {.input = input, .directory = m_dir});
    }
    fs::path File(const std::string& name, const std::string& bytes) {
        return m_tmp.write(name, bytes);
    }
    // The argument's type picks the overload: song text goes to the one above, MIDI data built as
    // bytes comes here.
    fs::path File(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        test::WriteBytes(m_tmp / name, bytes);
        return m_tmp / name;
    }
    std::string Read(const std::string& name) { return test::ReadBytes(m_dir / name); }
    // A directory iterator gives its entries in no set order, so the names are sorted before a
    // test compares them with a fixed list.
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // m_tmp has to stay declared before m_dir: members are initialised in the order of
    // declaration, and m_dir takes its value from m_tmp.
    test::TempDir m_tmp{"lyrane-cli-melody"};
    const fs::path& m_dir = m_tmp.path();
};

// What standard error holds, whole, after a run that wrote its result to a named file and had
// nothing else to report: the path on one line, then kWillSaveAs without its first character. A
// run that writes to "-" prints none of this.
std::string Saved(const std::string& path) {
    return path + "\n" + std::string(msg::kWillSaveAs.substr(1)) + "\n";
}

// The context is a file name, or a place in it as file:line:column, such as "s.lrn:9:1", with
// columns counted from 1.
std::string Line(const std::string& context, std::string_view message) {
    return context + ": " + std::string(message) + "\n";
}

// ---- import: our own MIDI files come back as the songs they were made of

struct RoundTrip {
    // Becomes the end of the test's name, so it must be unique in the suite and hold just letters,
    // digits and underscores; GoogleTest rejects others.
    const char* name;
    std::vector<std::string> title;
    std::string tone;
    std::string tempo;
    // In c496 the note is c, the octave 4 and the length 96 ticks, a quarter. A capital is the
    // sharp of its letter, and P is a rest, so P048 is a rest of 48 ticks.
    std::vector<std::string> events;
    // What the import gives, from its rules: the title joined as the MIDI file holds
    // it and cut into lines of at most 18 bytes after a blank; one line a bar of 4/4.
    std::vector<std::string> importedTitle;
    // A bar of 4/4 is 4 * 96 = 384 ticks. Cases whose own lines already follow the bars expect
    // here exactly what they put in.
    std::vector<std::string> importedEvents;
};

class CliRoundTrip : public CliMelodyTest, public ::testing::WithParamInterface<RoundTrip> {};

// The song goes out with smf and comes back with import under another name, so the original stays
// untouched. The export steps use ASSERT because the later checks would mean nothing without their
// MIDI files.
TEST_P(CliRoundTrip, ImportOfTheMidiExportGivesTheSameEvents) {
    const RoundTrip& c = GetParam();
    File("s.lrn", SongText(c.title, c.tone, c.tempo, c.events));
    ASSERT_EQ(Run({"smf", "s.lrn"}).status, 0);
    const Outcome imported = Run({"import", "s.mid", "-o", "back.lrn"});
    EXPECT_EQ(imported.status, 0);
    EXPECT_EQ(imported.err, Saved("back.lrn"));  // nothing had to change
    EXPECT_EQ(Read("back.lrn"), SongText(c.importedTitle, c.tone, c.tempo, c.importedEvents));
    // And the song imported makes the very same MIDI file.
    ASSERT_EQ(Run({"smf", "back.lrn"}).status, 0);
    // Equal bytes also show that cutting the title loses nothing: the blank stays at the end of
    // the first line, so joining the lines with nothing between them gives the same text again.
    EXPECT_EQ(Read("back.mid"), Read("s.mid"));
}

const std::string kKaeru = "\x82\xa9\x82\xa6\x82\xe9";  // かえる in Shift-JIS
const std::string kNoUta = "\x82\xcc\x82\xa4\x82\xbd";  // のうた

// The title cases turn on the limit of 18 bytes. The two Shift-JIS lines make 6 + 6 = 12 bytes and
// stay one line, while "Twinkle twinkle " is 16 and the next word would pass 18, so the cut comes
// before it. In OddLengthsAndOneTick 100 + 1 + 283 = 384 fills a bar exactly, which shows that
// lengths are not rounded to usual note values.
INSTANTIATE_TEST_SUITE_P(
    Songs, CliRoundTrip,
    ::testing::Values(
        RoundTrip{"Scale",
                  {"C major scale"},
                  "0",
                  "120",
                  {"c496 d496 e496 f496", "g496 a496 b496 c5192"},
                  {"C major scale"},
                  {"c496 d496 e496 f496", "g496 a496 b496 c5192"}},
        RoundTrip{"SharpsToneTempo",
                  {"Sharps"},
                  "19",
                  "140",
                  {"C496 D496 F496 G496", "A4192 P096 c596"},
                  {"Sharps"},
                  {"C496 D496 F496 G496", "A4192 P096 c596"}},
        // A rest at the start, a note over two bars, a silence of two bars and a beat:
        // to its bar's end, one rest for the whole bar, the beat on the next note's line.
        RoundTrip{"RestsAndLongNotes",
                  {"Long"},
                  "0",
                  "90",
                  {"P048 c4336", "d4768", "e496 P0288", "P0384", "P096 f4288"},
                  {"Long"},
                  {"P048 c4336", "d4768", "e496 P0288", "P0384", "P096 f4288"}},
        RoundTrip{"OddLengthsAndOneTick",
                  {"Odd"},
                  "0",
                  "120",
                  {"c4100 d41 e4283", "f4384"},
                  {"Odd"},
                  {"c4100 d41 e4283", "f4384"}},
        RoundTrip{"TheWholeRange",
                  {"Range"},
                  "127",
                  "300",
                  {"C096 b996 c4192"},
                  {"Range"},
                  {"C096 b996 c4192"}},
        // The export joins the title lines with nothing between them.
        RoundTrip{"TitleLinesJoined",
                  {kKaeru, kNoUta},
                  "0",
                  "120",
                  {"c496 d496 e496 f496"},
                  {kKaeru + kNoUta},
                  {"c496 d496 e496 f496"}},
        RoundTrip{"LongTitleCutAfterABlank",
                  {"Twinkle twinkle little star"},
                  "0",
                  "120",
                  {"c496 c496 g496 g496"},
                  {"Twinkle twinkle ", "little star"},
                  {"c496 c496 g496 g496"}}),
    [](const auto& info) { return std::string(info.param.name); });

// One folder is used throughout, and each step starts from the files the last one left. The
// comment line in the song tells the outcomes apart: a MIDI file carries no such line, so it
// survives a refused import and is gone after a real one.
TEST_F(CliMelodyTest, ImportBesideTheMidiFileNeverReplacesASongUnasked) {
    File("s.lrn", SongText({"Mine"}, "0", "120", {"/ my comments", "c496"}));
    ASSERT_EQ(Run({"smf", "s.lrn"}).status, 0);
    const Outcome kept = Run({"import", "s.mid"});
    EXPECT_EQ(kept.status, 1);
    EXPECT_EQ(kept.err,
              Line("s.lrn", std::string(msg::kSongFileExists) + " (-o s.lrn replaces it)"));
    EXPECT_EQ(Read("s.lrn"), SongText({"Mine"}, "0", "120", {"/ my comments", "c496"}));
    // Named, it is replaced; a MIDI file with no song beside it gets one.
    EXPECT_EQ(Run({"import", "s.mid", "-o", "s.lrn"}).status, 0);
    // The title is still "Mine" because it travelled in the MIDI file. That is also why t.lrn,
    // made after the renaming, equals s.lrn.
    EXPECT_EQ(Read("s.lrn"), SongText({"Mine"}, "0", "120", {"c496"}));
    fs::rename(m_dir / "s.mid", m_dir / "t.mid");
    const Outcome beside = Run({"import", "t.mid"});
    EXPECT_EQ(beside.status, 0);
    EXPECT_EQ(beside.err, Saved("t.lrn"));
    EXPECT_EQ(Read("t.lrn"), Read("s.lrn"));
    // From standard input to standard output.
    const Outcome piped = Run({"import", "-", "-o", "-"}, Read("t.mid"));
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.err, "");
    EXPECT_EQ(piped.out, Read("s.lrn"));
}

TEST_F(CliMelodyTest, ImportSaysWhatItChangedAndWhere) {
    // C4 and E4 struck together for a quarter (E4, MIDI 64, is e5 here; C4 under it is
    // left out whole, so its notice names no token), then MIDI 127, above b9: an octave
    // down, g9.
    File("n.mid", test::SmfFile(0, 96,
                                {"00 90 3C 40 00 90 40 40 60 80 3C 40 00 80 40 40"
                                 " 00 90 7F 40 60 80 7F 40 00 FF 2F 00"}));
    const Outcome r = Run({"import", "n.mid"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err,
              Line("n.mid", std::string(msg::kImportOctaveMoved) + " (1; the first at n.lrn:8:6)") +
                  Line("n.mid", std::string(msg::kImportOverlapped) + " (1)") + Saved("n.lrn"));
    EXPECT_EQ(Read("n.lrn"), SongText({}, "0", "120", {"e596 g996"}));
}

// One file the import must turn down, with any extra options it is run with and the exit status
// and message expected.
struct ImportFailure {
    const char* name;
    std::vector<std::uint8_t> file;
    std::vector<std::string> options;
    int status;
    std::string err;  // after "x.mid: "
};

class CliImportRefuses : public CliMelodyTest,
                         public ::testing::WithParamInterface<ImportFailure> {};

// Listing the whole folder, rather than looking for x.lrn alone, also catches a partly written or
// temporary file left behind.
TEST_P(CliImportRefuses, WithTheMessageAndNoSong) {
    const ImportFailure& c = GetParam();
    File("x.mid", c.file);
    std::vector<std::string> args = {"import", "x.mid"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Outcome r = Run(args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, "x.mid: " + c.err + "\n");
    EXPECT_EQ(Names(), std::vector<std::string>{"x.mid"});
}

// Lets a song's text stand in for a MIDI file. The braces pick the vector's constructor from two
// iterators, since a string's iterators cannot themselves become bytes.
std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// The byte offsets count from the start of the file: 14 bytes of header chunk and 8 of track chunk
// header make 22, so three bytes of events end at 25. In the last two cases the file itself is
// sound and the option is what fails: it has one track, and its notes are on the first channel.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliImportRefuses,
    ::testing::Values(
        ImportFailure{"NotMidi",
                      Bytes(SongText({}, "0", "120", {"c496"})),
                      {},
                      1,
                      std::string(msg::kMidiNotMidi)},
        // The track's chunk promises 8 bytes; the file ends after 3 of them (at 25).
        ImportFailure{"Truncated",
                      test::Cut(test::SmfFile(0, 96, {"00 90 30 40 60 80 30 40"}), 25),
                      {},
                      1,
                      std::string(msg::kMidiTruncated) + " (at byte 25)"},
        // A note-on without its velocity: the event runs past its chunk, which ends at 25.
        ImportFailure{"BogusLength",
                      test::SmfFile(0, 96, {"00 90 30"}),
                      {},
                      1,
                      std::string(msg::kMidiBadLength) + " (at byte 25)"},
        ImportFailure{"Smpte",
                      test::SmfFile(0, 0xE728, {"00 90 30 40 60 80 30 40 00 FF 2F 00"}),
                      {},
                      1,
                      std::string(msg::kMidiSmpte)},
        ImportFailure{"Format2",
                      test::SmfFile(2, 96, {"00 90 30 40 60 80 30 40 00 FF 2F 00"}),
                      {},
                      1,
                      std::string(msg::kMidiFormat)},
        ImportFailure{"NoNotes",
                      test::SmfFile(0, 96, {"00 FF 03 01 41 83 00 FF 2F 00"}),
                      {},
                      1,
                      std::string(msg::kMidiNoNotes)},
        ImportFailure{"NoSuchTrack",
                      test::SmfFile(0, 96, {"00 90 30 40 60 80 30 40 00 FF 2F 00"}),
                      {"--track", "2"},
                      1,
                      std::string(msg::kMidiNoSuchTrack)},
        ImportFailure{"NoNotesOnTheChannel",
                      test::SmfFile(0, 96, {"00 90 30 40 60 80 30 40 00 FF 2F 00"}),
                      {"--channel", "2"},
                      1,
                      std::string(msg::kMidiNoNotes)}),
    [](const auto& info) { return std::string(info.param.name); });

// A file that cannot be read ends with status 3, while one that is read but refused ends with 1.
// The words in brackets are the system's own error texts, so they depend on the platform.
TEST_F(CliMelodyTest, ImportOfFilesThatCannotBeRead) {
    const Outcome missing = Run({"import", "missing.mid"});
    EXPECT_EQ(missing.status, 3);
    EXPECT_EQ(missing.err,
              Line("missing.mid", std::string(msg::kOpenFailed) + " (No such file or directory)"));
    fs::create_directory(m_dir / "dir.mid");
    const Outcome folder = Run({"import", "dir.mid", "-o", "x.lrn"});
    EXPECT_EQ(folder.status, 3);
    EXPECT_EQ(folder.err, Line("dir.mid", std::string(msg::kOpenFailed) + " (Is a directory)"));
    EXPECT_FALSE(fs::exists(m_dir / "x.lrn"));
}

// ---- import: MIDI files that no one here wrote

void ExpectImports(const Outcome& r, const test::FixtureImport& c) {
    // The trace adds the fixture's description to any failure below, which a loop over several
    // fixtures needs to tell them apart.
    SCOPED_TRACE(test::Describe(c));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, SongText(c.title, c.tone, c.tempo, c.lines));
}

// Tests whether a choice is present, not its value, so a track or channel of 0 would still be
// passed on. When neither is set the import is left to choose for itself.
std::vector<std::string> ChoiceOf(const test::FixtureImport& c) {
    std::vector<std::string> args;
    if (c.track) args.insert(args.end(), {"--track", std::to_string(*c.track)});
    if (c.channel) args.insert(args.end(), {"--channel", std::to_string(*c.channel)});
    return args;
}

// Skipped where abc2midi is not installed. Each round writes abc.mid anew over the last one, and a
// failed conversion ends the test, as the import would otherwise read the previous fixture's
// notes.
TEST_F(CliMelodyTest, ImportOfAbc2MidisFiles) {
    if (const std::string why = test::MissingClient(test::kAbc2Midi, "abcmidi"); !why.empty())
        GTEST_SKIP() << why;
    for (const test::FixtureImport& c : test::kAbc2MidiImports) {
        const fs::path mid = m_dir / "abc.mid";
        // Unlike Run, this call sets no folder to work in, so both paths are built from kSource
        // and m_dir.
        const Outcome made = test::RunProgram(
            test::kAbc2Midi,
            {(kSource / "tests/song/fixtures" / c.fixture).string(), "-o", mid.string()});
        ASSERT_EQ(made.status, 0) << made.out;
        std::vector<std::string> args = {"import", mid.string(), "-o", "-"};
        const auto choice = ChoiceOf(c);
        args.insert(args.end(), choice.begin(), choice.end());
        ExpectImports(Run(args), c);
    }
}

// MuseScore converts once and the cases then import the same air.mid with their own track and
// channel. A case added to kMuseScoreImports for another fixture would therefore be compared with
// the wrong file.
TEST_F(CliMelodyTest, ImportOfMuseScoresFile) {
    if (const std::string why = test::MissingClient(test::kMuseScore, "musescore3"); !why.empty())
        GTEST_SKIP() << why;
    const fs::path mid = m_dir / "air.mid";
    const Outcome made =
        test::RunMuseScore(m_tmp, {{kSource / "tests/song/fixtures/air.musicxml", mid}});
    ASSERT_EQ(made.status, 0) << made.err;
    for (const test::FixtureImport& c : test::kMuseScoreImports) {
        std::vector<std::string> args = {"import", "air.mid", "-o", "-"};
        const auto choice = ChoiceOf(c);
        args.insert(args.end(), choice.begin(), choice.end());
        ExpectImports(Run(args), c);
    }
}

// ---- transpose

// Comments, blank lines, blanks and tabs, rests (P and c1), a bad name, a note with a
// bad length, a length behind a blank and Shift-JIS text.
const std::vector<std::string> kMixed = {"/ intro " + kKaeru + " c496", "c496  d448\tP096 c1 48",
                                         "", "e4192 h496 F4 96", "G4-5 b8 96"};

// Up 2, e4 is 52 and becomes 54, F4, and b8 is 107 and becomes 109, C9, with the octave changing
// too. G4-5 has a bad length, yet its name still moves. The comment line, the rests P096 and c1,
// and h496 stay as they are, and so do the blanks and tabs.
TEST_F(CliMelodyTest, TransposeChangesTheNoteNamesAndNothingElse) {
    struct Case {
        std::vector<std::string> amount;
        std::vector<std::string> events;
    };
    // "2" and "+2" must give the same song. With --octaves the number counts twelves, so -1 takes
    // c4 to c3, and 0 has to give the text back unchanged.
    const Case cases[] = {
        {{"2"},
         {"/ intro " + kKaeru + " c496", "d496  e448\tP096 c1 48", "", "F4192 h496 G4 96",
          "A4-5 C9 96"}},
        {{"+2"},
         {"/ intro " + kKaeru + " c496", "d496  e448\tP096 c1 48", "", "F4192 h496 G4 96",
          "A4-5 C9 96"}},
        {{"-3"},
         {"/ intro " + kKaeru + " c496", "a396  b348\tP096 c1 48", "", "C4192 h496 D4 96",
          "f4-5 G8 96"}},
        {{"-1", "--octaves"},
         {"/ intro " + kKaeru + " c496", "c396  d348\tP096 c1 48", "", "e3192 h496 F3 96",
          "G3-5 b7 96"}},
        {{"0"}, kMixed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount.front());
        File("s.lrn", SongText({kKaeru, "t"}, "19", "140", kMixed));
        std::vector<std::string> args = {"transpose", "s.lrn"};
        args.insert(args.end(), c.amount.begin(), c.amount.end());
        args.insert(args.end(), {"-o", "out.lrn"});
        const Outcome r = Run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, Saved("out.lrn"));
        EXPECT_EQ(Read("out.lrn"), SongText({kKaeru, "t"}, "19", "140", c.events));
    }
}

// Order matters here: the in-place run leaves "C496 f496" in s.lrn, and the steps after it start
// from that, not from the song first written.
TEST_F(CliMelodyTest, TransposeToStandardOutputInPlaceOrAFileAndItsNumberAnywhere) {
    File("s.lrn", SongText({}, "0", "120", {"c496 e496"}));
    // Without -o the song file is left alone and the result goes to standard output.
    const Outcome shown = Run({"transpose", "s.lrn", "1"});
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(shown.out, SongText({}, "0", "120", {"C496 f496"}));
    EXPECT_EQ(Read("s.lrn"), SongText({}, "0", "120", {"c496 e496"}));
    const Outcome r = Run({"transpose", "s.lrn", "1", "-o", "s.lrn"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, Saved("s.lrn"));
    EXPECT_EQ(Read("s.lrn"), SongText({}, "0", "120", {"C496 f496"}));
    const Outcome piped = Run({"transpose", "-", "-1"}, Read("s.lrn"));
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.err, "");
    EXPECT_EQ(piped.out, SongText({}, "0", "120", {"c496 e496"}));
    // A negative number is N wherever it stands, never options.
    using Args = std::vector<std::string>;
    // From C4, 49, and f4, 53, down 13 gives 36 and 40, c3 and e3. The spellings cover options
    // before and after the number, a value joined to its option, and "--" ahead of a negative
    // number.
    for (const Args& args : {Args{"transpose", "s.lrn", "-13", "-o", "x.lrn"},
                             Args{"transpose", "-o", "x.lrn", "s.lrn", "-13"},
                             Args{"transpose", "-ox.lrn", "s.lrn", "-13"},
                             Args{"transpose", "s.lrn", "-13", "--output=x.lrn"},
                             Args{"transpose", "-ox.lrn", "--", "s.lrn", "-13"}}) {
        // Without this, a run that wrote nothing could pass on the file left by the spelling
        // before it.
        fs::remove(m_dir / "x.lrn");
        const Outcome moved = Run(args);
        EXPECT_EQ(moved.status, 0) << args[1] << moved.err;
        EXPECT_EQ(Read("x.lrn"), SongText({}, "0", "120", {"c396 e396"})) << args[1];
    }
}

TEST_F(CliMelodyTest, TransposeRefusesANoteOutOfRangeAndNamesEachOne) {
    // A0 up 2 would be 12, c1, which reads as a rest; b9 up 2 is above the range.
    const std::string song = SongText({"T"}, "0", "120", {"A0 96 c496", "/ b996", "d4 96 b996"});
    File("s.lrn", song);
    const Outcome r = Run({"transpose", "s.lrn", "2"});
    EXPECT_EQ(r.status, 1);
    const std::string message(msg::kTransposeOutOfRange);
    EXPECT_EQ(r.err,
              Line("s.lrn:9:1", message + ": A0 96") + Line("s.lrn:11:7", message + ": b996"));
    EXPECT_EQ(Read("s.lrn"), song);  // nothing written
    // Five octaves down is 60 less: A0 (10), c4 (48) and d4 (50) all fall below zero and are named
    // in the order of the file. b9 goes from 119 to 59, b4, which fits, so it is not listed.
    const Outcome low = Run({"transpose", "s.lrn", "-5", "--octaves", "-o", "x.lrn"});
    EXPECT_EQ(low.status, 1);
    EXPECT_EQ(low.err, Line("s.lrn:9:1", message + ": A0 96") +
                           Line("s.lrn:9:7", message + ": c496") +
                           Line("s.lrn:11:1", message + ": d4 96"));
    EXPECT_FALSE(fs::exists(m_dir / "x.lrn"));
}

// ---- the scores in the programs that read them

// Dots, ties over a bar line, rests, sharps, a triplet and an odd length.
const std::string kScoreSong = SongText(
    {"Score"}, "40", "90", {"c4144 d448 e4288 P096", "C5768 P048 g432 a432 b432", "F4100 P0284"});

TEST_F(CliMelodyTest, MuseScorePlaysTheMusicXmlAsSmfDoes) {
    if (const std::string why = test::MissingClient(test::kMuseScore, "musescore3"); !why.empty())
        GTEST_SKIP() << why;
    // In kScoreSong e4288 starts at tick 192 and crosses the bar line at 384, so a score has to
    // tie it. The three notes of 32 ticks share one quarter as a triplet.
    File("s.lrn", kScoreSong);
    const Outcome r = Run({"musicxml", "s.lrn"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, Saved("s.musicxml"));
    ASSERT_EQ(Run({"smf", "s.lrn"}).status, 0);
    const Outcome made = test::RunMuseScore(m_tmp, {{m_dir / "s.musicxml", m_dir / "ms.mid"}});
    ASSERT_EQ(made.status, 0) << made.err;
    // The exit status alone is not relied on: the output is also searched for a complaint about
    // the file.
    EXPECT_EQ((made.out + made.err).find("not a valid MusicXML"), std::string::npos) << made.err;
    const auto listed = test::ListNotes(kSource, {m_dir / "s.mid", m_dir / "ms.mid"});
    // Two empty lists would compare equal, so the notes of our own export are first shown to
    // exist. The results follow the order of the files passed in.
    EXPECT_FALSE(listed[0].notes.empty());
    EXPECT_EQ(listed[1].notes, listed[0].notes);
    EXPECT_EQ(listed[1].program, listed[0].program);
    // A MIDI file holds the tempo as whole microseconds a quarter, and 90 beats a minute gives
    // 666,666.67, which two programs may round differently. Hence the comparison in beats a
    // minute.
    EXPECT_EQ(test::TempoInBpm(listed[1].tempo), test::TempoInBpm(listed[0].tempo));
}

TEST_F(CliMelodyTest, Abc2MidiPlaysTheAbcAsSmfDoes) {
    if (const std::string why = test::MissingClient(test::kAbc2Midi, "abcmidi"); !why.empty())
        GTEST_SKIP() << why;
    // The score passes through standard input and output here, so standard error must stay empty,
    // and the text is then written to s.abc for abc2midi to read.
    const Outcome r = Run({"abc", "-", "-o", "-"}, kScoreSong);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    File("s.abc", r.out);
    File("s.lrn", kScoreSong);
    ASSERT_EQ(Run({"smf", "s.lrn"}).status, 0);
    const Outcome made = test::RunProgram(
        test::kAbc2Midi, {(m_dir / "s.abc").string(), "-o", (m_dir / "abc.mid").string()});
    ASSERT_EQ(made.status, 0) << made.out;
    // Warnings count as failures too, so the ABC has to be read without complaint as well as give
    // the right notes.
    EXPECT_EQ(made.out.find("Error"), std::string::npos) << made.out;
    EXPECT_EQ(made.out.find("Warning"), std::string::npos) << made.out;
    const auto listed = test::ListNotes(kSource, {m_dir / "s.mid", m_dir / "abc.mid"});
    EXPECT_FALSE(listed[0].notes.empty());
    EXPECT_EQ(listed[1].notes, listed[0].notes);
    EXPECT_EQ(listed[1].program, listed[0].program);
    EXPECT_EQ(test::TempoInBpm(listed[1].tempo), test::TempoInBpm(listed[0].tempo));
}

}  // namespace
}  // namespace lyrane
