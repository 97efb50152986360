/*
 * Draws a timeline of tokens as bars over a grid of pitches and beats, and turns wheel, keys and
 * mouse into scrolling, zooming and clicks on tokens. The scroll bars hold the view's position and
 * m_zoom its scale; xOfTick, yOfNote and barRect turn these into viewport coordinates, which
 * painting and hit testing share, so a click lands on what is drawn. Whatever alters the zoom, the
 * timeline or the viewport's size has to run updateScrollBars before it moves the view, because a
 * scroll bar clamps its value to its range. Caret and playing token are indexes into the current
 * timeline, checked when they or the timeline are set.
 */
#include "app/PianoRoll.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace lyrane {

const QColor PianoRoll::kNoteColour(0x3a, 0x6e, 0xc8);
const QColor PianoRoll::kCaretColour(0xf0, 0x9a, 0x20);
const QColor PianoRoll::kPlayingColour(0x2e, 0xa0, 0x4a);
const QColor PianoRoll::kProblemColour(0xd0, 0x20, 0x20);
const QColor PianoRoll::kPlayheadColour(0x1e, 0x7a, 0x34);
const QColor PianoRoll::kBackgroundColour(0xff, 0xff, 0xff);

namespace {

// Whole pixels: the raster engine fills them fastest, and bars stay crisp.
QRect Pixels(const QRectF& r) {
    // Position rounds down, size to the nearest pixel but at least one: left 10.7 and width 2.4
    // give left 10 and width 2.
    return QRect(int(std::floor(r.left())), int(std::floor(r.top())),
                 std::max(1, int(std::lround(r.width()))),
                 std::max(1, int(std::lround(r.height()))));
}

const QColor kSharpRowColour(0xf0, 0xf0, 0xf5);
const QColor kBeatColour(0xe2, 0xe2, 0xea);
const QColor kBarColour(0xa8, 0xa8, 0xb8);
const QColor kOctaveColour(0x80, 0x80, 0x90);
const QColor kMarginColour(0xe8, 0xe8, 0xee);
const QColor kLabelColour(0x30, 0x30, 0x40);

// Grid lines closer than this are left out.
constexpr double kMinLineSpacing = 6.0;
// Bar numbers closer than this are left out.
constexpr double kMinLabelSpacing = 28.0;

// Notes count semitones from c0, so the remainder by 12 is the step above c: 54 % 12 is 6, f
// sharp.
bool IsSharp(int note) {
    switch (note % 12) {
        case 1:
        case 3:
        case 6:
        case 8:
        case 10:
            return true;
        default:
            return false;
    }
}

// The notation's name of a c: c0 to c9.
QString OctaveLabel(int note) {
    // Meant for multiples of 12: 0 gives c0, 108 gives c9. Another note would get the name of the
    // c below it.
    return QStringLiteral("c%1").arg(note / 12);
}

// Every how many units a line stands when units are spacing pixels apart: the
// smallest power of two that keeps lines kMinLineSpacing apart.
std::int64_t Thinning(double spacing, double minimum) {
    // The distance to keep is the parameter: beat lines pass kMinLineSpacing, bar numbers
    // kMinLabelSpacing. With beats 1.5 pixels apart and a minimum of 6, every goes 1, 2, 4 and
    // stops, as 4 * 1.5 reaches 6. The cap at 2^40 ends the loop even for a spacing of zero, and
    // leaves room to multiply the result by the ticks of a bar.
    std::int64_t every = 1;
    while (spacing * double(every) < minimum && every < (std::int64_t{1} << 40)) every *= 2;
    return every;
}

}  // namespace

// Starts with an empty timeline, so m_timeline is never null and the other methods use it without
// a check.
PianoRoll::PianoRoll(QWidget* parent)
    : QAbstractScrollArea(parent), m_timeline(std::make_shared<Timeline>()) {
    setFocusPolicy(Qt::StrongFocus);
    // Moves arrive without a button held too, which the pointing hand over a bar needs.
    viewport()->setMouseTracking(true);
    // paintEvent fills the whole viewport itself, so a background fill before it would be wasted.
    viewport()->setAutoFillBackground(false);
    // Bars that came and went with the range would resize the viewport, and so change the very
    // sizes updateScrollBars computes the range from.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    verticalScrollBar()->setSingleStep(kRowHeight);
    updateScrollBars();
}

