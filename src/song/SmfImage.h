#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "Bytes.h"
#include "Song.h"

namespace lyrane {

// Why a song has no MIDI image. The caller shows the message that belongs to it.
enum class SmfFailure {
    ToneOutOfRange,
    BadNoteName,
    // More than a MIDI file can say: a title of kMaxSmfTitleSize bytes or more (its
    // length is a quantity of at most four bytes), or a track of 4 GiB or more (its
    // length field holds 32 bits).
    TooLarge,
};

// The message of a failure: kToneOutOfRange, kDataError or kSmfTooLarge.
std::string_view MessageFor(SmfFailure failure);

// The first title size that a track name event cannot say.
inline constexpr std::uint64_t kMaxSmfTitleSize = std::uint64_t{1} << 28;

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

// The track length of an image with a title of titleSize bytes and the given number of
// notes, or TooLarge when the file cannot say the title or the track.
std::expected<std::uint32_t, SmfFailure> SmfTrackLength(std::uint64_t titleSize,
                                                        std::uint64_t notes);

// A song found fit for a MIDI image, and the image's size, without the image itself.
struct SmfPlan {
    std::uint32_t tone = 0;
    std::uint32_t trackLength = 0;
    std::uint64_t size() const { return std::uint64_t{trackLength} + 22; }  // with the header
};

// Tests the song as BuildSmfImage does, in the same order (tone, then every token, then
// the sizes), and sizes its image; builds nothing.
std::expected<SmfPlan, SmfFailure> PlanSmfImage(const Song& song);

// Hands the image of a planned song to write(std::span<const std::uint8_t>) front to
// back in pieces of at most kSmfPieceSize bytes, holding no more than one piece: for an
// image larger than one wants to keep in memory. Stops as soon as write returns false,
// and returns false then.
inline constexpr std::size_t kSmfPieceSize = 65536;
bool WriteSmfImage(const Song& song, const SmfPlan& plan,
                   const std::function<bool(std::span<const std::uint8_t>)>& write);

// The microseconds per quarter note that the image gives a tempo text in beats per
// minute: 500,000 (120 beats per minute) for 0 and below, else 60,000,000 / tempo
// held within 1 to 16,777,215.
std::uint32_t SmfTempoValue(std::string_view tempo);

// The complete Standard MIDI File (format 0, one track, 96 ticks per quarter note)
// of a song, or the first reason it has none.
std::expected<Bytes, SmfFailure> BuildSmfImage(const Song& song);

}  // namespace lyrane
