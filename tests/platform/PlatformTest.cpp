// The platform layer driven with real key and mouse events under the offscreen
// platform: wrapped lines, line replacement, limits, the one-level undo, the
// single-line editor, the menu's keys, file drops, the exception box and the dialogs.
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <fstream>
#include <stdexcept>

#include <sys/stat.h>

#include "QtTestMain.h"
#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/LineEditor.h"
#include "platform/MemoEditor.h"
#include "platform/QtDialogs.h"
#include "platform/ScriptedDialogs.h"
#include "platform/ShiftJis.h"
#include "platform/TransposeDialog.h"
#include "platform/WindowFilters.h"
#include "song/Messages.h"

using namespace lyrane;

namespace {

// The event list editor of the main window: 240 x 369, Courier New 12, scroll bar.
std::unique_ptr<MemoEditor> EventEditor() {
    auto m = std::make_unique<MemoEditor>();
    m->setGeometry(0, 0, 240, 369);
    m->setFont(ClassicFont("Courier New", 12));
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return m;
}

// The title editor: 137 x 125, Arial 13, no scroll bars, 180 characters.
std::unique_ptr<MemoEditor> TitleEditor() {
    auto m = std::make_unique<MemoEditor>();
    m->setGeometry(0, 0, 137, 125);
    m->setFont(ClassicFont("Arial", 13));
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m->setCharLimit(180);
    return m;
}

void ShowActive(QWidget* w) {
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
}

// The lines the widget itself lays out, once shown.
int WidgetLayoutLines(MemoEditor& m) {
    int n = 0;
    for (QTextBlock b = m.document()->begin(); b.isValid(); b = b.next()) {
        m.document()->documentLayout()->blockBoundingRect(b);  // lays the block out
        n += b.layout()->lineCount();
    }
    return n;
}

std::string Repeat(std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

QMimeData* FileMime(const QStringList& paths) {
    auto* mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
    mime->setUrls(urls);
    return mime;
}

}  // namespace

class PlatformTest : public QObject {
    Q_OBJECT

private slots:
    void lineCountFollowsDisplayedLines_data();
    void lineCountFollowsDisplayedLines();
    void countedLinesMatchTheWidgetsOwnLayout();
    void countedLinesFollowEditsResizeAndFont();
    void wrappedLineReadsAsItsPieces();
    void replaceLinePlacesLikeTheSongReader();
    void replaceLineWithoutThatLineChangesNothing();
    void shiftJisRoundTrip();
    void bytesThatAreNoShiftJisComeBackUnchanged_data();
    void bytesThatAreNoShiftJisComeBackUnchanged();
    void everyOneAndTwoByteSequenceSurvives();
    void duplicateCodesAreKeptAsTheirBytes();
    void changeSignalForEveryChange();
    void modifiedFlagFollowsTheUser();
    void charLimitCutsTypingAndPaste();
    void charLimitLeavesProgramTextWhole();
    void undoIsOneLevel_data();
    void undoIsOneLevel();
    void programTextLeavesNothingToUndo();
    void lineEditorLimitAndFlag();
    void charactersTheSongCannotHoldAreRefused_data();
    void charactersTheSongCannotHoldAreRefused();
    void overLongTextIntoALineEditorIsCutToFit_data();
    void overLongTextIntoALineEditorIsCutToFit();
    void menuKeysBeatTheFocusedEditor();
    void fileDropsGiveTheFirstPathWhole();
    void exceptionLeavingAHandlerIsShown();
    void fileDialogSettingsAndMemory();
    void completeExtension_data();
    void completeExtension();
    void realMessageBoxAnswers_data();
    void realMessageBoxAnswers();
    void realSaveDialogCompletesTheName();
    void realTransposeDialogByKeys();
    void realFileDialogsGiveBackTheBytesOfTheirNames_data();
    void realFileDialogsGiveBackTheBytesOfTheirNames();
};

void PlatformTest::lineCountFollowsDisplayedLines_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("lines");
    QTest::newRow("empty") << QByteArray("") << 0;
    QTest::newRow("one line") << QByteArray("c496") << 1;
    QTest::newRow("ends with a break") << QByteArray("c496\r\n") << 1;
    QTest::newRow("two breaks") << QByteArray("c496\r\n\r\n") << 2;
    QTest::newRow("empty line inside") << QByteArray("a\r\n\r\nb") << 3;
    // 33 characters of 7.2 pixels are wider than the editor: two lines.
    QTest::newRow("wrapped") << QByteArray("c496d496e496f496g496a496b496c5960") << 2;
}

void PlatformTest::lineCountFollowsDisplayedLines() {
    QFETCH(QByteArray, text);
    QFETCH(int, lines);
    auto m = EventEditor();
    m->setText(text.toStdString());
    QCOMPARE(m->lineCount(), lines);
}

