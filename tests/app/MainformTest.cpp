// The main window driven with real key and mouse events under the offscreen platform,
// with scripted answers to its boxes and dialogs: the layout and menu tables, start-up,
// the document commands and their state table, the edit commands, drops, the command
// line, the exception box, help, About, and a round trip through a song file.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "app/AppResources.h"
#include "app/EndOnSignals.h"
#include "app/TAbout.h"
#include "app/TMainform.h"
#include "app/WindowLimits.h"
#include "platform/QtDialogs.h"
#include "platform/QtTestMain.h"
#include "platform/ScriptedDialogs.h"
#include "platform/WindowFilters.h"
#include "song/Messages.h"
#include "support/FailingFileOps.h"
#include "support/Files.h"
#include "support/ModalScript.h"
#include "support/RecordingPlayer.h"
#include "support/RunProgram.h"
#include "support/SongText.h"
#include "support/TestWindow.h"

using namespace lyrane;

namespace {

using Box = ScriptedDialogs::Box;

using test::RecordingPlayer;

// Dialogs whose open dialog fails with an exception.
class ThrowingDialogs : public ScriptedDialogs {
public:
    std::optional<std::string> openFileName(const FileDialogRequest&) override {
        throw std::runtime_error("the dialog broke");
    }
};

using test::ReadBytes;
using test::SongText;
using test::WriteBytes;

Box Info(std::string text) {
    return {std::move(text), MessageCaption::Lyrane, MessageIcon::Information, MessageButtons::Ok};
}
Box SaveQuestion(const std::string& songFileName) {
    return {songFileName + std::string(msg::kFileChanged), MessageCaption::Lyrane,
            MessageIcon::Warning, MessageButtons::YesNoCancel};
}
Box OverwriteQuestion(const std::string& path) {
    return {path + std::string(msg::kFileExists), MessageCaption::Lyrane, MessageIcon::Warning,
            MessageButtons::YesNo};
}

// The shared test window, typing with plain key clicks and not waiting for the event
// loop afterwards: these tests look at what a key press does at once.
struct Window : test::TestWindow {
    using TestWindow::TestWindow;
    void type(QWidget* w, const QString& text) {
        w->setFocus();
        QTest::keyClicks(w, text);
    }
    void key(QWidget* w, Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(w, k, mods);
    }
};

}  // namespace

class MainformTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void layoutTable();
    void menuTable();
    void startUpState();
    void tabKeyFollowsTheTabOrder();
    void fileDialogSettings();
    void newCommand_data();
    void newCommand();
    void openCommand_data();
    void openCommand();
    void failedOpenChangesNothing_data();
    void failedOpenChangesNothing();
    void yesWithoutASaveStopsLikeCancel_data();
    void yesWithoutASaveStopsLikeCancel();
    void editingSetsThatEditorsFlagOnly_data();
    void editingSetsThatEditorsFlagOnly();
    void onlyTheRepeatCountChangedAsksNothing_data();
    void onlyTheRepeatCountChangedAsksNothing();
    void saveAndSaveAs();
    void overwriteRefusedComesBackWithSongFileName();
    void yesSavesAsEvenWithAFileName();
    void exitEndsAtOnce();
    void endSignalsCloseTheWindowAsTheTitleBarDoes_data();
    void endSignalsCloseTheWindowAsTheTitleBarDoes();
    void closingAsks();
    void commandLineOpensTheFirstArgument();
    void commandLineWithFilesThatCannotBeOpened_data();
    void commandLineWithFilesThatCannotBeOpened();
    void theLargestFileTheWindowOpens();
    void droppedFileAsksFirst_data();
    void droppedFileAsksFirst();
    void editKeysDoNothingOutsideTheSongEditors();
    void editCommandsLeaveOtherControlsAlone_data();
    void editCommandsLeaveOtherControlsAlone();
    void undoIsOfferedByMemo1Only();
    void undoInTrackNameWithNothingOfItsOwn();
    void undoTwiceRestoresAndPlacedTextHasNoUndo();
    void cutCopyPasteThroughTheMenu();
    void titleWarningOnEveryChange();
    void oneTitleWarningPerOpen_data();
    void oneTitleWarningPerOpen();
    void whatTheWindowSavesItOpensAgain();
    void saveAsStartsInTheSongsFolder();
    void realSaveAsOffersTheSongsFolder();
    void fileNamesAreBytes();
    void pasteIntoTitleWarnsOnceAndKeepsFocus();
    void exceptionBoxAndStateUnchanged();
    void roundTrip();
    void savesAndExportsKeepEveryByte();
    void helpShowsOurContents();
    void aboutDialog();
    void editorsStayBlackOnLightUnderADarkTheme_data();
    void editorsStayBlackOnLightUnderADarkTheme();

private:
    QTemporaryDir m_dir;
    std::string path(const char* name) const { return m_dir.filePath(name).toStdString(); }
};

void MainformTest::init() {
    QApplication::clipboard()->clear();
}

void MainformTest::layoutTable() {
    struct Row {
        const char* name;
        const char* kind;
        QRect geometry;
        const char* caption;
        const char* face;
        int pixels;
        int limit;  // -1: none of its own
    };
    const Row rows[] = {
        {"Label1", "QLabel", {9, 0, 62, 12}, "Track Name", "IPAPGothic", 12, -1},
        {"TrackName", "lyrane::MemoEditor", {8, 16, 137, 125}, "", "Liberation Sans", 13, 180},
        // The event editor's limit only keeps a song the window saves small enough to
        // open again.
        {"Memo1", "lyrane::MemoEditor", {153, 0, 240, 369}, "", "Liberation Mono", 12, kMemo1Chars},
        {"New", "QPushButton", {8, 152, 57, 25}, "New", "IPAPGothic", 12, -1},
        {"Open", "QPushButton", {8, 184, 57, 25}, "Open", "IPAPGothic", 12, -1},
        {"Save", "QPushButton", {8, 216, 57, 25}, "Save", "IPAPGothic", 12, -1},
        {"SaveAs", "QPushButton", {8, 248, 57, 25}, "SaveAs", "IPAPGothic", 12, -1},
        {"Ex2SMF", "QPushButton", {8, 279, 57, 26}, "Ex2SMF", "IPAPGothic", 12, -1},
        {"Ex2PDB", "QPushButton", {8, 311, 57, 26}, "Ex2PDB", "IPAPGothic", 12, -1},
        {"Exit", "QPushButton", {8, 344, 57, 25}, "Exit", "IPAPGothic", 12, -1},
        {"Label2", "QLabel", {73, 160, 41, 12}, "ToneNo.", "IPAPGothic", 12, -1},
        {"Tone", "lyrane::LineEditor", {112, 156, 33, 24}, "", "Liberation Mono", 13, 3},
        {"Label3", "QLabel", {73, 192, 38, 12}, "Tempo ", "IPAPGothic", 12, -1},
        {"Tempo", "lyrane::LineEditor", {112, 188, 33, 24}, "", "Liberation Mono", 13, 3},
        {"Repeat", "QLabel", {73, 244, 36, 12}, "Repeat", "IPAPGothic", 12, -1},
        {"RepTimes", "lyrane::LineEditor", {112, 240, 33, 24}, "", "Liberation Mono", 13, 3},
        {"Stop", "QPushButton", {72, 280, 73, 25}, "Stop", "IPAPGothic", 12, -1},
        {"Play", "QPushButton", {72, 312, 73, 57}, "Play", "IPAPGothic", 12, -1},
    };
    Window w;
    QCOMPARE(w.caption(), QStringLiteral("Lyrane Win"));
    QCOMPARE(w.form->centralWidget()->size(), QSize(399, 375));
    QCOMPARE(QFontInfo(w.form->font()).family(), QStringLiteral("IPAPGothic"));
    for (const Row& r : rows) {
        auto* c = w.form->findChild<QWidget*>(QLatin1String(r.name));
        QVERIFY2(c, r.name);
        QCOMPARE(c->parentWidget(), w.form->centralWidget());
        QCOMPARE(QLatin1String(c->metaObject()->className()), QLatin1String(r.kind));
        QCOMPARE(c->geometry(), r.geometry);
        QCOMPARE(QFontInfo(c->font()).family(), QString::fromUtf8(r.face));
        QCOMPARE(QFontInfo(c->font()).pixelSize(), r.pixels);
        if (auto* b = qobject_cast<QPushButton*>(c)) {
            QCOMPARE(b->text(), QString::fromUtf8(r.caption));
            QVERIFY(!b->isDefault() && !b->autoDefault());
        } else if (auto* l = qobject_cast<QLabel*>(c)) {
            QCOMPARE(l->text(), QString::fromUtf8(r.caption));
        } else if (auto* m = qobject_cast<MemoEditor*>(c)) {
            QCOMPARE(m->charLimit(), r.limit);
            QVERIFY(m->toPlainText().isEmpty());
            QCOMPARE(m->lineWrapMode(), QPlainTextEdit::WidgetWidth);
            QCOMPARE(m->verticalScrollBarPolicy(), std::string_view(r.name) == "Memo1"
                                                       ? Qt::ScrollBarAlwaysOn
                                                       : Qt::ScrollBarAlwaysOff);
        } else if (auto* e = qobject_cast<LineEditor*>(c)) {
            QCOMPARE(e->charLimit(), r.limit);
            QVERIFY(e->text().empty());
        }
    }
    // The tab order: the focus chain visits the controls in this order.
    const QStringList order = {"Memo1",  "TrackName", "Open",   "Play",  "Save",
                               "Tone",   "Tempo",     "Exit",   "Stop",  "New",
                               "SaveAs", "RepTimes",  "Ex2PDB", "Ex2SMF"};
    QStringList chain;
    QWidget* c = w.form->Memo1;
    do {
        if (order.contains(c->objectName()) && !chain.contains(c->objectName()))
            chain << c->objectName();
        c = c->nextInFocusChain();
    } while (c != w.form->Memo1);
    QCOMPARE(chain, order);
    // Resizing moves nothing: a smaller window hides part of the controls.
    QVERIFY(w.show());
    w.form->resize(200, 150);
    QTRY_COMPARE(w.form->size(), QSize(200, 150));
    QCOMPARE(w.form->Memo1->geometry(), QRect(153, 0, 240, 369));
    w.form->resize(600, 500);
    QTRY_COMPARE(w.form->size(), QSize(600, 500));
    QCOMPARE(w.form->Play->geometry(), QRect(72, 312, 73, 57));
}