void PianoRoll::setTimeline(std::shared_ptr<const Timeline> timeline) {
    m_timeline = timeline ? std::move(timeline) : std::make_shared<Timeline>();
    const std::size_t count = m_timeline->tokens().size();
    // Drawing indexes the tokens with these unchecked, so an index beyond the new timeline is
    // dropped here. One that still fits stays, and may now mean another token. The playhead is a
    // tick, not an index, and is kept.
    if (m_caret && *m_caret >= count) m_caret.reset();
    if (m_playing && *m_playing >= count) m_playing.reset();
    updateScrollBars();
    // Done once, for the first timeline with notes; later ones leave the pitch position as the
    // user scrolled it. While hidden, this waits for the Show event, when the viewport has its
    // real size.
    if (!m_pitchesPlaced && isVisible()) centrePitches();
    viewport()->update();
}

void PianoRoll::setCaretToken(std::optional<std::size_t> token) {
    if (token && *token >= m_timeline->tokens().size()) token.reset();
    // Setting the same token again does not scroll, so a user who has moved away from the caret is
    // not pulled back.
    if (token == m_caret) return;
    m_caret = token;
    if (m_caret) showToken(*m_caret);
    viewport()->update();
}

void PianoRoll::setPlayback(std::optional<std::int64_t> tick, std::optional<std::size_t> token) {
    if (token && *token >= m_timeline->tokens().size()) token.reset();
    if (tick == m_playhead && token == m_playing) return;
    // Compared before m_playing is overwritten. The tick is followed at each change, but the token
    // is brought into view only when it is a new one, so scrolling the pitches by hand during a
    // long note is not undone.
    const bool newToken = token != m_playing;
    m_playhead = tick;
    m_playing = token;
    if (m_playhead) showTick(*m_playhead);
    if (newToken && m_playing) showToken(*m_playing);
    viewport()->update();
}

int PianoRoll::notesWidth() const {
    // At least one, even when the viewport is narrower than the labels, so page steps stay
    // positive.
    return std::max(1, viewport()->width() - kKeyWidth);
}

int PianoRoll::rowsHeight() const {
    return std::max(1, viewport()->height() - kRulerHeight);
}

void PianoRoll::updateScrollBars() {
    // A bar of room behind the last note, so the end is seen as the end.
    const double width = double(m_timeline->totalTicks() + kTicksPerBar) * m_zoom;
    // Limited while still a double, since converting a value too large for int is undefined. For
    // 3840 ticks at zoom 0.5 the width is (3840 + 384) * 0.5 = 2112 pixels; with 800 visible the
    // bar runs from 0 to 1312.
    const int contentWidth = int(std::min(std::ceil(width), double(INT32_MAX / 2)));
    QScrollBar* h = horizontalScrollBar();
    h->setRange(0, std::max(0, contentWidth - notesWidth()));
    h->setPageStep(notesWidth());
    h->setSingleStep(std::max(1, notesWidth() / 10));
    QScrollBar* v = verticalScrollBar();
    v->setRange(0, std::max(0, kRows * kRowHeight - rowsHeight()));
    v->setPageStep(rowsHeight());
}

double PianoRoll::xOfTick(std::int64_t tick) const {
    // At zoom 0.5 and scroll position 100, tick 384 stands at 32 + 192 - 100 = 124.
    return kKeyWidth + double(tick) * m_zoom - horizontalScrollBar()->value();
}

double PianoRoll::tickOfX(double x) const {
    // The exact inverse of xOfTick, not rounded: callers choose floor or ceil to widen their
    // range.
    return (x - kKeyWidth + horizontalScrollBar()->value()) / m_zoom;
}

