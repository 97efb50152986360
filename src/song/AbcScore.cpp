#include "song/AbcScore.h"

#include <array>
#include <numeric>
#include <string_view>

#include "song/ScoreLayout.h"
#include "song/TextEncoding.h"

namespace lyrane {

namespace {

constexpr int kBarsPerLine = 4;

// Field text: % would start a comment and \ an escape; control bytes left out.
std::string FieldText(std::string_view utf8) {
    std::string out;
    for (const char c : utf8) {
        if (c == '%' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) >= 0x20) out += c;
    }
    return out;
}

// The length of a written note in units of a quarter note: its plain value (a
// triplet note is written at its plain value, the tuplet takes a third off), as the
// shortest fraction: "" for 1, "3/2", "/2", "2".
std::string Length(const ScoreNote& n) {
    int numerator = NoteValueHalfTicks(n.value) * (n.dotted ? 3 : 2);  // quarter ticks
    int denominator = 2 * 2 * 96;
    const int divisor = std::gcd(numerator, denominator);
    numerator /= divisor;
    denominator /= divisor;
    std::string text;
    if (numerator != 1) text += std::to_string(numerator);
    if (denominator != 1) text += "/" + std::to_string(denominator);
    return text;
}

// C is middle C (MIDI 60); lower case an octave up, each ' another octave up and
// each , one down.
std::string Pitch(int note, std::array<bool, 7>& sharpened) {
    const PitchSpelling s = SpellPitch(note);
    const auto letter = static_cast<std::size_t>((s.step - 'A' + 5) % 7);  // C = 0
    std::string text;
    if (s.sharp) {
        text += '^';
        sharpened[letter] = true;
    } else if (sharpened[letter]) {
        text += '=';
        sharpened[letter] = false;
    }
    const int octave = note / 12;  // 5 holds middle C
    if (octave >= 6) {
        text += static_cast<char>(s.step - 'A' + 'a');
        text.append(static_cast<std::size_t>(octave - 6), '\'');
    } else {
        text += s.step;
        text.append(static_cast<std::size_t>(5 - octave), ',');
    }
    return text;
}

}  // namespace

std::expected<std::string, ScoreFailure> BuildAbc(const Song& song) {
    const auto score = LayOutScore(song);
    if (!score) return std::unexpected(score.error());

    std::string out = "X:1\n";
    out += "T:" + FieldText(ShiftJisToUtf8(score->title)) + "\n";
    out += "M:4/4\nL:1/4\n";
    out += "Q:1/4=" + std::to_string(score->tempo) + "\n";
    out += score->bassClef ? "K:C clef=bass\n" : "K:C\n";
    out += "%%MIDI program " + std::to_string(score->program) + "\n";

    for (std::size_t m = 0; m < score->measures.size(); ++m) {
        const std::vector<ScoreNote>& notes = score->measures[m].notes;
        std::array<bool, 7> sharpened{};  // accidentals hold to the end of the bar
        std::string bar;
        for (std::size_t i = 0; i < notes.size(); ++i) {
            const ScoreNote& n = notes[i];
            if (!bar.empty()) bar += ' ';
            if (n.tupletStart) {
                // Three in the time of two, for as many notes as the beat holds.
                std::size_t count = 1;
                while (!notes[i + count - 1].tupletStop) ++count;
                bar += "(3:2:" + std::to_string(count);
            }
            bar += n.note == 0 ? std::string("z") : Pitch(n.note, sharpened);
            bar += Length(n);
            if (n.tiedToNext) bar += '-';
        }
        out += bar;
        const bool last = m + 1 == score->measures.size();
        out += last ? " |]\n" : ((m + 1) % kBarsPerLine == 0 ? " |\n" : " | ");
    }
    return out;
}

}  // namespace lyrane
