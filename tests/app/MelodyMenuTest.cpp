// Melodies in and out in the window: Import MIDI (the save question first, then a new
// song that is not saved), Transpose (the selection or the whole song, one Undo, the
// notes that cannot move marked) and the two score exports beside the song; in the
// real window under the offscreen platform, the menu chosen with real keys, the boxes
// and dialogs answered by script.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <memory>

#include "app/ProblemMarks.h"
#include "platform/QtTestMain.h"
#include "song/AbcScore.h"
#include "song/Messages.h"
#include "song/MusicXmlScore.h"
#include "support/Files.h"
#include "support/MidiBytes.h"
#include "support/SongText.h"
#include "support/TestWindow.h"

using namespace lyrane;
using Box = ScriptedDialogs::Box;
using test::SongText;
using test::TestWindow;

namespace {

Box Info(std::string_view text, std::string details = {}) {
    return {std::string(text), MessageCaption::Lyrane, MessageIcon::Information, MessageButtons::Ok,
            std::move(details)};
}
Box Warn(std::string_view text, std::string details = {}) {
    return {std::string(text), MessageCaption::None, MessageIcon::Warning, MessageButtons::Ok,
            std::move(details)};
}
Box Question(const std::string& songFileName) {
    return {songFileName + std::string(msg::kFileChanged), MessageCaption::Lyrane,
            MessageIcon::Warning, MessageButtons::YesNoCancel};
}

// A MIDI file written from the format's tables: the track named "Air", program 40,
// 500,000 microseconds a quarter (120 a minute) at 96 ticks a quarter, then MIDI 48,
// 52, a quarter's rest and 55, a quarter each: c4, e4, P0 and g4 here.
const std::vector<std::uint8_t> kAir = test::SmfFile(
    0, 96,
    {"00 FF 03 03 41 69 72 00 C0 28 00 FF 51 03 07 A1 20"
     " 00 90 30 40 60 80 30 40 00 90 34 40 60 80 34 40 60 90 37 40 60 80 37 40 00 FF 2F 00"});

// Chooses an item of the Song menu as a user does: Alt+S, then its access key.
void ChooseFromSongMenu(TestWindow& w, Qt::Key key) {
    w.chooseFromSongMenu({key});
}

bool UndoOffered(TestWindow& w) {
    w.form->EditE1Click();
    return w.form->UndoU1->isEnabled();
}

QString Text(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

}  // namespace

class MelodyMenuTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void itemsAtTheEndOfTheSongMenu();
    void importAsksFirstThenMakesANewSong_data();
    void importAsksFirstThenMakesANewSong();
    void importTellsWhatItChangedAndRefusesWhatItCannotRead();
    void transposeTheSelectionOrTheWholeSongAndUndoIt();
    void transposeOutOfRangeChangesNothingAndMarksTheNotes();
    void scoresAreWrittenBesideTheSong();
    void scoresRefuseWhatTheMidiExportRefuses();

private:
    std::string path(const QString& name) {
        return QFile::encodeName(m_dir->filePath(name)).toStdString();
    }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void MelodyMenuTest::init() {
    QSettings().clear();                        // the test run's own settings, never the user's
    m_dir = std::make_unique<QTemporaryDir>();  // a folder of its own for each test
}

void MelodyMenuTest::itemsAtTheEndOfTheSongMenu() {
    TestWindow w;
    QVERIFY(w.show());
    const QList<QAction*> items = w.form->SongS1->actions();
    QVERIFY(items.size() > 5);
    const QList<QAction*> last = items.mid(items.size() - 5);
    QVERIFY(last[0]->isSeparator());
    QCOMPARE(last[1], w.form->ImportMIDII1);
    QCOMPARE(last[1]->text(), QStringLiteral("Import MIDI(&I)..."));
    QCOMPARE(last[2]->text(), QStringLiteral("Transpose(&O)..."));
    QCOMPARE(last[3]->text(), QStringLiteral("Export to MusicXML(&M)"));
    QCOMPARE(last[4]->text(), QStringLiteral("Export to ABC(&E)"));
    // After the menu's own items: Recent songs stays where it was.
    QCOMPARE(items[items.size() - 6], w.form->RecentSongsN1->menuAction());
}

void MelodyMenuTest::importAsksFirstThenMakesANewSong_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("imports");
    QTest::newRow("No: given up") << int(MessageAnswer::No) << true;
    QTest::newRow("Yes: saved first") << int(MessageAnswer::Yes) << true;
    QTest::newRow("Cancel: nothing happens") << int(MessageAnswer::Cancel) << false;
}