double PianoRoll::yOfNote(int note) const {
    // Rows count down from the highest note: note 60 is row 59, so its top is 16 + 472 = 488 less
    // the scroll position.
    return kRulerHeight + (kHighestNote - note) * kRowHeight - verticalScrollBar()->value();
}

QRectF PianoRoll::barRect(std::size_t index) const {
    const auto& tokens = m_timeline->tokens();
    if (index >= tokens.size()) return {};
    const TimelineToken& t = tokens[index];
    const double x = xOfTick(t.start);
    // Asked before anything else about the token: a bad one gets a mark the full height of the
    // rows, centred on its start, and needs no pitch.
    if (!t.playable())
        return {std::floor(x) - 1, double(kRulerHeight), double(kMarkWidth), double(rowsHeight())};
    if (t.isRest()) return {};
    // A pixel of room between bars that follow each other, and never thinner than two
    // pixels, so a short note is still seen and can be clicked.
    double width = double(t.length) * m_zoom;
    // At zoom 0.5, 24 ticks are 12 pixels and drawn as 11; 4 ticks are 2 pixels and stay so; 1
    // tick is widened from 0.5 to 2.
    if (width >= 3) width -= 1;
    width = std::max(width, 2.0);
    return {x, yOfNote(t.note), width, double(kRowHeight - 1)};
}

std::optional<std::size_t> PianoRoll::tokenAt(QPoint point) const {
    if (point.x() < kKeyWidth || point.y() < kRulerHeight) return std::nullopt;
    const double tick = tickOfX(point.x());
    // Bars and marks may be wider than their ticks: look a few pixels either side.
    const double slack = (kMarkWidth + 3) / m_zoom;
    // The result is a half-open range of indexes, first included and last not. The slack is six
    // pixels turned into ticks, 12 at zoom 0.5.
    const auto [first, last] = m_timeline->tokensBetween(std::int64_t(std::floor(tick - slack)),
                                                         std::int64_t(std::ceil(tick + slack)));
    // The centre of the pixel, so that the edges of neighbouring bars are not hit by rounding.
    const QPointF at(point.x() + 0.5, point.y() + 0.5);
    std::optional<std::size_t> mark;
    for (std::size_t i = first; i < last; ++i) {
        const QRectF r = barRect(i);
        if (r.isEmpty()) continue;
        if (!m_timeline->tokens()[i].playable()) {
            // A mark is only three pixels wide, so it takes clicks a pixel further on both sides.
            // It is just remembered: a note's bar under the same point wins, and the first mark
            // counts only if there is none.
            if (!mark && r.adjusted(-1, 0, 1, 0).contains(at)) mark = i;
        } else if (r.contains(at)) {
            return i;
        }
    }
    return mark;
}

void PianoRoll::setZoom(double pixelsPerTick, int x) {
    const double zoom = std::clamp(pixelsPerTick, kMinZoom, kMaxZoom);
    if (x < kKeyWidth) x = kKeyWidth;
    // Taken with the old zoom and scroll position, so before m_zoom changes. With x 232, scroll
    // 100 and zoom 0.5 the anchor is tick 600; at zoom 1 the new position is 600 - 200 = 400, and
    // tick 600 is at x 232 again.
    const double anchor = tickOfX(x);
    m_zoom = zoom;
    // The new range must be there before setValue, or zooming in would clamp the position to the
    // old, shorter one.
    updateScrollBars();
    horizontalScrollBar()->setValue(int(std::lround(anchor * m_zoom - (x - kKeyWidth))));
    viewport()->update();
}

void PianoRoll::centrePitches() {
    int lowest = kRows;
    int highest = -1;
    for (const TimelineToken& t : m_timeline->tokens()) {
        if (!t.isNote()) continue;
        lowest = std::min(lowest, t.note);
        highest = std::max(highest, t.note);
    }
    // Without notes m_pitchesPlaced stays false, so a later timeline is still centred.
    if (highest < 0) return;
    // The middle between the extremes, not an average: notes 48 to 72 give 60. With 384 pixels of
    // rows the position becomes 472 + 4 - 192 = 284.
    const int middle = (lowest + highest) / 2;
    verticalScrollBar()->setValue((kHighestNote - middle) * kRowHeight + kRowHeight / 2 -
                                  rowsHeight() / 2);
    m_pitchesPlaced = true;
}