void MainformTest::menuTable() {
    struct Row {
        const char* menu;
        const char* name;
        const char* caption;
        const char* shortcut;
    };
    const Row rows[] = {
        {"FileF1", "NewN1", "New(&N)", ""},
        {"FileF1", "LoadL1", "Open(&O)", ""},
        {"FileF1", "N2", "", ""},
        {"FileF1", "SaveS1", "Save(&S)", "Ctrl+S"},
        {"FileF1", "SaveAsA1", "Save As(&A)", ""},
        {"FileF1", "N3", "", ""},
        {"FileF1", "SaveMIDIM1", "Export to SMF(&E)", ""},
        {"FileF1", "ExporttoPDB1", "Export to PDB(&P)", ""},
        {"FileF1", "N4", "", ""},
        {"FileF1", "ExitX1", "Exit(&X)", ""},
        {"EditE1", "UndoU1", "Undo(&U)", "Ctrl+Z"},
        {"EditE1", "N1", "", ""},
        {"EditE1", "CutC1", "Cut(&T)", "Ctrl+X"},
        {"EditE1", "CopyC1", "Copy(&C)", "Ctrl+C"},
        {"EditE1", "PasteP1", "Paste(&P)", "Ctrl+V"},
        {"Help1", "HelpH1", "Help(&H)", ""},
        {"Help1", "AboutA1", "About(A)", ""},
    };
    Window w;
    const QList<QAction*> top = w.form->MainMenu1->actions();
    // The window's three menus keep their items; the one extra menu stands between
    // Edit and Help.
    QCOMPARE(top.size(), 4);
    QCOMPARE(top[0]->text(), QStringLiteral("File(&F)"));
    QCOMPARE(top[1]->text(), QStringLiteral("Edit(&E)"));
    QCOMPARE(top[2]->text(), QStringLiteral("Song(&S)"));
    QCOMPARE(top[3]->text(), QStringLiteral("Help(&H)"));
    QCOMPARE(w.form->FileF1->actions().size(), 10);
    QCOMPARE(w.form->EditE1->actions().size(), 5);
    QCOMPARE(w.form->Help1->actions().size(), 2);
    std::map<QString, int> index;
    for (const Row& r : rows) {
        auto* menu = w.form->findChild<QMenu*>(QLatin1String(r.menu));
        QVERIFY(menu);
        const QList<QAction*> items = menu->actions();
        const int i = index[QLatin1String(r.menu)]++;
        QVERIFY(i < items.size());
        QAction* a = items[i];
        QCOMPARE(a->objectName(), QLatin1String(r.name));
        QCOMPARE(a->isSeparator(), *r.caption == 0);
        if (!a->isSeparator()) QCOMPARE(a->text(), QString::fromUtf8(r.caption));
        QCOMPARE(a->shortcut().toString(), QLatin1String(r.shortcut));
        QVERIFY(a->isEnabled());
    }
    // The access keys open their menus, also from inside an editor.
    QVERIFY(w.show());
    w.form->Memo1->setFocus();
    QTest::keyClick(w.form->Memo1, Qt::Key_F, Qt::AltModifier);
    QTRY_VERIFY(w.form->FileF1->isVisible());
    QTest::keyClick(w.form->FileF1, Qt::Key_Escape);
    QTRY_VERIFY(!w.form->FileF1->isVisible());
    QCOMPARE(w.form->FileF1->actions().size(), 10);
    QCOMPARE(w.form->EditE1->actions().size(), 5);
    QCOMPARE(w.form->Help1->actions().size(), 2);
}

void MainformTest::startUpState() {
    Window w;
    QVERIFY(!w.form->dropFilter().accepting());  // not before the window shows
    QVERIFY(w.show());
    QCOMPARE(w.caption(), QStringLiteral("Lyrane Win"));
    QVERIFY(w.form->songFileName().empty());
    QCOMPARE(w.form->playCountForTest(), 0);
    QCOMPARE(w.form->stopRequestedForTest(), 0);
    for (MemoEditor* m : {w.form->Memo1, w.form->TrackName}) QCOMPARE(m->lineCount(), 0);
    for (LineEditor* e : {w.form->Tone, w.form->Tempo, w.form->RepTimes})
        QVERIFY(e->text().empty());
    QVERIFY(w.form->Memo1->hasFocus());
    QVERIFY(w.form->dropFilter().accepting());
    QVERIFY(w.dialogs->boxes().empty());
    QVERIFY(w.form->windowIcon().availableSizes().contains(QSize(32, 32)));
    QVERIFY(w.player.notify);  // the player's notification reaches the window
}

void MainformTest::tabKeyFollowsTheTabOrder() {
    // Real Tab presses from Memo1 visit the controls in the table's order and come
    // back to Memo1; no other control of the window takes the focus on the way.
    const QStringList order = {"TrackName", "Open",   "Play",   "Save", "Tone",
                               "Tempo",     "Exit",   "Stop",   "New",  "SaveAs",
                               "RepTimes",  "Ex2PDB", "Ex2SMF", "Memo1"};
    Window w;
    QVERIFY(w.show());
    QVERIFY(w.form->Memo1->hasFocus());
    QStringList visited;
    for (qsizetype i = 0; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, order);
    // Tab in the multi-line editors moves on instead of typing a tab.
    QCOMPARE(w.form->Memo1->text(), std::string());
    QCOMPARE(w.form->TrackName->text(), std::string());
}

void MainformTest::fileDialogSettings() {
    Window w;
    QVERIFY(w.show());
    w.click(w.form->Open);
    w.click(w.form->SaveAs);
    const auto& requests = w.dialogs->fileRequests();
    QCOMPARE(requests.size(), std::size_t(2));
    QVERIFY(requests[0].kind == FileDialog::Kind::Open);
    QCOMPARE(requests[0].request.filterDescription, std::string("lyrane(*lrn)"));
    QCOMPARE(requests[0].request.filterPattern, std::string("*.lrn"));
    QCOMPARE(requests[0].request.defaultExtension, std::string("*.lrn"));
    QVERIFY(requests[1].kind == FileDialog::Kind::Save);
    QCOMPARE(requests[1].request.filterDescription, std::string("lyrane(*.lrn)"));
    QCOMPARE(requests[1].request.filterPattern, std::string("*.lrn"));
    QCOMPARE(requests[1].request.defaultExtension, std::string("*.lrn"));
}

void MainformTest::newCommand_data() {
    QTest::addColumn<QString>("edit");    // which editor the user changes
    QTest::addColumn<QString>("answer");  // the answer to the save question
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("cleared");
    QTest::newRow("nothing changed") << ""
                                     << "" << false << true;
    QTest::newRow("only the repeat count") << "RepTimes"
                                           << "" << false << true;
    QTest::newRow("tone changed, Cancel") << "Tone"
                                          << "Cancel" << true << false;
    QTest::newRow("events changed, No") << "Memo1"
                                        << "No" << true << true;
    // Yes, and the save dialog cancelled: nothing was saved, so nothing is given up.
    QTest::newRow("title changed, Yes, dialog cancelled") << "TrackName"
                                                          << "Yes" << true << false;
}

