#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace lyrane {

// A place in the event lines: the index of a line and a byte offset in it.
struct TextPlace {
    int line = 0;
    std::size_t column = 0;

    friend auto operator<=>(const TextPlace&, const TextPlace&) = default;
};

// The bytes from begin up to, not including, end (a selection).
struct TextRange {
    TextPlace begin;
    TextPlace end;
};

// One note name replaced: its two bytes at (line, column).
struct NameChange {
    int line = 0;
    std::size_t column = 0;
    std::string before;
    std::string after;

    friend bool operator==(const NameChange&, const NameChange&) = default;
};

struct Transposed {
    std::vector<std::string> eventLines;  // the whole new text, line for line
    std::vector<NameChange> changes;      // in reading order
};

// A note whose name the transpose cannot write: it would leave C0 (1) to b9 (119), or
// land on 12, which reads as a rest.
struct UnwritableNote {
    int line = 0;
    std::size_t column = 0;
    std::size_t size = 0;  // the token's bytes
    int note = 0;          // its note number now
    std::int64_t target = 0;

    friend bool operator==(const UnwritableNote&, const UnwritableNote&) = default;
};

// Moves the notes of the event lines by semitones (an octave is kSemitonesPerOctave):
// all of them, or those of range, a note being in the range when one of its two name
// bytes is. Only note names change, so every other byte keeps its place: lengths,
// rests (P and c1), comments, tokens with bad names, blanks and lines. Notes with a bad
// length move like the others. When a note cannot be written moved, nothing changes
// and every such note is given, in reading order. Tokens are those of the timeline.
std::expected<Transposed, std::vector<UnwritableNote>> TransposeEvents(
    std::span<const std::string> eventLines, int semitones,
    std::optional<TextRange> range = std::nullopt);

}  // namespace lyrane
