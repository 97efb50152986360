// Notation programs read what the scores write, and the import reads what they write:
// MuseScore 3 (mscore3) and abc2midi, both from Debian, with Debian's mido listing the
// notes of every MIDI file. Each program runs once for all the songs of a test.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "song/AbcScore.h"
#include "song/MidiImport.h"
#include "song/MusicXmlScore.h"
#include "song/SmfImage.h"
#include "support/Files.h"
#include "support/RunProgram.h"

namespace lyrane {
namespace {

namespace fs = std::filesystem;
using test::RunProgram;
using test::TempDir;

const std::string kMuseScore = "/usr/bin/mscore3";
const std::string kAbc2Midi = "/usr/bin/abc2midi";
const std::string kPython = "/usr/bin/python3";
const fs::path kSource = LYRANE_SOURCE_DIR;

// Why a test cannot run here, or nothing.
std::string Missing(const std::string& program, const std::string& package) {
    if (!fs::exists(program)) return program + " is not installed (Debian package " + package + ")";
    if (!fs::exists(kPython) || RunProgram(kPython, {"-c", "import mido"}).status != 0)
        return "python3 with mido is not installed (Debian package python3-mido)";
    return {};
}

// What mido lists for each MIDI file: the first program, the first tempo and the notes.
struct Listed {
    std::string program;
    std::string tempo;
    std::string notes;
};

std::vector<Listed> ListNotes(const std::vector<fs::path>& files) {
    std::vector<std::string> args = {(kSource / "tests/song/midi_notes.py").string()};
    for (const fs::path& f : files) args.push_back(f.string());
    const auto outcome = RunProgram(kPython, args);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    std::vector<Listed> listed;
    std::istringstream lines(outcome.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        Listed l;
        fields >> l.program >> l.tempo;
        std::getline(fields >> std::ws, l.notes);
        listed.push_back(l);
    }
    EXPECT_EQ(listed.size(), files.size()) << outcome.out << outcome.err;
    listed.resize(files.size());
    return listed;
}

// MuseScore converts a batch of files in one run, headless, with a home of its own.
test::Outcome RunMuseScore(const TempDir& dir,
                           const std::vector<std::pair<fs::path, fs::path>>& jobs) {
    std::string json = "[";
    for (const auto& [in, out] : jobs) {
        if (json.size() > 1) json += ",";
        json += "{\"in\":\"" + in.string() + "\",\"out\":\"" + out.string() + "\"}";
    }
    json += "]";
    const fs::path job = dir.write("job.json", json);
    fs::create_directories(dir / "home");
    fs::create_directories(dir / "run");
    ::chmod((dir / "run").c_str(), 0700);
    return RunProgram(kMuseScore, {"-j", job.string()},
                      {.environment = {"HOME=" + (dir / "home").string(),
                                       "XDG_RUNTIME_DIR=" + (dir / "run").string(),
                                       "QT_QPA_PLATFORM=offscreen"}});
}

std::string TempoOf(const std::string& microseconds) {
    if (microseconds == "-") return microseconds;
    const long value = std::stol(microseconds);
    return std::to_string((60'000'000 + value / 2) / value);  // in beats per minute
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
std::vector<Listed> ImageNotes(const TempDir& dir) {
    std::vector<fs::path> files;
    for (const ScoreSong& s : kScoreSongs) {
        const auto image = BuildSmfImage(s.song);
        EXPECT_TRUE(image);
        files.push_back(dir / (s.name + ".mid"));
        test::WriteBytes(files.back(), *image);
    }
    return ListNotes(files);
}

TEST(RealClients, MuseScorePlaysOurMusicXmlAsTheMidiImage) {
    if (const std::string why = Missing(kMuseScore, "musescore3"); !why.empty())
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
    const auto run = RunMuseScore(dir, jobs);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    // MuseScore checks each file against the MusicXML schema and says when one fails.
    EXPECT_EQ((run.out + run.err).find("not a valid MusicXML"), std::string::npos) << run.err;

    const std::vector<Listed> expected = ImageNotes(dir);
    const std::vector<Listed> got = ListNotes(outputs);
    for (std::size_t i = 0; i < kScoreSongs.size(); ++i) {
        SCOPED_TRACE(kScoreSongs[i].name);
        EXPECT_EQ(got[i].notes, expected[i].notes);
        EXPECT_EQ(got[i].program, expected[i].program);
        EXPECT_EQ(TempoOf(got[i].tempo), TempoOf(expected[i].tempo));
    }
}

TEST(RealClients, Abc2MidiPlaysOurAbcAsTheMidiImage) {
    if (const std::string why = Missing(kAbc2Midi, "abcmidi"); !why.empty()) GTEST_SKIP() << why;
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
    const std::vector<Listed> expected = ImageNotes(dir);
    const std::vector<Listed> got = ListNotes(outputs);
    for (std::size_t i = 0; i < kScoreSongs.size(); ++i) {
        SCOPED_TRACE(kScoreSongs[i].name);
        // abc2midi starts a note one tick (of 480) late and ends it one early: on the
        // grid of 96 that rounds away.
        EXPECT_EQ(got[i].notes, expected[i].notes);
        EXPECT_EQ(got[i].program, expected[i].program);
        EXPECT_EQ(TempoOf(got[i].tempo), TempoOf(expected[i].tempo));
    }
}

// ---- Their MIDI files imported

struct ImportCase {
    std::string fixture;  // under tests/song/fixtures
    MidiImportOptions options;
    std::vector<std::string> title;
    std::string tone;
    std::string tempo;
    std::vector<std::string> lines;  // written by hand from the fixture's notes
};

std::string Describe(const ImportCase& c) {
    std::string text = c.fixture;
    if (c.options.track) text += " track " + std::to_string(*c.options.track);
    if (c.options.channel) text += " channel " + std::to_string(*c.options.channel);
    return text;
}

void CheckImports(const std::vector<ImportCase>& cases, const std::vector<fs::path>& files) {
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const ImportCase& c = cases[i];
        SCOPED_TRACE(Describe(c));
        const std::string bytes = test::ReadBytes(files[i]);
        ASSERT_FALSE(bytes.empty());
        const auto imported =
            ImportMidi(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                       c.options);
        ASSERT_TRUE(imported) << static_cast<int>(imported.error().failure);
        EXPECT_EQ(imported->song.titleLines, c.title);
        EXPECT_EQ(imported->song.tone, c.tone);
        EXPECT_EQ(imported->song.tempo, c.tempo);
        EXPECT_EQ(imported->song.eventLines, c.lines);
    }
}

TEST(RealClients, ImportOfMidiFromAbc2Midi) {
    if (const std::string why = Missing(kAbc2Midi, "abcmidi"); !why.empty()) GTEST_SKIP() << why;
    // G major, a unit of an eighth: G4 (MIDI 67) is g5 here; (3 a triplet. Voice 2 is
    // on channel 2. abc2midi ends its tracks 26 ticks of 480 after the last bar: a rest
    // of 5 ticks. The chords are struck at once (chordattack 0): their top notes.
    const std::vector<ImportCase> cases = {
        {"two-voices.abc",
         {},
         {"Two voices"},
         "71",
         "100",
         {"g596 a548 b548 c696 b548 a548", "g5192 P096 d596", "g532 a532 b532 c696 d6192", "P05"}},
        {"two-voices.abc",
         {{}, 2},
         {"Two voices"},
         "32",
         "100",
         {"g3192 d4192", "g3384", "c4192 d4192", "P05"}},
        {"chords.abc",
         {},
         {"Chords"},
         "0",
         "120",
         {"g596 A5144 b5336", "C696 D696", "P0384", "P05"}},
    };
    const TempDir dir("lyrane-abc2midi");
    std::vector<fs::path> files;
    for (const ImportCase& c : cases) {
        files.push_back(dir / (Describe(c) + ".mid"));
        const auto run = RunProgram(
            kAbc2Midi,
            {(kSource / "tests/song/fixtures" / c.fixture).string(), "-o", files.back().string()});
        ASSERT_EQ(run.status, 0) << run.out << run.err;
    }
    CheckImports(cases, files);
}

TEST(RealClients, ImportOfMidiFromMuseScore) {
    if (const std::string why = Missing(kMuseScore, "musescore3"); !why.empty())
        GTEST_SKIP() << why;
    // The flute's part, then the piano's chords (its third track, after the tempo track
    // and the flute's): their top notes. MuseScore names no track.
    const std::vector<ImportCase> cases = {
        {"air.musicxml", {}, {}, "73", "80", {"e696 d648 c648 g5192", "a5288 P096", "F5384"}},
        {"air.musicxml", {3, {}}, {}, "0", "80", {"g5384", "c5192 d5192", "c5384"}},
    };
    const TempDir dir("lyrane-musescore");
    const fs::path mid = dir / "air.mid";
    const auto run = RunMuseScore(dir, {{kSource / "tests/song/fixtures/air.musicxml", mid}});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    CheckImports(cases, {mid, mid});
}

}  // namespace
}  // namespace lyrane
