// The commands that bring melodies in and out: import of a MIDI file, transpose, and
// the MusicXML and ABC scores. All of them are song formats only: none loads the
// playback part.
#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <expected>
#include <string>

#include "cli/Cli.h"
#include "song/AbcScore.h"
#include "song/BoundedReader.h"
#include "song/ExportPaths.h"
#include "song/Messages.h"
#include "song/MidiImport.h"
#include "song/MusicXmlScore.h"
#include "song/NoteNames.h"
#include "song/SongFile.h"
#include "song/Transpose.h"

namespace lyrane::cli {

namespace {

constexpr std::string_view kStdinName = "<stdin>";
constexpr std::string_view kStdoutName = "<stdout>";

std::span<const std::uint8_t> AsBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string InputName(const std::string& path) {
    return path == kStandardStream ? std::string(kStdinName) : path;
}

std::string OutputName(const std::string& path) {
    return path == kStandardStream ? std::string(kStdoutName) : path;
}

// The MIDI file whole, or the exit status after the message.
std::expected<Bytes, int> ReadMidiFile(const std::string& path) {
    std::FILE* stream = path == kStandardStream ? OpenStandardInput() : OpenForReading(path);
    if (stream == nullptr) {
        PrintMessage(InputName(path), WithReason(msg::kOpenFailed, errno));
        return std::unexpected(kFileError);
    }
    auto bytes = ReadWholeStream<Bytes>(stream, kMaxMidiFileSize);
    if (!bytes) {
        PrintMessage(InputName(path), WithReason(msg::kReadFailed, errno));
        return std::unexpected(kFileError);
    }
    return std::move(*bytes);
}

// Why the import failed, with the byte where reading stopped when that tells where the
// file is damaged.
std::string ImportFailureText(const MidiImportError& error) {
    std::string text(MidiFailureMessage(error.failure));
    switch (error.failure) {
        case MidiFailure::Truncated:
        case MidiFailure::BadLength:
        case MidiFailure::BadEvent:
            text += " (at byte " + std::to_string(error.offset) + ")";
            break;
        default:
            break;
    }
    return text;
}

// "message (3; the first at OUT:LINE:COLUMN)": the place in the song file written.
std::string NoticeText(const ImportNotice& notice, const Song& song, const std::string& out) {
    std::string text(ImportNoticeMessage(notice.kind));
    text += " (" + std::to_string(notice.count);
    if (notice.line >= 0) {
        const auto fileLine = static_cast<long long>(song.titleLines.size()) + 8 + notice.line;
        text += "; the first at " + OutputName(out) + ":" + std::to_string(fileLine) + ":" +
                std::to_string(notice.column + 1);
    }
    text += ")";
    return text;
}

// N of transpose: a whole number, signed or not, of at most limit.
std::optional<int> ReadAmount(std::string_view text, int limit) {
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-')) return std::nullopt;
    }
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || at != end || value < -limit || value > limit)
        return std::nullopt;
    return value;
}

using ScoreBuilder = std::expected<std::string, ScoreFailure> (*)(const Song&);

int RunScore(const Command& command, const Arguments& args, ScoreBuilder build,
             std::string (*exportPath)(std::string_view)) {
    const auto out = OutputPath(command, args, exportPath);
    if (!out) return kUsage;
    const LoadResult loaded = LoadSong(args.operands[0]);
    if (!loaded.song) return loaded.status;
    const auto score = build(loaded.song->song);
    if (!score) {
        // The tone and the first bad note where check shows them.
        std::optional<Problem> problem;
        if (score.error() == ScoreFailure::ToneOutOfRange)
            problem = FirstProblemOf(*loaded.song, SongProblem::Kind::ToneOutOfRange);
        if (score.error() == ScoreFailure::BadNoteName)
            problem = FirstProblemOf(*loaded.song, SongProblem::Kind::BadToken);
        if (problem)
            PrintProblem(*loaded.song, *problem);
        else
            PrintMessage(loaded.song->name, ScoreFailureMessage(score.error()));
        return kRefused;
    }
    return Export(*out, [&](const PieceWriter& write) { return write(AsBytes(*score)); });
}

}  // namespace