void MainformTest::newCommand() {
    QFETCH(QString, edit);
    QFETCH(QString, answer);
    QFETCH(bool, asked);
    QFETCH(bool, cleared);
    Window w;
    QVERIFY(w.show());
    w.type(w.form->Memo1, "c496");
    w.type(w.form->RepTimes, "3");
    w.form->Memo1->setModified(false);
    w.form->RepTimes->setModified(false);
    if (!edit.isEmpty()) w.type(w.form->findChild<QWidget*>(edit), "7");
    if (answer == "Yes") w.dialogs->answer(MessageAnswer::Yes);
    if (answer == "No") w.dialogs->answer(MessageAnswer::No);
    if (answer == "Cancel") w.dialogs->answer(MessageAnswer::Cancel);
    w.click(w.form->New);
    if (asked) {
        QCOMPARE(w.dialogs->boxes().size(), std::size_t(1));
        // No file name yet: the question begins with an empty line.
        QVERIFY(w.dialogs->boxes()[0] == SaveQuestion(""));
    } else {
        QVERIFY(w.dialogs->boxes().empty());
    }
    QCOMPARE(w.dialogs->fileRequests().size(), std::size_t(answer == "Yes" ? 1 : 0));
    QCOMPARE(w.form->Memo1->lineCount(), cleared ? 0 : 1);
    QCOMPARE(w.caption(), cleared ? QStringLiteral("Lyrane") : QStringLiteral("Lyrane Win"));
    QCOMPARE(w.anyModified(), !cleared);
    QVERIFY(w.form->RepTimes->text().starts_with("3"));  // New keeps the repeat count
    QCOMPARE(w.dialogs->unscripted(), answer == "Yes" ? 1 : 0);
}

void MainformTest::openCommand_data() {
    QTest::addColumn<QByteArray>("file");  // contents; "missing": no file; "folder": a folder
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("icon");  // MessageIcon of the one box, or -1
    QTest::newRow("a song") << QByteArray::fromStdString(
                                   SongText({"Tune"}, "5", "90", {"c496 d496", "e496"}))
                            << true << "" << -1;
    QTest::newRow("missing file") << QByteArray("missing") << false
                                  << QString::fromUtf8(msg::kOpenFailed)
                                  << int(MessageIcon::Information);
    QTest::newRow("a folder") << QByteArray("folder") << false
                              << QString::fromUtf8(msg::kOpenFailed)
                              << int(MessageIcon::Information);
    QTest::newRow("not a song") << QByteArray("hello\r\n") << false
                                << QString::fromUtf8(msg::kNotLyraneData)
                                << int(MessageIcon::Warning);
    // Files that are no song files: at once, without waiting for a writer.
    QTest::newRow("a FIFO") << QByteArray("fifo") << false << QString::fromUtf8(msg::kOpenFailed)
                            << int(MessageIcon::Information);
    QTest::newRow("a socket") << QByteArray("socket") << false
                              << QString::fromUtf8(msg::kOpenFailed)
                              << int(MessageIcon::Information);
}

void MainformTest::openCommand() {
    QFETCH(QByteArray, file);
    QFETCH(bool, opens);
    QFETCH(QString, message);
    QFETCH(int, icon);
    std::string p = path("open.lrn");
    std::remove(p.c_str());
    // A writer that comes late, so that a window waiting for one does not wait forever.
    std::thread lateWriter;
    if (file == "folder") {
        QVERIFY(QDir().mkpath(QString::fromStdString(p)));
    } else if (file == "fifo") {
        QCOMPARE(::mkfifo(p.c_str(), 0600), 0);
        lateWriter = std::thread([p] {
            std::this_thread::sleep_for(std::chrono::seconds(3));
            const int fd = ::open(p.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        });
    } else if (file == "socket") {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", p.c_str());
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    } else if (file != "missing") {
        WriteBytes(p, file.toStdString());
    }
    struct Join {
        std::thread& t;
        ~Join() {
            if (t.joinable()) t.join();
        }
    } join{lateWriter};
    Window w;
    QVERIFY(w.show());
    w.type(w.form->Memo1, "x");
    // Cancelling the dialog changes nothing.
    w.dialogs->answer(MessageAnswer::No);
    w.click(w.form->Open);
    QCOMPARE(w.form->Memo1->text(), std::string("x"));
    w.dialogs->clearRecord();
    w.dialogs->answer(MessageAnswer::No);
    w.dialogs->choose(p);
    w.form->LoadL1->trigger();
    QCOMPARE(w.dialogs->boxes().size(), std::size_t(opens ? 1 : 2));
    if (opens) {
        QCOMPARE(w.form->songFileName(), p);
        QCOMPARE(w.caption(), QStringLiteral("Lyrane ") + QString::fromStdString(p));
        QCOMPARE(w.form->TrackName->text(), std::string("Tune\r\n"));
        QCOMPARE(w.form->Tone->text(), std::string("5"));
        QCOMPARE(w.form->Tempo->text(), std::string("90"));
        QCOMPARE(w.form->Memo1->lineCount(), 2);
        QVERIFY(!w.anyModified());
        QVERIFY(w.form->Play->hasFocus());
        w.form->EditE1Click();
        QVERIFY(!w.form->UndoU1->isEnabled());
    } else {
        const Box& b = w.dialogs->boxes()[1];
        QCOMPARE(QString::fromStdString(b.text), message);
        QCOMPARE(int(b.icon), icon);
        QVERIFY(b.caption == (icon == int(MessageIcon::Information) ? MessageCaption::Lyrane
                                                                    : MessageCaption::None));
        QVERIFY(w.form->songFileName().empty());
        QCOMPARE(w.caption(), QStringLiteral("Lyrane Win"));
        // No failure places anything: the song and its flags stay.
        QCOMPARE(w.form->Memo1->text(), std::string("x"));
        QVERIFY(w.form->Memo1->modified());
    }
    std::remove(p.c_str());
}

void MainformTest::failedOpenChangesNothing_data() {
    QTest::addColumn<QByteArray>("file");
    const std::string head = "LYRANE Ver. 1.00 DATA\r\n)TR\r\nBroken\r\n";
    QTest::newRow("no tempo marker")
        << QByteArray::fromStdString(head + ")TN\r\n9\r\nno tempo marker\r\n");
    QTest::newRow("no event marker")
        << QByteArray::fromStdString(head + ")TN\r\n9\r\n)TP\r\n60\r\nc496\r\n");
    QTest::newRow("ends in the title") << QByteArray::fromStdString(head + "more title\r\n");
    QTest::newRow("a title line beginning with the tone marker")
        << QByteArray::fromStdString(SongText({")TN title"}, "0", "120", {"c496"}));
}

void MainformTest::failedOpenChangesNothing() {
    // A file that fails part way: the editors, each of their flags, the file name and
    // the caption are as before the open, and a following Save writes the song the
    // editors held to the song's own file.
    QFETCH(QByteArray, file);
    const std::string earlier = path("earlier.lrn");
    WriteBytes(earlier, SongText({"Earlier"}, "1", "100", {"c496"}));
    const std::string broken = path("broken.lrn");
    WriteBytes(broken, file.toStdString());
    Window w({earlier});
    QVERIFY(w.show());
    w.form->Memo1->moveCursor(QTextCursor::End);
    QTest::keyClicks(w.form->Memo1, "d496");
    const std::string memo = w.form->Memo1->text();
    w.dialogs->answer(MessageAnswer::No);
    w.dialogs->choose(broken);
    w.click(w.form->Open);
    const Box format{std::string(msg::kNotLyraneData), MessageCaption::None, MessageIcon::Warning,
                     MessageButtons::Ok};
    QVERIFY(w.dialogs->boxes() == (std::vector<Box>{SaveQuestion(earlier), format}));
    QCOMPARE(w.form->songFileName(), earlier);
    QCOMPARE(w.caption(), QStringLiteral("Lyrane ") + QString::fromStdString(earlier));
    QCOMPARE(w.form->TrackName->text(), std::string("Earlier\r\n"));
    QCOMPARE(w.form->Tone->text(), std::string("1"));
    QCOMPARE(w.form->Tempo->text(), std::string("100"));
    QCOMPARE(w.form->Memo1->text(), memo);
    QVERIFY(w.form->Memo1->modified());
    QVERIFY(!w.form->TrackName->modified() && !w.form->Tone->modified() &&
            !w.form->Tempo->modified());
    w.click(w.form->Save);
    QCOMPARE(ReadBytes(earlier), SongText({"Earlier"}, "1", "100", {"c496", "d496"}));
}

void MainformTest::yesWithoutASaveStopsLikeCancel_data() {
    // A command that gives up the song, and how Yes to the save question ended: with no
    // save the command stops as on Cancel; with one it goes on.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("save");
    for (const char* command : {"New", "Open", "Exit", "Close", "Drop"}) {
        for (const char* save :
             {"dialog cancelled", "overwrite refused, then cancelled", "write failing", "saved"})
            QTest::addRow("%s, %s", command, save) << command << save;
    }
}

void MainformTest::yesWithoutASaveStopsLikeCancel() {
    QFETCH(QString, command);
    QFETCH(QString, save);
    const std::string song = path("song.lrn");
    WriteBytes(song, SongText({"Song"}, "1", "100", {"c496"}));
    const std::string other = path("other.lrn");
    WriteBytes(other, SongText({"Other"}, "2", "90", {"g496"}));
    const std::string saved = path("saved.lrn");
    std::remove(saved.c_str());
    Window w({song});
    QVERIFY(w.show());
    w.form->Memo1->moveCursor(QTextCursor::End);
    QTest::keyClicks(w.form->Memo1, "d496");
    const std::string edited = SongText({"Song"}, "1", "100", {"c496", "d496"});

    w.dialogs->answer(MessageAnswer::Yes);
    std::optional<test::FailingFileOps> failing;
    if (save == "dialog cancelled") {
        w.dialogs->choose(std::nullopt);
    } else if (save == "overwrite refused, then cancelled") {
        w.dialogs->choose(song);
        w.dialogs->answer(MessageAnswer::No);
        w.dialogs->choose(std::nullopt);
    } else if (save == "write failing") {
        w.dialogs->choose(saved);
        failing.emplace(WriteFailure::Write);
    } else {
        w.dialogs->choose(saved);
    }
    const bool goesOn = save == "saved";
    if (command == "Open") w.dialogs->choose(other);  // taken only when Open goes on
    if (command == "New") w.click(w.form->New);
    if (command == "Open") w.click(w.form->Open);
    if (command == "Exit") w.click(w.form->Exit);
    if (command == "Close") w.form->close();
    if (command == "Drop") {
        QVERIFY(w.drop(w.form->Memo1->viewport(), {QString::fromStdString(other)}));
        QTRY_VERIFY(w.dialogs->boxes().size() >= 1);
    }
    failing.reset();
    QVERIFY(w.dialogs->scriptUsedUp() || (command == "Open" && !goesOn));
    QCOMPARE(ReadBytes(song), SongText({"Song"}, "1", "100", {"c496"}));
    if (!goesOn) {
        QVERIFY(w.exits.empty());
        QVERIFY(w.form->isVisible());
        QCOMPARE(w.form->songFileName(), song);
        QCOMPARE(w.caption(), QStringLiteral("Lyrane ") + QString::fromStdString(song));
        QCOMPARE(w.form->Memo1->text(), std::string("c496\r\nd496"));
        QVERIFY(w.form->Memo1->modified());
        QVERIFY(!std::filesystem::exists(saved));
        for (const auto& r : w.dialogs->fileRequests()) QVERIFY(r.kind == FileDialog::Kind::Save);
        return;
    }
    QCOMPARE(ReadBytes(saved), edited);
    if (command == "New") QCOMPARE(w.form->Memo1->lineCount(), 0);
    if (command == "Open" || command == "Drop") QCOMPARE(w.form->songFileName(), other);
    if (command == "Exit") QCOMPARE(w.exits, std::vector<int>{0});
    if (command == "Close") QVERIFY(!w.form->isVisible());
}

void MainformTest::editingSetsThatEditorsFlagOnly_data() {
    QTest::addColumn<QString>("editor");
    QTest::addColumn<bool>("songModified");
    QTest::newRow("Memo1") << "Memo1" << true;
    QTest::newRow("TrackName") << "TrackName" << true;
    QTest::newRow("Tone") << "Tone" << true;
    QTest::newRow("Tempo") << "Tempo" << true;
    QTest::newRow("RepTimes is not part of the song") << "RepTimes" << false;
}

void MainformTest::editingSetsThatEditorsFlagOnly() {
    // The user edits one editor of an opened song: that editor's flag is set, the
    // others stay clear, and the file name and the caption do not change.
    QFETCH(QString, editor);
    QFETCH(bool, songModified);
    const std::string p = path("flags.lrn");
    WriteBytes(p, SongText({"T"}, "1", "90", {"c496"}));
    Window w({p});
    QVERIFY(w.show());
    QVERIFY(!w.anyModified());
    auto* target = w.form->findChild<QWidget*>(editor);
    QVERIFY(target);
    w.type(target, "7");
    const std::pair<const char*, bool> flags[] = {
        {"Memo1", w.form->Memo1->modified()},
        {"TrackName", w.form->TrackName->modified()},
        {"Tone", w.form->Tone->modified()},
        {"Tempo", w.form->Tempo->modified()},
    };
    for (const auto& [name, set] : flags) QCOMPARE(set, editor == QLatin1String(name));
    QCOMPARE(w.anyModified(), songModified);
    QCOMPARE(w.form->songFileName(), p);
    QCOMPARE(w.caption(), QStringLiteral("Lyrane ") + QString::fromStdString(p));
}

void MainformTest::onlyTheRepeatCountChangedAsksNothing_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("New") << "New";
    QTest::newRow("Open") << "Open";
    QTest::newRow("Exit") << "Exit";
    QTest::newRow("closing the window") << "close";
}

