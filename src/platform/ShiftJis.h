#pragma once

#include <QString>
#include <QStringView>
#include <string>
#include <string_view>

namespace lyrane {

// The song's text is bytes as the file holds them: ASCII and Shift-JIS (the Windows
// code page 932). The editors show it decoded and give it back encoded.
QString DecodeShiftJis(std::string_view bytes);
std::string EncodeShiftJis(QStringView text);

// Length of text as a Shift-JIS edit control counts it: one for ASCII and half-width
// katakana, two for any other character, two for a line break ('\n' or U+2029).
int AnsiLength(QStringView text);

}  // namespace lyrane
