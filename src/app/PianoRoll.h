#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QPoint>
#include <QRectF>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "song/Timeline.h"

namespace lyrane {

// The song drawn as it sounds: time across in ticks (beat lines every 96, a stronger
// line every bar of four), pitch up from c0 to b9 (a line under every c, labelled as
// the notation names it), one bar per note, rests as gaps, and a red mark where a bad
// token stands. The note under the caret and the note that sounds are shown in colours
// of their own, the playing position as a line. Only what is visible is drawn, so a
// song of any length scrolls and zooms as fast as a short one.
//
// Mouse: a click on a bar (or a red mark) asks for its token; dragging elsewhere, or
// with the middle button, moves the view and Escape puts it back. Wheel: pitch; with
// Shift, or sideways, time; with Ctrl, zoom of time around the pointer. Keys: arrows,
// Page Up/Down (time by pages), Home/End, Ctrl++ and Ctrl+- zoom, Ctrl+0 the first zoom.
class PianoRoll : public QAbstractScrollArea {
    Q_OBJECT

public:
    static constexpr int kKeyWidth = 32;            // the labels of the octaves, at the left
    static constexpr int kRulerHeight = 16;         // the numbers of the bars, at the top
    static constexpr int kHighestNote = 119;        // b9
    static constexpr int kRows = kHighestNote + 1;  // c0 (0) to b9
    static constexpr int kRowHeight = 8;
    static constexpr std::int64_t kTicksPerBeat = 96;
    static constexpr std::int64_t kTicksPerBar = 4 * kTicksPerBeat;
    static constexpr double kFirstZoom = 0.5;       // pixels per tick: a beat is 48 pixels
    static constexpr double kMinZoom = 1.0 / 4096;  // an hour of music in a few hundred pixels
    static constexpr double kMaxZoom = 8.0;
    static constexpr double kZoomStep = 1.25;
    static constexpr int kMarkWidth = 3;  // a bad token's mark

    static const QColor kNoteColour;
    static const QColor kCaretColour;
    static const QColor kPlayingColour;
    static const QColor kProblemColour;
    static const QColor kPlayheadColour;
    static const QColor kBackgroundColour;

    explicit PianoRoll(QWidget* parent = nullptr);

    // The song to draw; an empty one without.
    void setTimeline(std::shared_ptr<const Timeline> timeline);
    const Timeline& timeline() const { return *m_timeline; }
    // The token under the caret: drawn in its colour and scrolled into view.
    void setCaretToken(std::optional<std::size_t> token);
    std::optional<std::size_t> caretToken() const { return m_caret; }
    // The playing position in ticks of this timeline and the token sounding there
    // (nothing: none); the position is kept in view.
    void setPlayback(std::optional<std::int64_t> tick, std::optional<std::size_t> token);
    std::optional<std::int64_t> playhead() const { return m_playhead; }
    std::optional<std::size_t> playingToken() const { return m_playing; }

    double zoom() const { return m_zoom; }
    // Pixels per tick, within kMinZoom and kMaxZoom; the tick under the viewport's x
    // stays where it is (the left edge of the notes when x is negative).
    void setZoom(double pixelsPerTick, int x = -1);
    // Puts the song's notes in the middle of the view, pitch-wise.
    void centrePitches();

    // Geometry in the viewport's coordinates.
    double xOfTick(std::int64_t tick) const;
    double yOfNote(int note) const;  // the top of the note's row
    // The bar of a note, the mark of a bad token; empty for a rest.
    QRectF barRect(std::size_t token) const;
    std::optional<std::size_t> tokenAt(QPoint point) const;

signals:
    void tokenClicked(std::size_t token);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void updateScrollBars();
    double tickOfX(double x) const;
    int notesWidth() const;  // the viewport's width right of the labels
    int rowsHeight() const;  // its height below the ruler
    void showTick(std::int64_t tick);
    void showToken(std::size_t token);
    void paintGrid(QPainter& p, std::int64_t firstTick, std::int64_t lastTick) const;
    void paintTokens(QPainter& p, std::int64_t firstTick, std::int64_t lastTick) const;
    void paintLabels(QPainter& p, std::int64_t firstTick, std::int64_t lastTick) const;

    std::shared_ptr<const Timeline> m_timeline;
    std::optional<std::size_t> m_caret;
    std::optional<std::int64_t> m_playhead;
    std::optional<std::size_t> m_playing;
    double m_zoom = kFirstZoom;
    bool m_pitchesPlaced = false;

    // A drag that moves the view: where it began and the scroll position then.
    bool m_dragging = false;
    QPoint m_dragFrom;
    QPoint m_scrollAtDrag;
};

}  // namespace lyrane
