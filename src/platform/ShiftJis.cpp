#include "platform/ShiftJis.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "song/Messages.h"

namespace lyrane {

namespace {

// Windows-31J is Shift-JIS with the NEC and IBM extensions that Windows writes.
constexpr const char* kCodecName = "windows-31j";

// A byte that starts or continues no Shift-JIS character (a lead byte without its
// trail byte, an unassigned code, a stray byte) is shown as a private-use character,
// U+F700 plus the byte, and written back as that byte: saving a song never changes
// bytes that the user did not edit.
constexpr char16_t kRawByteBase = 0xF700;

constexpr bool IsRawByte(char16_t u) {
    return u >= kRawByteBase && u <= kRawByteBase + 0xFF;
}

constexpr bool IsLeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

constexpr bool IsTrailByte(unsigned char b) {
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

// In the table of pairs: no character (the lead byte is kept raw and the next byte is
// read afresh), or a character that encodes under another code (both bytes kept raw).
constexpr char16_t kNoCharacter = 0;
constexpr char16_t kOtherCode = 1;
// In the table of codes: the character has none.
constexpr std::uint16_t kNoCode = 0xFFFF;
// What an unencodable character is written as, should one ever reach the writer: the
// converter's own substitution, an unassigned pair that reads back as two raw bytes.
constexpr std::uint16_t kSubstitution = 0xFCFC;

// Characters that Japanese input methods and other programs write under the JIS
// mapping, where Windows has another code point for the same JIS character.
constexpr std::pair<char16_t, char16_t> kJisForms[] = {
    {0x301C, 0xFF5E},  // WAVE DASH: FULLWIDTH TILDE
    {0x2016, 0x2225},  // DOUBLE VERTICAL LINE: PARALLEL TO
    {0x2212, 0xFF0D},  // MINUS SIGN: FULLWIDTH HYPHEN-MINUS
    {0x00A2, 0xFFE0},  // CENT SIGN: FULLWIDTH CENT SIGN
    {0x00A3, 0xFFE1},  // POUND SIGN: FULLWIDTH POUND SIGN
    {0x00AC, 0xFFE2},  // NOT SIGN: FULLWIDTH NOT SIGN
    {0x2014, 0x2015},  // EM DASH: HORIZONTAL BAR
};

// The characters of every one- and two-byte code that decodes to a character which
// encodes back to the same code, and the code of each such character. Built once from
// the system's converter; looking codes up in them is what makes every byte survive.
struct Tables {
    bool valid = false;
    std::array<char16_t, 256> single{};
    std::vector<char16_t> pair = std::vector<char16_t>(65536, kNoCharacter);
    std::vector<std::uint16_t> code = std::vector<std::uint16_t>(65536, kNoCode);
};

const Tables& CodeTables() {
    static const Tables tables = [] {
        Tables t;
        QStringDecoder decoder(kCodecName, QStringDecoder::Flag::Stateless);
        if (!decoder.isValid() || !QStringEncoder(kCodecName).isValid()) return t;
        t.valid = true;
        // The one character of a code that round-trips, else nothing.
        auto roundTrip = [](QByteArrayView bytes, bool& decoded) -> char16_t {
            QStringDecoder d(kCodecName, QStringDecoder::Flag::Stateless);
            const QString text = d(bytes);
            decoded = !d.hasError() && text.size() == 1 && text[0] != QChar::ReplacementCharacter;
            if (!decoded) return kNoCharacter;
            QStringEncoder e(kCodecName);
            const QByteArray back = e(text);
            return !e.hasError() && back == bytes ? text[0].unicode() : kNoCharacter;
        };
        for (int b = 0; b < 256; ++b) {
            if (IsLeadByte(static_cast<unsigned char>(b))) continue;
            const char byte = static_cast<char>(b);
            bool decoded = false;
            const char16_t c = roundTrip(QByteArrayView(&byte, 1), decoded);
            t.single[std::size_t(b)] = c;
            if (decoded && c != kNoCharacter) t.code[c] = std::uint16_t(b);
        }
        // U+0000 is the NUL byte's character, not the table's "nothing".
        for (int lead = 0x81; lead <= 0xFC; ++lead) {
            if (!IsLeadByte(static_cast<unsigned char>(lead))) continue;
            for (int trail = 0x40; trail <= 0xFC; ++trail) {
                if (!IsTrailByte(static_cast<unsigned char>(trail))) continue;
                const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                bool decoded = false;
                const char16_t c = roundTrip(QByteArrayView(bytes, 2), decoded);
                const std::size_t index = std::size_t(lead) << 8 | std::size_t(trail);
                if (c != kNoCharacter) {
                    t.pair[index] = c;
                    t.code[c] = std::uint16_t(index);
                } else if (decoded) {
                    t.pair[index] = kOtherCode;
                }
            }
        }
        return t;
    }();
    return tables;
}

// The code of a character the editors may hold (a raw byte included), or kNoCode.
std::uint16_t CodeOf(const Tables& t, char16_t u) {
    if (IsRawByte(u)) return std::uint16_t(u - kRawByteBase);
    if (u == 0) return 0;
    return t.code[u];
}

// The character the song holds for u: u itself, its Windows form, or nothing.
std::optional<char16_t> SongForm(const Tables& t, char16_t u) {
    if (u == 0 || t.code[u] != kNoCode) return u;
    for (const auto& [jis, windows] : kJisForms)
        if (u == jis && t.code[windows] != kNoCode) return windows;
    return std::nullopt;
}

}  // namespace

QString DecodeShiftJis(std::string_view bytes) {
    const Tables& t = CodeTables();
    if (!t.valid) return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
    QString out;
    out.reserve(qsizetype(bytes.size()));
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (IsLeadByte(b) && i + 1 < bytes.size()) {
            const auto trail = static_cast<unsigned char>(bytes[i + 1]);
            const char16_t c = t.pair[std::size_t(b) << 8 | trail];
            if (c == kOtherCode) {
                out += QChar(char16_t(kRawByteBase + b));
                out += QChar(char16_t(kRawByteBase + trail));
                i += 2;
                continue;
            }
            if (c != kNoCharacter) {
                out += QChar(c);
                i += 2;
                continue;
            }
        } else if (b == 0 || t.single[b] != kNoCharacter) {
            out += QChar(b == 0 ? char16_t(0) : t.single[b]);
            i += 1;
            continue;
        }
        // Only this byte is kept raw; the next one is read afresh, since it may be an
        // ASCII character of its own.
        out += QChar(char16_t(kRawByteBase + b));
        i += 1;
    }
    return out;
}

std::string EncodeShiftJis(QStringView text) {
    const Tables& t = CodeTables();
    if (!t.valid) return text.toLatin1().toStdString();
    std::string out;
    out.reserve(std::size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        std::uint16_t code = CodeOf(t, u);
        if (code == kNoCode) {
            const auto form = SongForm(t, u);
            code = form ? t.code[*form] : kSubstitution;
            // A character beyond the BMP is one substitution, not two.
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
        }
        if (code > 0xFF) out += static_cast<char>(code >> 8);
        out += static_cast<char>(code & 0xFF);
    }
    return out;
}

ShiftJisInput AcceptShiftJis(QStringView text) {
    const Tables& t = CodeTables();
    ShiftJisInput result;
    if (!t.valid) {
        result.accepted = text.toString();
        return result;
    }
    result.accepted.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        // Line breaks and the raw bytes the editors keep are the editors' own.
        if (u == u'\n' || u == u'\r' || u == 0x2029 || IsRawByte(u)) {
            result.accepted += text[i];
            continue;
        }
        if (const auto form = SongForm(t, u)) {
            result.accepted += QChar(*form);
            continue;
        }
        qsizetype size = 1;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            size = 2;
        const QStringView refused = text.mid(i, size);
        if (!result.refused.contains(refused)) result.refused += refused;
        i += size - 1;
    }
    return result;
}