void MelodyMenuTest::importAsksFirstThenMakesANewSong() {
    QFETCH(int, answer);
    QFETCH(bool, imports);
    const std::string old = path("old.lrn");
    test::WriteBytes(old, SongText({"Old"}, "0", "120", {"c496"}));
    const std::string midi = path("air.mid");
    test::WriteBytes(midi, kAir);
    const std::string saved = path("saved.lrn");

    TestWindow w;
    QVERIFY(w.show());
    w.form->OpenSongFile(old);
    w.clickAt(w.position(0, 4));
    w.type(w.form->Memo1, QStringLiteral(" d496"));
    w.dialogs->clearRecord();
    w.dialogs->answer(MessageAnswer(answer));
    if (answer == int(MessageAnswer::Yes)) w.dialogs->choose(saved);
    w.dialogs->choose(midi);
    ChooseFromSongMenu(w, Qt::Key_I);

    // The question first, as Open asks it.
    QVERIFY(!w.dialogs->boxes().empty());
    QCOMPARE(w.dialogs->boxes().front(), Question(old));
    if (!imports) {
        QCOMPARE(w.dialogs->boxes().size(), std::size_t(1));
        QVERIFY(w.dialogs->fileRequests().empty());
        QCOMPARE(w.form->songFileName(), old);
        QCOMPARE(w.form->Memo1->text(), std::string("c496 d496\r\n"));
        return;
    }
    QCOMPARE(w.dialogs->boxes().size(), std::size_t(1));  // no notice: nothing changed
    const auto& open = w.dialogs->fileRequests().back();
    QCOMPARE(open.kind, FileDialog::Kind::Open);
    QVERIFY(open.request.filterPattern.find("*.mid") != std::string::npos);
    QVERIFY(w.dialogs->scriptUsedUp());
    if (answer == int(MessageAnswer::Yes))
        QCOMPARE(test::ReadBytes(saved), SongText({"Old"}, "0", "120", {"c496 d496"}));

    // The file's song, as a new song: no file, the caption of New, nothing to undo.
    QCOMPARE(w.form->TrackName->text(), std::string("Air\r\n"));
    QCOMPARE(w.form->Tone->text(), std::string("40"));
    QCOMPARE(w.form->Tempo->text(), std::string("120"));
    QCOMPARE(w.form->Memo1->text(), std::string("c496 e496 P096 g496\r\n"));
    QVERIFY(w.form->songFileName().empty());
    QCOMPARE(w.form->windowTitle(), QStringLiteral("Lyrane"));
    QVERIFY(!UndoOffered(w));
    // It is not saved: closing asks, with no file name, and Cancel keeps the window.
    w.dialogs->clearRecord();
    w.dialogs->answer(MessageAnswer::Cancel);
    QVERIFY(!w.form->close());
    QCOMPARE(w.dialogs->boxes(), std::vector<Box>{Question("")});
    QVERIFY(w.form->isVisible());
    // Saved, it is a song like any other.
    w.dialogs->choose(path("air.lrn"));
    w.form->SaveS1->trigger();
    QCOMPARE(test::ReadBytes(path("air.lrn")),
             SongText({"Air"}, "40", "120", {"c496 e496 P096 g496"}));
    QCOMPARE(w.form->songFileName(), path("air.lrn"));
}

