// Notation programs read what the scores write, and the import reads what they write:
// MuseScore 3 (mscore3) and abc2midi, both from Debian, with Debian's mido listing the
// notes of every MIDI file. Each program runs once for all the songs of a test.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "song/AbcScore.h"
#include "song/MidiImport.h"
#include "song/MusicXmlScore.h"
#include "song/SmfImage.h"
#include "support/Files.h"
#include "support/RealClients.h"
#include "support/RunProgram.h"

namespace lyrane {
namespace {

namespace fs = std::filesystem;
using test::kAbc2Midi;
using test::kMuseScore;
using test::MissingClient;
using test::RunProgram;
using test::TempDir;
using test::TempoInBpm;

const fs::path kSource = LYRANE_SOURCE_DIR;

std::vector<test::ListedNotes> ListNotes(const std::vector<fs::path>& files) {
    return test::ListNotes(kSource, files);
}

// ---- Our scores in notation programs

struct ScoreSong {
    std::string name;
    Song song;
};

const std::vector<ScoreSong> kScoreSongs = {
    {"rests-and-dots",
     {{"Rests and dots"}, "0", "120", {"c4144 d448 e4288 P096", "f496 P048 g448 a4192"}}},
    {"ties", {{"Ties"}, "40", "90", {"c4768 d4 96 e4576", "f4192 P0 96"}}},
    {"odd-lengths",
     {{"Odd"}, "0", "120", {"c4100 d4 1 e4283 P07 f4383", "g432 a432 b432 c564 d564 e564 f4 5"}}},
    {"sharps",
     {{"Sharps"}, "19", "140", {"C496 D496 F496 G496 A496 c596 C596 c596", "F596 f696 F696 f696"}}},
    {"range", {{"Range"}, "0", "60", {"C0 384", "c4 96 b9 96 P0192 C1 96 b8 96"}}},
    {"title", {{"\x82\xb3\x82\xad\x82\xe7 & <co>"}, "73", "7", {"a448 b448 c596 a4192"}}},
    {"empty", {{}, "0", "120", {}}},
};

// The notes of each song's MIDI image, as mido lists them.
std::vector<test::ListedNotes> ImageNotes(const TempDir& dir) {
    std::vector<fs::path> files;
    for (const ScoreSong& s : kScoreSongs) {
        const auto image = BuildSmfImage(s.song);
        EXPECT_TRUE(image);
        files.push_back(dir / (s.name + ".mid"));
        test::WriteBytes(files.back(), *image);
    }
    return ListNotes(files);
}

// The notes a client made of each song's score (its MIDI files, outputs, in the order of
// kScoreSongs) are those of the song's MIDI image, with its program and tempo.
void ExpectTheImageNotes(const TempDir& dir, const std::vector<fs::path>& outputs) {
    const std::vector<test::ListedNotes> expected = ImageNotes(dir);
    const std::vector<test::ListedNotes> got = ListNotes(outputs);
    for (std::size_t i = 0; i < kScoreSongs.size(); ++i) {
        SCOPED_TRACE(kScoreSongs[i].name);
        EXPECT_EQ(got[i].notes, expected[i].notes);
        EXPECT_EQ(got[i].program, expected[i].program);
        EXPECT_EQ(TempoInBpm(got[i].tempo), TempoInBpm(expected[i].tempo));
    }
}

TEST(RealClients, MuseScorePlaysOurMusicXmlAsTheMidiImage) {
    if (const std::string why = MissingClient(kMuseScore, "musescore3"); !why.empty())
        GTEST_SKIP() << why;
    const TempDir dir("lyrane-musescore");
    std::vector<std::pair<fs::path, fs::path>> jobs;
    std::vector<fs::path> outputs;
    for (const ScoreSong& s : kScoreSongs) {
        const auto xml = BuildMusicXml(s.song);
        ASSERT_TRUE(xml);
        jobs.emplace_back(dir.write(s.name + ".musicxml", *xml), dir / (s.name + ".ms.mid"));
        outputs.push_back(jobs.back().second);
    }
    const auto run = test::RunMuseScore(dir, jobs);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    // MuseScore checks each file against the MusicXML schema and says when one fails.
    EXPECT_EQ((run.out + run.err).find("not a valid MusicXML"), std::string::npos) << run.err;

    ExpectTheImageNotes(dir, outputs);
}

TEST(RealClients, Abc2MidiPlaysOurAbcAsTheMidiImage) {
    if (const std::string why = MissingClient(kAbc2Midi, "abcmidi"); !why.empty())
        GTEST_SKIP() << why;
    const TempDir dir("lyrane-abc2midi");
    std::vector<fs::path> outputs;
    for (const ScoreSong& s : kScoreSongs) {
        const auto abc = BuildAbc(s.song);
        ASSERT_TRUE(abc);
        const fs::path in = dir.write(s.name + ".abc", *abc);
        outputs.push_back(dir / (s.name + ".abc.mid"));
        const auto run = RunProgram(kAbc2Midi, {in.string(), "-o", outputs.back().string()});
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        // abc2midi reads on after what it cannot make sense of, and says so.
        EXPECT_EQ(run.out.find("Error"), std::string::npos) << s.name << ": " << run.out;
        EXPECT_EQ(run.out.find("Warning"), std::string::npos) << s.name << ": " << run.out;
    }
    // abc2midi starts a note one tick (of 480) late and ends it one early: on the grid
    // of 96 that rounds away.
    ExpectTheImageNotes(dir, outputs);
}

// ---- Their MIDI files imported

void CheckImports(const std::vector<test::FixtureImport>& cases,
                  const std::vector<fs::path>& files) {
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const test::FixtureImport& c = cases[i];
        SCOPED_TRACE(test::Describe(c));
        const std::string bytes = test::ReadBytes(files[i]);
        ASSERT_FALSE(bytes.empty());
        const auto imported =
            ImportMidi(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                       MidiImportOptions{c.track, c.channel});
        ASSERT_TRUE(imported) << static_cast<int>(imported.error().failure);
        EXPECT_EQ(imported->song.titleLines, c.title);
        EXPECT_EQ(imported->song.tone, c.tone);
        EXPECT_EQ(imported->song.tempo, c.tempo);
        EXPECT_EQ(imported->song.eventLines, c.lines);
    }
}

TEST(RealClients, ImportOfMidiFromAbc2Midi) {
    if (const std::string why = MissingClient(kAbc2Midi, "abcmidi"); !why.empty())
        GTEST_SKIP() << why;
    const auto& cases = test::kAbc2MidiImports;
    const TempDir dir("lyrane-abc2midi");
    std::vector<fs::path> files;
    for (const test::FixtureImport& c : cases) {
        files.push_back(dir / (test::Describe(c) + ".mid"));
        const auto run = RunProgram(
            kAbc2Midi,
            {(kSource / "tests/song/fixtures" / c.fixture).string(), "-o", files.back().string()});
        ASSERT_EQ(run.status, 0) << run.out << run.err;
    }
    CheckImports(cases, files);
}

TEST(RealClients, ImportOfMidiFromMuseScore) {
    if (const std::string why = MissingClient(kMuseScore, "musescore3"); !why.empty())
        GTEST_SKIP() << why;
    const TempDir dir("lyrane-musescore");
    const fs::path mid = dir / "air.mid";
    const auto run = test::RunMuseScore(dir, {{kSource / "tests/song/fixtures/air.musicxml", mid}});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    CheckImports(test::kMuseScoreImports, {mid, mid});
}

}  // namespace
}  // namespace lyrane