int RunImport(const Command& command, const Arguments& args) {
    const std::string& in = args.operands[0];
    std::string out;
    if (args.has(Option::Output)) {
        out = args.text(Option::Output);
    } else if (in == kStandardStream) {
        return UsageError(command, "a MIDI file from standard input needs -o OUT");
    } else {
        // Beside the MIDI file; a song file already there may be the one the MIDI file
        // was made of, and is replaced only when named.
        out = ExportPath(in, ".lrn");
        struct stat status {};
        if (::lstat(out.c_str(), &status) == 0) {
            PrintMessage(out, std::string(msg::kSongFileExists) + " (-o " + out + " replaces it)");
            return kRefused;
        }
    }
    const auto bytes = ReadMidiFile(in);
    if (!bytes) return bytes.error();

    MidiImportOptions options;
    if (args.has(Option::Track)) options.track = static_cast<int>(args.number(Option::Track, 0));
    if (args.has(Option::Channel))
        options.channel = static_cast<int>(args.number(Option::Channel, 0));
    const auto imported = ImportMidi(*bytes, options);
    if (!imported) {
        PrintMessage(InputName(in), ImportFailureText(imported.error()));
        return kRefused;
    }
    for (const ImportNotice& notice : imported->notices)
        PrintMessage(InputName(in), NoticeText(notice, imported->song, out));
    const std::string text = SongFileText(imported->song);
    return Export(out, [&](const PieceWriter& write) { return write(AsBytes(text)); });
}

int RunTranspose(const Command& command, const Arguments& args) {
    const bool octaves = args.has(Option::Octaves);
    const int limit = (kHighestNote - kLowestNote) / (octaves ? kSemitonesPerOctave : 1);
    const std::string& amountText = args.operands[1];
    const auto amount = ReadAmount(amountText, limit);
    if (!amount)
        return UsageError(command, "N needs a whole number of " +
                                       std::string(octaves ? "octaves" : "semitones") + " from -" +
                                       std::to_string(limit) + " to " + std::to_string(limit) +
                                       ", not " + amountText);
    // By default the transposed song goes to standard output, as a filter's does: the
    // song file is only rewritten when -o names it, so nothing is lost by a slip.
    const std::string& song = args.operands[0];
    const std::string out =
        args.has(Option::Output) ? args.text(Option::Output) : std::string(kStandardStream);

    LoadResult loaded = LoadSong(song);
    if (!loaded.song) return loaded.status;
    const int semitones = *amount * (octaves ? kSemitonesPerOctave : 1);
    auto moved = TransposeEvents(loaded.song->song.eventLines, semitones);
    if (!moved) {
        // Every note that cannot move, where check would show it.
        for (const UnwritableNote& note : moved.error()) {
            const std::string& line =
                loaded.song->song.eventLines[static_cast<std::size_t>(note.line)];
            const std::string_view token = std::string_view(line).substr(note.column, note.size);
            PrintProblem(*loaded.song,
                         Problem{loaded.song->eventLine() + note.line,
                                 static_cast<int>(note.column) + 1, msg::kTransposeOutOfRange,
                                 std::string(token.substr(0, ShownTokenSize(token)))});
        }
        return kRefused;
    }
    loaded.song->song.eventLines = std::move(moved->eventLines);
    const std::string text = SongFileText(loaded.song->song);
    return Export(out, [&](const PieceWriter& write) { return write(AsBytes(text)); });
}

int RunMusicXml(const Command& command, const Arguments& args) {
    return RunScore(command, args, BuildMusicXml, MusicXmlPath);
}

int RunAbc(const Command& command, const Arguments& args) {
    return RunScore(command, args, BuildAbc, AbcPath);
}

}  // namespace lyrane::cli