void MelodyMenuTest::importTellsWhatItChangedAndRefusesWhatItCannotRead() {
    TestWindow w;
    QVERIFY(w.show());
    w.setSong({"c496"});

    // C4 under E4 (e5 here) is left out; MIDI 127 moves an octave down, to g9. Both in
    // one box.
    const std::string notes = path("notes.mid");
    test::WriteBytes(notes, test::SmfFile(0, 96,
                                          {"00 90 3C 40 00 90 40 40 60 80 3C 40 00 80 40 40"
                                           " 00 90 7F 40 60 80 7F 40 00 FF 2F 00"}));
    w.dialogs->choose(notes);
    ChooseFromSongMenu(w, Qt::Key_I);
    QCOMPARE(w.dialogs->boxes(),
             std::vector<Box>{Info(std::string(msg::kImportOctaveMoved) + " (1)\n" +
                                   std::string(msg::kImportOverlapped) + " (1)")});
    QCOMPARE(w.form->Memo1->text(), std::string("e596 g996\r\n"));
    QVERIFY(w.form->TrackName->text().empty());

    // Files that give no song leave the song as it is, saying why; the first asks to
    // save the imported song, which is not saved.
    struct Case {
        const char* what;
        std::string file;
        std::vector<std::uint8_t> bytes;
        Box box;
    };
    const std::string missing = path("missing.mid");
    const std::string text = path("text.mid");
    const std::string cut = path("cut.mid");
    const Case cases[] = {
        {"not a MIDI file", text, {'h', 'i'}, Warn(msg::kMidiNotMidi, text)},
        {"cut short", cut, test::Cut(test::SmfFile(0, 96, {"00 90 30 40 60 80 30 40"}), 25),
         Warn(msg::kMidiTruncated, cut + ": at byte 25")},
        {"missing", missing, {}, Info(msg::kOpenFailed, missing + ": No such file or directory")},
    };
    for (const Case& c : cases) {
        if (!c.bytes.empty()) test::WriteBytes(c.file, c.bytes);
        w.dialogs->clearRecord();
        w.dialogs->answer(MessageAnswer::No);
        w.dialogs->choose(c.file);
        ChooseFromSongMenu(w, Qt::Key_I);
        QVERIFY2(w.dialogs->boxes().size() == 2, c.what);
        QVERIFY2(w.dialogs->boxes()[0] == Question(""), c.what);
        QVERIFY2(w.dialogs->boxes()[1] == c.box, c.what);
        QCOMPARE(w.form->Memo1->text(), std::string("e596 g996\r\n"));
        QVERIFY(w.form->Memo1->modified());
    }
}

