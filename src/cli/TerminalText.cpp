// Text from files and songs as the terminal gets it: readable, and never a control.
#include <cstdint>
#include <string>

#include "cli/Cli.h"

namespace lyrane::cli {

namespace {

void AppendHex(std::string& out, std::uint8_t byte) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out += "\\x";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
}

// The size of the well-formed UTF-8 sequence at the start of text (shortest form, no
// surrogates, nothing past U+10FFFF), or 0.
std::size_t Utf8Sequence(std::string_view text, char32_t& code) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(0);
    std::size_t size = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        size = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        size = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        size = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() < size) return 0;
    for (std::size_t i = 1; i < size; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(i) & 0x3F);
    }
    constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[size] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return size;
}

// The size of the Shift-JIS character at the start of text (a half-width katakana, or
// a lead and a trail byte), or 0.
std::size_t ShiftJisCharacter(std::string_view text) {
    const auto lead = static_cast<std::uint8_t>(text[0]);
    if (lead >= 0xA1 && lead <= 0xDF) return 1;
    if (!((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)) || text.size() < 2)
        return 0;
    const auto trail = static_cast<std::uint8_t>(text[1]);
    return (trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC) ? 2 : 0;
}

}  // namespace

std::string ForTerminal(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const auto byte = static_cast<std::uint8_t>(text[0]);
        std::size_t size = 1;
        if (byte >= 0x20 && byte < 0x7F) {
            out += text[0];
        } else if (byte == '\t') {
            out += "\\t";
        } else if (byte == '\n') {
            out += "\\n";
        } else if (byte == '\r') {
            out += "\\r";
        } else if (char32_t code = 0; byte >= 0x80 && (size = Utf8Sequence(text, code)) != 0) {
            // A C1 control (U+0080 to U+009F) is a control in UTF-8 too.
            if (code <= 0x9F) {
                for (std::size_t i = 0; i < size; ++i)
                    AppendHex(out, static_cast<std::uint8_t>(text[i]));
            } else {
                out += text.substr(0, size);
            }
        } else if (byte >= 0x80 && (size = ShiftJisCharacter(text)) != 0) {
            out += text.substr(0, size);  // a song's Japanese, as the song holds it
        } else {
            size = 1;
            AppendHex(out, byte);  // a control byte, or no character of either encoding
        }
        text.remove_prefix(size);
    }
    return out;
}

}  // namespace lyrane::cli
