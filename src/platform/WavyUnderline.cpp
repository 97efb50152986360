/*
 * Draws a zigzag line under the text of a line edit, on a see-through child widget that covers the
 * whole editor. A text change asks for a repaint, an event filter follows the editor's size, and
 * each paint works out the wave's place again from the current style, font and text. The widget
 * stays hidden until it is shown from outside.
 */
#include "platform/WavyUnderline.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>

namespace lyrane {

namespace {
// The line editor keeps this much room between its frame and its text.
constexpr int kTextMargin = 2;
constexpr int kWaveHeight = 3;
}  // namespace

WavyUnderline::WavyUnderline(QLineEdit* editor, QColor colour)
    : QWidget(editor), m_editor(editor), m_colour(colour) {
    setObjectName(editor->objectName() + QStringLiteral("Mark"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // A child's geometry is in its parent's coordinates, so this takes the editor's rect(), not
    // its geometry().
    setGeometry(editor->rect());
    editor->installEventFilter(this);
    connect(editor, &QLineEdit::textChanged, this, qOverload<>(&QWidget::update));
    hide();
}

QRect WavyUnderline::waveRect() const {
    QStyleOptionFrame option;
    option.initFrom(m_editor);
    // initFrom leaves the frame width unset, and the style needs it to find the contents inside
    // the frame.
    option.lineWidth = m_editor->hasFrame() ? m_editor->style()->pixelMetric(
                                                  QStyle::PM_DefaultFrameWidth, &option, m_editor)
                                            : 0;
    const QRect contents =
        m_editor->style()->subElementRect(QStyle::SE_LineEditContents, &option, m_editor);
    const QFontMetrics metrics(m_editor->font());
    const int textWidth = metrics.horizontalAdvance(m_editor->text());
    const int width = std::clamp(textWidth, metrics.averageCharWidth() * 2,
                                 std::max(1, contents.width() - 2 * kTextMargin));
    // Under the baseline of the text, which the editor centres vertically.
    const int baseline =
        contents.top() + (contents.height() - metrics.height()) / 2 + metrics.ascent();
    // Kept inside the widget, which clips its painting: at a height of 20 the top is at most 19 -
    // 3 = 16, and the wave fills rows 16 to 18.
    const int top = std::min(baseline + 1, rect().bottom() - kWaveHeight);
    return QRect(contents.left() + kTextMargin, top, width, kWaveHeight);
}

void WavyUnderline::paintEvent(QPaintEvent* /*event*/) {
    const QRect r = waveRect();
    QPainterPath wave;
    wave.moveTo(r.left(), r.bottom());
    // Starts at the bottom and alternates every 2 pixels: from left 2 the points are 4 at the top,
    // 6 at the bottom, 8 at the top.
    for (int x = r.left(); x < r.right(); x += 2)
        wave.lineTo(x + 2, ((x - r.left()) / 2) % 2 == 0 ? r.top() : r.bottom());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_colour, 1));
    painter.drawPath(wave);
}

bool WavyUnderline::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_editor) {
        if (event->type() == QEvent::Resize) setGeometry(m_editor->rect());
    }
    // The base class returns false, so the editor still handles the events watched here.
    return QWidget::eventFilter(watched, event);
}

}  // namespace lyrane