void MelodyMenuTest::transposeTheSelectionOrTheWholeSongAndUndoIt() {
    TestWindow w;
    QVERIFY(w.show());
    // A comment, a Shift-JIS character among the notes (two bytes, one character), and
    // a line too wide for the editor, which wraps onto two displayed lines.
    const std::string kana = "\x82\xa0";  // あ
    const std::string original = test::Joined(
        {"/ c496", "c496 " + kana + " d496 e496", "c496 d496 e496 f496 g496 a496 b496 c596 d596"});
    w.setSong(
        {"/ c496", "c496 " + kana + " d496 e496", "c496 d496 e496 f496 g496 a496 b496 c596 d596"});
    QCOMPARE(w.memo().lineCount(), 4);

    // From d496 to the end of its line, selected with the mouse and the keyboard.
    w.clickAt(w.position(1, 8));
    w.key(&w.memo(), Qt::Key_End, Qt::ShiftModifier);
    QCOMPARE(w.memo().textCursor().selectedText(), QStringLiteral("d496 e496"));
    w.dialogs->transpose(2);
    ChooseFromSongMenu(w, Qt::Key_O);
    QCOMPARE(w.dialogs->transposeRequests().size(), std::size_t(1));
    QVERIFY(w.dialogs->transposeRequests()[0].selection);
    const std::string up = test::Joined(
        {"/ c496", "c496 " + kana + " e496 F496", "c496 d496 e496 f496 g496 a496 b496 c596 d596"});
    QCOMPARE(w.memo().text(), up);
    QVERIFY(w.dialogs->boxes().empty());
    QCOMPARE(w.memo().textCursor().selectedText(), QStringLiteral("e496 F496"));
    QVERIFY(w.memo().modified());
    // One Undo takes it all back, a second brings it again.
    w.key(&w.memo(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.memo().text(), original);
    w.key(&w.memo(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.memo().text(), up);

    // Without a selection: every note, also both pieces of the wrapped line; an octave
    // down from the dialog, then Edit, Undo.
    w.clickAt(w.position(0, 0));
    QVERIFY(!w.memo().textCursor().hasSelection());
    w.dialogs->transpose(-12);
    ChooseFromSongMenu(w, Qt::Key_O);
    QVERIFY(!w.dialogs->transposeRequests().back().selection);
    QCOMPARE(w.memo().text(), test::Joined({"/ c496", "c396 " + kana + " e396 F396",
                                            "c396 d396 e396 f396 g396 a396 b396 c496 d496"}));
    w.form->UndoU1->trigger();
    QCOMPARE(w.memo().text(), up);

    // Started from the title, where a Ctrl+Z would undo nothing of it: the event
    // editor takes the focus, so the next Ctrl+Z takes the transpose back.
    QTest::mouseClick(w.form->TrackName->viewport(), Qt::LeftButton);
    QVERIFY(QApplication::focusWidget() == w.form->TrackName);
    w.dialogs->transpose(1);
    ChooseFromSongMenu(w, Qt::Key_O);
    QVERIFY(QApplication::focusWidget() == w.form->Memo1);
    w.key(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.memo().text(), up);

    // Cancelled, nothing changes and nothing new is left to undo.
    w.form->Memo1->setText(original);
    QVERIFY(!UndoOffered(w));
    ChooseFromSongMenu(w, Qt::Key_O);  // no answer scripted: the dialog is cancelled
    QCOMPARE(w.memo().text(), original);
    QVERIFY(!UndoOffered(w));
}

void MelodyMenuTest::transposeOutOfRangeChangesNothingAndMarksTheNotes() {
    TestWindow w;
    QVERIFY(w.show());
    w.setSong({"c496 b996", "A0 96 d496"});
    w.clickAt(w.position(1, 10));
    w.type(w.form->Memo1, QStringLiteral(" e496"));
    const std::string typed = test::Joined({"c496 b996", "A0 96 d496 e496"});
    QCOMPARE(w.memo().text(), typed);

    // b9 up two is above the range; A0 up two would be c1, which reads as a rest.
    w.dialogs->transpose(2);
    ChooseFromSongMenu(w, Qt::Key_O);
    QCOMPARE(w.dialogs->boxes(),
             std::vector<Box>{Warn(msg::kTransposeOutOfRange, "1:6: b996\n2:1: A0 96")});
    QCOMPARE(w.memo().text(), typed);
    const QString tip = Text(msg::kTransposeOutOfRange);
    QCOMPARE(ProblemMarks::MarkAt(w.memo(), w.position(0, 5)), tip);
    QCOMPARE(ProblemMarks::MarkAt(w.memo(), w.position(1, 3)), tip);
    QCOMPARE(ProblemMarks::MarkAt(w.memo(), w.position(0, 0)), QString());
    // The Undo there was is still the one there is: the typing.
    w.key(&w.memo(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.memo().text(), test::Joined({"c496 b996", "A0 96 d496"}));
    // The marks go with the next change.
    TestWindow::settle();
    QTRY_COMPARE(ProblemMarks::MarkAt(w.memo(), w.position(0, 5)), QString());
}

void MelodyMenuTest::scoresAreWrittenBesideTheSong() {
    TestWindow w;
    QVERIFY(w.show());
    // A song never saved has nowhere to go.
    w.setSong({"c496 d4144 e448"});
    ChooseFromSongMenu(w, Qt::Key_M);
    ChooseFromSongMenu(w, Qt::Key_E);
    QCOMPARE(w.dialogs->boxes(), (std::vector<Box>{Info(msg::kSaveFirst), Info(msg::kSaveFirst)}));
    QVERIFY(std::filesystem::is_empty(m_dir->path().toStdString()));

    // Saved, then edited: the scores are of the song in the editors, beside its file.
    const std::string song = path("tune.lrn");
    test::WriteBytes(song, SongText({"Tune"}, "19", "90", {"c496 d4144 e448"}));
    w.form->OpenSongFile(song);
    w.clickAt(w.position(0, 15));
    w.type(w.form->Memo1, QStringLiteral(" C5192"));
    const Song edited{{"Tune"}, "19", "90", {"c496 d4144 e448 C5192"}};
    w.dialogs->clearRecord();
    ChooseFromSongMenu(w, Qt::Key_M);
    ChooseFromSongMenu(w, Qt::Key_E);
    QCOMPARE(w.dialogs->boxes(),
             (std::vector<Box>{Info(path("tune.musicxml") + std::string(msg::kWillSaveAs)),
                               Info(path("tune.abc") + std::string(msg::kWillSaveAs))}));
    QCOMPARE(test::ReadBytes(path("tune.musicxml")), *BuildMusicXml(edited));
    QCOMPARE(test::ReadBytes(path("tune.abc")), *BuildAbc(edited));
    // The song is as it was: its file, its caption and its edits not saved.
    QCOMPARE(w.form->songFileName(), song);
    QVERIFY(w.memo().modified());
    QCOMPARE(test::ReadBytes(song), SongText({"Tune"}, "19", "90", {"c496 d4144 e448"}));
}

void MelodyMenuTest::scoresRefuseWhatTheMidiExportRefuses() {
    TestWindow w;
    QVERIFY(w.show());
    const std::string song = path("s.lrn");
    test::WriteBytes(song, SongText({"S"}, "0", "120", {"c496"}));
    w.form->OpenSongFile(song);

    // A tone out of range: the information box; a bad note: the data error, and the
    // caret on it; ten title lines are no matter to a score.
    w.form->Tone->setText("200");
    w.dialogs->clearRecord();
    ChooseFromSongMenu(w, Qt::Key_M);
    QCOMPARE(w.dialogs->boxes(), std::vector<Box>{Info(msg::kToneOutOfRange)});
    w.form->Tone->setText("0");
    w.form->Memo1->setText(test::Joined({"c496", "d496 h496 e496"}));
    w.dialogs->clearRecord();
    ChooseFromSongMenu(w, Qt::Key_E);
    QCOMPARE(w.dialogs->boxes(), std::vector<Box>{Warn(msg::kDataError)});
    QCOMPARE(w.memo().textCursor().selectedText(), QStringLiteral("h496"));
    QVERIFY(!std::filesystem::exists(path("s.musicxml")));
    QVERIFY(!std::filesystem::exists(path("s.abc")));

    // A file that cannot be made: the writer's message, and no path message.
    w.form->Memo1->setText("c496");
    w.form->TrackName->setText(test::Joined(std::vector<std::string>(10, "t")));
    std::filesystem::create_directory(path("s.abc"));
    w.dialogs->clearRecord();
    ChooseFromSongMenu(w, Qt::Key_E);
    QCOMPARE(w.dialogs->boxes().size(), std::size_t(1));
    QCOMPARE(w.dialogs->boxes()[0].text, std::string(msg::kOpenFailed));
    QVERIFY(std::filesystem::is_directory(path("s.abc")));
    w.dialogs->clearRecord();
    ChooseFromSongMenu(w, Qt::Key_M);
    QCOMPARE(w.dialogs->boxes(),
             std::vector<Box>{Info(path("s.musicxml") + std::string(msg::kWillSaveAs))});
}

LYRANE_QTEST_MAIN(MelodyMenuTest)
#include "MelodyMenuTest.moc"