void PianoRoll::showTick(std::int64_t tick) {
    // Turned like a page: once the position leaves the view it comes back near the
    // left edge, so the notes ahead are seen.
    const double x = xOfTick(tick);
    // Also true for a jump backwards. The new position puts the tick a tenth of the notes' width
    // from the left, 80 pixels of 800.
    if (x >= kKeyWidth && x <= viewport()->width() - 8) return;
    horizontalScrollBar()->setValue(int(double(tick) * m_zoom) - notesWidth() / 10);
}

void PianoRoll::showToken(std::size_t index) {
    // A hidden roll has no viewport of its real size yet, so any token would look out of
    // view; the Show event brings the caret's token into view instead.
    if (!isVisible()) return;
    // The index is not checked here; callers pass one that fits the current timeline.
    const TimelineToken& t = m_timeline->tokens()[index];
    const QRectF bar = barRect(index);
    // Moves only when the bar is wholly out of view, and then sets its start a quarter of the way
    // in.
    if (bar.right() < kKeyWidth || bar.left() > viewport()->width())
        horizontalScrollBar()->setValue(int(double(t.start) * m_zoom) - notesWidth() / 4);
    if (t.isNote()) {
        const double y = yOfNote(t.note);
        // Pitch is stricter than time: a row cut off even partly is brought to the middle.
        if (y < kRulerHeight || y + kRowHeight > viewport()->height())
            verticalScrollBar()->setValue((kHighestNote - t.note) * kRowHeight - rowsHeight() / 2);
    }
}

void PianoRoll::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), kBackgroundColour);
    const std::int64_t firstTick = std::int64_t(std::floor(tickOfX(kKeyWidth)));
    const std::int64_t lastTick = std::int64_t(std::ceil(tickOfX(viewport()->width())));
    // The clip keeps bars, lines and playhead off the labels and the ruler. Within it later layers
    // cover earlier ones: grid, tokens, then the playhead. The labels draw outside those bounds,
    // hence the restore first.
    p.save();
    p.setClipRect(kKeyWidth, kRulerHeight, notesWidth(), rowsHeight());
    paintGrid(p, firstTick, lastTick);
    paintTokens(p, firstTick, lastTick);
    if (m_playhead) {
        const double x = std::floor(xOfTick(*m_playhead));
        p.fillRect(QRectF(x, kRulerHeight, 2, rowsHeight()), kPlayheadColour);
    }
    p.restore();
    paintLabels(p, firstTick, lastTick);
}

void PianoRoll::paintGrid(QPainter& p, std::int64_t firstTick, std::int64_t lastTick) const {
    const int width = viewport()->width();
    // At scroll position 284 the first row is 35, note 84. A row partly visible at either edge is
    // included.
    const int top = std::max(0, int(std::floor((verticalScrollBar()->value()) / kRowHeight)));
    const int bottom =
        std::min(kRows - 1, (verticalScrollBar()->value() + rowsHeight()) / kRowHeight);
    for (int row = top; row <= bottom; ++row) {
        const int note = kHighestNote - row;
        if (IsSharp(note))
            p.fillRect(QRectF(kKeyWidth, yOfNote(note), width - kKeyWidth, kRowHeight),
                       kSharpRowColour);
    }
    // Beats, thinned out when they come too close; bars stronger.
    const double beatSpacing = double(kTicksPerBeat) * m_zoom;
    // A step is a power of two times a beat, so bar starts still fall on lines: at zoom 1/32 beats
    // are 3 pixels apart, the step is 192 ticks, and every second line is a bar.
    const std::int64_t step = kTicksPerBeat * Thinning(beatSpacing, kMinLineSpacing);
    // Starts at the multiple of step at or before the left edge (500 with step 192 gives 384), so
    // the same ticks keep their lines while the view scrolls.
    for (std::int64_t tick = std::max<std::int64_t>(0, firstTick) / step * step; tick <= lastTick;
         tick += step) {
        const double x = std::floor(xOfTick(tick));
        p.fillRect(QRectF(x, kRulerHeight, 1, rowsHeight()),
                   tick % kTicksPerBar == 0 ? kBarColour : kBeatColour);
    }
    // A line under every c: the octaves.
    for (int row = top; row <= bottom; ++row) {
        const int note = kHighestNote - row;
        if (note % 12 == 0)
            p.fillRect(QRectF(kKeyWidth, yOfNote(note) + kRowHeight - 1, width - kKeyWidth, 1),
                       kOctaveColour);
    }
}