void PlatformTest::countedLinesMatchTheWidgetsOwnLayout() {
    // The lines counted before the window shows are the lines it then displays.
    const std::string texts[] = {
        "c496 d496 e496 f496 g496 a496 b496 c596 d596 e596 f596",
        Repeat("c496", 40),
        "/ a comment line that is rather long and has blanks in it\r\nP096 P096",
        Repeat("ab ", 60),
    };
    for (auto make : {EventEditor, TitleEditor}) {
        for (const std::string& t : texts) {
            auto m = make();
            m->setCharLimit(0);
            m->setText(t);
            const int before = m->lineCount();
            m->setAttribute(Qt::WA_DontShowOnScreen);
            m->show();
            QCOMPARE(WidgetLayoutLines(*m), before);
            QCOMPARE(m->lineCount(), before);
        }
    }
}

void PlatformTest::countedLinesFollowEditsResizeAndFont() {
    auto m = EventEditor();
    ShowActive(m.get());
    m->replaceLine(0, "c496 d496\r\n");
    for (int i = 0; i < 12; ++i) {  // the second line grows until it wraps twice
        QTest::keyClicks(m.get(), "e496 ");
        QCOMPARE(m->lineCount(), WidgetLayoutLines(*m));
    }
    QVERIFY(m->lineCount() >= 3);
    m->resize(400, 369);
    QCOMPARE(m->lineCount(), WidgetLayoutLines(*m));
    m->setFont(ClassicFont("Courier New", 20));
    QCOMPARE(m->lineCount(), WidgetLayoutLines(*m));
    QTest::keyClick(m.get(), Qt::Key_Return);  // an empty last line is not counted
    QCOMPARE(m->lineCount(), WidgetLayoutLines(*m) - 1);
}

void PlatformTest::wrappedLineReadsAsItsPieces() {
    auto m = EventEditor();
    const std::string longLine = Repeat("c496", 20);  // 80 characters
    m->setText(longLine + "\r\ne496");
    QVERIFY(m->lineCount() >= 3);
    std::string joined;
    for (int i = 0; i + 1 < m->lineCount(); ++i) {
        QVERIFY(!m->line(i).empty());
        joined += m->line(i);
    }
    QCOMPARE(joined, longLine);
    QCOMPARE(m->line(m->lineCount() - 1), std::string("e496"));
    // A soft break at a blank keeps the blank at the end of its line.
    m->setText(Repeat("c496 ", 12));
    QVERIFY(m->lineCount() >= 2);
    QVERIFY(m->line(0).ends_with(' '));
}

void PlatformTest::replaceLinePlacesLikeTheSongReader() {
    auto m = EventEditor();
    m->clear();
    m->replaceLine(0, "c496 d496\r\n");
    QCOMPARE(m->lineCount(), 1);
    m->replaceLine(1, "e496\r\n");
    QCOMPARE(m->lineCount(), 2);
    m->replaceLine(2, "f496");  // a last line without its line end
    QCOMPARE(m->lineCount(), 3);
    QCOMPARE(m->text(), std::string("c496 d496\r\ne496\r\nf496"));
    // Replacing a middle line; CR LF inside the text starts new lines.
    m->replaceLine(1, "x\r\ny");
    QCOMPARE(m->text(), std::string("c496 d496\r\nx\r\ny\r\nf496"));
    // A lone LF is no line break: it stays a byte of its line.
    m->clear();
    m->replaceLine(0, "ab\ncd");
    QCOMPARE(m->lineCount(), 1);
    QCOMPARE(m->line(0), std::string("ab\ncd"));
}

void PlatformTest::replaceLineWithoutThatLineChangesNothing() {
    auto m = EventEditor();
    m->setText("a\r\nb");
    m->replaceLine(5, "zzz");
    m->replaceLine(-1, "zzz");
    QCOMPARE(m->text(), std::string("a\r\nb"));
}

void PlatformTest::shiftJisRoundTrip() {
    // テスト, a backslash, a tilde, the wave dash, NEC's circled 1 and an IBM kanji.
    const std::string bytes = "\x83\x65\x83\x58\x83\x67\x5c\x7e\x81\x60\x87\x40\xfa\x40";
    QCOMPARE(DecodeShiftJis(bytes).left(3), QStringLiteral("テスト"));
    QCOMPARE(EncodeShiftJis(DecodeShiftJis(bytes)), bytes);
    auto m = TitleEditor();
    m->setText(bytes + "\r\nSample");
    QCOMPARE(m->line(0), bytes);
    QCOMPARE(m->text(), bytes + "\r\nSample");
    LineEditor e;
    e.setText("\x83\x65");
    QCOMPARE(e.QLineEdit::text(), QStringLiteral("テ"));
    QCOMPARE(e.text(), std::string("\x83\x65"));
}

void PlatformTest::bytesThatAreNoShiftJisComeBackUnchanged_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("lead byte before a space") << QByteArray("c496 \x81 d496");
    QTest::newRow("lead byte at the end") << QByteArray("\x83\x65\x83");
    QTest::newRow("stray bytes") << QByteArray("\x80\xa0\xfd\xfe\xff");
    QTest::newRow("unassigned pair") << QByteArray("\x85\x40\x83\x65");
}

void PlatformTest::bytesThatAreNoShiftJisComeBackUnchanged() {
    QFETCH(QByteArray, bytes);
    const std::string raw = bytes.toStdString();
    QCOMPARE(EncodeShiftJis(DecodeShiftJis(raw)), raw);
    auto m = EventEditor();
    m->setText(raw + "\r\ne496");
    QCOMPARE(m->line(0), raw);
    QCOMPARE(m->text(), raw + "\r\ne496");
}