void MainformTest::onlyTheRepeatCountChangedAsksNothing() {
    QFETCH(QString, command);
    Window w;
    QVERIFY(w.show());
    w.type(w.form->RepTimes, "3");
    QVERIFY(w.form->RepTimes->modified());
    if (command == "New") w.click(w.form->New);
    if (command == "Open") w.click(w.form->Open);  // the dialog comes, then is cancelled
    if (command == "Exit") w.click(w.form->Exit);
    if (command == "close") QVERIFY(w.form->close());
    QVERIFY(w.dialogs->boxes().empty());
    QCOMPARE(w.dialogs->fileRequests().size(), std::size_t(command == "Open" ? 1 : 0));
    QCOMPARE(w.exits, command == "Exit" ? std::vector<int>{0} : std::vector<int>{});
    QVERIFY(w.form->RepTimes->text().starts_with("3"));
}

void MainformTest::saveAndSaveAs() {
    const std::string p = path("saved.lrn");
    std::remove(p.c_str());
    Window w;
    QVERIFY(w.show());
    w.type(w.form->TrackName, "Sample");
    w.type(w.form->Memo1, "c496 d496");
    w.key(w.form->Memo1, Qt::Key_Return);
    w.type(w.form->Memo1, "e496");
    // Save without a file name asks for one; the name typed without .lrn gets it.
    w.dialogs->choose(path("saved"));
    w.form->Memo1->setFocus();
    w.key(w.form->Memo1, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(w.dialogs->fileRequests().size(), std::size_t(1));
    QCOMPARE(ReadBytes(p), SongText({"Sample"}, "0", "120", {"c496 d496", "e496"}));
    QCOMPARE(w.form->songFileName(), p);
    QCOMPARE(w.caption(), QStringLiteral("Lyrane ") + QString::fromStdString(p));
    QVERIFY(!w.anyModified());
    // Save with a file name writes at once: no dialog, no question.
    w.type(w.form->Tone, "12");
    w.click(w.form->Save);
    QCOMPARE(w.dialogs->fileRequests().size(), std::size_t(1));
    QVERIFY(w.dialogs->boxes().empty());
    QCOMPARE(ReadBytes(p), SongText({"Sample"}, "12", "120", {"c496 d496", "e496"}));
    // Save As to a new name.
    const std::string q = path("other.lrn");
    std::remove(q.c_str());
    w.dialogs->choose(q);
    w.form->SaveAsA1->trigger();
    QCOMPARE(w.dialogs->fileRequests().back().request.fileName, p);  // preset
    QCOMPARE(ReadBytes(q), ReadBytes(p));
    QCOMPARE(w.form->songFileName(), q);
    // A write that cannot happen: its message, and nothing changes.
    w.type(w.form->Tone, "3");
    w.dialogs->choose(path("no-such-folder/x.lrn"));
    w.click(w.form->SaveAs);
    QCOMPARE(w.dialogs->boxes().size(), std::size_t(1));
    QCOMPARE(w.dialogs->boxes()[0].caption, MessageCaption::Lyrane);
    QCOMPARE(w.form->songFileName(), q);
    QCOMPARE(w.caption(), QStringLiteral("Lyrane ") + QString::fromStdString(q));
    QVERIFY(w.anyModified());
}

void MainformTest::overwriteRefusedComesBackWithSongFileName() {
    const std::string own = path("own.lrn");
    const std::string existing = path("existing.lrn");
    WriteBytes(own, SongText({}, "0", "120", {}));
    WriteBytes(existing, "keep me");
    Window w({own});
    QVERIFY(w.show());
    w.type(w.form->Memo1, "c496");
    w.dialogs->choose(existing);
    w.dialogs->answer(MessageAnswer::No);  // do not overwrite
    w.dialogs->choose(std::nullopt);       // then cancel the dialog that comes back
    w.click(w.form->SaveAs);
    const auto& requests = w.dialogs->fileRequests();
    QCOMPARE(requests.size(), std::size_t(2));
    QCOMPARE(requests[0].request.fileName, own);
    QCOMPARE(requests[1].request.fileName, own);  // not the name just refused
    QVERIFY(w.dialogs->boxes() == std::vector<Box>{OverwriteQuestion(existing)});
    QCOMPARE(ReadBytes(existing), std::string("keep me"));
    QCOMPARE(w.form->songFileName(), own);
    QVERIFY(w.anyModified());
    // Yes in the question writes the file.
    w.dialogs->clearRecord();
    w.dialogs->choose(existing);
    w.dialogs->answer(MessageAnswer::Yes);
    w.click(w.form->SaveAs);
    QCOMPARE(ReadBytes(existing), SongText({}, "0", "120", {"c496"}));
    QCOMPARE(w.form->songFileName(), existing);
}

void MainformTest::yesSavesAsEvenWithAFileName() {
    const std::string own = path("named.lrn");
    WriteBytes(own, SongText({"T"}, "0", "120", {"c496"}));
    Window w({own});
    QVERIFY(w.show());
    w.type(w.form->Memo1, "d496 ");
    w.dialogs->answer(MessageAnswer::Yes);  // save?
    w.dialogs->choose(own);                 // the dialog comes preset; confirm it
    w.dialogs->answer(MessageAnswer::Yes);  // overwrite? yes
    w.dialogs->choose(std::nullopt);        // then the open dialog: cancel
    w.click(w.form->Open);
    const std::vector<Box> expected = {SaveQuestion(own), OverwriteQuestion(own)};
    QVERIFY(w.dialogs->boxes() == expected);
    QCOMPARE(w.dialogs->fileRequests()[0].request.fileName, own);
    QVERIFY(w.dialogs->fileRequests()[1].kind == FileDialog::Kind::Open);
    QCOMPARE(ReadBytes(own), SongText({"T"}, "0", "120", {"d496 c496"}));
    QCOMPARE(w.form->Memo1->text(), std::string("d496 c496\r\n"));  // the song stays
}

void MainformTest::exitEndsAtOnce() {
    Window w;
    QVERIFY(w.show());
    w.dialogs->answer(MessageAnswer::Cancel);
    w.type(w.form->Memo1, "c496");
    w.click(w.form->Exit);
    QVERIFY(w.exits.empty());
    w.dialogs->answer(MessageAnswer::No);
    w.form->ExitX1->trigger();
    QCOMPARE(w.exits, std::vector<int>{0});
    QCOMPARE(w.dialogs->boxes().size(), std::size_t(2));  // no close question follows
    // Nothing changed: Exit goes on without a question.
    Window clean;
    QVERIFY(clean.show());
    clean.click(clean.form->Exit);
    QCOMPARE(clean.exits, std::vector<int>{0});
    QVERIFY(clean.dialogs->boxes().empty());
}

void MainformTest::closingAsks() {
    Window w;
    QVERIFY(w.show());
    w.type(w.form->Memo1, "c496");
    w.dialogs->answer(MessageAnswer::Cancel);
    QVERIFY(!w.form->close());
    QVERIFY(w.form->isVisible());
    QCOMPARE(w.form->Memo1->text(), std::string("c496"));
    QCOMPARE(w.caption(), QStringLiteral("Lyrane Win"));
    QVERIFY(w.anyModified());
    w.dialogs->answer(MessageAnswer::No);
    QVERIFY(w.form->close());
    QVERIFY(!w.form->isVisible());
    QCOMPARE(w.dialogs->boxes().size(), std::size_t(2));
    QVERIFY(w.exits.empty());
}

void MainformTest::endSignalsCloseTheWindowAsTheTitleBarDoes_data() {
    QTest::addColumn<bool>("modified");
    QTest::addColumn<QString>("answer");  // to the save question; "again": a second signal
    QTest::addColumn<bool>("ends");
    QTest::newRow("nothing to save") << false << "" << true;
    QTest::newRow("unsaved edits, No") << true << "No" << true;
    QTest::newRow("unsaved edits, Cancel") << true << "Cancel" << false;
    QTest::newRow("unsaved edits, a second signal") << true << "again" << true;
}

void MainformTest::endSignalsCloseTheWindowAsTheTitleBarDoes() {
    // A real signal, raised in this process, through the program's own pipe to the
    // message loop.
    QFETCH(bool, modified);
    QFETCH(QString, answer);
    QFETCH(bool, ends);
    Window w;
    QVERIFY(w.show());
    if (modified) w.type(w.form->Memo1, "c496");
    std::vector<int> exits;
    EndOnSignals ending(*w.form, [&](int status) { exits.push_back(status); });
    Application::instance()->catchEndSignals([&](int signal) { ending(signal); });
    if (answer == "No") w.dialogs->answer(MessageAnswer::No);
    if (answer == "Cancel") w.dialogs->answer(MessageAnswer::Cancel);
    if (answer == "again") {
        // The second one comes while the question is open, whose loop takes it.
        w.dialogs->duringNext([&] {
            ::raise(SIGHUP);
            QTRY_VERIFY(!exits.empty());
        });
    }
    ::raise(SIGTERM);
    QTRY_VERIFY(!exits.empty() || !w.dialogs->boxes().empty());
    QTest::qWait(20);
    Application::instance()->catchEndSignals(nullptr);
    QCOMPARE(w.dialogs->boxes().size(), std::size_t(modified ? 1 : 0));
    if (modified) QVERIFY(w.dialogs->boxes()[0] == SaveQuestion(""));
    QCOMPARE(exits, ends ? std::vector<int>{answer == "again" ? 128 + SIGHUP : 128 + SIGTERM}
                         : std::vector<int>{});
    QCOMPARE(ending.status(), exits.empty() ? 0 : exits.front());
    // Closed as from the title bar, except when a second signal cut the question short.
    QCOMPARE(w.form->isVisible(), !ends || answer == "again");
    QCOMPARE(w.form->Memo1->modified(), modified);  // nothing was saved
    QVERIFY(w.exits.empty());
}

void MainformTest::commandLineOpensTheFirstArgument() {
    const std::string first = path("first.lrn");
    const std::string second = path("second.lrn");
    WriteBytes(first, SongText({"First"}, "1", "100", {"c496"}));
    WriteBytes(second, SongText({"Second"}, "2", "100", {"d496"}));
    Window w({first, second});
    QVERIFY(w.show());
    QCOMPARE(w.form->songFileName(), first);
    QCOMPARE(w.form->TrackName->text(), std::string("First\r\n"));
    QVERIFY(w.form->Play->hasFocus());
    QVERIFY(w.dialogs->boxes().empty());
    QVERIFY(w.form->dropFilter().accepting());
}

void MainformTest::commandLineWithFilesThatCannotBeOpened_data() {
    QTest::addColumn<QString>("file");    // in the test's folder unless absolute
    QTest::addColumn<QString>("reason");  // in the box's details after the path
    QTest::newRow("missing") << "missing.lrn" << QString::fromUtf8(std::strerror(ENOENT));
    // Devices are no song files: one that reads as empty, one whose bytes never end.
    QTest::newRow("a device that reads as empty")
        << "/dev/null" << QString::fromUtf8(msg::kNotARegularFile);
    QTest::newRow("a device without end")
        << "/dev/zero" << QString::fromUtf8(msg::kNotARegularFile);
    QTest::newRow("larger than the window opens")
        << "large.lrn" << QString::fromUtf8(msg::kSongFileTooLarge);
}

void MainformTest::commandLineWithFilesThatCannotBeOpened() {
    QFETCH(QString, file);
    QFETCH(QString, reason);
    const std::string p =
        file.startsWith('/') ? file.toStdString() : path(file.toUtf8().constData());
    if (file == "large.lrn") {
        std::string song = SongText({"Large"}, "0", "120", {});
        song.resize(kWindowSongFileBytes + 1, 'c');
        WriteBytes(p, song);
    }
    Window w({p});
    QVERIFY(w.show());
    QCOMPARE(w.dialogs->boxes().size(), std::size_t(1));
    const Box& box = w.dialogs->boxes()[0];
    QCOMPARE(box.text, std::string(msg::kOpenFailed));
    QVERIFY(box.icon == MessageIcon::Information && box.caption == MessageCaption::Lyrane);
    QVERIFY2(
        box.details.starts_with(p + ": ") && QString::fromStdString(box.details).contains(reason),
        box.details.c_str());
    QCOMPARE(w.caption(), QStringLiteral("Lyrane Win"));
    QCOMPARE(w.form->Memo1->lineCount(), 0);
    QVERIFY(w.form->dropFilter().accepting());  // drops are taken all the same
}

void MainformTest::theLargestFileTheWindowOpens() {
    // A file of the window's limit, in lines of events: it opens whole.
    const std::string p = path("largest.lrn");
    std::string song = SongText({"Largest"}, "0", "120", {});
    while (song.size() + 30 <= kWindowSongFileBytes) song += "c496 d496 e496 f496 g496 a4\r\n";
    song += std::string(kWindowSongFileBytes - song.size() - 2, 'b') + "\r\n";
    QCOMPARE(song.size(), kWindowSongFileBytes);
    WriteBytes(p, song);
    Window w({p});
    QVERIFY(w.show());
    QCOMPARE(w.form->songFileName(), p);
    QCOMPARE(w.dialogs->boxes().size(), std::size_t(1));  // beyond 652 event lines
}

void MainformTest::droppedFileAsksFirst_data() {
    QTest::addColumn<bool>("modified");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("nothing to save") << false << "" << true;
    QTest::newRow("Cancel keeps the song") << true << "Cancel" << false;
    QTest::newRow("No replaces it") << true << "No" << true;
}

void MainformTest::droppedFileAsksFirst() {
    // A dropped file asks about unsaved edits first, as Open does; three files dropped
    // open only the first.
    QFETCH(bool, modified);
    QFETCH(QString, answer);
    QFETCH(bool, replaced);
    const std::string a = path("drop-a.lrn");
    WriteBytes(a, SongText({"Dropped"}, "3", "80", {"g496"}));
    Window w;
    QVERIFY(!w.drop(w.form->Memo1->viewport(), {QString::fromStdString(a)}));  // not shown yet
    QVERIFY(w.show());
    if (modified) w.type(w.form->Memo1, "unsaved");
    if (answer == "Cancel") w.dialogs->answer(MessageAnswer::Cancel);
    if (answer == "No") w.dialogs->answer(MessageAnswer::No);
    QVERIFY(w.drop(w.form->Memo1->viewport(),
                   {QString::fromStdString(a), QString::fromStdString(path("b.lrn")),
                    QString::fromStdString(path("c.lrn"))}));
    QTRY_VERIFY(w.dialogs->scriptUsedUp());
    QTest::qWait(10);
    QCOMPARE(w.dialogs->boxes().size(), std::size_t(modified ? 1 : 0));
    if (modified) QVERIFY(w.dialogs->boxes()[0] == SaveQuestion(""));
    QCOMPARE(w.form->songFileName(), replaced ? a : std::string());
    QCOMPARE(w.form->Memo1->text(), replaced ? std::string("g496\r\n") : std::string("unsaved"));
    // Dropped on a label (the window itself takes it).
    const std::string b = path("drop-b.lrn");
    WriteBytes(b, SongText({"B"}, "3", "80", {"a496"}));
    w.form->Memo1->setModified(false);
    QVERIFY(w.drop(w.form->centralWidget(), {QString::fromStdString(b)}));
    QTRY_COMPARE(w.form->songFileName(), b);
}

void MainformTest::editKeysDoNothingOutsideTheSongEditors() {
    Window w;
    QVERIFY(w.show());
    QApplication::clipboard()->setText(QStringLiteral("CLIP"));
    w.type(w.form->Memo1, "c496");
    w.type(w.form->Tone, "12");
    for (Qt::Key k : {Qt::Key_Z, Qt::Key_X, Qt::Key_C, Qt::Key_V, Qt::Key_Y})
        w.key(w.form->Tone, k, Qt::ControlModifier);
    QCOMPARE(w.form->Tone->text(), std::string("12"));
    // From the menu, with the focus on a button.
    w.form->Play->setFocus();
    for (QAction* a : {w.form->UndoU1, w.form->CutC1, w.form->CopyC1, w.form->PasteP1})
        a->trigger();
    QCOMPARE(w.form->Memo1->text(), std::string("c496"));
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("CLIP"));
}

