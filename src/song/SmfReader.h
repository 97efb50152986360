#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lyrane {

// Why a MIDI file gives no song. The reader says the first seven; the import adds the
// last three, which are about the choice of notes.
enum class MidiFailure : std::uint8_t {
    NotMidi,            // no header chunk at the start
    Truncated,          // the file ends inside a chunk, or before all its tracks
    BadLength,          // a length or time that cannot be: an event past its chunk's end
    BadEvent,           // a byte that starts no event, a data byte with its top bit set
    UnsupportedFormat,  // format 2 (independent patterns) or an unknown one
    SmpteDivision,      // time in SMPTE frames instead of ticks per quarter note
    BadDivision,        // 0 ticks per quarter note
    NoSuchTrack,        // the track asked for is not in the file
    BadChannel,         // the channel asked for is not 1 to 16
    NoNotes,            // no note to import in the chosen notes
};

// The program's message for a failure.
std::string_view MidiFailureMessage(MidiFailure failure);

struct SmfReadError {
    MidiFailure failure = MidiFailure::NotMidi;
    std::size_t offset = 0;  // the byte of the file where reading stopped

    friend bool operator==(const SmfReadError&, const SmfReadError&) = default;
};

// What a song import needs of a Standard MIDI File, in the file's own ticks.
struct SmfNote {
    std::int64_t start = 0;
    std::int64_t end = 0;       // start <= end
    std::uint8_t channel = 0;   // 0..15 (channel 1 is 0)
    std::uint8_t key = 0;       // 0..127
    std::uint8_t velocity = 0;  // of its note-on, 1..127

    friend bool operator==(const SmfNote&, const SmfNote&) = default;
};

struct SmfProgram {
    std::int64_t tick = 0;
    std::uint8_t channel = 0;
    std::uint8_t program = 0;

    friend bool operator==(const SmfProgram&, const SmfProgram&) = default;
};

struct SmfTempo {
    std::int64_t tick = 0;
    std::uint32_t microseconds = 0;  // per quarter note

    friend bool operator==(const SmfTempo&, const SmfTempo&) = default;
};

struct SmfTrack {
    std::optional<std::string> name;  // its first track name event, bytes as they are
    std::vector<SmfNote> notes;       // ordered by start, then as they began
    std::vector<SmfProgram> programs;
    std::vector<SmfTempo> tempos;
    std::int64_t end = 0;  // the tick of its end of track (or of its last event)
};

struct SmfSequence {
    int format = 0;    // 0 or 1
    int division = 0;  // ticks per quarter note, 1..32767
    std::vector<SmfTrack> tracks;
};

// Absolute times are held at this tick at most, so that no sum of deltas overflows,
// however long the file.
inline constexpr std::int64_t kSmfTickCap = std::int64_t{1} << 50;

// Reads a Standard MIDI File of format 0 or 1 from its bytes: every track's notes,
// program changes, tempos and name. Running status is followed (also across meta and
// SysEx events), SysEx, other meta events and chunks of unknown types are skipped.
// A note ends at its note-off, at a note-on of velocity 0, at the next note-on of the
// same key and channel in its track, or at the end of its track. Bytes after the
// last track are not looked at. Never reads outside bytes.
std::expected<SmfSequence, SmfReadError> ReadSmfImage(std::span<const std::uint8_t> bytes);

}  // namespace lyrane
