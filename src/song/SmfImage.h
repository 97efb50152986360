#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string_view>
#include <vector>

#include "Bytes.h"
#include "Song.h"

namespace lyrane {

// Why a song has no MIDI image. The caller shows the message that belongs to it.
enum class SmfFailure { ToneOutOfRange, BadNoteName };

// Maps a one- or two-byte note name to a MIDI note number: 1..119 a note, 12 also a
// rest (P and any byte), 0 an invalid name.
int DecodeNoteName(std::string_view name);

// One note token of an event line: a letter and the non-letters behind it, or the
// non-letters a line begins with.
struct NoteToken {
    std::size_t offset = 0;   // byte offset of the token in its line
    std::string_view text;    // the whole token
    int note = 0;             // DecodeNoteName of its name; 0 invalid
    std::int32_t length = 0;  // its length text read as a number, in ticks
    bool writable = false;    // note != 0 and the length fits the four-byte quantity
};

// Only the 52 ASCII letters start a note token; every other byte, 0x80 to 0xFF
// included, belongs to the token before it.
constexpr bool IsNoteLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The token of line that runs from begin up to end, decoded.
NoteToken MakeNoteToken(std::string_view line, std::size_t begin, std::size_t end);

// Calls visit(const NoteToken&) for every token of the line in reading order and stops
// early when visit returns false; returns false when it stopped early. An empty line and
// a comment line (first byte '/') have no tokens. This is the one scanner of event
// lines: the MIDI image, the checks and the timeline all read lines through it.
template <typename Visit>
bool ForEachNoteToken(std::string_view line, Visit&& visit) {
    if (line.empty() || line.front() == '/') return true;
    std::size_t begin = 0;
    while (begin < line.size()) {
        std::size_t end = begin + 1;
        while (end < line.size() && !IsNoteLetter(line[end])) ++end;
        if (!visit(MakeNoteToken(line, begin, end))) return false;
        begin = end;
    }
    return true;
}

// The tokens of one event line, in reading order.
std::vector<NoteToken> ScanEventLine(std::string_view line);

// The tempo the MIDI image of a song with this tempo text plays at, in microseconds per
// quarter note (96 ticks): how long the song lasts is known before any sound is made.
std::uint32_t MicrosecondsPerQuarter(std::string_view tempoText);

// The complete Standard MIDI File (format 0, one track, 96 ticks per quarter note)
// of a song, or the first reason it has none.
std::expected<Bytes, SmfFailure> BuildSmfImage(const Song& song);

}  // namespace lyrane
