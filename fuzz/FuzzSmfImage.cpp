// BuildSmfImage on arbitrary songs. Input: title lines \0 tone \0 tempo \0 event lines.
// Checks the failure against the shared tokenizer and the image against its layout.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "SongFromBytes.h"
#include "song/NumberRule.h"
#include "song/SmfImage.h"

namespace {

// Aborting is what both libFuzzer and the replay program see as a failure, so a check must hold
// for every input.
void Check(bool condition) {
    if (!condition) std::abort();
}

// Reads four bytes, highest first, the byte order of a MIDI file. The caller must keep at + 3
// inside the image.
std::uint32_t ReadU32(const lyrane::Bytes& b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
           (std::uint32_t{b[at + 2]} << 8) | std::uint32_t{b[at + 3]};
}

// Bytes a variable-length quantity takes at seven bits a byte. 0 and 127 take one; 128 takes two,
// since 128 >> 7 is 1 and the next shift leaves 0.
std::size_t QuantitySize(std::size_t value) {
    std::size_t size = 1;
    while (value >>= 7) ++size;
    return size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lyrane;
    // Four fields come back even when the input has fewer NULs, the missing ones empty, so the
    // indexes below hold.
    const auto fields = fuzz::SplitFields(fuzz::AsText(data, size), 4);
    Song song;
    song.titleLines = fuzz::SplitLines(fields[0]);
    song.tone = std::string(fields[1]);
    song.tempo = std::string(fields[2]);
    song.eventLines = fuzz::SplitLines(fields[3]);

    // What the tokenizer says the build must do.
    const std::int32_t tone = ReadNumber(song.tone);
    std::vector<NoteToken> notes;
    bool allWritable = true;
    for (const std::string& line : song.eventLines) {
        for (const NoteToken& token : ScanEventLine(line)) {
            // 1 << 28 is the first length that four groups of seven bits cannot hold.
            Check(token.writable ==
                  (token.note != 0 && token.length >= 0 && token.length < (std::int32_t{1} << 28)));
            allWritable = allWritable && token.writable;
            notes.push_back(token);
        }
    }

    const auto image = BuildSmfImage(song);
    // The tone is judged before the notes: a song with both a bad tone and an unwritable note must
    // report ToneOutOfRange.
    if (tone < 0 || tone > 127) {
        Check(!image && image.error() == SmfFailure::ToneOutOfRange);
        return 0;
    }
    if (!allWritable) {
        Check(!image && image.error() == SmfFailure::BadNoteName);
        return 0;
    }
    Check(image.has_value());
    const Bytes& b = *image;
    // The size planned before the image is written is the image's.
    Check(PlanSmfImage(song).value().size() == b.size());

    std::size_t titleSize = 0;
    for (const std::string& line : song.titleLines) titleSize += line.size();
    // The title and its length are the one part of varying size before the notes. With no title
    // the notes start at 43 + 1 + 0 = 44, and the four closing bytes make 48, the least size
    // checked below.
    const std::size_t noteStart = 43 + QuantitySize(titleSize) + titleSize;
    Check(b.size() == noteStart + 11 * notes.size() + 4);
    Check(b.size() >= 48);
    Check(std::string(b.begin(), b.begin() + 4) == "MThd");
    Check(std::string(b.begin() + 14, b.begin() + 18) == "MTrk");
    // The track length leaves out the 14 header bytes, the MTrk tag and the length field itself:
    // 14 + 4 + 4 = 22.
    Check(ReadU32(b, 18) == b.size() - 22);
    Check(b[b.size() - 4] == 0x00 && b[b.size() - 3] == 0xFF && b[b.size() - 2] == 0x2F &&
          b[b.size() - 1] == 0x00);
    Check(b[39] == tone);
    const std::uint32_t tempo = (std::uint32_t{b[34]} << 16) | (std::uint32_t{b[35]} << 8) | b[36];
    Check(tempo >= 1);

    for (std::size_t i = 0; i < notes.size(); ++i) {
        const std::size_t at = noteStart + 11 * i;
        const NoteToken& token = notes[i];
        Check(b[at] == 0x00 && b[at + 1] == 0x90 && b[at + 2] == token.note);
        // Note 12 is a rest: velocity 0 makes no sound, yet its length still passes.
        Check(b[at + 3] == (token.note == 12 ? 0x00 : 0x60));
        // The length fills four bytes even when small, which keeps each note at 11 bytes: 96 is 80
        // 80 80 60 in hex. The last byte goes unmasked, as the next check wants its top bit clear.
        const std::uint32_t length = (std::uint32_t{b[at + 4] & 0x7Fu} << 21) |
                                     (std::uint32_t{b[at + 5] & 0x7Fu} << 14) |
                                     (std::uint32_t{b[at + 6] & 0x7Fu} << 7) | b[at + 7];
        Check((b[at + 4] & b[at + 5] & b[at + 6] & 0x80) && b[at + 7] < 0x80);
        Check(length == static_cast<std::uint32_t>(token.length));
        Check(b[at + 8] == 0x80 && b[at + 9] == token.note && b[at + 10] == 0x40);
    }
    return 0;
}
