// ImportMidi on arbitrary files. Input: a byte choosing the channel (0 none, 1 to 16,
// 17 one out of range), a byte choosing the track (0 none, 1 to 3), then the file.
// Checks the failure against the reader and the choice, and a song against what the
// notation takes, against the highest note sounding in the file at each token, and
// against its own MIDI image, which must import to the same song.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <source_location>
#include <span>
#include <string>

#include "song/MidiImport.h"
#include "song/SmfImage.h"
#include "song/SongFile.h"
#include "song/Timeline.h"

namespace {

using namespace lyrane;

// A failed check names its line before it aborts.
void Check(bool condition, std::source_location where = std::source_location::current()) {
    if (condition) return;
    std::fprintf(stderr, "check failed at line %u\n", static_cast<unsigned>(where.line()));
    std::abort();
}

// A tick of the file at 96 a quarter, rounded to the nearest, halves up: worked out
// here in wider numbers than the import uses.
std::int64_t Grid(std::int64_t tick, int division) {
    return static_cast<std::int64_t>((static_cast<__int128>(tick) * 192 + division) /
                                     (2 * static_cast<__int128>(division)));
}

// The note a file's key is written as.
int Written(int key) {
    if (key == 0 || key == 12) return 24;
    return key >= 120 ? key - 12 : key;
}

struct Rescaled {
    std::int64_t start, end;
    int key;
};

// The highest key sounding at tick, or -1.
int HighestAt(const std::vector<Rescaled>& notes, std::int64_t tick) {
    int highest = -1;
    for (const Rescaled& n : notes)
        if (n.start <= tick && tick < n.end) highest = std::max(highest, n.key);
    return highest;
}

bool HasNotice(const ImportedSong& song, ImportNotice::Kind kind) {
    return std::any_of(song.notices.begin(), song.notices.end(),
                       [&](const ImportNotice& n) { return n.kind == kind; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    MidiImportOptions options;
    if (const int channel = data[0] % 18; channel != 0) options.channel = channel;
    if (const int track = data[1] % 4; track != 0) options.track = track;
    const std::span<const std::uint8_t> file(data + 2, size - 2);

    const auto sequence = ReadSmfImage(file);
    const auto imported = ImportMidi(file, options);
    if (!sequence) {
        Check(!imported);
        Check(imported.error() ==
              (MidiImportError{sequence.error().failure, sequence.error().offset}));
        Check(sequence.error().offset <= file.size());
        return 0;
    }
    const std::size_t tracks = sequence->tracks.size();
    if (options.track && static_cast<std::size_t>(*options.track) > tracks) {
        Check(!imported && imported.error().failure == MidiFailure::NoSuchTrack);
        return 0;
    }
    if (options.channel == 17) {
        Check(!imported && imported.error().failure == MidiFailure::BadChannel);
        return 0;
    }

    // The notes of the chosen channel, or of the one the import chose.
    const auto chosen = [&](int channel) {
        std::vector<Rescaled> notes;
        for (std::size_t t = 0; t < tracks; ++t) {
            if (options.track && t + 1 != static_cast<std::size_t>(*options.track)) continue;
            for (const SmfNote& n : sequence->tracks[t].notes) {
                if (n.channel != channel - 1) continue;
                const Rescaled r{Grid(n.start, sequence->division), Grid(n.end, sequence->division),
                                 n.key};
                if (r.end > r.start) notes.push_back(r);
            }
        }
        return notes;
    };
    if (!imported) {
        Check(imported.error().failure == MidiFailure::NoNotes);
        if (options.channel) Check(chosen(*options.channel).empty());
        return 0;
    }
    Check(!options.channel || imported->channel == *options.channel);
    const std::vector<Rescaled> notes = chosen(imported->channel);
    Check(!notes.empty());

    // What the notation and the song file take.
    const Song& song = imported->song;
    Check(song.titleLines.size() <= kImportTitleLines);
    for (const std::string& line : song.titleLines) {
        Check(!line.empty() && line.size() <= kImportTitleLineBytes && !line.starts_with(")TN"));
        for (const char c : line) Check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
    }
    Check(song.eventLines.size() <= static_cast<std::size_t>(kMaxEventLines));
    for (const SongProblem& p : SongProblems(song))
        Check(p.kind == SongProblem::Kind::EventTextTooLong);
    const Timeline timeline(song);
    for (const TimelineToken& t : timeline.tokens()) Check(t.playable() && t.length > 0);

    // Each token is the highest note sounding over its time, and a rest where none
    // sounds, as long as no length had to be cut.
    const bool cut = HasNotice(*imported, ImportNotice::Kind::NoteCut) ||
                     HasNotice(*imported, ImportNotice::Kind::SilenceCut);
    if (!cut && notes.size() <= 300) {
        std::int64_t end = 0;
        for (const SmfTrack& track : sequence->tracks)
            end = std::max(end, Grid(track.end, sequence->division));
        Check(timeline.totalTicks() == end);
        for (const TimelineToken& t : timeline.tokens()) {
            for (const std::int64_t tick : {t.start, t.end() - 1}) {
                const int highest = HighestAt(notes, tick);
                Check(t.isRest() ? highest < 0 : highest >= 0 && Written(highest) == t.note);
            }
        }
    }

    // Its MIDI image imports to the same song; the tempo too, as far as 60,000,000 / T
    // keeps T (up to 5000 beats per minute).
    const auto image = BuildSmfImage(song);
    Check(image.has_value());
    const auto again = ImportMidi(*image);
    Check(again.has_value());
    Check(again->song.eventLines == song.eventLines);
    std::string title, titleAgain;
    for (const std::string& line : song.titleLines) title += line;
    for (const std::string& line : again->song.titleLines) titleAgain += line;
    Check(titleAgain == title);
    Check(again->song.tone == song.tone);
    if (std::stol(song.tempo) <= 5000) Check(again->song.tempo == song.tempo);
    return 0;
}