void MainformTest::editCommandsLeaveOtherControlsAlone_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("byKey");
    for (const char* c : {"Tone", "Tempo", "RepTimes", "Save"}) {
        QTest::addRow("%s, keys", c) << c << true;
        QTest::addRow("%s, menu", c) << c << false;
    }
}

void MainformTest::editCommandsLeaveOtherControlsAlone() {
    // With the focus outside the two song editors, Undo, Cut, Copy and Paste do
    // nothing: not in that control (which has typed text, all of it selected, that
    // its own undo, cut, copy or paste would change), and not in Memo1, which has a
    // change to undo so that Undo is enabled.
    QFETCH(QString, control);
    QFETCH(bool, byKey);
    Window w;
    QVERIFY(w.show());
    w.type(w.form->Memo1, "c496");
    auto* target = w.form->findChild<QWidget*>(control);
    QVERIFY(target);
    auto* line = qobject_cast<LineEditor*>(target);
    if (line) {
        w.type(line, "12");
        line->selectAll();
    }
    target->setFocus();
    QApplication::clipboard()->setText(QStringLiteral("9"));
    const std::pair<Qt::Key, QAction*> commands[] = {{Qt::Key_Z, w.form->UndoU1},
                                                     {Qt::Key_X, w.form->CutC1},
                                                     {Qt::Key_C, w.form->CopyC1},
                                                     {Qt::Key_V, w.form->PasteP1}};
    for (const auto& [key, item] : commands) {
        if (byKey) {
            w.key(target, key, Qt::ControlModifier);
        } else {
            w.form->EditE1Click();
            QVERIFY(item->isEnabled());
            item->trigger();
        }
        QVERIFY(target->hasFocus());
        if (line) {
            QCOMPARE(line->text(), std::string("12"));
            QCOMPARE(line->selectedText(), QStringLiteral("12"));
        }
        QCOMPARE(w.form->Memo1->text(), std::string("c496"));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("9"));
    }
}

