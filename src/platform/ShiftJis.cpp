#include "platform/ShiftJis.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace lyrane {

namespace {
// Windows-31J is Shift-JIS with the NEC and IBM extensions that Windows writes.
constexpr const char* kCodecName = "windows-31j";
}  // namespace

QString DecodeShiftJis(std::string_view bytes) {
    QStringDecoder decoder(kCodecName);
    if (!decoder.isValid()) return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
    return decoder(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

std::string EncodeShiftJis(QStringView text) {
    QStringEncoder encoder(kCodecName);
    if (!encoder.isValid()) return text.toLatin1().toStdString();
    const QByteArray bytes = encoder(text);
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

int AnsiLength(QStringView text) {
    int n = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\n' || u == 0x2029) {
            n += 2;
        } else if (u < 0x80 || (u >= 0xFF61 && u <= 0xFF9F)) {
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
