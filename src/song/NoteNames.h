#pragma once

#include <string>

namespace lyrane {

// The note numbers the notation can write: C0 (1) up to b9 (119), except 12, whose
// name c1 reads as a rest.
inline constexpr int kLowestNote = 1;
inline constexpr int kHighestNote = 119;
inline constexpr int kSemitonesPerOctave = 12;

constexpr bool IsWritableNote(long long note) {
    return note >= kLowestNote && note <= kHighestNote && note != 12;
}

// The two-byte name of a writable note: its pitch letter (upper case for the sharps)
// and its octave digit, the inverse of DecodeNoteName.
inline std::string EncodeNoteName(int note) {
    static constexpr char kLetters[] = "cCdDefFgGaAb";
    return {kLetters[note % kSemitonesPerOctave], static_cast<char>('0' + note / 12)};
}

}  // namespace lyrane