void MainformTest::undoIsOfferedByMemo1Only() {
    Window w;
    QVERIFY(w.show());
    w.type(w.form->TrackName, "Title");
    // Memo1 has nothing to undo: Ctrl+Z does nothing in TrackName either.
    w.key(w.form->TrackName, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(!w.form->UndoU1->isEnabled());
    QCOMPARE(w.form->TrackName->text(), std::string("Title"));
    // Once Memo1 can undo, Ctrl+Z undoes the focused editor's last change only.
    w.type(w.form->Memo1, "c496");
    w.form->TrackName->setFocus();
    w.key(w.form->TrackName, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(w.form->UndoU1->isEnabled());
    QCOMPARE(w.form->TrackName->text(), std::string());
    QCOMPARE(w.form->Memo1->text(), std::string("c496"));
}

void MainformTest::undoInTrackNameWithNothingOfItsOwn() {
    // Memo1 can undo, so Undo is offered; TrackName has the focus and nothing to
    // undo (its text was placed by reading a song): nothing changes anywhere.
    const std::string p = path("undo-title.lrn");
    WriteBytes(p, SongText({"Placed"}, "0", "120", {}));
    Window w({p});
    QVERIFY(w.show());
    w.type(w.form->Memo1, "c496");
    w.form->TrackName->setFocus();
    w.key(w.form->TrackName, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(w.form->UndoU1->isEnabled());
    QCOMPARE(w.form->TrackName->text(), std::string("Placed\r\n"));
    QCOMPARE(w.form->Memo1->text(), std::string("c496"));
    w.form->UndoU1->trigger();
    QCOMPARE(w.form->TrackName->text(), std::string("Placed\r\n"));
    QCOMPARE(w.form->Memo1->text(), std::string("c496"));
}

void MainformTest::undoTwiceRestoresAndPlacedTextHasNoUndo() {
    Window w;
    QVERIFY(w.show());
    w.type(w.form->Memo1, "c496 d496");
    w.key(w.form->Memo1, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.form->Memo1->text(), std::string());
    w.key(w.form->Memo1, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.form->Memo1->text(), std::string("c496 d496"));
    w.dialogs->answer(MessageAnswer::No);
    w.click(w.form->New);
    w.form->EditE1Click();
    QVERIFY(!w.form->UndoU1->isEnabled());
    w.form->Memo1->setFocus();
    w.key(w.form->Memo1, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.form->Memo1->text(), std::string());
}

void MainformTest::cutCopyPasteThroughTheMenu() {
    Window w;
    QVERIFY(w.show());
    w.type(w.form->Memo1, "c496 d496");
    w.form->Memo1->selectAll();
    // Opening the Edit menu with the mouse and choosing Cut: the menu leaves the
    // focus where it was, and Undo is offered since Memo1 has a change.
    QMenuBar* bar = w.form->MainMenu1;
    QTest::mouseClick(bar, Qt::LeftButton, {},
                      bar->actionGeometry(w.form->EditE1->menuAction()).center());
    QTRY_VERIFY(w.form->EditE1->isVisible());
    QVERIFY(w.form->UndoU1->isEnabled());
    QTest::mouseClick(w.form->EditE1, Qt::LeftButton, {},
                      w.form->EditE1->actionGeometry(w.form->CutC1).center());
    QTRY_VERIFY(!w.form->EditE1->isVisible());
    QCOMPARE(w.form->Memo1->text(), std::string());
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("c496 d496"));
    // Paste by key twice, then copy.
    w.key(w.form->Memo1, Qt::Key_V, Qt::ControlModifier);
    w.key(w.form->Memo1, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(w.form->Memo1->text(), std::string("c496 d496c496 d496"));
    QVERIFY(w.form->Memo1->hasFocus());
    w.form->Memo1->selectAll();
    QApplication::clipboard()->clear();
    w.key(w.form->Memo1, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("c496 d496c496 d496"));
}

void MainformTest::titleWarningOnEveryChange() {
    Window w;
    QVERIFY(w.show());
    const Box warning = Info(std::string(msg::kTitleNineLines));
    for (int i = 0; i < 9; ++i) {
        w.type(w.form->TrackName, QString::number(i));
        w.key(w.form->TrackName, Qt::Key_Return);
    }
    QVERIFY(w.dialogs->boxes().empty());  // nine lines and an empty last one
    w.type(w.form->TrackName, "x");       // the tenth line holds a character
    QCOMPARE(w.dialogs->boxes().size(), std::size_t(1));
    QVERIFY(w.dialogs->boxes()[0] == warning);
    w.key(w.form->TrackName, Qt::Key_Backspace);  // back to nine lines
    QCOMPARE(w.dialogs->boxes().size(), std::size_t(1));
    w.type(w.form->TrackName, "yz");
    w.key(w.form->TrackName, Qt::Key_Backspace);  // still ten: warned again
    QCOMPARE(w.dialogs->boxes().size(), std::size_t(4));
    QVERIFY(w.form->TrackName->text().ends_with("y"));  // the change stands
    // A wrapped line counts as the lines it is shown on.
    Window wrapped;
    QVERIFY(wrapped.show());
    for (int i = 0; i < 5; ++i) {  // five typed lines, each shown on two
        if (i > 0) wrapped.key(wrapped.form->TrackName, Qt::Key_Return);
        wrapped.type(wrapped.form->TrackName, QString(15, QLatin1Char('m')));
    }
    QCOMPARE(wrapped.form->TrackName->lineCount(), 10);
    QVERIFY(!wrapped.dialogs->boxes().empty());
}

void MainformTest::oneTitleWarningPerOpen_data() {
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("beyondTheLimit");
    QTest::newRow("nine lines") << 9 << false;
    QTest::newRow("twelve lines") << 12 << false;
    QTest::newRow("a hundred and three lines") << 103 << true;
}

void MainformTest::oneTitleWarningPerOpen() {
    // However long the title, an open shows its warning once; a title beyond the file's
    // limit also gets the limit's warning, and is read whole.
    QFETCH(int, lines);
    QFETCH(bool, beyondTheLimit);
    std::vector<std::string> title;
    for (int i = 1; i <= lines; ++i) title.push_back("line " + std::to_string(i));
    const std::string p = path("long-title.lrn");
    WriteBytes(p, SongText(title, "0", "120", {"c496"}));
    Window w({p});
    QVERIFY(w.show());
    std::vector<Box> expected;
    if (beyondTheLimit)
        expected.push_back({std::string(msg::kTitleTooLong), MessageCaption::None,
                            MessageIcon::Warning, MessageButtons::Ok});
    if (lines >= 10) expected.push_back(Info(std::string(msg::kTitleNineLines)));
    QVERIFY(w.dialogs->boxes() == expected);
    QCOMPARE(w.form->songFileName(), p);
    QCOMPARE(w.form->TrackName->lineCount(), lines);
    QVERIFY(!w.anyModified());
}

void MainformTest::whatTheWindowSavesItOpensAgain() {
    // 650 event lines that Memo1 shows on about ten lines each are saved as the lines
    // it shows, thousands of them; the file opens again whole, after the limit's
    // warning, and shows the same lines.
    std::vector<std::string> events;
    for (int i = 0; i < 650; ++i) {
        std::string line;
        for (int n = 0; n < 60; ++n) line += "c496 ";
        events.push_back(line);
    }
    const std::string p = path("long-events.lrn");
    std::remove(p.c_str());
    Window w;
    QVERIFY(w.show());
    w.form->Memo1->setText(test::Joined(events));
    w.form->Memo1->setModified(true);
    const int shown = w.form->Memo1->lineCount();
    QVERIFY(shown > 652);
    w.dialogs->choose(p);
    w.click(w.form->Save);
    // The file holds the displayed lines: one line of it for each.
    const std::string written = ReadBytes(p);
    const std::size_t events0 = written.find(")EV");
    int fileLines = 0;
    for (std::size_t at = written.find("\r\n", events0);
         (at = written.find("\r\n", at + 2)) != std::string::npos;)
        ++fileLines;
    QCOMPARE(fileLines, shown);

    Window again({p});
    QVERIFY(again.show());
    const Box limit{std::string(msg::kTooManySteps), MessageCaption::None, MessageIcon::Warning,
                    MessageButtons::Ok};
    QVERIFY(again.dialogs->boxes() == std::vector<Box>{limit});
    QCOMPARE(again.form->songFileName(), p);
    QCOMPARE(again.form->Memo1->lineCount(), shown);
    QCOMPARE(SongFromEditors(*again.form).eventLines, SongFromEditors(*w.form).eventLines);

    // As much as the event editor takes, in words that leave short displayed lines
    // (each adds its CR LF to the file): the file still opens in the window.
    std::string words;
    while (words.size() < std::size_t(kMemo1Chars) + 100)
        words += "x " + std::string(40, 'y') + " ";
    QApplication::clipboard()->setText(QString::fromStdString(words));
    Window full;
    QVERIFY(full.show());
    full.form->Memo1->setFocus();
    full.key(full.form->Memo1, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(full.form->Memo1->ansiLength(), kMemo1Chars);
    full.dialogs->choose(p);
    full.dialogs->answer(MessageAnswer::Yes);
    full.click(full.form->SaveAs);
    QVERIFY(std::filesystem::file_size(p) <= kWindowSongFileBytes);
    Window reopened({p});
    QVERIFY(reopened.show());
    QCOMPARE(reopened.form->songFileName(), p);
}

void MainformTest::saveAsStartsInTheSongsFolder() {
    // A song opened by a relative name: Save As offers it by its absolute path, so the
    // dialog opens in the song's folder, and saving there asks before overwriting.
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir.path()));
    QVERIFY(QDir().mkpath(QStringLiteral("songs")));
    WriteBytes("songs/a.lrn", SongText({"A"}, "0", "120", {"c496"}));
    const std::string absolute = path("songs/a.lrn");
    Window w({"songs/a.lrn"});
    const bool shown = w.show();
    w.dialogs->choose(absolute);
    w.dialogs->answer(MessageAnswer::No);
    w.dialogs->choose(std::nullopt);
    w.click(w.form->SaveAs);
    QDir::setCurrent(before);
    QVERIFY(shown);
    const auto& requests = w.dialogs->fileRequests();
    QCOMPARE(requests.size(), std::size_t(2));
    QCOMPARE(requests[0].request.fileName, absolute);
    QCOMPARE(requests[1].request.fileName, absolute);
    QVERIFY(w.dialogs->boxes() == std::vector<Box>{OverwriteQuestion(absolute)});
}

void MainformTest::realSaveAsOffersTheSongsFolder() {
    // The same with Qt's own dialog and box: the dialog shows the song's folder and
    // name, Enter there asks before overwriting, and No brings the dialog back.
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir.path()));
    QVERIFY(QDir().mkpath(QStringLiteral("real")));
    const std::string original = SongText({"B"}, "0", "120", {"c496"});
    WriteBytes("real/b.lrn", original);
    QtDialogs dialogs;
    RecordingPlayer player;
    TMainform form(dialogs, player);
    dialogs.setParent(&form);
    form.setExitFunction([](int) {});
    form.setArguments({"real/b.lrn"});
    form.show();
    form.activateWindow();
    const bool active = QTest::qWaitForWindowActive(&form);
    form.Memo1->setModified(true);

    QString folder, name, question, nameAgain;
    test::ModalScript script;
    script.then([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) return;
        folder = dialog->directory().absolutePath();
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        name = edit ? edit->text() : QString();
        if (edit) QTest::keyClick(edit, Qt::Key_Return);
    });
    script.then([&](QWidget* modal) {
        if (auto* label = modal->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
            question = label->text();
        for (QPushButton* b : modal->findChildren<QPushButton*>())
            if (b->text().remove(QLatin1Char('&')) == QLatin1String("No")) b->click();
    });
    script.then([&](QWidget* modal) {
        if (auto* edit = modal->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            nameAgain = edit->text();
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    });
    script.start();
    form.SaveAs->click();
    QDir::setCurrent(before);
    QVERIFY(active);
    QVERIFY(script.done());
    QCOMPARE(folder, m_dir.filePath(QStringLiteral("real")));
    QCOMPARE(name, QStringLiteral("b.lrn"));
    QCOMPARE(question, QString::fromStdString(path("real/b.lrn") + std::string(msg::kFileExists)));
    QCOMPARE(nameAgain, QStringLiteral("b.lrn"));
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("b.lrn"))));  // no second copy
    QCOMPARE(ReadBytes(path("real/b.lrn")), original);
    QVERIFY(form.Memo1->modified());
}

