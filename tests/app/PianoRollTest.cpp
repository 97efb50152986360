// The piano roll window beside the real main window: its bars drawn where the ticks
// and pitches put them, rests as gaps, bad tokens marked; the caret and the roll
// linked both ways with real clicks and keys; the roll redrawn as the user types; and
// the zoom and scroll gestures.
#include <QImage>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <QWheelEvent>

#include "platform/QtTestMain.h"
#include "support/RecordingPlayer.h"
#include "support/TestWindow.h"

using namespace lyrane;

namespace {

using test::RecordingPlayer;
using test::TestWindow;

// The song of the tests, tokens numbered as the timeline reads them:
//   0 c496 (ticks 0-96)   1 d448 (96-144)   2 P096, a rest (144-240)   3 e4192 (240-432)
//   line 1 a comment
//   4 G596 (432-528)   5 c40, no length (at 528)   6 a448 (528-576)   7 x4, bad (at 576)
const std::vector<std::string> kSong = {"c496 d448 P096 e4192", "/ comment", "G596 c40 a448 x4"};

QImage Picture(PianoRoll& roll) {
    return roll.viewport()->grab().toImage();
}

QColor ColourAt(const QImage& image, QPointF at) {
    return image.pixelColor(at.toPoint());
}

void Wheel(QWidget* target, QPoint at, int delta, Qt::KeyboardModifiers modifiers = {}) {
    QWheelEvent event(QPointF(at), QPointF(target->mapToGlobal(at)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

}  // namespace

class PianoRollTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void barsOfAKnownSong_data();
    void barsOfAKnownSong();
    void caretHighlightsItsBar();
    void opensWithTheCaretsNoteInView();
    void clickingABarSelectsItsToken();
    void followsTyping();
    void zoomAndScrollGestures();
    void dragMovesTheViewAndEscapePutsItBack();
};

void PianoRollTest::init() {
    QSettings(QStringLiteral("lyrane"), QStringLiteral("lyrane-win")).clear();
}

void PianoRollTest::barsOfAKnownSong_data() {
    QTest::addColumn<double>("zoom");
    QTest::newRow("the first zoom") << PianoRoll::kFirstZoom;
    QTest::newRow("zoomed in") << 2.0;
    QTest::newRow("zoomed out") << 0.125;
}

void PianoRollTest::barsOfAKnownSong() {
    QFETCH(double, zoom);
    RecordingPlayer player;
    TestWindow w(player);
    w.setSong(kSong);
    w.clickAt(w.position(1, 2));  // the caret on the comment: no note highlighted
    PianoRoll& roll = w.openRoll();
    roll.setZoom(zoom);
    roll.horizontalScrollBar()->setValue(0);
    QCOMPARE(roll.timeline().tokens().size(), 8u);
    QCOMPARE(roll.caretToken(), std::nullopt);

    // Geometry from the ticks: x from the start and the zoom, the width from the
    // length (a pixel less, at least two), y from the pitch, b9 at the top.
    struct Bar {
        std::size_t token;
        std::int64_t start, length;
        int note;
    };
    const Bar bars[] = {{0, 0, 96, 48},   {1, 96, 48, 50}, {3, 240, 192, 52},
                        {4, 432, 96, 68}, {5, 528, 0, 48}, {6, 528, 48, 57}};
    const double top = PianoRoll::kRulerHeight - roll.verticalScrollBar()->value();
    const QImage picture = Picture(roll);
    for (const Bar& b : bars) {
        const double width = b.length * zoom >= 3 ? b.length * zoom - 1 : 2.0;
        const QRectF expected(PianoRoll::kKeyWidth + b.start * zoom,
                              top + (119 - b.note) * PianoRoll::kRowHeight, std::max(width, 2.0),
                              PianoRoll::kRowHeight - 1);
        QCOMPARE(roll.barRect(b.token), expected);
        QCOMPARE(roll.xOfTick(b.start), expected.left());
        // Drawn there, in the notes' colour, where the view shows it.
        const QPointF inside(expected.left() + 0.5, expected.center().y());
        if (!picture.rect().contains(inside.toPoint())) continue;
        QCOMPARE(ColourAt(picture, inside), PianoRoll::kNoteColour);
        QCOMPARE(roll.tokenAt(inside.toPoint()), std::optional(b.token));
    }
    // The rest is a gap: nothing drawn in its time on the rows of the notes near it.
    QVERIFY(roll.barRect(2).isEmpty());
    const double restMiddle = roll.xOfTick(192);
    for (int note : {48, 50, 52})
        QVERIFY(ColourAt(picture, {restMiddle, roll.yOfNote(note) + 3}) != PianoRoll::kNoteColour);
    // The bad token: a red mark across the notes at the tick where it stands.
    const QRectF mark = roll.barRect(7);
    QCOMPARE(mark.left(), std::floor(roll.xOfTick(576)) - 1);
    if (mark.right() > picture.width()) return;
    QCOMPARE(mark.top(), double(PianoRoll::kRulerHeight));
    for (int note : {100, 60, 20}) {
        const double y = roll.yOfNote(note) + 3;
        if (y > PianoRoll::kRulerHeight && y < picture.height())
            QCOMPARE(ColourAt(picture, {mark.center().x(), y}), PianoRoll::kProblemColour);
    }
}

void PianoRollTest::caretHighlightsItsBar() {
    RecordingPlayer player;
    TestWindow w(player);
    w.setSong(kSong);
    PianoRoll& roll = w.openRoll();
    w.form->activateWindow();
    w.memo().setFocus();
    struct Step {
        const char* what;
        std::function<void()> move;
        std::optional<std::size_t> token;
    };
    const Step steps[] = {
        {"a click on d448", [&] { w.clickAt(w.position(0, 6)); }, 1},
        {"Right onto its blank",
         [&] {
             for (int i = 0; i < 3; ++i) w.key(&w.memo(), Qt::Key_Right);
         },
         1},
        {"Right onto the rest", [&] { w.key(&w.memo(), Qt::Key_Right); }, 2},
        {"End of the line", [&] { w.key(&w.memo(), Qt::Key_End); }, 3},
        {"Down onto the comment", [&] { w.key(&w.memo(), Qt::Key_Down); }, std::nullopt},
        {"Ctrl+End, behind x4", [&] { w.key(&w.memo(), Qt::Key_End, Qt::ControlModifier); }, 7},
        {"Home, on G596", [&] { w.key(&w.memo(), Qt::Key_Home); }, 4},
    };
    for (const Step& s : steps) {
        s.move();
        QVERIFY2(roll.caretToken() == s.token, s.what);
        if (s.token && roll.timeline().tokens()[*s.token].isNote()) {
            const QRectF bar = roll.barRect(*s.token);
            QVERIFY2(roll.viewport()->rect().contains(bar.center().toPoint()), s.what);
            QCOMPARE(ColourAt(Picture(roll), bar.center()), PianoRoll::kCaretColour);
        }
    }
}

void PianoRollTest::opensWithTheCaretsNoteInView() {
    // kSong and a line more is long enough that the view can scroll (a bar of room
    // follows the song) and short enough that a448 is in view at the start; the line
    // of 50 notes after it is not.
    std::string longLine = "e4192";
    for (int i = 1; i < 50; ++i) longLine += " e4192";
    struct Case {
        std::vector<std::string> song;
        std::size_t token;
        bool fromTheStart;
    };
    std::vector<std::string> shortSong = kSong;
    shortSong.push_back("c4192 d4192");
    std::vector<std::string> longSong = shortSong;
    longSong.push_back(longLine);
    const Case cases[] = {{shortSong, 6, true}, {longSong, 59, false}};
    for (const Case& c : cases) {
        RecordingPlayer player;
        TestWindow w(player);
        w.setSong(c.song);
        if (c.fromTheStart)
            w.clickAt(w.position(2, 10));
        else
            w.key(&w.memo(), Qt::Key_End, Qt::ControlModifier);
        PianoRoll& roll = w.openRoll();
        QVERIFY(roll.horizontalScrollBar()->maximum() > 0);
        QCOMPARE(roll.caretToken(), std::optional(c.token));
        QVERIFY(roll.viewport()->rect().contains(roll.barRect(c.token).center().toPoint()));
        // The song's start is not scrolled under the pitch labels when it need not be.
        if (c.fromTheStart) QCOMPARE(roll.horizontalScrollBar()->value(), 0);
    }
}

void PianoRollTest::clickingABarSelectsItsToken() {
    RecordingPlayer player;
    TestWindow w(player);
    // A line that wraps, and Shift-JIS text before a note.
    std::string wrapped;
    for (int i = 0; i < 12; ++i) wrapped += "c496 d496 ";
    w.setSong({"/ \x83\x68\x83\x8C", "e496\x82\xA0 f496 x4", wrapped});
    PianoRoll& roll = w.openRoll();
    QVERIFY(w.memo().lineCount() > 3);
    const Timeline& timeline = roll.timeline();
    // The last token of the wrapped line stands on one of its later displayed lines.
    const std::size_t last = timeline.tokens().size() - 1;
    QVERIFY(timeline.tokens()[last].line > 2);
    struct Case {
        std::size_t token;
        QString selected;
    };
    const Case cases[] = {{0, "e496\xE3\x81\x82"}, {1, "f496"}, {2, "x4"}, {last, "d496"}};
    for (const Case& c : cases) {
        roll.setCaretToken(c.token);  // scrolled into view
        const TimelineToken& t = timeline.tokens()[c.token];
        const QRectF bar = roll.barRect(c.token);
        QTest::mouseClick(roll.viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(int(bar.left()) + 1, int(bar.center().y())));
        const QTextCursor caret = w.memo().textCursor();
        QCOMPARE(caret.selectedText(), c.selected);
        QCOMPARE(caret.position(), w.position(t.line, t.column));
        QCOMPARE(roll.caretToken(), std::optional(c.token));
    }
    // A click on no bar leaves the caret alone.
    const int before = w.memo().textCursor().position();
    QTest::mouseClick(roll.viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(PianoRoll::kKeyWidth + 2, PianoRoll::kRulerHeight + 2));
    QCOMPARE(w.memo().textCursor().position(), before);
}

void PianoRollTest::followsTyping() {
    RecordingPlayer player;
    TestWindow w(player);
    w.setSong({"c496"});
    PianoRoll& roll = w.openRoll();
    w.form->activateWindow();
    w.memo().setFocus();
    w.key(&w.memo(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(&w.memo(), QStringLiteral(" e4192 x"));
    QTRY_COMPARE(roll.timeline().tokens().size(), 3u);
    QCOMPARE(roll.timeline().tokens()[1].start, 96);
    QCOMPARE(roll.timeline().tokens()[1].note, 52);
    QCOMPARE(roll.timeline().problems(), std::vector<std::size_t>{2});
    QCOMPARE(roll.caretToken(), std::optional<std::size_t>(2));
    // Mended, the mark goes.
    QTest::keyClick(&w.memo(), Qt::Key_Backspace);
    QTRY_COMPARE(roll.timeline().tokens().size(), 2u);
    QVERIFY(roll.timeline().problems().empty());
}

void PianoRollTest::zoomAndScrollGestures() {
    RecordingPlayer player;
    TestWindow w(player);
    w.setSong(std::vector<std::string>(100, "c496 d496 e496 f496"));
    PianoRoll& roll = w.openRoll();
    roll.setFocus();
    QScrollBar* h = roll.horizontalScrollBar();
    QScrollBar* v = roll.verticalScrollBar();
    h->setValue(1000);
    // Ctrl+wheel zooms around the pointer: the tick under it stays there.
    const QPoint at(200, 100);
    const double tickThere = (at.x() - PianoRoll::kKeyWidth + h->value()) / roll.zoom();
    Wheel(roll.viewport(), at, 120, Qt::ControlModifier);
    QCOMPARE(roll.zoom(), PianoRoll::kFirstZoom * PianoRoll::kZoomStep);
    QVERIFY(std::abs(roll.xOfTick(std::int64_t(tickThere)) - at.x()) <= 1.0);
    Wheel(roll.viewport(), at, -240, Qt::ControlModifier);
    QVERIFY(std::abs(roll.zoom() - PianoRoll::kFirstZoom / PianoRoll::kZoomStep) < 1e-9);
    // Keys: Ctrl++ and Ctrl+- by a step, Ctrl+0 back to the first zoom.
    QTest::keyClick(&roll, Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(roll.zoom(), PianoRoll::kFirstZoom);
    QTest::keyClick(&roll, Qt::Key_Minus, Qt::ControlModifier);
    QTest::keyClick(&roll, Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(roll.zoom(), PianoRoll::kFirstZoom);
    // The wheel scrolls the pitches, with Shift the time.
    struct Scroll {
        const char* what;
        std::function<void()> gesture;
        int dx, dy;  // the change of the scroll bars, in pixels
    };
    const Scroll scrolls[] = {
        {"wheel down", [&] { Wheel(roll.viewport(), at, -120); }, 0, 3 * PianoRoll::kRowHeight},
        {"wheel up", [&] { Wheel(roll.viewport(), at, 120); }, 0, -3 * PianoRoll::kRowHeight},
        {"Shift+wheel", [&] { Wheel(roll.viewport(), at, -120, Qt::ShiftModifier); },
         3 * h->singleStep(), 0},
        {"Right", [&] { QTest::keyClick(&roll, Qt::Key_Right); }, h->singleStep(), 0},
        {"Left", [&] { QTest::keyClick(&roll, Qt::Key_Left); }, -h->singleStep(), 0},
        {"Page Down", [&] { QTest::keyClick(&roll, Qt::Key_PageDown); }, h->pageStep(), 0},
        {"Up", [&] { QTest::keyClick(&roll, Qt::Key_Up); }, 0, -PianoRoll::kRowHeight},
    };
    for (const Scroll& s : scrolls) {
        const int x = h->value();
        const int y = v->value();
        s.gesture();
        QCOMPARE(h->value() - x, s.dx);
        QCOMPARE(v->value() - y, s.dy);
    }
    QTest::keyClick(&roll, Qt::Key_End);
    QCOMPARE(h->value(), h->maximum());
    QVERIFY(roll.xOfTick(roll.timeline().totalTicks()) < roll.viewport()->width());
    QTest::keyClick(&roll, Qt::Key_Home);
    QCOMPARE(h->value(), 0);
}

void PianoRollTest::dragMovesTheViewAndEscapePutsItBack() {
    RecordingPlayer player;
    TestWindow w(player);
    w.setSong(std::vector<std::string>(100, "c496 d496 e496 f496"));
    PianoRoll& roll = w.openRoll();
    roll.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&roll));
    roll.setFocus();
    QScrollBar* h = roll.horizontalScrollBar();
    h->setValue(2000);
    const int y = roll.verticalScrollBar()->value();
    // On an empty place, away from the bars.
    const QPoint from(300, PianoRoll::kRulerHeight + 4);
    QVERIFY(!roll.tokenAt(from));
    QTest::mousePress(roll.viewport(), Qt::LeftButton, Qt::NoModifier, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(from - QPoint(120, 0)),
                     QPointF(roll.viewport()->mapToGlobal(from - QPoint(120, 0))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(roll.viewport(), &move);
    QCOMPARE(h->value(), 2120);
    // Escape during the drag belongs to the roll: the view goes back, nothing stops.
    w.key(&w.memo(), Qt::Key_F5);
    player.tick = 0;
    player.calls.clear();
    QTest::keyClick(&roll, Qt::Key_Escape);
    QCOMPARE(h->value(), 2000);
    QCOMPARE(roll.verticalScrollBar()->value(), y);
    QVERIFY(player.calls.empty());
    QTest::mouseRelease(roll.viewport(), Qt::LeftButton, Qt::NoModifier, from);
    // Without a drag, Escape in the roll stops the playback, as in the main window.
    QTest::keyClick(&roll, Qt::Key_Escape);
    QCOMPARE(player.calls, std::vector<std::string>{"stop"});
}

LYRANE_QTEST_MAIN(PianoRollTest)
#include "PianoRollTest.moc"