QString RefusalMessage(QStringView refused) {
    QString named;
    int shown = 0;
    for (qsizetype i = 0; i < refused.size(); ++i) {
        qsizetype size = refused[i].isHighSurrogate() && i + 1 < refused.size() ? 2 : 1;
        const QStringView c = refused.mid(i, size);
        i += size - 1;
        if (++shown > 5) {
            named += QStringLiteral("…");
            break;
        }
        const char32_t point = c.size() == 2 ? QChar::surrogateToUcs4(c[0], c[1]) : c[0].unicode();
        named += QStringLiteral("「") + c.toString() + QStringLiteral("」(U+") +
                 QString::number(point, 16).toUpper().rightJustified(4, QLatin1Char('0')) +
                 QStringLiteral(")");
    }
    return named +
           QString::fromUtf8(msg::kNotInShiftJis.data(), qsizetype(msg::kNotInShiftJis.size()));
}

int AnsiLength(QStringView text) {
    int n = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\n' || u == 0x2029) {
            n += 2;
        } else if (u < 0x80 || (u >= 0xFF61 && u <= 0xFF9F) || IsRawByte(u)) {
            n += 1;
        } else if (c.isLowSurrogate()) {
            // counted with its high surrogate
        } else {
            n += 2;
        }
    }
    return n;
}

}  // namespace lyrane