void PlatformTest::everyOneAndTwoByteSequenceSurvives() {
    // Whatever a file holds comes back from the editors as the same bytes: every byte,
    // and every lead byte with every trail byte.
    int failures = 0;
    QString first;
    auto check = [&](const std::string& bytes) {
        if (EncodeShiftJis(DecodeShiftJis(bytes)) == bytes) return;
        if (failures++ == 0) first = QString::fromLatin1(QByteArray::fromStdString(bytes).toHex());
    };
    for (int b = 0; b < 256; ++b) check(std::string(1, char(b)));
    for (int lead = 0; lead < 256; ++lead)
        for (int trail = 0; trail < 256; ++trail) check({char(lead), char(trail)});
    QVERIFY2(failures == 0,
             qPrintable(QString::number(failures) + " sequences change, first " + first));
}

void PlatformTest::duplicateCodesAreKeptAsTheirBytes() {
    // Codes that decode to a character written back under another code (NEC's row 13
    // copies of JIS symbols, NEC's copies of IBM kanji) are kept as their own bytes, in
    // both editors, so that the window saves and exports what the file held.
    const std::string bytes = "\x87\x90\xed\x88 \xfa\xa4\x81\xe0";
    auto m = EventEditor();
    m->setText(bytes);
    QCOMPARE(m->text(), bytes);
    QCOMPARE(m->line(0), bytes);
    LineEditor e;
    e.setText("\xed\x88");
    QCOMPARE(e.text(), std::string("\xed\x88"));
    // The canonical codes of the same characters show as those characters.
    QCOMPARE(DecodeShiftJis("\xfa\xa4\x81\xe0"), QStringLiteral("\u59a4\u2252"));
}

void PlatformTest::changeSignalForEveryChange() {
    auto m = TitleEditor();
    ShowActive(m.get());
    QSignalSpy spy(m.get(), &MemoEditor::changed);
    m->setText("a");
    QCOMPARE(spy.count(), 1);
    m->replaceLine(0, "b\r\n");
    QCOMPARE(spy.count(), 2);
    m->clear();
    QVERIFY(spy.count() >= 3);
    const int before = spy.count();
    QTest::keyClicks(m.get(), "xy");
    QCOMPARE(spy.count(), before + 2);
}

void PlatformTest::modifiedFlagFollowsTheUser() {
    auto m = TitleEditor();
    ShowActive(m.get());
    m->setText("abc");
    QVERIFY(!m->modified());
    QTest::keyClick(m.get(), Qt::Key_End);
    QVERIFY(!m->modified());  // moving the caret is no edit
    QTest::keyClicks(m.get(), "d");
    QVERIFY(m->modified());
    m->setModified(false);
    QTest::keyClick(m.get(), Qt::Key_Backspace);
    QVERIFY(m->modified());
    m->setText("x");
    QVERIFY(!m->modified());
}

void PlatformTest::charLimitCutsTypingAndPaste() {
    auto m = TitleEditor();
    m->setCharLimit(10);
    ShowActive(m.get());
    QTest::keyClicks(m.get(), "abcdefghijkl");
    QCOMPARE(m->text(), std::string("abcdefghij"));
    // A line break counts as two: with 8 characters only one more break fits.
    m->setText("abcdefgh");
    m->moveCursor(QTextCursor::End);
    QTest::keyClick(m.get(), Qt::Key_Return);
    QTest::keyClick(m.get(), Qt::Key_Return);
    QCOMPARE(m->text(), std::string("abcdefgh\r\n"));
    // A Japanese character counts two, as in a Shift-JIS edit control.
    m->setText("abcdefg");
    m->moveCursor(QTextCursor::End);
    QApplication::clipboard()->setText(QStringLiteral("テスト"));
    m->paste();
    QCOMPARE(m->text(), std::string("abcdefg\x83\x65"));
    // A paste replacing a selection may use the selection's room.
    m->selectAll();
    QApplication::clipboard()->setText(QStringLiteral("0123456789ABC"));
    m->paste();
    QCOMPARE(m->text(), std::string("0123456789"));
}

void PlatformTest::charLimitLeavesProgramTextWhole() {
    auto m = TitleEditor();
    const std::string title = Repeat("x", 250);
    m->setText(title);
    QCOMPARE(m->text(), title);
    m->clear();
    m->replaceLine(0, title + "\r\n");
    QCOMPARE(m->text(), title + "\r\n");
    ShowActive(m.get());
    m->moveCursor(QTextCursor::End);
    QTest::keyClicks(m.get(), "y");  // already over the limit: nothing more goes in
    QCOMPARE(m->text(), title + "\r\n");
}

void PlatformTest::undoIsOneLevel_data() {
    // Start text, what the user does, the text after one Undo.
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("afterUndo");
    QTest::newRow("typing is one change") << "c4"
                                          << "type:96 d4"
                                          << "c4";
    QTest::newRow("typing after a move is a new change") << "c4"
                                                         << "type:96|home|type:/"
                                                         << "c496";
    QTest::newRow("each delete is one change") << "abc"
                                               << "end|back|back"
                                               << "ab";
    QTest::newRow("paste is one change") << "c4"
                                         << "type:9|paste"
                                         << "c49";
    QTest::newRow("cut is one change") << "c496"
                                       << "all|cut"
                                       << "c496";
    QTest::newRow("typing over a selection") << "c496"
                                             << "all|type:xy"
                                             << "c496";
}

