#pragma once

#include <string>
#include <string_view>

namespace lyrane {

// The first byte of a double-byte Shift-JIS character.
constexpr bool IsShiftJisLeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// The song's text is Shift-JIS as Windows writes it (code page 932); the score formats
// are UTF-8. Each character that code page cannot decode (a lone lead byte, an
// unassigned code) becomes U+FFFD, so the result is always valid UTF-8. Control
// bytes are kept; the caller decides about them.
std::string ShiftJisToUtf8(std::string_view bytes);

}  // namespace lyrane
