#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "song/SmfReader.h"
#include "song/Song.h"

namespace lyrane {

// Which notes of a MIDI file become the song, numbered as users number them: tracks
// from 1 in file order, channels 1 to 16. Without a channel, the lowest channel that
// has notes in the tracks looked at is taken, channel 10 (the General MIDI drums) only
// when no other has any. Without a track, every track is looked at.
struct MidiImportOptions {
    std::optional<int> track;
    std::optional<int> channel;
};

// Something the import changed so that the notes fit the notation. One notice per kind,
// with how often it happened and the first token it concerns (line and byte column of
// the event lines; line -1 when it concerns no token of the result).
struct ImportNotice {
    enum class Kind : std::uint8_t {
        OctaveMoved,   // a note the notation cannot write (0, 12, above 119) moved by octaves
        NoteCut,       // a note of 2^28 ticks or more cut to 268,435,455, a rest after it
        SilenceCut,    // a silence of 2^28 ticks or more shortened to 268,435,455
        TooShort,      // a note of no length once rescaled to 96 ticks a quarter: left out
        Overlapped,    // a note under a higher one, left out in full or in part
        TempoChanges,  // set-tempo events after the first one: not read
        TitleCut,      // a track name longer than the title holds
    };
    Kind kind = Kind::OctaveMoved;
    int count = 0;
    int line = -1;
    std::size_t column = 0;

    friend bool operator==(const ImportNotice&, const ImportNotice&) = default;
};

// The program's message for a notice.
std::string_view ImportNoticeMessage(ImportNotice::Kind kind);

struct ImportedSong {
    Song song;
    int channel = 1;                    // the channel whose notes it holds, 1 to 16
    std::optional<int> track;           // the track asked for, if any
    std::size_t notesRead = 0;          // notes of that channel (and track) in the file
    std::vector<ImportNotice> notices;  // in the order of the kinds
};

struct MidiImportError {
    MidiFailure failure = MidiFailure::NotMidi;
    std::size_t offset = 0;  // the byte of the file, for a failure of the reader

    friend bool operator==(const MidiImportError&, const MidiImportError&) = default;
};

// The title takes at most this many lines of this many bytes: nine lines fit the
// title editor and the MIDI export, and lines of 18 bytes fit its width in most
// fonts (eighteen ASCII letters or nine double-byte characters).
inline constexpr std::size_t kImportTitleLineBytes = 18;
inline constexpr std::size_t kImportTitleLines = 9;
// A bar of 4/4 in the ticks of the notation.
inline constexpr std::int64_t kTicksPerBar = 4 * 96;

// Makes a one-voice song of a Standard MIDI File:
// - the notes of the chosen channel (and track), rescaled to 96 ticks a quarter note by
//   rounding their absolute start and end ticks to the nearest (halves up), so the
//   song keeps its total length;
// - where notes overlap, the highest sounding one; between notes of the same key, the
//   one struck last, then the longer; a note resumed after a higher one ended starts
//   anew; gaps, from the start and up to the end of the longest track, become P rests;
// - one event line per 4/4 bar that something starts in (two, four... bars when the
//   song would have more lines than a song file holds); a note crossing a bar line
//   stays whole on the line of its bar (the notation has no ties); a silence is a rest
//   to its bar's end, one rest for the whole bars after it, and one for what is left;
// - lengths the notation cannot say (2^28 ticks and more): a note is cut and the time
//   left is silence; a silence is shortened, moving what follows earlier;
// - notes the notation cannot write: 0 and 12 (which reads as a rest) become C2 (24),
//   120 to 127 move an octave down;
// - tone: the first program change of the channel (any track), else 0;
// - tempo: the first set-tempo (any track) in beats per minute, rounded to the
//   nearest (halves up), else 120;
// - title: the name of the track asked for, else of the first track (the sequence name
//   of a format 1 file), else of the first track holding the notes; control bytes left
//   out, line breaks and tabs as spaces, cut into lines of kImportTitleLineBytes bytes
//   after a space where there is one and never inside a double-byte Shift-JIS
//   character, at most kImportTitleLines lines; joined, the lines give the name back.
//   No line begins with ")TN", which would end the title of a song file early: a name
//   that begins so gets a blank before it, and no line is broken right before one.
std::expected<ImportedSong, MidiImportError> ImportMidi(std::span<const std::uint8_t> image,
                                                        const MidiImportOptions& options = {});

// The same from a file already read.
std::expected<ImportedSong, MidiImportError> ImportMidi(const SmfSequence& sequence,
                                                        const MidiImportOptions& options = {});

}  // namespace lyrane