void PlatformTest::undoIsOneLevel() {
    QFETCH(QString, start);
    QFETCH(QString, action);
    QFETCH(QString, afterUndo);
    auto m = EventEditor();
    ShowActive(m.get());
    m->setText(start.toStdString());
    m->moveCursor(QTextCursor::End);
    QVERIFY(!m->canUndo());
    QApplication::clipboard()->setText(QStringLiteral("PASTE"));
    for (const QString& step : action.split(QLatin1Char('|'))) {
        if (step.startsWith(QLatin1String("type:")))
            QTest::keyClicks(m.get(), step.mid(5));
        else if (step == QLatin1String("home"))
            QTest::keyClick(m.get(), Qt::Key_Home);
        else if (step == QLatin1String("end"))
            QTest::keyClick(m.get(), Qt::Key_End);
        else if (step == QLatin1String("back"))
            QTest::keyClick(m.get(), Qt::Key_Backspace);
        else if (step == QLatin1String("paste"))
            m->paste();
        else if (step == QLatin1String("cut"))
            m->cut();
        else if (step == QLatin1String("all"))
            m->selectAll();
    }
    const QString edited = m->toPlainText();
    QVERIFY(m->canUndo());
    m->undo();
    QCOMPARE(m->toPlainText(), afterUndo);
    QVERIFY(m->modified());
    m->undo();  // a second Undo restores the change
    QCOMPARE(m->toPlainText(), edited);
    QVERIFY(m->canUndo());
}

void PlatformTest::programTextLeavesNothingToUndo() {
    auto m = EventEditor();
    ShowActive(m.get());
    QTest::keyClicks(m.get(), "c496");
    QVERIFY(m->canUndo());
    m->setText("d496");
    QVERIFY(!m->canUndo());
    QTest::keyClicks(m.get(), "x");
    QVERIFY(m->canUndo());
    m->clear();
    QVERIFY(!m->canUndo());
    m->replaceLine(0, "e496\r\n");
    QVERIFY(!m->canUndo());
    m->undo();
    QCOMPARE(m->text(), std::string("e496\r\n"));
    QVERIFY(!m->document()->isUndoAvailable());  // Qt's own stack stays off
}

void PlatformTest::lineEditorLimitAndFlag() {
    LineEditor e;
    e.setCharLimit(3);
    ShowActive(&e);
    QTest::keyClicks(&e, "12ab");
    QCOMPARE(e.text(), std::string("12a"));  // letters are taken, a fourth character not
    QVERIFY(e.modified());
    e.setText("12345");  // the program's text is placed whole
    QCOMPARE(e.text(), std::string("12345"));
    QVERIFY(!e.modified());
    e.end(false);
    QTest::keyClicks(&e, "6");
    QCOMPARE(e.text(), std::string("12345"));
    QTest::keyClick(&e, Qt::Key_Backspace);
    QTest::keyClick(&e, Qt::Key_Backspace);
    QTest::keyClick(&e, Qt::Key_Backspace);
    QTest::keyClicks(&e, "xy");
    QCOMPARE(e.text(), std::string("12x"));
}

namespace {

// The ways text comes into an editor from the user.
enum class Way { Typed, Pasted, Dropped, InputMethod };

void BringIn(QWidget* editor, Way way, const QString& text) {
    editor->setFocus();
    switch (way) {
        case Way::Typed:
            // As a keyboard layout with the letter sends it: the key and its text.
            for (const QChar c : text) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
                QApplication::sendEvent(editor, &press);
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
                QApplication::sendEvent(editor, &release);
            }
            break;
        case Way::Pasted:
            QApplication::clipboard()->setText(text);
            // Shift+Insert: the paste key that no menu of the window takes.
            QTest::keyClick(editor, Qt::Key_Insert, Qt::ShiftModifier);
            break;
        case Way::Dropped: {
            auto* memo = qobject_cast<QPlainTextEdit*>(editor);
            QWidget* target = memo ? memo->viewport() : editor;
            QMimeData mime;
            mime.setText(text);
            const QPoint at(target->width() - 2, target->height() / 2);
            QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &enter);
            QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &move);
            QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &drop);
            break;
        }
        case Way::InputMethod: {
            QInputMethodEvent commit;
            commit.setCommitString(text);
            QApplication::sendEvent(editor, &commit);
            break;
        }
    }
}

}  // namespace

