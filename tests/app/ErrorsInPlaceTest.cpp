// Errors in place, in the real window under the offscreen platform with real key and
// mouse events: the marks of bad tokens on their exact characters and their tooltips,
// the marks of the title and the tone, the live model against a scan of the whole song
// after every kind of edit, the quiet colours (never an edit), the Problems window,
// and the caret on the first bad token after the data-error box.
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QHelpEvent>
#include <QImage>
#include <QListView>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QToolTip>
#include <set>

#include "app/EventColours.h"
#include "app/ProblemMarks.h"
#include "app/ProblemsWindow.h"
#include "app/SongModel.h"
#include "platform/QtTestMain.h"
#include "platform/WavyUnderline.h"
#include "song/Messages.h"
#include "support/Files.h"
#include "support/SongText.h"
#include "support/TestWindow.h"

using namespace lyrane;
using test::SongText;
using test::TestWindow;
using test::WriteBytes;

namespace {

QString Text(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

QString TokenTip(TokenProblem p) {
    return Text(msg::kDataError) + QStringLiteral(": ") + Text(ExplainTokenProblem(p));
}

struct Mark {
    int from;
    int to;
    QString tip;
    friend bool operator==(const Mark&, const Mark&) = default;
};

// The marks of an editor; a mark that is no red wavy line has no tooltip here.
std::vector<Mark> MarksOf(const MemoEditor& editor) {
    std::vector<Mark> marks;
    for (const auto& s : editor.selectionLayer(MemoEditor::SelectionLayer::Problems)) {
        const bool redWave = s.format.underlineStyle() == QTextCharFormat::WaveUnderline &&
                             s.format.underlineColor() == QColor(Qt::red);
        marks.push_back({s.cursor.selectionStart(), s.cursor.selectionEnd(),
                         redWave ? s.format.toolTip() : QStringLiteral("(no red wave)")});
    }
    return marks;
}

char* Describe(const std::vector<Mark>& marks) {
    QString s;
    // Short: QTest cuts long values; the tip's last characters tell the tips apart.
    for (const Mark& m : marks)
        s += QStringLiteral("%1-%2%3 ").arg(m.from).arg(m.to).arg(m.tip.right(2));
    return qstrdup(s.toUtf8().constData());
}

// The marks a scan of the whole song puts on Memo1: the oracle for the live model,
// which scans only what changed.
std::vector<Mark> MarksFromScratch(TMainform& form) {
    std::vector<Mark> marks;
    const Song song = SongFromEditors(form);
    for (const SongProblem& p : SongProblems(song)) {
        if (p.kind != SongProblem::Kind::BadToken) continue;
        const MemoEditor::LinePlaces places = form.Memo1->linePlaces(p.line);
        const int from = places.positionOf(p.column);
        const int to = std::max(places.positionOf(p.column + ShownTokenSize(p.what)), from + 1);
        marks.push_back({from, std::min(to, places.position + places.length), TokenTip(p.token)});
    }
    return marks;
}

// The colour the block's formats give the character at position, or none.
std::optional<QColor> ColourAt(const MemoEditor& memo, int position) {
    const QTextBlock block = memo.document()->findBlock(position);
    for (const QTextLayout::FormatRange& r : block.layout()->formats()) {
        const int at = position - block.position();
        if (at >= r.start && at < r.start + r.length) return r.format.foreground().color();
    }
    return std::nullopt;
}

}  // namespace

namespace QTest {
template <>
char* toString(const std::vector<Mark>& marks) {
    return Describe(marks);
}
}  // namespace QTest

class ErrorsInPlaceTest : public QObject {
    Q_OBJECT

private slots:
    void bytesAndCharactersOfADisplayedLine();
    void marksOnTheExactTokenRange_data();
    void marksOnTheExactTokenRange();
    void tooltipNamesTheProblemUnderTheMouse();
    void marksFollowTheView();
    void liveModelAgreesWithAWholeScanAfterEveryEdit();
    void titleAndToneAreMarkedInTheirEditors();
    void quietColoursNeverRedAndNeverAnEdit();
    void problemsWindowRowsAndJumps();
    void problemsWindowListsTheEventTextLimit();
    void caretSelectsFirstBadTokenAfterDataError_data();
    void caretSelectsFirstBadTokenAfterDataError();

private:
    QTemporaryDir m_dir;
};

void ErrorsInPlaceTest::bytesAndCharactersOfADisplayedLine() {
    // Memo1 shows Shift-JIS bytes decoded: a token's byte column is found on the
    // character that holds the byte, on every displayed line of a wrapped line.
    TestWindow w;
    QVERIFY(w.show());
    MemoEditor* memo = w.form->Memo1;
    // "a", ア (two bytes), a byte that is no character (kept raw, one byte), a lone CR
    // (shown as a picture, one byte), "b"; then a line that wraps.
    memo->setText("a\x83\x41\x80\rb\r\n" + std::string(60, 'c'));
    QCOMPARE(memo->line(0), std::string("a\x83\x41\x80\rb"));
    const MemoEditor::LinePlaces first = memo->linePlaces(0);
    QCOMPARE(first.length, 5);
    const int byteToCharacter[] = {0, 1, 1, 2, 3, 4, 5, 5};  // bytes 0..7; 6 and on: the end
    for (std::size_t b = 0; b < std::size(byteToCharacter); ++b)
        QCOMPARE(first.positionOf(b), byteToCharacter[b]);
    const std::size_t characterToByte[] = {0, 1, 3, 4, 5, 6};
    for (int c = 0; c <= 5; ++c) QCOMPARE(first.byteColumnAt(c), characterToByte[c]);
    QVERIFY(memo->lineCount() >= 3);  // the second line wraps
    const MemoEditor::LinePlaces wrapped = memo->linePlaces(2);
    QCOMPARE(wrapped.position, first.length + 1 + memo->linePlaces(1).length);
    QVERIFY(wrapped.byteStarts.empty());  // one byte a character
    QCOMPARE(wrapped.positionOf(3), wrapped.position + 3);
    for (int line = 0; line < memo->lineCount(); ++line) {
        const MemoEditor::LinePlaces at = memo->linePlaces(line);
        QCOMPARE(memo->lineAt(at.position), line);
        QCOMPARE(memo->lineAt(at.position + at.length - 1), line);
    }
}

void ErrorsInPlaceTest::marksOnTheExactTokenRange_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<std::vector<Mark>>("marks");
    const QString name = TokenTip(TokenProblem::BadName);
    const QString length = TokenTip(TokenProblem::BadLength);
    QTest::newRow("a bad name between notes")
        << "c496 x496 d496" << std::vector<Mark>{{5, 9, name}};
    QTest::newRow("a negative length") << "c496 g4-5" << std::vector<Mark>{{5, 9, length}};
    QTest::newRow("a length beyond 28 bits") << "a4300000000" << std::vector<Mark>{{0, 11, length}};
    QTest::newRow("blanks a line begins with") << "  c496" << std::vector<Mark>{{0, 2, name}};
    QTest::newRow("c0 is no note") << "c0 48 d496" << std::vector<Mark>{{0, 5, name}};
    QTest::newRow("no sharp of e") << "E496 c4" << std::vector<Mark>{{0, 4, name}};
    QTest::newRow("a letter alone at the end") << "c496 b" << std::vector<Mark>{{5, 6, name}};
    QTest::newRow("a comment has no tokens") << "/ x4 y4" << std::vector<Mark>{};
    QTest::newRow("two lines") << "x4\nc496 y4" << std::vector<Mark>{{0, 2, name}, {8, 10, name}};
    // Two bytes, one character: the marks stand on characters, the tokens on bytes.
    QTest::newRow("after a two-byte character")
        << QStringLiteral("ア x4") << std::vector<Mark>{{0, 1, name}, {0, 1, name}, {2, 4, name}};
    QTest::newRow("a token that starts in a two-byte character")
        << QStringLiteral("c496 ア") << std::vector<Mark>{{5, 6, name}};
    // Forty characters and more are two displayed lines of Memo1.
    QTest::newRow("on the second line of a wrapped line")
        << QString("c496 ").repeated(8) + "x4 d496" << std::vector<Mark>{{40, 42, name}};
}

