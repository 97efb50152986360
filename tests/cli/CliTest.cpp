// Runs the real `lyrane` program: exit statuses, messages on standard error, the files
// and streams it writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "song/MemoryEditor.h"
#include "song/Messages.h"
#include "song/PdbImage.h"
#include "song/SmfImage.h"
#include "song/SongFile.h"
#include "support/Files.h"
#include "support/RunProgram.h"
#include "support/SongText.h"

namespace lyrane {
namespace {

namespace fs = std::filesystem;

// LYRANE_SOURCE_DIR is a string macro the build has to supply. The examples are copied into the
// test's directory before lyrane runs on them, because an export goes beside its song by default
// and would otherwise land in the source tree.
const fs::path kExamples = fs::path(LYRANE_SOURCE_DIR) / "examples";

using test::Outcome;
using test::SongText;

// The fixture behind all the tests here. A test writes its songs with Song, starts the program
// with Run, then looks at the Outcome (exit status, standard output, standard error) and at the
// files left in m_dir. Each test has a fixture object of its own, so a test can list the directory
// and expect exact contents. The parameterized suites derive from it and add a case type.
class CliTest : public ::testing::Test {
protected:
    // Runs lyrane with args in the test's directory, input on its standard input.
    Outcome Run(const std::vector<std::string>& args, const std::string& input = "") {
        // LYRANE_CLI is the path of the built program. The working directory is m_dir, so the
        // tests can pass bare file names and expect the same bare names back in the messages.
        return test::RunProgram(LYRANE_CLI, args, {.input = input, .directory = m_dir});
    }

    // The name may hold a folder, as in "sub/ab", and the tests that do so create the folder
    // first. Inside the fixture this method hides the type of the same name, which is why a test
    // that needs the type writes lyrane::Song.
    fs::path Song(const std::string& name, const std::string& bytes) {
        return m_tmp.write(name, bytes);
    }