void PlatformTest::charactersTheSongCannotHoldAreRefused_data() {
    QTest::addColumn<bool>("memo");  // the multi-line editor, else the single-line one
    QTest::addColumn<int>("way");
    QTest::addColumn<QString>("text");      // brought in after "ab"
    QTest::addColumn<QByteArray>("bytes");  // what the editor then holds
    QTest::addColumn<QString>("refused");   // named at the caret; empty: no tooltip
    const QString e = QStringLiteral("\u00e9"), u = QStringLiteral("\u00fc");
    const QString emoji = QString::fromUtf8("\xf0\x9f\x98\x80");
    for (bool memo : {true, false}) {
        const char* editor = memo ? "memo" : "line";
        QTest::addRow("%s, typed", editor)
            << memo << int(Way::Typed) << ("c" + e) << QByteArray("abc") << e;
        QTest::addRow("%s, pasted", editor) << memo << int(Way::Pasted) << (e + u + emoji + "d")
                                            << QByteArray("abd") << (e + u + emoji);
        QTest::addRow("%s, dropped", editor)
            << memo << int(Way::Dropped) << (u + "x") << QByteArray("abx") << u;
        QTest::addRow("%s, input method", editor)
            << memo << int(Way::InputMethod) << (QStringLiteral("\u3042") + e)
            << QByteArray("ab\x82\xa0") << e;
        // The JIS form of a character Shift-JIS holds goes in as its Windows form.
        QTest::addRow("%s, wave dash", editor)
            << memo << int(Way::InputMethod) << QStringLiteral("\u301c") << QByteArray("ab\x81\x60")
            << QString();
    }
}

void PlatformTest::charactersTheSongCannotHoldAreRefused() {
    QFETCH(bool, memo);
    QFETCH(int, way);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, refused);
    QToolTip::hideText();
    QWidget window;
    window.resize(300, 200);
    auto* m = new MemoEditor(&window);
    m->setGeometry(0, 0, 240, 120);
    auto* e = new LineEditor(&window);
    e->setGeometry(0, 130, 120, 24);
    ShowActive(&window);
    QWidget* editor = memo ? static_cast<QWidget*>(m) : static_cast<QWidget*>(e);
    QTest::keyClicks(editor, "ab");
    if (memo) m->moveCursor(QTextCursor::End);
    BringIn(editor, Way(way), text);
    QCOMPARE(QByteArray::fromStdString(memo ? m->text() : e->text()), bytes);
    if (refused.isEmpty()) {
        QVERIFY(!QToolTip::isVisible());
        return;
    }
    // Each refused character is named, with why, at the caret.
    QTRY_VERIFY(QToolTip::isVisible());
    for (qsizetype i = 0; i < refused.size(); ++i) {
        const qsizetype size = refused[i].isHighSurrogate() ? 2 : 1;
        QVERIFY2(QToolTip::text().contains(QStringLiteral("\u300c") + refused.mid(i, size)),
                 qPrintable(QToolTip::text()));
        i += size - 1;
    }
    QVERIFY(QToolTip::text().endsWith(QString::fromUtf8(msg::kNotInShiftJis.data())));
    QVERIFY(QToolTip::text().contains(QStringLiteral("U+00E9")) || !refused.contains(QChar(0xe9)));
    QToolTip::hideText();
}

void PlatformTest::overLongTextIntoALineEditorIsCutToFit_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("selectFrom");  // the selection to its end; -1: the caret at the end
    QTest::addColumn<int>("way");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("modified");
    QTest::newRow("pasted into an empty box") << "" << -1 << int(Way::Pasted) << "12345"
                                              << "123" << true;
    QTest::newRow("pasted after one digit") << "1" << -1 << int(Way::Pasted) << "2345"
                                            << "123" << true;
    QTest::newRow("pasted over a selection") << "987" << 1 << int(Way::Pasted) << "6543"
                                             << "965" << true;
    QTest::newRow("a Japanese character counts two")
        << "1" << -1 << int(Way::Pasted) << QStringLiteral("\u3042\u3044")
        << QStringLiteral("1\u3042") << true;
    QTest::newRow("dropped") << "" << -1 << int(Way::Dropped) << "120bpm"
                             << "120" << true;
    QTest::newRow("from an input method") << "" << -1 << int(Way::InputMethod) << "4567"
                                          << "456" << true;
    QTest::newRow("nothing fits: nothing changes") << "123" << -1 << int(Way::Pasted) << "4"
                                                   << "123" << false;
}

void PlatformTest::overLongTextIntoALineEditorIsCutToFit() {
    QFETCH(QString, start);
    QFETCH(int, selectFrom);
    QFETCH(int, way);
    QFETCH(QString, text);
    QFETCH(QString, after);
    QFETCH(bool, modified);
    LineEditor e;
    e.setCharLimit(3);
    ShowActive(&e);
    e.setText(EncodeShiftJis(start));
    if (selectFrom >= 0)
        e.setSelection(selectFrom, int(start.size()) - selectFrom);
    else
        e.end(false);
    BringIn(&e, Way(way), text);
    QCOMPARE(e.QLineEdit::text(), after);
    QCOMPARE(e.modified(), modified);
}

void PlatformTest::menuKeysBeatTheFocusedEditor() {
    QWidget window;
    auto* memo = new MemoEditor(&window);
    memo->setGeometry(0, 0, 200, 100);
    auto* line = new LineEditor(&window);
    line->setGeometry(0, 110, 60, 24);
    int undoRuns = 0;
    MenuKeyFilter keys;
    keys.addKey(Qt::CTRL | Qt::Key_Z, [&] { ++undoRuns; });
    keys.addKey(Qt::CTRL | Qt::Key_V, [] {});
    keys.addKey(Qt::CTRL | Qt::Key_Y, nullptr);
    keys.watch(&window);
    ShowActive(&window);
    QApplication::clipboard()->setText(QStringLiteral("PASTE"));
    for (QWidget* w : {static_cast<QWidget*>(memo), static_cast<QWidget*>(line)}) {
        w->setFocus();
        QTest::keyClicks(w, "ab");
        QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(w, Qt::Key_Y, Qt::ControlModifier);
    }
    QCOMPARE(undoRuns, 2);
    QCOMPARE(memo->toPlainText(), QStringLiteral("ab"));
    QCOMPARE(line->QLineEdit::text(), QStringLiteral("ab"));
}

