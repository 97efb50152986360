/*
 * Shows which characters were refused, and cuts text to the room left without splitting a
 * surrogate pair or a CR LF.
 */
#include "platform/InputRefusal.h"

#include <QToolTip>
#include <QWidget>

#include "platform/ShiftJis.h"

namespace lyrane {

namespace {
// Long enough to read a line naming a few characters.
constexpr int kShownMilliseconds = 6000;
}  // namespace

void ShowRefusedCharacters(QWidget* widget, QPoint caret, QStringView refused) {
    if (refused.isEmpty()) return;
    QToolTip::showText(widget->mapToGlobal(caret), RefusalMessage(refused), widget, QRect(),
                       kShownMilliseconds);
}

QString FitToRoom(QStringView text, int room) {
    QString out;
    int used = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype size = 1;
        if (text[i].isHighSurrogate() && i + 1 < text.size()) size = 2;
        if (text[i] == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            size = 2;
        const QStringView piece = text.mid(i, size);
        const int cost = piece == u"\r\n" ? 2 : AnsiLength(piece);
        // Stops instead of skipping, so the result is always a beginning of the text: costs 1, 2,
        // 2 with room 3 keep two pieces. A negative room keeps nothing.
        if (used + cost > room) break;
        used += cost;
        out += piece;
        i += size - 1;
    }
    return out;
}

}  // namespace lyrane
