#pragma once

// The notation programs that read our scores and write the MIDI files we import, run
// for real: MuseScore 3 (mscore3) and abc2midi, both from Debian, with Debian's mido
// listing the notes of every MIDI file (midi_notes.py). Also the fixtures' MIDI files
// as they import, written by hand from the fixtures' notes.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/Files.h"
#include "support/RunProgram.h"

namespace lyrane::test {

inline const std::string kMuseScore = "/usr/bin/mscore3";
inline const std::string kAbc2Midi = "/usr/bin/abc2midi";
inline const std::string kPython = "/usr/bin/python3";

// Why a test of a program cannot run here, or nothing.
inline std::string MissingClient(const std::string& program, const std::string& package) {
    namespace fs = std::filesystem;
    if (!fs::exists(program)) return program + " is not installed (Debian package " + package + ")";
    if (!fs::exists(kPython) || RunProgram(kPython, {"-c", "import mido"}).status != 0)
        return "python3 with mido is not installed (Debian package python3-mido)";
    return {};
}

// What mido lists for a MIDI file: the first program, the first tempo and the notes.
struct ListedNotes {
    std::string program;
    std::string tempo;
    std::string notes;
};

// The notes of each file, with tests/support/midi_notes.py of the source tree.
inline std::vector<ListedNotes> ListNotes(const std::filesystem::path& sourceDir,
                                          const std::vector<std::filesystem::path>& files) {
    std::vector<std::string> args = {(sourceDir / "tests/support/midi_notes.py").string()};
    for (const auto& f : files) args.push_back(f.string());
    const auto outcome = RunProgram(kPython, args);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    std::vector<ListedNotes> listed;
    std::istringstream lines(outcome.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        ListedNotes l;
        fields >> l.program >> l.tempo;
        std::getline(fields >> std::ws, l.notes);
        listed.push_back(l);
    }
    EXPECT_EQ(listed.size(), files.size()) << outcome.out << outcome.err;
    listed.resize(files.size());
    return listed;
}

// A tempo in microseconds a quarter as beats per minute ("-" for none stays).
inline std::string TempoInBpm(const std::string& microseconds) {
    if (microseconds == "-") return microseconds;
    const long value = std::stol(microseconds);
    return std::to_string((60'000'000 + value / 2) / value);
}

// MuseScore converts a batch of files in one run, headless, with a home of its own.
inline Outcome RunMuseScore(
    const TempDir& dir,
    const std::vector<std::pair<std::filesystem::path, std::filesystem::path>>& jobs) {
    std::string json = "[";
    for (const auto& [in, out] : jobs) {
        if (json.size() > 1) json += ",";
        json += "{\"in\":\"" + in.string() + "\",\"out\":\"" + out.string() + "\"}";
    }
    json += "]";
    const auto job = dir.write("job.json", json);
    std::filesystem::create_directories(dir / "home");
    std::filesystem::create_directories(dir / "run");
    ::chmod((dir / "run").c_str(), 0700);
    return RunProgram(kMuseScore, {"-j", job.string()},
                      {.environment = {"HOME=" + (dir / "home").string(),
                                       "XDG_RUNTIME_DIR=" + (dir / "run").string(),
                                       "QT_QPA_PLATFORM=offscreen"}});
}

// A fixture of tests/song/fixtures made into a MIDI file by a program that is not ours,
// and the song it imports to, written by hand from the fixture's notes.
struct FixtureImport {
    std::string fixture;
    std::optional<int> track;
    std::optional<int> channel;
    std::vector<std::string> title;
    std::string tone;
    std::string tempo;
    std::vector<std::string> lines;
};

// abc2midi of the ABC fixtures. G major, a unit of an eighth: G4 (MIDI 67) is g5 here;
// (3 a triplet. Voice 2 is on channel 2. abc2midi ends its tracks 26 ticks of 480 after
// the last bar: a rest of 5 ticks. The chords are struck at once (chordattack 0): their
// top notes.
inline const std::vector<FixtureImport> kAbc2MidiImports = {
    {"two-voices.abc",
     {},
     {},
     {"Two voices"},
     "71",
     "100",
     {"g596 a548 b548 c696 b548 a548", "g5192 P096 d596", "g532 a532 b532 c696 d6192", "P05"}},
    {"two-voices.abc",
     {},
     2,
     {"Two voices"},
     "32",
     "100",
     {"g3192 d4192", "g3384", "c4192 d4192", "P05"}},
    {"chords.abc",
     {},
     {},
     {"Chords"},
     "0",
     "120",
     {"g596 A5144 b5336", "C696 D696", "P0384", "P05"}},
};

// MuseScore of the MusicXML fixture: the flute's part, then the piano's chords (its
// third track, after the tempo track and the flute's): their top notes. MuseScore names
// no track.
inline const std::vector<FixtureImport> kMuseScoreImports = {
    {"air.musicxml", {}, {}, {}, "73", "80", {"e696 d648 c648 g5192", "a5288 P096", "F5384"}},
    {"air.musicxml", 3, {}, {}, "0", "80", {"g5384", "c5192 d5192", "c5384"}},
};

inline std::string Describe(const FixtureImport& c) {
    std::string text = c.fixture;
    if (c.track) text += " track " + std::to_string(*c.track);
    if (c.channel) text += " channel " + std::to_string(*c.channel);
    return text;
}

}  // namespace lyrane::test