void PlatformTest::fileDropsGiveTheFirstPathWhole() {
    QWidget window;
    window.resize(300, 200);
    auto* memo = new MemoEditor(&window);
    memo->setGeometry(0, 0, 200, 100);
    std::vector<std::string> dropped;
    FileDropFilter drops([&](const std::string& p) { dropped.push_back(p); });
    drops.watch(&window);
    drops.watch(memo->viewport());
    ShowActive(&window);
    const QString longPath =
        QStringLiteral("/tmp/") + QString(300, QLatin1Char('n')) + QStringLiteral(".lrn");
    auto drop = [&](QWidget* target) {
        std::unique_ptr<QMimeData> mime(
            FileMime({longPath, QStringLiteral("/tmp/b.lrn"), QStringLiteral("/tmp/c.lrn")}));
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        const bool accepted = enter.isAccepted();
        QDropEvent dropEvent(QPointF(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton,
                             Qt::NoModifier);
        QApplication::sendEvent(target, &dropEvent);
        return accepted;
    };
    QVERIFY(!drop(memo->viewport()));  // not accepting yet
    QVERIFY(dropped.empty());
    drops.setAccepting(true);
    QVERIFY(drop(memo->viewport()));
    QVERIFY(drop(&window));
    QVERIFY(dropped.empty());  // taken up once the drop event is over
    QTRY_COMPARE(dropped.size(), std::size_t(2));
    QCOMPARE(dropped[0], longPath.toStdString());  // whole, not cut at 254 characters
    QCOMPARE(memo->toPlainText(), QString());      // the editor took no text from it
}

void PlatformTest::exceptionLeavingAHandlerIsShown() {
    // An event handler that lets an exception out, caught at the event's dispatch.
    // (A custom event: unwinding through Qt's input handling would leak its event.)
    class Throwing : public QObject {
    public:
        bool event(QEvent* e) override {
            if (e->type() == QEvent::User) throw std::runtime_error("not open");
            return QObject::event(e);
        }
    };
    ScriptedDialogs dialogs;
    Application::instance()->setExceptionBoxes(&dialogs);
    Throwing raw;
    QEvent userEvent(QEvent::User);
    QVERIFY(!QApplication::sendEvent(&raw, &userEvent));
    // A handler run guarded, as every handler of the window is, from a real click.
    QWidget window;
    auto* guarded = new QPushButton(QStringLiteral("guarded"), &window);
    guarded->setGeometry(0, 30, 80, 25);
    int state = 1;
    QObject::connect(guarded, &QPushButton::clicked, [&] {
        Guarded([&] {
            if (state == 1) throw std::runtime_error("guarded failure");
            state = 2;
        });
    });
    ShowActive(&window);
    QTest::mouseClick(guarded, Qt::LeftButton);
    Application::instance()->setExceptionBoxes(nullptr);
    const std::vector<ScriptedDialogs::Box> expected = {
        {"not open", MessageCaption::None, MessageIcon::Error, MessageButtons::Ok},
        {"guarded failure", MessageCaption::None, MessageIcon::Error, MessageButtons::Ok}};
    QVERIFY(dialogs.boxes() == expected);
    QCOMPARE(state, 1);
    QVERIFY(window.isVisible());  // the program goes on
}

void PlatformTest::fileDialogSettingsAndMemory() {
    ScriptedDialogs dialogs;
    FileDialog open(FileDialog::Kind::Open, "lyrane(*lrn)|*.lrn", "*.lrn");
    QCOMPARE(open.filterDescription(), std::string("lyrane(*lrn)"));
    QCOMPARE(open.filterPattern(), std::string("*.lrn"));
    dialogs.choose("/songs/tune");
    dialogs.choose(std::nullopt);
    QVERIFY(open.execute(dialogs));
    QCOMPARE(open.fileName(), std::string("/songs/tune.lrn"));  // completed
    QVERIFY(!open.execute(dialogs));                            // cancelled
    QCOMPARE(open.fileName(), std::string("/songs/tune.lrn"));  // remembered
    QCOMPARE(dialogs.fileRequests().size(), std::size_t(2));
    QCOMPARE(dialogs.fileRequests()[1].request.fileName, std::string("/songs/tune.lrn"));
    QCOMPARE(dialogs.fileRequests()[1].request.defaultExtension, std::string("*.lrn"));
    QVERIFY(dialogs.fileRequests()[1].kind == FileDialog::Kind::Open);
}

void PlatformTest::completeExtension_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("completed");
    QTest::newRow("no extension") << "/a/tune"
                                  << "/a/tune.lrn";
    QTest::newRow("has one") << "/a/tune.lrn"
                             << "/a/tune.lrn";
    QTest::newRow("another one") << "/a/tune.txt"
                                 << "/a/tune.txt";
    QTest::newRow("dot in the folder") << "/a.b/tune"
                                       << "/a.b/tune.lrn";
    QTest::newRow("relative") << "tune"
                              << "tune.lrn";
}

