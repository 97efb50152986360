#include "platform/ShiftJis.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <optional>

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

// The character of one byte or one byte pair, or nothing when it is none.
std::optional<QString> DecodeOne(std::string_view piece) {
    QStringDecoder decoder(kCodecName, QStringDecoder::Flag::Stateless);
    QString text = decoder(QByteArrayView(piece.data(), qsizetype(piece.size())));
    if (decoder.hasError() || text.isEmpty() || text.contains(QChar::ReplacementCharacter))
        return std::nullopt;
    return text;
}

QString DecodeByteByByte(std::string_view bytes) {
    QString out;
    out.reserve(qsizetype(bytes.size()));
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        const bool pair = IsLeadByte(b) && i + 1 < bytes.size() &&
                          IsTrailByte(static_cast<unsigned char>(bytes[i + 1]));
        const std::size_t size = pair ? 2 : 1;
        if (const auto one = DecodeOne(bytes.substr(i, size))) {
            out += *one;
            i += size;
        } else {
            // Only this byte is kept raw; the next one is read afresh, since it may be
            // an ASCII character of its own.
            out += QChar(char16_t(kRawByteBase + b));
            i += 1;
        }
    }
    return out;
}

std::string Encode(QStringView text) {
    QStringEncoder encoder(kCodecName);
    const QByteArray bytes = encoder(text);
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

}  // namespace

QString DecodeShiftJis(std::string_view bytes) {
    QStringDecoder decoder(kCodecName, QStringDecoder::Flag::Stateless);
    if (!decoder.isValid()) return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
    QString text = decoder(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    if (!decoder.hasError() && !text.contains(QChar::ReplacementCharacter)) return text;
    return DecodeByteByByte(bytes);
}

std::string EncodeShiftJis(QStringView text) {
    if (!QStringEncoder(kCodecName).isValid()) return text.toLatin1().toStdString();
    std::string out;
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (!IsRawByte(u)) continue;
        out += Encode(text.mid(runStart, i - runStart));
        out += static_cast<char>(u - kRawByteBase);
        runStart = i + 1;
    }
    out += Encode(text.mid(runStart));
    return out;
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