void MainformTest::fileNamesAreBytes() {
    // A song whose name is no UTF-8 keeps its name through drops, the exports and a
    // Save As offered by the dialog (which shows the name only as Qt can).
    const std::string name = "\xff\xfe-\x82\xa0.lrn";
    const std::string song = path("") + name;
    WriteBytes(song, SongText({"Bytes"}, "0", "120", {"c496"}));
    Window w;
    QVERIFY(w.show());
    // Dropped as a file manager sends it: the URL's bytes percent-encoded.
    QMimeData mime;
    mime.setUrls({QUrl::fromEncoded("file://" +
                                    QUrl::toPercentEncoding(QString::fromStdString(path("")), "/") +
                                    "%FF%FE-%82%A0.lrn")});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.form->Memo1->viewport(), &enter);
    QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.form->Memo1->viewport(), &dropped);
    QTRY_COMPARE(w.form->songFileName(), song);
    QCOMPARE(w.form->TrackName->text(), std::string("Bytes\r\n"));
    // The exports go beside it, by the same bytes.
    w.click(w.form->Ex2SMF);
    w.click(w.form->Ex2PDB);
    QVERIFY(std::filesystem::exists(path("") + "\xff\xfe-\x82\xa0.mid"));
    QVERIFY(std::filesystem::exists(path("") + "\xff\xfe-\x82\xa0.PDB"));
    // Save As offers the song's own bytes; saved there, the song keeps its name.
    w.form->Memo1->setModified(true);
    w.dialogs->clearRecord();
    w.dialogs->choose(song);
    w.dialogs->answer(MessageAnswer::Yes);
    w.click(w.form->SaveAs);
    QCOMPARE(w.dialogs->fileRequests().at(0).request.fileName, song);
    QCOMPARE(w.form->songFileName(), song);
    QVERIFY(!w.anyModified());
}