void PlatformTest::completeExtension() {
    QFETCH(QString, name);
    QFETCH(QString, completed);
    QCOMPARE(QString::fromStdString(CompleteExtension(name.toStdString(), "*.lrn")), completed);
}

void PlatformTest::realMessageBoxAnswers_data() {
    QTest::addColumn<bool>("lyraneCaption");
    QTest::addColumn<QString>("details");
    QTest::newRow("caption Lyrane") << true << QString();
    // Without a caption: the program's name, not its file's; details behind a button.
    QTest::newRow("no caption, details") << false << "/usr/share/sounds/sf2/x.sf2: no such file";
}

void PlatformTest::realMessageBoxAnswers() {
    // One smoke test of the real box: it shows the caption and answers the button.
    // The text is shown as it stands, even when it looks like markup.
    QFETCH(bool, lyraneCaption);
    QFETCH(QString, details);
    QtDialogs dialogs;
    QString title;
    QString shown;
    QString detailed;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        title = box->windowTitle();
        detailed = box->detailedText();
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
            if (label->textFormat() == Qt::PlainText) shown = label->text();
        const auto buttons = box->findChildren<QPushButton*>();
        for (QPushButton* b : buttons)
            if (b->text().remove(QLatin1Char('&')) == QLatin1String("No")) b->click();
    });
    const MessageAnswer a =
        dialogs.showWithDetails("/tmp/<b>x</b>.lrn\nquestion", details.toStdString(),
                                lyraneCaption ? MessageCaption::Lyrane : MessageCaption::None,
                                MessageIcon::Warning, MessageButtons::YesNoCancel);
    QCOMPARE(title, lyraneCaption ? QStringLiteral("Lyrane") : QStringLiteral("Lyrane Win"));
    QCOMPARE(shown, QStringLiteral("/tmp/<b>x</b>.lrn\nquestion"));
    QCOMPARE(detailed, details);
    QVERIFY(a == MessageAnswer::No);
}

void PlatformTest::realSaveDialogCompletesTheName() {
    // One smoke test of Qt's own dialog: a name typed without extension gets .lrn.
    QTemporaryDir dir;
    QtDialogs dialogs;
    QString shownFilter;
    bool typed = false;
    std::function<void()> answer = [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(10, answer);  // not open yet
            return;
        }
        shownFilter = dialog->nameFilters().value(0);
        if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            edit->setText(dir.filePath(QStringLiteral("tune")));
            typed = true;
            QMetaObject::invokeMethod(dialog, "accept");
        } else {
            dialog->reject();
        }
    };
    QTimer::singleShot(0, answer);
    const auto chosen = dialogs.saveFileName({"lyrane(*.lrn)", "*.lrn", "*.lrn", ""});
    QVERIFY(typed);
    QVERIFY(chosen.has_value());
    QCOMPARE(QString::fromStdString(*chosen), dir.filePath(QStringLiteral("tune.lrn")));
    QCOMPARE(shownFilter, QStringLiteral("lyrane(*.lrn) (*.lrn)"));
}