    test::TempDir m_tmp{"lyrane-cli"};
    // A reference into m_tmp, so m_tmp has to stay declared above it: members are initialized in
    // the order of their declaration.
    const fs::path& m_dir = m_tmp.path();
};

// Builds one expected line of standard error. The context is a file name with or without a
// position: "bad.lrn:18:6" and a message give "bad.lrn:18:6: message" and a newline.
std::string Line(std::string_view context, std::string_view message) {
    return std::string(context) + ": " + std::string(message) + "\n";
}

// --- the Parts' worked examples, byte for byte

TEST_F(CliTest, SmfWorkedExampleByteForByte) {
    Song("a.lrn", SongText({"A"}, "0", "120", {"c496"}));
    const Outcome r = Run({"smf", "a.lrn"});
    EXPECT_EQ(r.status, 0);
    // The notice of the saved file goes to standard error, which leaves standard output free for
    // the data when -o - is given.
    EXPECT_EQ(r.err, "a.mid\nという名前で保存します\n");
    // The table is 60 bytes long. That agrees with the sizes checked further down: 48 bytes, 11
    // for the one note and 1 for the one-letter title.
    const unsigned char expected[] = {
        0x4D, 0x54, 0x68, 0x64, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x01, 0x00, 0x60, 0x4D,
        0x54, 0x72, 0x6B, 0x00, 0x00, 0x00, 0x26, 0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08,
        0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xC0, 0x00, 0x00, 0xFF, 0x03, 0x01, 0x41,
        0x00, 0x90, 0x30, 0x60, 0x80, 0x80, 0x80, 0x60, 0x80, 0x30, 0x40, 0x00, 0xFF, 0x2F, 0x00};
    // The size has to be passed along: the data holds zero bytes, and a string made from the
    // pointer alone would end at the first of them.
    EXPECT_EQ(test::ReadBytes(m_dir / "a.mid"),
              std::string(reinterpret_cast<const char*>(expected), sizeof expected));
}

TEST_F(CliTest, PdbWorkedExampleByteForByte) {
    // The title is "ignored" because the database must not take its name from it: the expected
    // name is "melody", from the song's file name. The events mix a note, a comment, a rest and a
    // longer note, so the text has to be carried over whole.
    Song("melody.lrn", SongText({"ignored"}, "19", "120", {"c496", "/intro", "P48", "e4192"}));
    const Outcome r = Run({"pdb", "melody.lrn"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "melody.PDB\nという名前で保存します\n");
    // The name fills a field of 32 bytes, padded with NULs. resize adds the 26 that "melody"
    // leaves free.
    std::string expected("melody");
    expected.resize(32, '\0');
    const unsigned char rest[] = {
        0x00, 0x00, 0x00, 0x01, 0x3A, 0xD2, 0x9D, 0x24, 0x3A, 0xD2, 0x9D, 0x24, 0x3A, 0xD2,
        0x9D, 0x24, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x4C, 0x52, 0x4E, 0x73, 0x4C, 0x52, 0x4E, 0x65, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x70, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x72, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x74, 0x40, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x76, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x13, 0x00, 0x78,
        0x00, 0x15, 0x63, 0x34, 0x39, 0x36, 0x0A, 0x2F, 0x69, 0x6E, 0x74, 0x72, 0x6F, 0x0A,
        0x50, 0x34, 0x38, 0x0A, 0x65, 0x34, 0x31, 0x39, 0x32, 0x00};
    expected.append(reinterpret_cast<const char*>(rest), sizeof rest);
    // Guards the expected data itself before the comparison: 32 bytes of name and 108 of table
    // make 140. It is also 118 bytes ahead of the event text plus 22 of text: 18 characters, 3
    // line separators and a NUL.
    ASSERT_EQ(expected.size(), 140u);
    EXPECT_EQ(test::ReadBytes(m_dir / "melody.PDB"), expected);
}

// --- the examples: the same bytes as the window's exports

class CliExamples : public CliTest, public ::testing::WithParamInterface<const char*> {};

// Each example is exported twice: once in this process, by reading it into a MemorySongWindow and
// building the images from its editors, and once by the real program. The two must agree byte for
// byte, so a change to one path that misses the other fails here.
TEST_P(CliExamples, ExportLikeTheWindow) {
    const std::string name = GetParam();
    fs::copy_file(kExamples / (name + ".lrn"), m_dir / (name + ".lrn"));
    MemorySongWindow window;
    ASSERT_EQ(ReadSongFile(window, std::fopen((kExamples / (name + ".lrn")).c_str(), "rb")), 0);
    // The type needs its namespace, since the fixture's Song method hides the plain name.
    const lyrane::Song song = SongFromEditors(window);
    const auto smf = BuildSmfImage(song);
    ASSERT_TRUE(smf.has_value());
    // The file name goes in as well as the song, because the database is named after the file and
    // not after the title. It has to be the same name the program is given below, or the two
    // images differ in their first bytes.
    const Bytes pdb = BuildPdbImage(song, name + ".lrn");

    EXPECT_EQ(Run({"check", name + ".lrn"}).status, 0);
    EXPECT_EQ(Run({"smf", name + ".lrn"}).status, 0);
    EXPECT_EQ(test::ReadBytes(m_dir / (name + ".mid")), std::string(smf->begin(), smf->end()));
    EXPECT_EQ(Run({"pdb", name + ".lrn"}).status, 0);
    EXPECT_EQ(test::ReadBytes(m_dir / (name + ".PDB")), std::string(pdb.begin(), pdb.end()));
    // Shift-JIS and all, the tone is a program and every line a sensible length.
    const std::int32_t tone = std::atoi(song.tone.c_str());
    EXPECT_TRUE(tone >= 0 && tone <= 127);
    EXPECT_LE(song.titleLines.size(), 9u);
}

// Each value is the name of a file in examples/ without its .lrn. A new example is not picked up
// by itself: it is compared only once it is added here. With no name generator the tests are
// numbered, so "sharps" is case 1.
INSTANTIATE_TEST_SUITE_P(Examples, CliExamples,
                         ::testing::Values("scale", "sharps", "rests", "japanese"));

// The search includes the line breaks on both sides, so the title has to be a whole line, with
// CRLF endings. An editor that saves the example as UTF-8 or with bare newlines breaks this test.
TEST_F(CliTest, TheJapaneseExampleHasAShiftJisTitle) {
    const std::string file = test::ReadBytes(kExamples / "japanese.lrn");
    // かえるのうた in Shift-JIS, on the line after the title marker.
    EXPECT_NE(file.find("\r\n\x82\xa9\x82\xa6\x82\xe9\x82\xcc\x82\xa4\x82\xbd\r\n"),
              std::string::npos);
}

// --- streams

TEST_F(CliTest, StandardInputAndOutput) {
    const std::string song = SongText({"A"}, "0", "120", {"c496"});
    Song("a.lrn", song);
    const Outcome file = Run({"smf", "a.lrn", "-o", "-"});
    EXPECT_EQ(file.status, 0);
    // With -o - no file is saved, so there is no notice either.
    EXPECT_EQ(file.err, "");
    // 48 bytes, 1 for the title "A" and 11 for the note.
    EXPECT_EQ(file.out.size(), 60u);
    const Outcome piped = Run({"smf", "-", "-o", "-"}, song);
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.out, file.out);
    EXPECT_FALSE(fs::exists(m_dir / "a.mid"));

    // The database from standard input is named after the file it goes to.
    EXPECT_EQ(Run({"pdb", "-", "-o", "tune.PDB"}, song).status, 0);
    // The length 5 is given so that the NUL after "tune" is compared too. Without that byte a
    // longer name that begins with "tune" would also pass.
    EXPECT_EQ(test::ReadBytes(m_dir / "tune.PDB").substr(0, 5), std::string("tune\0", 5));
    // The first dash is the value of -o, the second is the song. With standard input and standard
    // output there is no file name to take, so the whole name field stays zero.
    const Outcome pdb = Run({"pdb", "-o", "-", "-"}, song);
    EXPECT_EQ(pdb.status, 0);
    EXPECT_EQ(pdb.out.substr(0, 32), std::string(32, '\0'));
}

TEST_F(CliTest, ALargeImageIsWrittenInPiecesThatAnotherReaderTakesWhole) {
    // 6000 notes make an image of several pieces, to a file and to standard output.
    std::string line;
    // Every third event is a rest, so 6000 events hold 4000 notes and 2000 rests. They stay on one
    // line on purpose: as lines of their own they would bring in the warning about too many lines,
    // which is another test's subject.
    for (int i = 0; i < 6000; ++i) line += i % 3 == 2 ? "P048 " : "c496 ";
    Song("big.lrn", SongText({"Big"}, "19", "90", {line, "e4192"}));
    EXPECT_EQ(Run({"smf", "big.lrn"}).status, 0);
    const Outcome piped = Run({"smf", "big.lrn", "-o", "-"});
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.out, test::ReadBytes(m_dir / "big.mid"));
    // 48 fixed bytes, 3 for the title "Big", and 11 for each of 6001 events: the 6000 of the loop
    // and the closing e4192. A rest takes as much room as a note, because it is written as a note
    // too, with velocity 0. That makes 66062 bytes.
    EXPECT_EQ(piped.out.size(), 48u + 3u + 11u * 6001u);
    const Outcome mido = test::RunProgram(
        "/usr/bin/python3", {"-c",
                             "import mido, sys\n"
                             "m = mido.MidiFile(sys.argv[1])\n"
                             "on = [e for e in m.tracks[0] if e.type == 'note_on']\n"
                             "print(len(on), sum(e.velocity == 0 for e in on), m.tracks[0].name)",
                             (m_dir / "big.mid").string()});
    EXPECT_EQ(mido.status, 0) << mido.err;
    // 6001 note-ons, of which the 2000 with velocity 0 are the rests. Were rests written as bare
    // gaps, the first number would be 4001 and the second 0.
    EXPECT_EQ(mido.out, "6001 2000 Big\n");
}

TEST_F(CliTest, OutputOptionAndReplacing) {
    Song("a.lrn", SongText({}, "0", "120", {"c496"}));
    fs::create_directory(m_dir / "out");
    // An old file with a mode of its own. The export must replace its contents and keep its mode,
    // whether it writes a new file and renames it or writes in place.
    test::WriteBytes(m_dir / "out" / "x.mid", "old");
    ::chmod((m_dir / "out" / "x.mid").c_str(), 0640);
    const Outcome r = Run({"smf", "-o", "out/x.mid", "a.lrn"});
    EXPECT_EQ(r.status, 0);
    // The notice repeats the path as it was typed, folder included.
    EXPECT_EQ(r.err, "out/x.mid\nという名前で保存します\n");
    // The song has no title, so this is the bare 48 bytes and one note of 11.
    EXPECT_EQ(fs::file_size(m_dir / "out" / "x.mid"), 48u + 11u);
    struct stat st {};
    ::stat((m_dir / "out" / "x.mid").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // One entry in the folder: the export itself, with no temporary file left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir / "out"), fs::directory_iterator()), 1);
}

// The default output is the song's name with its extension exchanged. For x.mid that would be the
// song itself, so the extension is added instead and gives x.mid.mid. A name without an extension,
// sub/ab, just gains one.
TEST_F(CliTest, TheDefaultOutputIsNeverTheSongAndStaysInItsFolder) {
    const std::string song = SongText({}, "0", "120", {"c496"});
    Song("x.mid", song);
    fs::create_directory(m_dir / "sub");
    Song("sub/ab", song);
    const Outcome self = Run({"smf", "x.mid"});
    EXPECT_EQ(self.status, 0);
    EXPECT_EQ(self.err, "x.mid.mid\nという名前で保存します\n");
    EXPECT_EQ(test::ReadBytes(m_dir / "x.mid"), song);
    EXPECT_EQ(fs::file_size(m_dir / "x.mid.mid"), 48u + 11u);
    EXPECT_EQ(Run({"smf", "sub/ab"}).status, 0);
    EXPECT_EQ(Run({"pdb", "sub/ab"}).status, 0);
    EXPECT_EQ(fs::file_size(m_dir / "sub" / "ab.mid"), 48u + 11u);
    EXPECT_TRUE(fs::exists(m_dir / "sub" / "ab.PDB"));
    // x.mid, x.mid.mid and sub. The iterator does not go into folders, so a fourth entry would
    // mean that an export of sub/ab had landed in the working directory and not beside its song.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 3);
}

// --- refusals: status 1, the window's message, nothing written

struct Refusal {
    // Ends up in the test's name through the lambda at the end of the list, so it has to be unique
    // and made of letters, digits and underscores, as GoogleTest requires.
    const char* name;
    // The exporting command to run. It decides which limits apply: the title limit stops smf but
    // not musicxml, for example.
    const char* command;
    std::string song;
    std::string err;  // after "s.lrn"
};

class CliRefuses : public CliTest, public ::testing::WithParamInterface<Refusal> {};

// A file is put in the place of each possible export beforehand, so the test sees more than that
// none was created: a program that opened its output before it had checked the song would have
// emptied the old one. The whole of standard error is compared, so a second message fails as well.
TEST_P(CliRefuses, WithTheMessageAndNoFile) {
    Song("s.lrn", GetParam().song);
    const char* exports[] = {"s.mid", "s.PDB", "s.musicxml", "s.abc"};
    for (const char* name : exports) test::WriteBytes(m_dir / name, "old");
    const Outcome r = Run({GetParam().command, "s.lrn"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "s.lrn" + GetParam().err);
    for (const char* name : exports) EXPECT_EQ(test::ReadBytes(m_dir / name), "old") << name;
}

// Repeats one line, for title or event lists that cross a limit. The count must not be negative,
// since it is converted to an unsigned size.
std::vector<std::string> Lines(int count, const std::string& line) {
    return std::vector<std::string>(static_cast<std::size_t>(count), line);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliRefuses,
    ::testing::Values(
        Refusal{"TenTitleLines", "smf", SongText(Lines(10, "t"), "0", "120", {"c496"}),
                ":12: " + std::string(msg::kTitleNineLines) + "\n"},
        Refusal{"Tone128", "smf", SongText({}, "128", "120", {"c496"}),
                ":4: " + std::string(msg::kToneOutOfRange) + ": 128\n"},
        // The tone wins over a bad note, as in the window.
        Refusal{"ToneMinus1AndABadNote", "smf", SongText({"T"}, "-1", "120", {"E496"}),
                ":5: " + std::string(msg::kToneOutOfRange) + ": -1\n"},
        Refusal{"BadNote", "smf", SongText({"T"}, "0", "120", {"c496", "d496 h496 e4"}),
                ":10:6: " + std::string(msg::kDataError) + ": h496\n"},
        Refusal{"LengthOutOfRange", "smf", SongText({}, "0", "120", {"c4268435456"}),
                ":8:1: " + std::string(msg::kDataError) + ": c4268435456\n"},
        Refusal{"NotASong", "smf", "hello\r\n", ": " + std::string(msg::kNotLyraneData) + "\n"},
        Refusal{"EmptyFile", "pdb", "", ": " + std::string(msg::kNotLyraneData) + "\n"},
        // 3089 bytes of event text with its NUL: one more than the handheld takes.
        Refusal{"EventTextTooLong", "pdb", SongText({}, "0", "120", {"/" + std::string(3087, 'x')}),
                ": " + std::string(msg::kTooManySteps) + "\n"},
        // The scores refuse what the MIDI image refuses (a title of any length goes), and
        // a song of more bars than a score holds.
        Refusal{"ScoreTone128", "musicxml", SongText(Lines(10, "t"), "128", "120", {"c496"}),
                ":14: " + std::string(msg::kToneOutOfRange) + ": 128\n"},
        Refusal{"ScoreBadNote", "abc", SongText({"T"}, "0", "120", {"c496", "d496 h496 e4"}),
                ":10:6: " + std::string(msg::kDataError) + ": h496\n"},
        Refusal{"ScoreTooLong", "musicxml", SongText({}, "0", "120", {"c43840000"}),
                ": " + std::string(msg::kScoreTooLong) + "\n"},
        Refusal{"ScoreNotASong", "abc", "hello\r\n",
                ": " + std::string(msg::kNotLyraneData) + "\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliTest, LineLimitsWarnOnceAndTheSongIsReadWhole) {
    // The warning is printed once; the song is read whole and exported.
    struct Case {
        const char* command;
        std::string song;
        std::string_view message;
        const char* written;
    };
    // Each song goes to the command that can still export it. 103 title lines are more than smf
    // accepts, but the database does not use the title. 653 lines of c496 make 3265 bytes of event
    // text, over the database's 3088, but the MIDI file has no such limit.
    const Case cases[] = {
        {"pdb", SongText(Lines(103, "t"), "0", "120", {"c496"}), msg::kTitleTooLong, "s.PDB"},
        {"smf", SongText({}, "0", "120", Lines(653, "c496")), msg::kTooManySteps, "s.mid"},
    };
    for (const Case& c : cases) {
        Song("s.lrn", c.song);
        test::WriteBytes(m_dir / c.written, "old");
        const Outcome r = Run({c.command, "s.lrn"});
        EXPECT_EQ(r.status, 0) << c.command;
        const std::string warning = Line("s.lrn", c.message);
        // The warning must come first, ahead of the notice of the saved file. The search from
        // position 1 then skips that first copy and finds any repeat.
        EXPECT_EQ(r.err.substr(0, warning.size()), warning) << r.err;
        EXPECT_EQ(r.err.find(warning, 1), std::string::npos) << r.err;
        EXPECT_NE(test::ReadBytes(m_dir / c.written), "old");
    }
    // All 653 notes went into the MIDI file: 11 bytes a note and 48 more, no title.
    EXPECT_EQ(fs::file_size(m_dir / "s.mid"), 11u * 653 + 48);
}

TEST_F(CliTest, WhatTheExportsStillTake) {
    // Nine title lines; a tone the MIDI file refuses goes into the database; 3088
    // bytes of event text with its NUL.
    Song("nine.lrn", SongText(Lines(9, "t"), "0", "120", {"c496"}));
    EXPECT_EQ(Run({"smf", "nine.lrn"}).status, 0);
    Song("tone.lrn", SongText({}, "200", "120", {"c496"}));
    EXPECT_EQ(Run({"pdb", "tone.lrn"}).status, 0);
    // The tone is stored at offset 112 in two bytes, high byte first, so 200 reads 00 C8. The
    // length is given because the string begins with a NUL.
    EXPECT_EQ(test::ReadBytes(m_dir / "tone.PDB").substr(112, 2), std::string("\x00\xC8", 2));
    Song("long.lrn", SongText({}, "0", "120", {"/" + std::string(3086, 'x')}));
    EXPECT_EQ(Run({"pdb", "long.lrn"}).status, 0);
    // 118 bytes stand ahead of the event text. The text is the slash, 3086 letters and the NUL,
    // together 3088, the largest that is accepted.
    EXPECT_EQ(fs::file_size(m_dir / "long.PDB"), 118u + 3088u);
}

// --- check

TEST_F(CliTest, CheckReportsEveryProblem) {
    Song("bad.lrn", SongText(Lines(10, "t"), "300", "120",
                             {"c496 E496", "/ comment h4", "", " c496", "c4-96 d4\x82\xa0x"}));
    Song("good.lrn", SongText({"T"}, "0", "120", {"c496"}));
    Song("other.txt", "not a song\r\n");
    const Outcome r = Run({"check", "good.lrn", "bad.lrn", "other.txt"});
    EXPECT_EQ(r.status, 1);
    const std::string data(msg::kDataError);
    // One run reports all files in the order they were given. The good one adds no line, and the
    // refused one does not keep the next from being checked.
    EXPECT_EQ(r.err,
              Line("bad.lrn:12", msg::kTitleNineLines) +
                  Line("bad.lrn:14", std::string(msg::kToneOutOfRange) + ": 300") +
                  Line("bad.lrn:18:6", data + ": E496") + Line("bad.lrn:21:1", data + ":  ") +
                  Line("bad.lrn:22:1", data + ": c4-96") + Line("bad.lrn:22:11", data + ": x") +
                  Line("other.txt", msg::kNotLyraneData));
    EXPECT_EQ(r.out, "");
}

TEST_F(CliTest, CheckFromStandardInputAndMissingFiles) {
    const Outcome ok = Run({"check", "-"}, SongText({}, "0", "120", {"c496"}));
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(ok.err, "");
    const Outcome bad = Run({"check", "-"}, SongText({}, "0", "120", {"q4"}));
    EXPECT_EQ(bad.status, 1);
    // Standard input has no file name, so messages call it <stdin>.
    EXPECT_EQ(bad.err, Line("<stdin>:8:1", std::string(msg::kDataError) + ": q4"));
    // A file that cannot be read outweighs a refused one.
    const Outcome missing = Run({"check", "-", "missing.lrn"}, "");
    // The empty standard input alone would give 1 and the missing file alone 3. The higher one
    // wins, though the refusal came first, and both messages are still printed.
    EXPECT_EQ(missing.status, 3);
    EXPECT_EQ(missing.err, Line("<stdin>", msg::kNotLyraneData) +
                               Line("missing.lrn", std::string(msg::kOpenFailed) +
                                                       " (No such file or directory)"));
}

// --- what reaches the terminal

struct EscapeCase {
    // Used as the test's name, so the same rule holds as for Refusal: unique, and only letters,
    // digits and underscores.
    const char* name;
    std::string file;  // the song file's name
    // Written into the song as text, not as a number, so it can carry bytes that the message must
    // then repeat escaped.
    std::string tone;
    std::vector<std::string> events;
    std::string err;  // what check prints
};

class CliEscapes : public CliTest, public ::testing::WithParamInterface<EscapeCase> {};

// The check command is used because it reads the song and writes no file, so standard error holds
// the problems and nothing else. The comparison is exact: a raw control byte, or a character
// escaped without need, fails it.
TEST_P(CliEscapes, ControlBytesAndStrayBytesNeverReachTheTerminalRaw) {
    const EscapeCase& c = GetParam();
    Song(c.file, SongText({}, c.tone, "120", c.events));
    const Outcome r = Run({"check", c.file});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
}

// Copies as std::string, because the cases below join them to literals with +, which
// std::string_view does not offer.
const std::string kData(msg::kDataError);
const std::string kTone(msg::kToneOutOfRange);

// Columns count the bytes of the song, not those of the escaped message: in "h\x1b[2J" the first
// bad piece is 4 bytes long, so J is at column 5, though the message shows the piece as 7
// characters. The C1 case splits its literal because a hex escape takes all the hex digits that
// follow: unsplit, \x9b31 would be read as one number.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliEscapes,
    ::testing::Values(
        // An OSC sequence that would set the terminal's title.
        EscapeCase{"OscInTheTone",
                   "s.lrn",
                   "300\x1b]0;owned\x07",
                   {},
                   "s.lrn:4: " + kTone + ": 300\\x1b]0;owned\\x07\n"},
        EscapeCase{"ClearScreenInANote",
                   "s.lrn",
                   "0",
                   {"h\x1b[2J"},
                   "s.lrn:8:1: " + kData + ": h\\x1b[2\n" + "s.lrn:8:5: " + kData + ": J\n"},
        EscapeCase{"ControlsInTheFileName",
                   "a\tb\nc\x7f.lrn",
                   "0",
                   {"h4"},
                   "a\\tb\\nc\\x7f.lrn:8:1: " + kData + ": h4\n"},
        // A C1 control is a control in UTF-8 too; a byte of no character is shown as
        // its value.
        EscapeCase{"C1ControlAndStrayBytes",
                   "s.lrn",
                   "300\xc2\x9b"
                   "31m\xff\x80",
                   {},
                   "s.lrn:4: " + kTone + ": 300\\xc2\\x9b31m\\xff\\x80\n"},
        // Characters stay as they are: UTF-8, and the Shift-JIS a song is written in.
        EscapeCase{
            "TextStays",
            "\xe6\x9b\xb2.lrn",
            "300 \xe9\x9f\xb3 \x82\xa9\x82\xa6 \xb1 \\",
            {},
            "\xe6\x9b\xb2.lrn:4: " + kTone + ": 300 \xe9\x9f\xb3 \x82\xa9\x82\xa6 \xb1 \\\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The escaping is for display alone. The notice shows the escape byte as \x1b, while the file on
// disk keeps the raw byte in its name.
TEST_F(CliTest, TheSavedPathIsEscapedToo) {
    Song("a\x1b[2J.lrn", SongText({}, "0", "120", {"c496"}));
    const Outcome r = Run({"smf", "a\x1b[2J.lrn"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "a\\x1b[2J.mid\nという名前で保存します\n");
    EXPECT_TRUE(fs::exists(m_dir / "a\x1b[2J.mid"));
}

// --- input that never ends, or is far too large

TEST_F(CliTest, EndlessInputEndsQuicklyWithTheFormatMessage) {
    // Both devices deliver data without end, one of them without a single line break. The program
    // has to give up on its own, so a reader that collects a whole line or the whole file before
    // it looks at the format would hang here or run out of memory.
    for (const char* device : {"/dev/zero", "/dev/urandom"}) {
        if (!fs::exists(device)) continue;  // a machine without it
        const Outcome r = Run({"smf", device, "-o", "x.mid"});
        EXPECT_EQ(r.status, 1) << device;
        EXPECT_EQ(r.err, Line(device, msg::kNotLyraneData));
    }
    // A song whose title line never ends, on a standard input that never closes.
    const Outcome endless = test::RunProgram(
        "/bin/sh",
        {"-c", R"({ printf 'LYRANE Ver. 1.00 DATA\r\n)TR\r\n'; yes | tr -d '\n'; } | "$0" check -)",
         LYRANE_CLI},
        {.directory = m_dir});
    // The script pipes a valid header and then an endless run of "y" without line breaks into the
    // program. LYRANE_CLI follows the script, so the shell sees it as $0. A pipeline's status is
    // that of its last command, so the 1 is lyrane's own.
    EXPECT_EQ(endless.status, 1);
    EXPECT_EQ(endless.err, Line("<stdin>", msg::kNotLyraneData));
    EXPECT_FALSE(fs::exists(m_dir / "x.mid"));
}

TEST_F(CliTest, ASongFileTooLargeIsNoSong) {
    // Past 64 MiB a file is not a song, whatever it holds; at the limit it is one.
    std::string song = SongText({}, "0", "120", {"/"});
    // Fills the comment up to exactly 64 MiB. The insertion point is size() - 2, ahead of the
    // closing CRLF, so the letters lengthen the comment's line and the song still ends properly.
    song.insert(song.size() - 2, (std::size_t{64} << 20) - song.size(), 'x');
    Song("limit.lrn", song);
    EXPECT_EQ(Run({"check", "limit.lrn"}).status, 1);  // too much for the database
    EXPECT_EQ(Run({"smf", "limit.lrn"}).status, 0);
    // One byte more, in the same comment. It is the size alone that turns the song into no song.
    song.insert(song.size() - 2, "x");
    Song("over.lrn", song);
    const Outcome over = Run({"smf", "over.lrn"});
    EXPECT_EQ(over.status, 1);
    EXPECT_EQ(over.err, Line("over.lrn", msg::kNotLyraneData));
    EXPECT_FALSE(fs::exists(m_dir / "over.mid"));
}

// --- a user without privileges, for real

TEST_F(CliTest, AFileInAFolderTheUserMayNotWriteIsWrittenInPlace) {
    // As root (CI), the program is run as nobody; as anyone else, as that user.
    const bool root = ::geteuid() == 0;
    // Stays empty unless the test runs as root, where it holds the setpriv options and the program
    // to start.
    std::vector<std::string> command;
    if (root) {
        if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "no setpriv to drop root";
        command = {"--reuid=nobody", "--regid=nogroup", "--clear-groups", LYRANE_CLI};
        // A trial run: setpriv may lack the rights to switch users, or nobody may be unable to
        // reach the build folder. Either would look like a failure of the export later, so the
        // test is skipped here.
        if (test::RunProgram("/usr/bin/setpriv",
                             {command[0], command[1], command[2], LYRANE_CLI, "--version"})
                .status != 0)
            GTEST_SKIP() << "nobody cannot run " << LYRANE_CLI << " here";
        // Lets nobody enter the directory and read the song, but not write. These permissions
        // replace the old ones, so the group is left with none.
        fs::permissions(m_dir,
                        fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    }
    Song("a.lrn", SongText({}, "0", "120", {"c496"}));
    fs::create_directory(m_dir / "locked");
    test::WriteBytes(m_dir / "locked" / "x.mid", "the old export, longer than the new one......");
    if (root) {
        // As root the file is given to nobody (65534) while its folder stays root's: nobody may
        // write to the file but may not create another beside it. The other branch gets the same
        // effect by taking the write permission from the folder.
        ASSERT_EQ(::chown((m_dir / "locked" / "x.mid").c_str(), 65534, 65534), 0);
        ::chmod((m_dir / "a.lrn").c_str(), 0644);
    } else {
        fs::permissions(m_dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    }
    std::vector<std::string> args = command;
    for (const char* arg : {"smf", "a.lrn", "-o", "locked/x.mid"}) args.push_back(arg);
    const Outcome r = root ? test::RunProgram("/usr/bin/setpriv", args, {.directory = m_dir})
                           : Run({"smf", "a.lrn", "-o", "locked/x.mid"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fs::file_size(m_dir / "locked" / "x.mid"), 48u + 11u);
    // Still a single entry: the file was written in place, and no temporary file was left in the
    // folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir / "locked"), fs::directory_iterator()), 1);
    if (root) {
        struct stat st {};
        ASSERT_EQ(::stat((m_dir / "locked" / "x.mid").c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 65534u);
        // The folder really refuses nobody a new file.
        const Outcome refused = test::RunProgram("/usr/bin/setpriv",
                                                 {command[0], command[1], command[2], LYRANE_CLI,
                                                  "smf", "a.lrn", "-o", "locked/new.mid"},
                                                 {.directory = m_dir});
        // The counterpart to the success above. Without it, a folder that nobody could write to
        // after all would let the first part pass without the in-place path being used.
        EXPECT_EQ(refused.status, 3);
        EXPECT_EQ(refused.err,
                  Line("locked/new.mid", std::string(msg::kOpenFailed) + " (Permission denied)"));
    }
}

// --- files that cannot be read or written: status 3

TEST_F(CliTest, UnreadableAndUnwritableFiles) {
    const Outcome missing = Run({"smf", "missing.lrn"});
    EXPECT_EQ(missing.status, 3);
    EXPECT_EQ(missing.err,
              Line("missing.lrn", std::string(msg::kOpenFailed) + " (No such file or directory)"));
    fs::create_directory(m_dir / "dir.lrn");
    // A folder with a song's name. Linux lets a folder be opened for reading and fails the read
    // itself, so this is a different failure from the missing file above, with the same status.
    EXPECT_EQ(Run({"pdb", "dir.lrn"}).status, 3);

    Song("a.lrn", SongText({}, "0", "120", {"c496"}));
    const Outcome noDir = Run({"smf", "a.lrn", "-o", "no/such/dir.mid"});
    EXPECT_EQ(noDir.status, 3);
    EXPECT_EQ(noDir.err, Line("no/such/dir.mid",
                              std::string(msg::kOpenFailed) + " (No such file or directory)"));
    // The default output's name is taken by a folder. The export has to fail and leave the folder
    // as it is.
    fs::create_directory(m_dir / "a.PDB");
    EXPECT_EQ(Run({"pdb", "a.lrn"}).status, 3);
    EXPECT_TRUE(fs::is_directory(m_dir / "a.PDB"));
}

// --- usage: status 2, for every command alike

struct UsageCase {
    // The words after the program's name. An empty list stands for lyrane run without arguments.
    std::vector<std::string> args;
    std::string problem;  // in the message on standard error
};

class CliUsage : public CliTest, public ::testing::WithParamInterface<UsageCase> {};

// The song exists and is good, so a status of 2 can come only from the arguments. The problem is
// searched for and not compared whole, which leaves the wording around it free to change.
TEST_P(CliUsage, IsAUsageErrorAndTouchesNothing) {
    Song("a.lrn", SongText({}, "0", "120", {"c496"}));
    const Outcome r = Run(GetParam().args);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.starts_with("lyrane")) << r.err;
    EXPECT_NE(r.err.find(GetParam().problem), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    // Nothing made, not even a file begun and removed again.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_dir))
        names.push_back(entry.path().filename().string());
    // The song must be the sole entry, so arguments have to be judged before an output such as
    // x.wav or a.mid is created.
    EXPECT_EQ(names, std::vector<std::string>{"a.lrn"});
}

using Args = std::vector<std::string>;

// Several cases name files that do not exist, such as b.lrn and a.mid, and still expect status 2:
// the arguments are judged before a file is opened. 2147483648 is one more than a 32-bit int
// holds. A negative number is an operand, not an option: -119 is out of range, while -x is
// unknown. The octave limit follows from the semitone limit: 118 / 12 is 9 whole octaves.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliUsage,
    ::testing::Values(
        // the program
        UsageCase{{}, "no command given"}, UsageCase{{"frob"}, "unknown command frob"},
        UsageCase{{"--frob"}, "unknown option --frob"},
        UsageCase{{"help", "frob"}, "unknown command frob"},
        // operands
        UsageCase{{"smf"}, "missing SONG.lrn"}, UsageCase{{"pdb"}, "missing SONG.lrn"},
        UsageCase{{"check"}, "missing SONG.lrn..."}, UsageCase{{"play"}, "missing SONG.lrn"},
        UsageCase{{"render", "-o", "x.wav"}, "missing SONG.lrn"},
        UsageCase{{"smf", "a.lrn", "a.lrn"}, "unexpected argument a.lrn"},
        UsageCase{{"render", "a.lrn", "b.lrn"}, "unexpected argument b.lrn"},
        // options a command does not take, or that do not exist
        UsageCase{{"smf", "-x", "a.lrn"}, "unknown option -x"},
        UsageCase{{"smf", "a.lrn", "--frob=1"}, "unknown option --frob"},
        UsageCase{{"check", "-o", "x", "a.lrn"}, "unknown option -o"},
        UsageCase{{"pdb", "a.lrn", "--repeat", "2"}, "unknown option --repeat"},
        UsageCase{{"play", "a.lrn", "-o", "x.wav"}, "unknown option -o"},
        UsageCase{{"play", "a.lrn", "--help=yes"}, "--help takes no value"},
        UsageCase{{"render", "a.lrn", "--port", "x"}, "unknown option --port"},
        UsageCase{{"smf", "a.lrn", "--list-ports"}, "unknown option --list-ports"},
        // values missing, empty, or an option where the value was forgotten
        UsageCase{{"smf", "a.lrn", "-o"}, "-o needs a value"},
        UsageCase{{"smf", "a.lrn", "-o", ""}, "-o needs a value"},
        UsageCase{{"pdb", "a.lrn", "--output="}, "-o needs a value"},
        UsageCase{{"smf", "a.lrn", "-o", "--help"}, "-o needs a value"},
        UsageCase{{"play", "a.lrn", "--soundfont", "--help"}, "--soundfont needs a value"},
        UsageCase{{"play", "a.lrn", "--soundfont"}, "--soundfont needs a value"},
        UsageCase{{"render", "a.lrn", "--soundfont="}, "--soundfont needs a value"},
        UsageCase{{"render", "-o", "", "a.lrn"}, "-o needs a value"},
        UsageCase{{"smf", "a.lrn", "-o", "x", "-o", "y"}, "-o given twice"},
        UsageCase{{"play", "a.lrn", "--port"}, "--port needs a value"},
        UsageCase{{"play", "a.lrn", "--port="}, "--port needs a value"},
        UsageCase{{"play", "--list-ports=yes"}, "--list-ports takes no value"},
        // the MIDI output: a port and its list
        UsageCase{{"play", "a.lrn", "--port", "x", "--soundfont", "y.sf2"},
                  "--port and --soundfont do not go together"},
        UsageCase{{"play", "--list-ports", "a.lrn"}, "--list-ports takes no song"},
        UsageCase{{"play", "--list-ports", "--port", "x"}, "--list-ports takes no song"},
        UsageCase{{"play", "--repeat", "2", "--list-ports"}, "--list-ports takes no song"},
        // counts: whole numbers from 1 up
        UsageCase{{"play", "a.lrn", "--repeat", "-1"}, "--repeat needs a whole number"},
        UsageCase{{"play", "a.lrn", "--repeat=0"}, "--repeat needs a whole number"},
        UsageCase{{"render", "a.lrn", "--repeat", "two"}, "--repeat needs a whole number"},
        UsageCase{{"render", "a.lrn", "--repeat=1.5"}, "--repeat needs a whole number"},
        UsageCase{{"render", "a.lrn", "--repeat", "2147483648"}, "--repeat needs a whole number"},
        UsageCase{{"render", "a.lrn", "--max-minutes", "0"}, "--max-minutes needs"},
        UsageCase{{"render", "a.lrn", "--max-minutes=361"}, "--max-minutes needs"},
        // where the output goes
        UsageCase{{"smf", "-"}, "needs -o OUT"}, UsageCase{{"pdb", "-"}, "needs -o OUT"},
        UsageCase{{"render", "-"}, "needs -o OUT"},
        UsageCase{{"render", "a.lrn", "-o", "a.mp3"}, ".wav, .flac or .ogg"},
        UsageCase{{"render", "a.lrn", "--output=a"}, ".wav, .flac or .ogg"},
        // import: which notes, and from where
        UsageCase{{"import"}, "missing SONG.mid"},
        UsageCase{{"import", "a.mid", "b.mid"}, "unexpected argument b.mid"},
        UsageCase{{"import", "-"}, "needs -o OUT"},
        UsageCase{{"import", "a.mid", "--track", "0"}, "--track needs a whole number"},
        UsageCase{{"import", "a.mid", "--channel", "17"}, "--channel needs a channel from 1 to 16"},
        UsageCase{{"import", "a.mid", "--channel=0"}, "--channel needs a channel from 1 to 16"},
        UsageCase{{"import", "a.mid", "--octaves"}, "unknown option --octaves"},
        // transpose: N semitones (or octaves), as far as the range can go
        UsageCase{{"transpose", "a.lrn"}, "missing SONG.lrn N"},
        UsageCase{{"transpose", "a.lrn", "1", "2"}, "unexpected argument 2"},
        UsageCase{{"transpose", "a.lrn", "two"}, "N needs a whole number of semitones from -118"},
        UsageCase{{"transpose", "a.lrn", "119"}, "semitones from -118 to 118, not 119"},
        UsageCase{{"transpose", "a.lrn", "-119"}, "semitones from -118 to 118, not -119"},
        UsageCase{{"transpose", "a.lrn", "1.5"}, "N needs a whole number"},
        UsageCase{{"transpose", "a.lrn", "+-3"}, "N needs a whole number"},
        UsageCase{{"transpose", "a.lrn", "10", "--octaves"}, "octaves from -9 to 9, not 10"},
        UsageCase{{"transpose", "a.lrn", "-x"}, "unknown option -x"},
        // what the words given hold reaches the terminal escaped
        UsageCase{{"transpose", "a.lrn", "1\x1b]0;x\x07"}, "not 1\\x1b]0;x\\x07\n"},
        UsageCase{{"frob\x1b[2J"}, "unknown command frob\\x1b[2J\n"},
        UsageCase{{"transpose", "a.lrn", "2", "--track", "1"}, "unknown option --track"},
        // the scores
        UsageCase{{"musicxml"}, "missing SONG.lrn"}, UsageCase{{"musicxml", "-"}, "needs -o OUT"},
        UsageCase{{"abc", "-"}, "needs -o OUT"},
        UsageCase{{"abc", "a.lrn", "--repeat", "2"}, "unknown option --repeat"}));

// The forms of options every command reads alike; the MIDI file shows each took effect.
class CliOptionForms : public CliTest, public ::testing::WithParamInterface<Args> {};

// Both songs are there for each case, and the arguments choose one. The status alone would not
// show that the output option was read, since without it the export would succeed under its
// default name; the size of x.mid does.
TEST_P(CliOptionForms, AreRead) {
    Song("a.lrn", SongText({}, "0", "120", {"c496"}));
    Song("-dash.lrn", SongText({}, "0", "120", {"c496"}));
    const Outcome r = Run(GetParam());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fs::file_size(m_dir / "x.mid"), 48u + 11u);
}

// The song whose name begins with a dash comes after "--", or it would be read as options. "--out"
// works because no other option of the command begins with it.
INSTANTIATE_TEST_SUITE_P(Forms, CliOptionForms,
                         ::testing::Values(Args{"smf", "a.lrn", "-o", "x.mid"},
                                           Args{"smf", "-ox.mid", "a.lrn"},
                                           Args{"smf", "--output=x.mid", "a.lrn"},
                                           Args{"smf", "a.lrn", "--output", "x.mid"},
                                           Args{"smf", "--out=x.mid", "a.lrn"},  // abbreviated
                                           Args{"smf", "-o", "x.mid", "--", "-dash.lrn"},
                                           Args{"smf", "-ox.mid", "--", "-dash.lrn"}));

TEST_F(CliTest, HelpOfEveryCommand) {
    const Outcome r = Run({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out.starts_with("Usage: lyrane COMMAND")) << r.out;
    for (const char* text : {"-o -", "Exit status", "standard input", "--version"})
        EXPECT_NE(r.out.find(text), std::string::npos) << text;
    for (const char* command :
         {"smf", "pdb", "musicxml", "abc", "import", "transpose", "check", "play", "render"}) {
        const Outcome own = Run({command, "--help"});
        EXPECT_EQ(own.status, 0);
        EXPECT_TRUE(own.out.starts_with(std::string("Usage: lyrane ") + command + " ")) << own.out;
        EXPECT_NE(own.out.find("  -h, --help"), std::string::npos);
        // The three ways to ask for a command's help must print the same text.
        EXPECT_EQ(Run({"help", command}).out, own.out);
        EXPECT_EQ(Run({command, "-h"}).out, own.out);
        // The program's usage line of the command is the command's own.
        const std::string usage = own.out.substr(7, own.out.find('\n') - 7);
        // The usage line, without its "Usage: ", has to stand in the program's help as a whole
        // line indented by two spaces. A command whose usage changes in one place but not in the
        // other fails here.
        EXPECT_NE(r.out.find("\n  " + usage + "\n"), std::string::npos) << usage;
    }
    // Short options group: -h acts before the -o that follows it.
    EXPECT_EQ(Run({"smf", "-ho", "x.mid"}).out, Run({"smf", "--help"}).out);
    // --help is acted on where it stands: after a bad option it is too late.
    EXPECT_EQ(Run({"smf", "--help", "--frob"}).status, 0);
    // The same two options the other way round: the bad one is met first, so it is a usage error
    // and no help is shown.
    EXPECT_EQ(Run({"smf", "--frob", "--help"}).status, 2);
    // "--" ends the options: a song may be named "--help", and so may the file after
    // -o when it is joined to it.
    Song("--help", SongText({}, "0", "120", {"c496"}));
    EXPECT_EQ(Run({"check", "--", "--help"}).status, 0);
    Song("b.lrn", SongText({}, "0", "120", {"c496"}));
    // Joined with "=", the value is taken as it stands. As a word of its own after -o, the same
    // "--help" is refused as a forgotten value, which the usage cases check.
    const Outcome named = Run({"smf", "b.lrn", "--output=--help"});
    EXPECT_EQ(named.status, 0);
    EXPECT_EQ(named.out, "");
    // The song written under this name above has been replaced by the MIDI file, 48 bytes and one
    // note of 11.
    EXPECT_EQ(fs::file_size(m_dir / "--help"), 48u + 11u);
}

TEST_F(CliTest, VersionInTheUsualForm) {
    const Outcome r = Run({"--version"});
    EXPECT_EQ(r.status, 0);
    // LYRANE_PROJECT_VERSION has to be a string literal, because it is joined to its neighbours at
    // compile time.
    EXPECT_TRUE(r.out.starts_with("lyrane (Lyrane Win) " LYRANE_PROJECT_VERSION "\n")) << r.out;
    std::vector<std::string> lines;
    // Splits the output at its newlines. Text after the last newline is not counted, so a final
    // line without one would be missing from lines.
    for (std::size_t at = 0, end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(r.out.substr(at, end - at));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_TRUE(lines[1].starts_with("Copyright ")) << lines[1];
    EXPECT_TRUE(lines[2].starts_with("License ")) << lines[2];
}

// The README's list of commands is the program's own.
TEST_F(CliTest, ReadmeShowsTheCommandsAsHelpDoes) {
    const std::string help = Run({"--help"}).out;
    // 10 is the length of "Commands:\n", so this is the start of the first command's line.
    const auto from = help.find("Commands:\n") + 10;
    std::string expected;
    // Stops at the first empty line, where the newline is found at the starting position itself
    // and end > at is false.
    for (std::size_t at = from, end; (end = help.find('\n', at)) != std::string::npos && end > at;
         at = end + 1)
        expected += "  " + help.substr(at, end - at + 1);  // a code block, indented by four
    const std::string readme = test::ReadBytes(fs::path(LYRANE_SOURCE_DIR) / "README.md");
    // The text already ends with a newline, so the one added here asks for an empty line after the
    // list. A command that the README lists beyond those of the help is found that way too.
    EXPECT_NE(readme.find("\n" + expected + "\n"), std::string::npos)
        << "README.md's command list should read:\n"
        << expected;
}

TEST_F(CliTest, AFailedWriteOnStandardOutputIsAFileError) {
    Song("a.lrn", SongText({}, "0", "120", {"c496"}));
    // The output is short enough to wait in a buffer, so the error from /dev/full may appear only
    // when the buffer is flushed. A program that looked just at its print calls would end with 0
    // here.
    for (const Args& args : {Args{"--help"}, Args{"--version"}, Args{"render", "--help"},
                             Args{"smf", "a.lrn", "-o", "-"}}) {
        const Outcome r =
            test::RunProgram(LYRANE_CLI, args, {.directory = m_dir, .standardOutput = "/dev/full"});
        EXPECT_EQ(r.status, 3) << args[0];
        EXPECT_NE(r.err.find(msg::kWriteFailed), std::string::npos) << r.err;
    }
}

// The song commands never load the synthesizer, any audio library or the MIDI port
// libraries; render and play do.
TEST_F(CliTest, OnlyPlayAndRenderLoadAudioLibraries) {
    Song("a.lrn", SongText({}, "0", "120", {"c496"}));
    // Makes the MIDI file that the import case below reads.
    ASSERT_EQ(Run({"smf", "a.lrn", "-o", "b.mid"}).status, 0);
    // LD_DEBUG=files makes the dynamic loader of glibc report on standard error each library it
    // loads, including those opened while the program runs. The exit status is dropped: only what
    // was loaded matters.
    auto loaded = [&](const Args& args) {
        return test::RunProgram(LYRANE_CLI, args,
                                {.directory = m_dir, .environment = {"LD_DEBUG=files"}})
            .err;
    };
    // The last case is render with an extension it refuses: the mistake has to be found before the
    // playback module is loaded.
    for (const Args& args : {Args{"smf", "a.lrn"}, Args{"pdb", "a.lrn"}, Args{"check", "a.lrn"},
                             Args{"musicxml", "a.lrn"}, Args{"abc", "a.lrn"},
                             Args{"import", "b.mid"}, Args{"transpose", "a.lrn", "2"},
                             Args{"--help"}, Args{"render", "a.lrn", "-o", "x.mp3"}}) {
        const std::string libraries = loaded(args);
        EXPECT_NE(libraries.find("calling init"), std::string::npos) << args[0];  // it did list
        for (const char* library : {"libfluidsynth", "libsndfile", "libpulse", "librtmidi",
                                    "libjack", "libasound", "lyrane-playback"})
            EXPECT_EQ(libraries.find(library), std::string::npos) << args[0] << " " << library;
    }
    // The other direction: if the names searched for above were wrong, or the libraries were never
    // loaded, these two would fail. Listing the ports needs neither a song nor a MIDI system that
    // answers, since its status is not looked at.
    EXPECT_NE(loaded({"render", "a.lrn", "-o", "x.wav"}).find("libfluidsynth"), std::string::npos);
    EXPECT_NE(loaded({"play", "--list-ports"}).find("librtmidi"), std::string::npos);
}

}  // namespace
}  // namespace lyrane
