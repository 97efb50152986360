#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "song/Song.h"

namespace lyrane {

// The note values of a score, longest first.
enum class NoteValue : std::uint8_t {
    Whole,
    Half,
    Quarter,
    Eighth,
    Sixteenth,
    ThirtySecond,
    SixtyFourth,
    HundredTwentyEighth,
    TwoHundredFiftySixth,
};

// The ticks of a note value at 96 ticks a quarter note: 384 for a whole note, halved
// for each shorter value (the 256th is a tick and a half).
constexpr int NoteValueHalfTicks(NoteValue value) {
    return 768 >> static_cast<int>(value);
}

// How a note is spelled in C major: a step letter (upper case), raised by a sharp
// where the semitone has none of its own.
struct PitchSpelling {
    char step;
    bool sharp;
};

constexpr PitchSpelling SpellPitch(int note) {
    constexpr PitchSpelling kSpellings[12] = {
        {'C', false}, {'C', true},  {'D', false}, {'D', true},  {'E', false}, {'F', false},
        {'F', true},  {'G', false}, {'G', true},  {'A', false}, {'A', true},  {'B', false},
    };
    return kSpellings[note % 12];
}

// One written note or rest of a bar.
struct ScoreNote {
    int note = 0;   // the MIDI note number, 1..119; 0 for a rest
    int ticks = 0;  // the time it takes, in the song's ticks
    NoteValue value = NoteValue::Quarter;
    bool dotted = false;
    bool triplet = false;           // three in the time of two
    bool tiedFromPrevious = false;  // continues the note before it (never for a rest)
    bool tiedToNext = false;
    bool tupletStart = false;  // the first and last of a beat written in triplets
    bool tupletStop = false;

    friend bool operator==(const ScoreNote&, const ScoreNote&) = default;
};

struct ScoreMeasure {
    std::vector<ScoreNote> notes;  // they fill the bar's 384 ticks
};

// Why a song has no score: the two failures of its MIDI image, or a length that no
// notation program would take in (kMaxScoreBars bars or more).
enum class ScoreFailure : std::uint8_t { ToneOutOfRange, BadNoteName, TooLong };

// The program's message for a failure.
std::string_view ScoreFailureMessage(ScoreFailure failure);

// About five and a half hours at 120 beats per minute; each bar is written out, so a
// length of 2^28 ticks alone would make a score of 700,000 bars.
inline constexpr std::int64_t kMaxScoreBars = 10'000;

// A song laid out as a score of one voice in 4/4, as the MIDI image plays it.
struct Score {
    std::string title;      // the title lines joined with nothing between, as the MIDI image does
    int program = 0;        // the tone, 0..127
    int tempo = 120;        // beats per minute, the image's tempo rounded to the nearest
    bool bassClef = false;  // the notes lie below middle C (60) on average
    std::vector<ScoreMeasure> measures;  // at least one
};

// The score of a song, or the failure its MIDI image would have (the tone first, then
// the first bad token), or TooLong. Tokens of no length sound nothing and are left out; rests side
// by side are one rest. A token is cut at bar lines into notes tied over them (rests
// are never tied), and each piece of it is written with note values, dotted where that
// is exact, tied to one another; a rest that starts off the beat first fills its beat.
// A beat with a note starting or ending at a tick that is
// not a multiple of 3 (the 128th note) is written in triplets: three in the time of
// two, any length down to a tick (the triplet 256th). The last bar is filled with rests.
std::expected<Score, ScoreFailure> LayOutScore(const Song& song);

}  // namespace lyrane