void PianoRoll::paintTokens(QPainter& p, std::int64_t firstTick, std::int64_t lastTick) const {
    const auto& tokens = m_timeline->tokens();
    const auto [first, last] = m_timeline->tokensBetween(firstTick, lastTick);
    const double top = kRulerHeight;
    const double bottom = viewport()->height();
    // Zoomed far out, many bars fall on one pixel: a bar that would cover only what
    // bars before it on its row already covered is left out.
    std::array<int, kRows> coveredTo;
    // For each note, the last pixel column filled so far; -1 is none. The test below counts on
    // tokens coming in order of their start: an earlier bar arriving late would be taken as
    // covered.
    coveredTo.fill(-1);
    // Filled in one call: a painter call per bar costs more than the bar's pixels.
    std::vector<QRect> bars;
    // A guess with a limit: zoomed far out, the range may hold far more tokens than there are bars
    // left to draw.
    bars.reserve(std::min<std::size_t>(last - first, 65536));
    for (std::size_t i = first; i < last; ++i) {
        const TimelineToken& t = tokens[i];
        if (!t.isNote()) continue;
        const QRectF r = barRect(i);
        if (r.bottom() < top || r.top() > bottom) continue;
        const QRect pixels = Pixels(r);
        int& covered = coveredTo[std::size_t(t.note)];
        if (pixels.right() <= covered) continue;
        covered = pixels.right();
        bars.push_back(pixels);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(kNoteColour);
    p.drawRects(bars.data(), int(bars.size()));
    // The index may lie outside the visible range; its bar then falls outside the clip. The darker
    // line fills the pixel that barRect leaves free at the bottom of the row.
    auto highlight = [&](std::optional<std::size_t> index, const QColor& colour) {
        if (!index || !tokens[*index].isNote()) return;
        const QRect r = Pixels(barRect(*index));
        p.fillRect(r, colour);
        p.fillRect(QRect(r.left(), r.bottom() + 1, r.width(), 1), colour.darker(160));
    };
    highlight(m_caret, kCaretColour);
    // After the caret, so a token that is both shows as playing.
    highlight(m_playing, kPlayingColour);
    // Bad tokens over everything: they keep the song from playing.
    for (std::size_t index : m_timeline->problems()) {
        // Skipping and then breaking off relies on problems() being in ascending order.
        if (index < first) continue;
        if (index >= last) break;
        p.fillRect(Pixels(barRect(index)), kProblemColour);
    }
}

void PianoRoll::paintLabels(QPainter& p, std::int64_t firstTick, std::int64_t lastTick) const {
    const int width = viewport()->width();
    QFont small = font();
    small.setPixelSize(9);
    p.setFont(small);

    // The octaves, at the left.
    p.fillRect(QRect(0, kRulerHeight, kKeyWidth, rowsHeight()), kMarginColour);
    p.fillRect(QRect(kKeyWidth - 1, kRulerHeight, 1, rowsHeight()), kOctaveColour);
    p.setPen(kLabelColour);
    p.save();
    p.setClipRect(0, kRulerHeight, kKeyWidth, rowsHeight());
    for (int note = 0; note <= kHighestNote; note += 12) {
        const double y = yOfNote(note);
        if (y + kRowHeight < kRulerHeight || y > viewport()->height()) continue;
        p.fillRect(QRectF(0, y + kRowHeight - 1, kKeyWidth, 1), kOctaveColour);
        // The box is taller than a row and stands on the c's line, so the text reaches up into the
        // rows above.
        p.drawText(QRectF(2, y + kRowHeight - 12, kKeyWidth - 5, 11),
                   Qt::AlignRight | Qt::AlignBottom, OctaveLabel(note));
    }
    p.restore();

    // The bars' numbers, the bad tokens and the playing position, at the top.
    p.fillRect(QRect(0, 0, width, kRulerHeight), kMarginColour);
    p.fillRect(QRect(0, kRulerHeight - 1, width, 1), kOctaveColour);
    p.save();
    p.setClipRect(kKeyWidth, 0, width - kKeyWidth, kRulerHeight);
    const double barSpacing = double(kTicksPerBar) * m_zoom;
    // At zoom 1/16 a bar is 24 pixels, under the 28 needed, so every second one is numbered: 1, 3,
    // 5.
    const std::int64_t step = kTicksPerBar * Thinning(barSpacing, kMinLabelSpacing);
    for (std::int64_t tick = std::max<std::int64_t>(0, firstTick) / step * step; tick <= lastTick;
         tick += step) {
        const double x = std::floor(xOfTick(tick));
        p.fillRect(QRectF(x, kRulerHeight - 5, 1, 5), kBarColour);
        p.drawText(QRectF(x + 2, 1, kMinLabelSpacing * 4, kRulerHeight - 2),
                   Qt::AlignLeft | Qt::AlignVCenter, QString::number(tick / kTicksPerBar + 1));
    }
    const auto [first, last] = m_timeline->tokensBetween(firstTick, lastTick);
    for (std::size_t index : m_timeline->problems()) {
        if (index < first) continue;
        if (index >= last) break;
        const double x = std::floor(xOfTick(m_timeline->tokens()[index].start));
        p.fillRect(QRectF(x - 3, kRulerHeight - 6, 7, 5), kProblemColour);
    }
    if (m_playhead) {
        const double x = std::floor(xOfTick(*m_playhead));
        // Eight pixels wide, three either side of the two-pixel line below it.
        p.fillRect(QRectF(x - 3, 0, 8, kRulerHeight - 1), kPlayheadColour);
    }
    p.restore();
    // Last, to cover the piece of the ruler's bottom line that crosses the corner.
    p.fillRect(QRect(0, 0, kKeyWidth, kRulerHeight), kMarginColour);
}

bool PianoRoll::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Escape ends a drag here before it can stop the playback.
            if (m_dragging && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                // Accepting the override makes Qt send Escape as an ordinary key press, and
                // keyPressEvent then puts the view back.
                event->accept();
                return true;
            }
            break;
        case QEvent::Show:
            // The order matters: ranges for the real size first, then the pitches, then the
            // caret's token, whose row has the last word.
            updateScrollBars();
            if (!m_pitchesPlaced) centrePitches();
            // Shown by the program (not restored by the window system): the caret's
            // note comes into view as the view's real size allows.
            if (m_caret && !event->spontaneous()) showToken(*m_caret);
            break;
        default:
            break;
    }
    return QAbstractScrollArea::event(event);
}

