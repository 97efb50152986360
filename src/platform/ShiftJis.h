#pragma once

#include <QString>
#include <QStringView>
#include <string>
#include <string_view>

namespace lyrane {

// The song's text is bytes as the file holds them: ASCII and Shift-JIS (the Windows
// code page 932). The editors show it decoded and give it back encoded. A code is
// shown as its character only when that character is written back under the same
// code; any other byte is kept as itself, so every byte survives a round trip.
QString DecodeShiftJis(std::string_view bytes);
std::string EncodeShiftJis(QStringView text);

// What the user brings into an editor (typed, pasted, dropped, committed by an input
// method), as the song can hold it: the characters that Shift-JIS writes, a character
// of the JIS mapping in its Windows form (WAVE DASH as FULLWIDTH TILDE, ...), and the
// characters refused, each once, in order.
struct ShiftJisInput {
    QString accepted;
    QString refused;
};
ShiftJisInput AcceptShiftJis(QStringView text);
// The words shown at the caret for refused characters: each named, then why.
QString RefusalMessage(QStringView refused);

// Length of text as a Shift-JIS edit control counts it: one for ASCII and half-width
// katakana, two for any other character, two for a line break ('\n' or U+2029).
int AnsiLength(QStringView text);

}  // namespace lyrane