void ErrorsInPlaceTest::marksOnTheExactTokenRange() {
    QFETCH(QString, typed);
    QFETCH(std::vector<Mark>, marks);
    TestWindow w;
    QVERIFY(w.show());
    w.type(w.form->Memo1, typed);
    QCOMPARE(w.form->Memo1->toPlainText(), typed);
    QCOMPARE(MarksOf(*w.form->Memo1), marks);
    if (typed.size() > 40) QVERIFY(w.form->Memo1->lineCount() >= 2);
    // Marks change neither the text nor the song's flags.
    QCOMPARE(w.form->Memo1->toPlainText(), typed);
    QVERIFY(w.dialogs->boxes().empty());
}

void ErrorsInPlaceTest::tooltipNamesTheProblemUnderTheMouse() {
    TestWindow w;
    QVERIFY(w.show());
    w.type(w.form->Memo1, "c496 x496 g4-5");
    MemoEditor* memo = w.form->Memo1;
    auto tipAt = [&](int position) {
        QToolTip::hideText();
        for (int i = 0; i < 100 && QToolTip::isVisible(); ++i) QTest::qWait(20);
        QTextCursor c(memo->document());
        c.setPosition(position);
        const QPoint at = memo->cursorRect(c).center() + QPoint(2, 0);  // over the character
        QHelpEvent help(QEvent::ToolTip, at, memo->viewport()->mapToGlobal(at));
        QApplication::sendEvent(memo->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    QCOMPARE(tipAt(6), TokenTip(TokenProblem::BadName));
    QCOMPARE(tipAt(11), TokenTip(TokenProblem::BadLength));
    QCOMPARE(tipAt(1), QString());  // a good note
    QToolTip::hideText();
}

void ErrorsInPlaceTest::marksFollowTheView() {
    // Marks are drawn for the lines in view and a screenful around them, so that a song
    // of many bad tokens opens and scrolls at once; the lines scrolled to get theirs.
    TestWindow w;
    QVERIFY(w.show());
    MemoEditor* memo = w.form->Memo1;
    std::vector<std::string> lines(2000, "x4 c496 y4");
    memo->setText(test::Joined(lines));
    TestWindow::settle();
    auto markedLines = [&] {
        std::set<int> marked;
        for (const Mark& m : MarksOf(*memo)) marked.insert(memo->lineAt(m.from));
        return marked;
    };
    std::set<int> marked = markedLines();
    QVERIFY(marked.count(0) == 1);
    QVERIFY(marked.size() < 200);
    QCOMPARE(MarksOf(*memo).size(), 2 * marked.size());
    memo->verticalScrollBar()->setValue(memo->verticalScrollBar()->maximum());
    TestWindow::settle();
    marked = markedLines();
    QVERIFY(marked.count(1999) == 1);
    QVERIFY(marked.count(0) == 0);
}

void ErrorsInPlaceTest::liveModelAgreesWithAWholeScanAfterEveryEdit() {
    // Every kind of edit the user makes, each followed by a comparison of the live
    // model and its marks with a scan of the whole song as the exports read it.
    const std::string path = m_dir.filePath("live.lrn").toStdString();
    std::vector<std::string> lines;
    for (int i = 0; i < 30; ++i)
        lines.push_back(i % 7 == 3 ? "c496 x4 d496 e496 f496 g496 a496 b496 c596 d596"
                                   : "c496 d448");
    lines.push_back("/ a comment line that is long enough to wrap onto a second line x4");
    WriteBytes(path, SongText({"Live"}, "0", "120", lines));
    TestWindow w({path});
    QVERIFY(w.show());
    TestWindow::settle();
    MemoEditor* memo = w.form->Memo1;
    auto check = [&](const char* step) {
        TestWindow::settle();
        const Song song = SongFromEditors(*w.form);
        const Timeline whole(song.eventLines);
        QVERIFY2(w.form->songModel().timeline().tokens() == whole.tokens(), step);
        QVERIFY2(w.form->songModel().problems() == SongProblems(song), step);
        QCOMPARE(MarksOf(*memo), MarksFromScratch(*w.form));
    };
    auto caretTo = [&](int position) {
        QTextCursor c = memo->textCursor();
        c.setPosition(position);
        memo->setTextCursor(c);
    };
    check("opened");
    memo->setFocus();
    caretTo(memo->document()->findBlockByNumber(3).position() + 5);
    w.type(memo, "y");  // a bad token grows
    check("typed into a bad token");
    w.key(memo, Qt::Key_Backspace);
    w.key(memo, Qt::Key_Backspace);
    check("deleted a token's letter");
    w.key(memo, Qt::Key_Return);
    check("split a line");
    w.key(memo, Qt::Key_Backspace);
    check("joined the lines again");
    caretTo(memo->document()->findBlockByNumber(10).position());
    w.key(memo, Qt::Key_Backspace);
    check("joined a line to the one before");
    w.type(memo, " q4 q4 q4 q4 q4 q4 q4 q4");  // the line now wraps
    check("typed a line into wrapping");
    QTextCursor across = memo->textCursor();
    across.setPosition(memo->document()->findBlockByNumber(1).position() + 2);
    across.setPosition(memo->document()->findBlockByNumber(5).position() + 3,
                       QTextCursor::KeepAnchor);
    memo->setTextCursor(across);
    w.type(memo, "z");
    check("replaced a selection across lines");
    QApplication::clipboard()->setText(QStringLiteral("x9\nc496\n\nP0 h4\n"));
    w.key(memo, Qt::Key_V, Qt::ControlModifier);
    check("pasted lines");
    w.key(memo, Qt::Key_Z, Qt::ControlModifier);
    check("undone");
    w.key(memo, Qt::Key_Z, Qt::ControlModifier);
    check("redone");
    memo->moveCursor(QTextCursor::End);
    w.key(memo, Qt::Key_Return);
    w.key(memo, Qt::Key_Return);
    check("empty lines at the end");
    w.type(memo, "k4");
    check("typed on the last line");
    memo->selectAll();
    w.key(memo, Qt::Key_Delete);
    check("emptied");
    memo->resize(180, memo->height());  // every wrap moves
    check("narrower");
    memo->resize(240, memo->height());
    w.dialogs->answer(MessageAnswer::No);
    w.form->NewClick();
    check("new song");
}

void ErrorsInPlaceTest::titleAndToneAreMarkedInTheirEditors() {
    TestWindow w;
    QVERIFY(w.show());
    MemoEditor* title = w.form->TrackName;
    for (int i = 1; i <= 11; ++i) {
        w.type(title, QStringLiteral("line %1").arg(i));
        if (i < 11) w.key(title, Qt::Key_Return);
    }
    // The tenth and the eleventh line are the ones too many.
    const QString tip = Text(msg::kTitleNineLines);
    const int tenth = title->linePlaces(9).position;
    QCOMPARE(MarksOf(*title),
             (std::vector<Mark>{{tenth, tenth + 7, tip}, {tenth + 8, tenth + 15, tip}}));
    title->selectAll();
    w.key(title, Qt::Key_Delete);
    QVERIFY(MarksOf(*title).empty());

    LineEditor* tone = w.form->Tone;
    WavyUnderline* mark = w.form->problemMarks().toneMark();
    QVERIFY(!mark->isVisible());
    w.type(tone, "200");
    QVERIFY(mark->isVisible());
    QCOMPARE(tone->toolTip(), Text(msg::kToneOutOfRange));
    // The wave is drawn in red under the text, inside the editor.
    const QImage image = tone->grab().toImage();
    const QRect wave = mark->waveRect();
    QVERIFY(tone->rect().contains(wave));
    bool red = false;
    for (int y = wave.top(); y <= wave.bottom(); ++y)
        for (int x = wave.left(); x <= wave.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            red = red || (c.red() > 150 && c.green() < 100 && c.blue() < 100);
        }
    QVERIFY(red);
    QCOMPARE(tone->geometry(), QRect(112, 156, 33, 24));  // nothing moved
    w.key(tone, Qt::Key_Backspace);
    w.key(tone, Qt::Key_Backspace);  // "2"
    QVERIFY(!mark->isVisible());
    QVERIFY(tone->toolTip().isEmpty());
    w.type(tone, "-1");  // "2-1" reads as 2
    QVERIFY(!mark->isVisible());
    tone->selectAll();
    w.type(tone, "-1");
    QVERIFY(mark->isVisible());
}

void ErrorsInPlaceTest::quietColoursNeverRedAndNeverAnEdit() {
    const std::string path = m_dir.filePath("colours.lrn").toStdString();
    WriteBytes(path, SongText({"Colours"}, "0", "120", {"c496 P096 x4", "/ comment", "C596"}));
    TestWindow w({path});
    QVERIFY(w.show());
    MemoEditor* memo = w.form->Memo1;
    QSignalSpy changes(memo, &MemoEditor::changed);
    TestWindow::settle();
    const QString text = memo->toPlainText();
    struct Expect {
        const char* piece;
        std::optional<QColor> colour;
    };
    const Expect expected[] = {
        {"c496 ", EventColours::NoteColour()},
        {"P096 ", EventColours::RestColour()},
        {"x4", std::nullopt},
        {"/ comment", EventColours::CommentColour()},
        {"C596", EventColours::NoteColour()},
    };
    for (const Expect& e : expected) {
        const int at = int(text.indexOf(QLatin1String(e.piece)));
        QVERIFY2(at >= 0, e.piece);
        for (int i = at; i < at + int(strlen(e.piece)); ++i) QCOMPARE(ColourAt(*memo, i), e.colour);
    }
    for (const QColor& c :
         {EventColours::NoteColour(), EventColours::RestColour(), EventColours::CommentColour()})
        QVERIFY(c.red() <= std::max(c.green(), c.blue()));  // no red: red marks problems
    // The colours are drawn: the darkest pixel of the first note is blue, of the comment green.
    const QImage image = memo->viewport()->grab().toImage();
    auto darkest = [&](int from, int to) {
        QTextCursor a(memo->document()), b(memo->document());
        a.setPosition(from);
        b.setPosition(to);
        const QRect r = memo->cursorRect(a).united(memo->cursorRect(b));
        QColor best = Qt::white;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (image.valid(x, y) && image.pixelColor(x, y).value() < best.value())
                    best = image.pixelColor(x, y);
        return best;
    };
    const QColor note = darkest(0, 4);
    QVERIFY2(note.blue() > note.red() + 40, qPrintable(note.name()));
    const int comment = int(text.indexOf(QLatin1String("/ comment")));
    const QColor green = darkest(comment + 2, comment + 9);
    QVERIFY2(green.green() > green.red() + 20, qPrintable(green.name()));

    // Colouring is no edit: the opened song is unmodified with nothing to undo, also
    // after every line is coloured again for a new width.
    memo->resize(200, memo->height());
    TestWindow::settle();
    memo->resize(240, memo->height());
    TestWindow::settle();
    QCOMPARE(changes.count(), 0);
    QVERIFY(!memo->modified());
    w.form->EditE1Click();
    QVERIFY(!w.form->UndoU1->isEnabled());
    // An edit and its undo: colours follow the text, the one-level undo still works.
    memo->setFocus();
    memo->moveCursor(QTextCursor::Start);
    w.type(memo, "P0");
    QCOMPARE(ColourAt(*memo, 0), EventColours::RestColour());
    w.key(memo, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(memo->toPlainText(), text);
    QCOMPARE(ColourAt(*memo, 0), EventColours::NoteColour());
    QVERIFY(memo->modified());
}

void ErrorsInPlaceTest::problemsWindowRowsAndJumps() {
    std::vector<std::string> title;
    for (int i = 1; i <= 10; ++i) title.push_back("t" + std::to_string(i));
    const std::string path = m_dir.filePath("problems.lrn").toStdString();
    WriteBytes(path, SongText(title, "200", "120", {"c496", "d496 x496 e4", "/ x4", "g4-5 "}));
    TestWindow w({path});
    QVERIFY(w.show());
    w.dialogs->clearRecord();
    // Opened from the Song menu with its access keys, from inside Memo1.
    w.form->Memo1->setFocus();
    QTest::keyClick(w.form->Memo1, Qt::Key_S, Qt::AltModifier);
    QTRY_VERIFY(w.form->SongS1->isVisible());
    QTest::keyClick(w.form->SongS1, Qt::Key_B);
    ProblemsWindow* problems = w.form->problemsWindow();
    QTRY_VERIFY(problems->isVisible());
    QListView* list = problems->list();
    auto rows = [&] {
        QStringList out;
        for (int i = 0; i < list->model()->rowCount(); ++i)
            out << list->model()->index(i, 0).data().toString();
        return out;
    };
    const QString data = Text(msg::kDataError);
    QCOMPARE(rows(), (QStringList{
                         "Track Name:10: " + Text(msg::kTitleNineLines),
                         "ToneNo.: " + Text(msg::kToneOutOfRange) + ": 200",
                         "2:6: " + data + ": x496",
                         "4:1: " + data + ": g4-5",
                     }));
    QCOMPARE(problems->windowTitle(), QStringLiteral("Problems: 4"));
    QCOMPARE(list->model()->index(2, 0).data(Qt::ToolTipRole).toString(), Text(msg::kBadNoteName));

    // Kept current as the user types.
    MemoEditor* memo = w.form->Memo1;
    memo->setFocus();
    memo->moveCursor(QTextCursor::Start);
    w.type(memo, "q4 ");
    QCOMPARE(rows().size(), 5);
    QCOMPARE(rows()[2], "1:1: " + data + ": q4");
    QCOMPARE(rows()[3], "2:6: " + data + ": x496");

    // Enter on a row: the caret selects the token in Memo1, which has the focus.
    problems->activateWindow();
    list->setFocus();
    list->setCurrentIndex(list->model()->index(3, 0));
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_VERIFY(memo->hasFocus());
    QCOMPARE(memo->textCursor().selectedText(), QStringLiteral("x496"));
    // A double click on the tone's row goes to Tone; on the title's, to its tenth line.
    const QRect tone = list->visualRect(list->model()->index(1, 0));
    // A double click is a click and a second press that the system marks as double.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, tone.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, tone.center());
    QTRY_VERIFY(w.form->Tone->hasFocus());
    QCOMPARE(w.form->Tone->selectedText(), QStringLiteral("200"));
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_VERIFY(w.form->TrackName->hasFocus());
    QCOMPARE(w.form->TrackName->textCursor().position(), w.form->TrackName->linePlaces(9).position);

    // Mended, the list empties; the window's keys work there too (F1 opens help).
    w.form->Tone->selectAll();
    w.type(w.form->Tone, "5");
    memo->selectAll();
    w.type(memo, "c496");
    w.form->TrackName->selectAll();
    w.key(w.form->TrackName, Qt::Key_Delete);
    QVERIFY(rows().isEmpty());
    QCOMPARE(problems->windowTitle(), QStringLiteral("Problems: none"));
    QTest::keyClick(list, Qt::Key_F1);
    QTRY_VERIFY(Application::instance()->helpWindow() &&
                Application::instance()->helpWindow()->isVisible());
    Application::instance()->helpWindow()->close();
    // It goes with the main window.
    w.dialogs->answer(MessageAnswer::No);
    QVERIFY(w.form->close());
    QVERIFY(!problems->isVisible());
}

void ErrorsInPlaceTest::problemsWindowListsTheEventTextLimit() {
    // An event text beyond the handheld's 3088 bytes keeps the song from Export to
    // PDB: listed at no place; choosing it puts the focus in Memo1.
    TestWindow w;
    QVERIFY(w.show());
    w.form->Memo1->setText(test::Joined(std::vector<std::string>(400, "c496 d496")));
    TestWindow::settle();
    w.form->ProblemsB1->trigger();
    ProblemList& rows = w.form->problemsWindow()->rows();
    QCOMPARE(rows.rowCount(), 1);
    QCOMPARE(rows.rowText(0), Text(msg::kTooManySteps));
    w.form->Play->setFocus();
    QListView* list = w.form->problemsWindow()->list();
    list->setCurrentIndex(rows.index(0));
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_VERIFY(w.form->Memo1->hasFocus());
}

void ErrorsInPlaceTest::caretSelectsFirstBadTokenAfterDataError_data() {
    QTest::addColumn<bool>("play");
    QTest::newRow("Play") << true;
    QTest::newRow("Export to SMF") << false;
}

void ErrorsInPlaceTest::caretSelectsFirstBadTokenAfterDataError() {
    QFETCH(bool, play);
    const std::string path = m_dir.filePath("bad.lrn").toStdString();
    std::vector<std::string> lines(40, "c496 d496 e496");
    lines[25] =
        "c496 d496 \x83\x41 h4 x4";  // Shift-JIS ア  // the first bad token of the song, far down
    lines[30] = "y4";
    WriteBytes(path, SongText({"Bad"}, "0", "120", lines));
    TestWindow w({path});
    QVERIFY(w.show());
    w.form->Play->setFocus();
    QTest::mouseClick(play ? w.form->Play : w.form->Ex2SMF, Qt::LeftButton);
    const ScriptedDialogs::Box dataError{std::string(msg::kDataError), MessageCaption::None,
                                         MessageIcon::Warning, MessageButtons::Ok};
    QVERIFY(!w.dialogs->boxes().empty());
    QVERIFY(w.dialogs->boxes()[0] == dataError);
    MemoEditor* memo = w.form->Memo1;
    QVERIFY(memo->hasFocus());
    // The first token that is no note starts inside "ア", whose second byte is an A:
    // the selection is that character.
    const QTextCursor c = memo->textCursor();
    QCOMPARE(memo->lineAt(c.selectionStart()), 25);
    QCOMPARE(c.selectedText(), QStringLiteral("ア"));
    // And it is in view.
    QVERIFY(memo->viewport()->rect().contains(memo->cursorRect().center()));
}

LYRANE_QTEST_MAIN(ErrorsInPlaceTest)
#include "ErrorsInPlaceTest.moc"