void PianoRoll::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void PianoRoll::scrollContentsBy(int /*dx*/, int /*dy*/) {
    // The labels and the ruler stay put while the notes move, so everything is painted anew
    // instead of shifting pixels.
    viewport()->update();
}

void PianoRoll::wheelEvent(QWheelEvent* event) {
    const QPoint delta = event->angleDelta();
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    if (event->modifiers() & Qt::ControlModifier) {
        const int steps = delta.y() != 0 ? delta.y() : delta.x();
        // A wheel notch is 120, so two notches zoom by 1.25 squared, and finer wheels by a
        // matching fraction.
        setZoom(m_zoom * std::pow(kZoomStep, steps / 120.0), int(event->position().x()));
    } else if (event->modifiers() & Qt::ShiftModifier) {
        // Some systems turn the wheel sideways themselves while Shift is held, so whichever delta
        // is set counts.
        const int steps = delta.y() != 0 ? delta.y() : delta.x();
        h->setValue(h->value() - steps * 3 * h->singleStep() / 120);
    } else {
        h->setValue(h->value() - delta.x() * 3 * h->singleStep() / 120);
        v->setValue(v->value() - delta.y() * 3 * kRowHeight / 120);
    }
    event->accept();
}

void PianoRoll::keyPressEvent(QKeyEvent* event) {
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const int centre = kKeyWidth + notesWidth() / 2;
    switch (event->key()) {
        case Qt::Key_Escape:
            if (m_dragging) {
                // Cleared first, so moves with the button still down no longer drag; the next
                // press starts afresh.
                m_dragging = false;
                h->setValue(m_scrollAtDrag.x());
                v->setValue(m_scrollAtDrag.y());
                viewport()->unsetCursor();
            }
            break;
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            setZoom(m_zoom * kZoomStep, centre);
            break;
        case Qt::Key_Minus:
            setZoom(m_zoom / kZoomStep, centre);
            break;
        case Qt::Key_0:
            // A plain 0 is not used here and goes to the base class, unlike plus and minus, which
            // zoom without Ctrl too.
            if (!ctrl) return QAbstractScrollArea::keyPressEvent(event);
            setZoom(kFirstZoom, centre);
            break;
        case Qt::Key_Left:
            h->setValue(h->value() - h->singleStep());
            break;
        case Qt::Key_Right:
            h->setValue(h->value() + h->singleStep());
            break;
        case Qt::Key_Up:
            v->setValue(v->value() - kRowHeight);
            break;
        case Qt::Key_Down:
            v->setValue(v->value() + kRowHeight);
            break;
        case Qt::Key_PageUp:
            h->setValue(h->value() - h->pageStep());
            break;
        case Qt::Key_PageDown:
            h->setValue(h->value() + h->pageStep());
            break;
        case Qt::Key_Home:
            h->setValue(h->minimum());
            break;
        case Qt::Key_End:
            h->setValue(h->maximum());
            break;
        default:
            QAbstractScrollArea::keyPressEvent(event);
            return;
    }
    event->accept();
}

