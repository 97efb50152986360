#include "song/SmfImage.h"

#include <cstdint>

#include "song/ByteWriter.h"
#include "song/NumberRule.h"

namespace lyrane {

namespace {

constexpr bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The four-byte length quantity holds 28 bits.
constexpr std::int64_t kLengthLimit = std::int64_t{1} << 28;

constexpr int kRestNote = 12;

// Returns the semitone of a pitch letter, or -1 for any other byte.
constexpr int Semitone(char c) {
    switch (c) {
        case 'c':
            return 0;
        case 'C':
            return 1;
        case 'd':
            return 2;
        case 'D':
            return 3;
        case 'e':
            return 4;
        case 'f':
            return 5;
        case 'F':
            return 6;
        case 'g':
            return 7;
        case 'G':
            return 8;
        case 'a':
            return 9;
        case 'A':
            return 10;
        case 'b':
            return 11;
        default:
            return -1;
    }
}

// An upper bound of the notes of a song, to size the image once: every token but
// the bytes a line begins with starts at a letter.
std::size_t CountLetters(const std::vector<std::string>& lines) {
    std::size_t count = 0;
    for (const std::string& line : lines) {
        if (line.empty() || line.front() == '/') continue;
        for (char c : line) count += IsNoteLetter(c) ? 1 : 0;
    }
    return count;
}

// Microseconds per quarter note for a tempo text in beats per minute. No tempo, a
// tempo of 0 or below, reads as 120 beats per minute. The value must fit in three
// bytes and must not be 0, so it is held within 1 to 16,777,215: a tempo of 1 to 3
// plays as slowly as the file can say, one above 60,000,000 as fast.
std::uint32_t TempoValue(std::string_view text) {
    const std::int32_t bpm = ReadNumber(text);
    if (bpm <= 0) return 500'000;
    const std::int64_t value = 60'000'000 / std::int64_t{bpm};
    if (value > 0xFF'FFFF) return 0xFF'FFFF;
    if (value < 1) return 1;
    return static_cast<std::uint32_t>(value);
}

}  // namespace

NoteToken MakeNoteToken(std::string_view line, std::size_t begin, std::size_t end) {
    NoteToken token;
    token.offset = begin;
    token.text = line.substr(begin, end - begin);
    // The name is two bytes of the line from the token's start, even when the second
    // one already starts the next token; one byte when the line ends after the first.
    token.note = DecodeNoteName(line.substr(begin, 2));
    token.length = token.text.size() > 2 ? ReadNumber(token.text.substr(2)) : 0;
    token.writable = token.note != 0 && token.length >= 0 && token.length < kLengthLimit;
    return token;
}

int DecodeNoteName(std::string_view name) {
    if (name.empty()) return 0;
    if (name[0] == 'P') return kRestNote;  // a rest; its second byte is not looked at
    const int semitone = Semitone(name[0]);
    if (semitone < 0 || name.size() < 2 || !IsDigit(name[1])) return 0;
    // c0 comes out as 0 and is therefore invalid; c1 comes out as 12, a rest.
    return semitone + 12 * (name[1] - '0');
}

std::vector<NoteToken> ScanEventLine(std::string_view line) {
    std::vector<NoteToken> tokens;
    ForEachNoteToken(line, [&](const NoteToken& token) {
        tokens.push_back(token);
        return true;
    });
    return tokens;
}

std::expected<Bytes, SmfFailure> BuildSmfImage(const Song& song) {
    // The tone is tested before anything else, so a bad tone wins over bad notes.
    const std::int32_t tone = ReadNumber(song.tone);
    if (tone < 0 || tone > 127) return std::unexpected(SmfFailure::ToneOutOfRange);

    std::size_t titleSize = 0;
    for (const std::string& line : song.titleLines) titleSize += line.size();

    ByteWriter out;
    // Header and set-up events take 48 bytes with an empty title; the title length
    // quantity needs at most ten.
    out.reserve(48 + 10 + titleSize + 11 * CountLetters(song.eventLines));

    // Header chunk: format 0, one track, 96 ticks per quarter note.
    out.appendText("MThd");
    out.appendU32(6);
    out.appendU16(0);
    out.appendU16(1);
    out.appendU16(96);

    out.appendText("MTrk");
    const std::size_t trackLengthAt = out.size();
    out.appendU32(0);  // filled in at the end
    const std::size_t trackStart = out.size();

    // Time signature 4/4, 24 MIDI clocks per click, 8 thirty-second notes per quarter.
    out.appendU8(0x00);
    out.appendU8(0xFF);
    out.appendU8(0x58);
    out.appendU8(0x04);
    out.appendU8(0x04);
    out.appendU8(0x02);
    out.appendU8(0x18);
    out.appendU8(0x08);

    // Set tempo, microseconds per quarter note.
    out.appendU8(0x00);
    out.appendU8(0xFF);
    out.appendU8(0x51);
    out.appendU8(0x03);
    out.appendU24(TempoValue(song.tempo));

    // Program change on channel 1.
    out.appendU8(0x00);
    out.appendU8(0xC0);
    out.appendU8(static_cast<std::uint8_t>(tone));

    // Track name: the title lines joined with nothing between them. Its length is
    // the shortest variable-length quantity, whatever the title's size.
    out.appendU8(0x00);
    out.appendU8(0xFF);
    out.appendU8(0x03);
    out.appendQuantity(titleSize);
    for (const std::string& line : song.titleLines) out.appendText(line);

    // One note-on and note-off per token, each note starting when the one before ends.
    // A token that is no note, or whose length the four-byte quantity cannot hold
    // (below 0, or 2^28 and more), ends the build.
    for (const std::string& line : song.eventLines) {
        const bool complete = ForEachNoteToken(line, [&](const NoteToken& token) {
            if (!token.writable) return false;
            const auto note = static_cast<std::uint8_t>(token.note);
            out.appendU8(0x00);
            out.appendU8(0x90);
            out.appendU8(note);
            out.appendU8(token.note == kRestNote ? 0x00 : 0x60);
            out.appendQuantity4(static_cast<std::uint32_t>(token.length));
            out.appendU8(0x80);
            out.appendU8(note);
            out.appendU8(0x40);
            return true;
        });
        if (!complete) return std::unexpected(SmfFailure::BadNoteName);
    }

    // End of track.
    out.appendU8(0x00);
    out.appendU8(0xFF);
    out.appendU8(0x2F);
    out.appendU8(0x00);

    out.putU32At(trackLengthAt, static_cast<std::uint32_t>(out.size() - trackStart));
    return std::move(out).take();
}

std::uint32_t MicrosecondsPerQuarter(std::string_view tempoText) {
    return TempoValue(tempoText);
}

}  // namespace lyrane