void PlatformTest::realTransposeDialogByKeys() {
    // The dialog as a user meets it: the amount typed, the unit and the direction by
    // their access keys, Enter to confirm, Escape to cancel; it shows the last choice
    // confirmed.
    QtDialogs dialogs;
    struct Shown {
        QString what;
        int amount = 0;
        bool octaves = false;
        bool down = false;
        int maximum = 0;
    };
    auto answer = [](Shown& shown, std::function<void(QWidget*)> keys) {
        auto* step = new std::function<void()>;
        *step = [&shown, keys, step] {
            auto* dialog = qobject_cast<TransposeDialog*>(QApplication::activeModalWidget());
            if (!dialog || !QTest::qWaitForWindowActive(dialog, 100)) {
                QTimer::singleShot(10, *step);  // not open yet
                return;
            }
            delete step;
            shown = {dialog->What->text(), dialog->Amount->value(), dialog->Octaves->isChecked(),
                     dialog->Down->isChecked(), dialog->Amount->maximum()};
            keys(dialog);
        };
        QTimer::singleShot(0, *step);
    };
    auto focused = [](QWidget* dialog) {
        return QApplication::focusWidget() ? QApplication::focusWidget() : dialog;
    };

    // A button's access key clicks it as a short animation, so each is waited for.
    auto press = [&](QWidget* dialog, Qt::Key key, QRadioButton* button) {
        QTest::keyClick(focused(dialog), key, Qt::AltModifier);
        QTRY_VERIFY(button->isChecked());
    };

    Shown first;
    answer(first, [&](QWidget* dialog) {
        auto* d = static_cast<TransposeDialog*>(dialog);
        QTest::keyClicks(focused(dialog), "2");  // over the amount, which is selected
        press(dialog, Qt::Key_O, d->Octaves);
        press(dialog, Qt::Key_D, d->Down);
        QTest::keyClick(focused(dialog), Qt::Key_Return);
    });
    QCOMPARE(dialogs.transposeBy({true}), std::optional<int>(-24));
    QCOMPARE(first.what, QStringLiteral("Moves the notes of the selection."));
    QCOMPARE(first.amount, 1);
    QVERIFY(!first.octaves && !first.down);
    QCOMPARE(first.maximum, TransposeDialog::kMaxSemitones);

    Shown second;
    answer(second, [&](QWidget* dialog) { QTest::keyClick(focused(dialog), Qt::Key_Escape); });
    QCOMPARE(dialogs.transposeBy({false}), std::optional<int>());
    QCOMPARE(second.what, QStringLiteral("Moves every note of the song."));
    QCOMPARE(second.amount, 2);
    QVERIFY(second.octaves && second.down);
    QCOMPARE(second.maximum, TransposeDialog::kMaxOctaves);

    // Back to semitones and up: the amount may go as far as a note can move.
    Shown third;
    answer(third, [&](QWidget* dialog) {
        auto* d = static_cast<TransposeDialog*>(dialog);
        press(dialog, Qt::Key_S, d->Semitones);
        press(dialog, Qt::Key_U, d->Up);
        QTest::keyClick(focused(dialog), Qt::Key_A, Qt::AltModifier);  // to the amount
        QTest::keyClick(focused(dialog), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(focused(dialog), "118");
        QTest::keyClick(focused(dialog), Qt::Key_Return);
    });
    QCOMPARE(dialogs.transposeBy({false}), std::optional<int>(118));
    QCOMPARE(third.amount, 2);  // the cancelled showing changed nothing
}

namespace {

// Answers the next file dialog once it is open: what it shows is recorded, then the name
// edit gets text (when given) and the dialog is accepted as by Enter.
struct FileDialogAnswer {
    std::optional<QString> type;
    QString shownFolder;
    QString shownName;
    bool answered = false;
    void start() {
        std::function<void()>* again = new std::function<void()>;
        *again = [this, again] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                QTimer::singleShot(10, *again);
                return;
            }
            delete again;
            shownFolder = dialog->directory().absolutePath();
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!edit) {
                dialog->reject();
                return;
            }
            shownName = edit->text();
            if (type) edit->setText(*type);
            answered = true;
            QTest::keyClick(edit, Qt::Key_Return);
        };
        QTimer::singleShot(0, *again);
    }
};

}  // namespace

void PlatformTest::realFileDialogsGiveBackTheBytesOfTheirNames_data() {
    QTest::addColumn<bool>("save");
    QTest::addColumn<QByteArray>("folder");  // under the test's folder
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("preset");  // the dialog starts with the path; else the name is typed
    const QByteArray lossy("\xff\xfe-\x82\xa0.lrn");
    QTest::newRow("save, preset with the song's path") << true << QByteArray() << lossy << true;
    QTest::newRow("save, in a folder whose name is no UTF-8")
        << true << QByteArray("\xe9t\xe9") << QByteArray("a.lrn") << true;
    QTest::newRow("open, the name typed as shown") << false << QByteArray() << lossy << false;
    QTest::newRow("save, a UTF-8 name")
        << true << QByteArray() << QByteArray("\xe3\x81\x82.lrn") << true;
}

void PlatformTest::realFileDialogsGiveBackTheBytesOfTheirNames() {
    // A song whose name Qt can only show with replacement characters: the dialog gives
    // back the bytes of the name it showed, not those of the replacement characters.
    QFETCH(bool, save);
    QFETCH(QByteArray, folder);
    QFETCH(QByteArray, name);
    QFETCH(bool, preset);
    QTemporaryDir dir;
    std::string folderBytes = QFile::encodeName(dir.path()).toStdString();
    if (!folder.isEmpty()) {
        folderBytes += "/" + folder.toStdString();
        QCOMPARE(::mkdir(folderBytes.c_str(), 0700), 0);
    }
    const std::string song = folderBytes + "/" + name.toStdString();
    { std::ofstream(song) << "song"; }
    QtDialogs dialogs;
    FileDialogAnswer answer;
    if (!preset) answer.type = QFile::decodeName(QByteArray::fromStdString(song));
    answer.start();
    const FileDialogRequest request{"lyrane(*.lrn)", "*.lrn", "*.lrn", preset ? song : ""};
    const auto chosen = save ? dialogs.saveFileName(request) : dialogs.openFileName(request);
    QVERIFY(answer.answered);
    QVERIFY(chosen.has_value());
    QCOMPARE(QByteArray::fromStdString(*chosen), QByteArray::fromStdString(song));
    if (preset && folder.isEmpty()) {
        // It opened in the song's folder, with the song's name.
        QCOMPARE(answer.shownFolder, QFile::decodeName(QByteArray::fromStdString(folderBytes)));
        QCOMPARE(answer.shownName, QFile::decodeName(name));
    } else if (preset) {
        // As near as Qt can show: the folder above, with the rest of the path.
        QCOMPARE(answer.shownFolder, dir.path());
        QCOMPARE(answer.shownName, QFile::decodeName(folder + "/" + name));
    }
}

LYRANE_QTEST_MAIN(PlatformTest)
#include "PlatformTest.moc"