void PianoRoll::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        // A left press on a token never starts a drag; the middle button skips this test and drags
        // from anywhere.
        if (const auto token = tokenAt(at)) {
            emit tokenClicked(*token);
            event->accept();
            return;
        }
    }
    if (event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton) {
        m_dragging = true;
        m_dragFrom = at;
        m_scrollAtDrag = {horizontalScrollBar()->value(), verticalScrollBar()->value()};
        viewport()->setCursor(Qt::ClosedHandCursor);
        event->accept();
        return;
    }
    QAbstractScrollArea::mousePressEvent(event);
}

void PianoRoll::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (m_dragging) {
        // Measured from where the drag began, not from the last move, so nothing is lost at the
        // ends of the range: scroll 300 and 50 pixels to the right give 250, by whatever path.
        const QPoint moved = at - m_dragFrom;
        horizontalScrollBar()->setValue(m_scrollAtDrag.x() - moved.x());
        verticalScrollBar()->setValue(m_scrollAtDrag.y() - moved.y());
    } else if (tokenAt(at)) {
        viewport()->setCursor(Qt::PointingHandCursor);
    } else {
        viewport()->unsetCursor();
    }
    event->accept();
}

void PianoRoll::mouseReleaseEvent(QMouseEvent* event) {
    // Already false if Escape ended the drag, and the release then changes nothing.
    if (m_dragging) {
        m_dragging = false;
        viewport()->unsetCursor();
    }
    event->accept();
}

}  // namespace lyrane