void MainformTest::pasteIntoTitleWarnsOnceAndKeepsFocus() {
    Window w;
    QVERIFY(w.show());
    QApplication::clipboard()->setText(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9\n10"));
    bool focusAway = false;
    w.dialogs->duringNext([&] {
        w.form->Play->setFocus();  // a box takes the focus while it is open
        focusAway = true;
    });
    w.form->TrackName->setFocus();
    w.key(w.form->TrackName, Qt::Key_V, Qt::ControlModifier);
    QVERIFY(focusAway);
    QCOMPARE(w.dialogs->boxes().size(), std::size_t(1));
    QVERIFY(w.form->TrackName->hasFocus());
    QCOMPARE(w.form->TrackName->lineCount(), 10);
}

void MainformTest::exceptionBoxAndStateUnchanged() {
    Window w({}, std::make_unique<ThrowingDialogs>());
    QVERIFY(w.show());
    w.type(w.form->Memo1, "c496");
    w.dialogs->answer(MessageAnswer::No);
    w.click(w.form->Open);
    const Box error{"the dialog broke", MessageCaption::None, MessageIcon::Error,
                    MessageButtons::Ok};
    QCOMPARE(w.dialogs->boxes().size(), std::size_t(2));
    QVERIFY(w.dialogs->boxes()[1] == error);
    QCOMPARE(w.form->Memo1->text(), std::string("c496"));
    QCOMPARE(w.caption(), QStringLiteral("Lyrane Win"));
    QVERIFY(w.form->isVisible());
}

void MainformTest::roundTrip() {
    // An example song: opened, saved unchanged, edited, saved, reopened.
    std::string original = ReadBytes(LYRANE_EXAMPLES "/scale.lrn");
    if (original.empty()) original = SongText({"Scale"}, "0", "120", {"c496 d496", "e496"});
    const std::string p = path("round.lrn");
    WriteBytes(p, original);
    {
        Window w({p});
        QVERIFY(w.show());
        w.click(w.form->Save);
        QCOMPARE(ReadBytes(p), original);  // same bytes where nothing changed
        w.form->Memo1->setFocus();
        w.form->Memo1->moveCursor(QTextCursor::End);
        QTest::keyClicks(w.form->Memo1, "P096");
        w.key(w.form->Memo1, Qt::Key_Return);
        QVERIFY(w.anyModified());
        w.key(w.form->Memo1, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!w.anyModified());
    }
    QCOMPARE(ReadBytes(p), original + "P096\r\n");
    Window again({p});
    QVERIFY(again.show());
    QCOMPARE(again.form->songFileName(), p);
    again.click(again.form->Save);
    QCOMPARE(ReadBytes(p), original + "P096\r\n");
    QVERIFY(again.dialogs->boxes().empty());
}

void MainformTest::savesAndExportsKeepEveryByte() {
    // Codes that Shift-JIS writes under another code (NEC's copies of JIS symbols and
    // of IBM kanji) and bytes that are no character: saved unchanged, and exported as
    // lyrane exports the same file.
    const std::string title = "\xed\x88\xfa\xa4 \x87\x90\x81\xe0";
    const std::string p = path("bytes.lrn");
    const std::string original =
        SongText({title}, "0", "120", {"c496 d496", "/\xed\x40\xee\xfc \x80\xfd", "e496"});
    WriteBytes(p, original);
    Window w({p});
    QVERIFY(w.show());
    w.form->Memo1->setModified(true);
    w.click(w.form->Save);
    QCOMPARE(ReadBytes(p), original);
    w.click(w.form->Ex2SMF);
    w.click(w.form->Ex2PDB);
    for (const char* kind : {"smf", "pdb"}) {
        const std::string out = path(kind == std::string("smf") ? "cli.mid" : "cli.PDB");
        const test::Outcome r = test::RunProgram(LYRANE_CLI, {kind, p, "-o", out});
        QCOMPARE(r.status, 0);
        QCOMPARE(ReadBytes(path(kind == std::string("smf") ? "bytes.mid" : "bytes.PDB")),
                 ReadBytes(out));
    }
}

void MainformTest::helpShowsOurContents() {
    Application::instance()->setHelpFile("C:\\Program Files\\Lyrane\\Lyrane.hlp");
    Application::instance()->setHelpContents(HelpContentsUrl());
    Window w;
    QVERIFY(w.show());
    w.form->HelpH1->trigger();
    auto* help = qobject_cast<QTextBrowser*>(Application::instance()->helpWindow());
    QVERIFY(help);
    QVERIFY(help->isVisible());
    QVERIFY(help->toPlainText().contains(QStringLiteral("P096")));
    QVERIFY(help->toPlainText().contains(QStringLiteral("LYRANE Ver. 1.00 DATA")));
    help->close();
    // Without its contents it still opens, and the program goes on.
    Application::instance()->setHelpContents(QStringLiteral("qrc:/no/such/file.html"));
    w.form->HelpH1->trigger();
    QVERIFY(help->isVisible());
    help->close();
    QVERIFY(w.dialogs->boxes().empty());
}

void MainformTest::aboutDialog() {
    Window w;
    QVERIFY(w.show());
    for (int i = 0; i < 3; ++i) {  // the same dialog each time
        TAbout* about = w.form->about();
        QSize client;
        QString title;
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            QCOMPARE(modal, about);
            client = modal->size();
            title = modal->windowTitle();
            if (i < 2)
                QTest::keyClick(modal, Qt::Key_Return);  // Enter presses OK
            else
                modal->close();  // closed from its title bar: it ends all the same
        });
        w.form->AboutA1->trigger();
        QCOMPARE(title, QStringLiteral("About Lyrane Win"));
        QCOMPARE(client, QSize(268, 96));
        QVERIFY(!about->isVisible());
        QCOMPARE(w.form->about(), about);
    }
    TAbout* about = w.form->about();
    QCOMPARE(about->Label1->text(), QStringLiteral("Lyrane Win Ver. 1.30"));
    QCOMPARE(about->Label1->geometry(), QRect(45, 8, 109, 12));
    QCOMPARE(about->Image1->geometry(), QRect(8, 8, 32, 32));
    QCOMPARE(about->OK->geometry(), QRect(88, 68, 75, 25));
    QVERIFY(about->OK->isDefault());
    QVERIFY(!about->Image1->pixmap().isNull());
}

void MainformTest::editorsStayBlackOnLightUnderADarkTheme_data() {
    QTest::addColumn<bool>("themeFirst");  // the dark theme set before the window is made
    QTest::newRow("dark theme at start") << true;
    QTest::newRow("dark theme while running") << false;
}

void MainformTest::editorsStayBlackOnLightUnderADarkTheme() {
    // The song is black text on a light ground, whatever the desktop's theme: the
    // editors are read as paper.
    QFETCH(bool, themeFirst);
    const QPalette before = QApplication::palette();
    QPalette dark = before;
    dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::Text, QColor(0xe0, 0xe0, 0xe0));
    dark.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
    dark.setColor(QPalette::WindowText, QColor(0xe0, 0xe0, 0xe0));
    if (themeFirst) QApplication::setPalette(dark);
    Window w;
    QVERIFY(w.show());
    if (!themeFirst) QApplication::setPalette(dark);
    QTest::qWait(10);
    w.form->Memo1->setText("c496 d496");
    w.form->TrackName->setText("Title");
    for (LineEditor* e : {w.form->Tone, w.form->Tempo, w.form->RepTimes}) e->setText("120");
    const QList<QWidget*> editors = {w.form->Memo1, w.form->TrackName, w.form->Tone, w.form->Tempo,
                                     w.form->RepTimes};
    QStringList wrong;
    for (QWidget* editor : editors) {
        const QImage shot = editor->grab().toImage();
        // The ground: most of the picture, near white; the text: near black.
        int light = 0, darkest = 255;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const int v = qGray(shot.pixel(x, y));
                if (v > 220) ++light;
                darkest = std::min(darkest, v);
            }
        }
        if (light < shot.width() * shot.height() / 2 || darkest > 60)
            wrong << editor->objectName() + QStringLiteral(" (light %1 of %2, darkest %3)")
                                                .arg(light)
                                                .arg(shot.width() * shot.height())
                                                .arg(darkest);
        QCOMPARE(editor->palette().color(QPalette::Base), QColor(Qt::white));
        QCOMPARE(editor->palette().color(QPalette::Text), QColor(Qt::black));
    }
    QApplication::setPalette(before);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral(", "))));
}

LYRANE_QTEST_MAIN(MainformTest)
#include "MainformTest.moc"
