// The Song menu's own items, the window-level shortcuts for the File and Help
// commands, Recent songs (remembered in the test run's private settings) and the help
// that names all of it; in the real window under the offscreen platform with real keys.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include "app/AppResources.h"
#include "app/RecentSongs.h"
#include "platform/QtTestMain.h"
#include "song/Messages.h"
#include "support/Files.h"
#include "support/SongText.h"
#include "support/TestWindow.h"

using namespace lyrane;
using test::SongText;
using test::TestWindow;
using test::WriteBytes;

namespace {

// A caption as a reader names it: without its access key and ellipsis.
QString Named(QString caption) {
    caption.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
    caption.remove(QStringLiteral("..."));
    caption.remove(QRegularExpression(QStringLiteral(": \\d+ %")));  // the step in use
    caption.remove(QLatin1Char('&'));
    return caption.trimmed();
}

QChar AccessKey(const QString& caption) {
    const qsizetype at = caption.indexOf(QLatin1Char('&'));
    return at >= 0 && at + 1 < caption.size() ? caption[at + 1].toUpper() : QChar();
}

}  // namespace

class SongMenuTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void songMenuItemsAndAccessKeys();
    void windowShortcutsFromEveryControl_data();
    void windowShortcutsFromEveryControl();
    void editorKeysStayTheEditors();
    void recentSongs();
    void recentSongsKeepTenAndForgetMissingFiles();
    void helpNamesTheMenuEveryShortcutAndTheCommands();

private:
    std::string song(const QString& name, const std::string& title = "T") {
        const std::string p = QFile::encodeName(m_dir.filePath(name)).toStdString();
        WriteBytes(p, SongText({title}, "0", "120", {"c496"}));
        return p;
    }
    QTemporaryDir m_dir;
};

void SongMenuTest::init() {
    QSettings().clear();  // the test run's own settings, never the user's
}

void SongMenuTest::songMenuItemsAndAccessKeys() {
    TestWindow w;
    QVERIFY(w.show());
    QMenu* song = w.form->SongS1;
    QCOMPARE(song->title(), QStringLiteral("Song(&S)"));
    const QStringList captions = test::MenuCaptions(song);
    const qsizetype problems = captions.indexOf(QStringLiteral("Problems(&B)..."));
    QVERIFY(problems >= 0);
    QCOMPARE(captions.indexOf(QStringLiteral("Recent songs(&N)")), problems + 1);
    QCOMPARE(w.form->RecentSongsN1->menuAction()->text(), QStringLiteral("Recent songs(&N)"));
    QVERIFY(!w.form->RecentSongsN1->menuAction()->isEnabled());  // nothing to offer yet
    // Every item of the menu has an access key of its own, and so has every menu.
    QSet<QChar> keys;
    for (const QString& c : captions) {
        QVERIFY2(!AccessKey(c).isNull(), qPrintable(c));
        QVERIFY2(!keys.contains(AccessKey(c)), qPrintable(c));
        keys.insert(AccessKey(c));
    }
    QSet<QChar> menus;
    for (const QAction* a : w.form->MainMenu1->actions()) {
        QVERIFY(!menus.contains(AccessKey(a->text())));
        menus.insert(AccessKey(a->text()));
    }
}

void SongMenuTest::windowShortcutsFromEveryControl_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QKeyCombination>("key");
    const std::pair<const char*, QKeyCombination> keys[] = {
        {"Ctrl+N", Qt::CTRL | Qt::Key_N},
        {"Ctrl+O", Qt::CTRL | Qt::Key_O},
        {"Ctrl+Shift+S", Qt::CTRL | Qt::SHIFT | Qt::Key_S},
        {"Ctrl+Q", Qt::CTRL | Qt::Key_Q},
        {"F1", QKeyCombination(Qt::Key_F1)},
    };
    for (const char* control : {"Memo1", "TrackName", "Tone", "Tempo", "RepTimes", "Play"})
        for (const auto& [name, key] : keys)
            QTest::addRow("%s in %s", name, control) << control << key;
}

void SongMenuTest::windowShortcutsFromEveryControl() {
    // Each key runs its File or Help command, whatever control has the focus, and
    // never reaches the control: no editor's text changes.
    QFETCH(QString, control);
    QFETCH(QKeyCombination, key);
    TestWindow w;
    QVERIFY(w.show());
    w.type(w.form->Memo1, "c496");  // a change, so that New, Open and Exit ask first
    w.type(w.form->TrackName, "Title");
    w.type(w.form->Tone, "7");
    auto* target = w.form->findChild<QWidget*>(control);
    QVERIFY(target);
    target->setFocus();
    const QKeyCombination n = Qt::CTRL | Qt::Key_N;
    const QKeyCombination q = Qt::CTRL | Qt::Key_Q;
    if (key == n) w.dialogs->answer(MessageAnswer::Cancel);
    if (key == (Qt::CTRL | Qt::Key_O) || key == q) w.dialogs->answer(MessageAnswer::No);
    QTest::keyClick(target, key.key(), key.keyboardModifiers());
    TestWindow::settle();

    const auto& requests = w.dialogs->fileRequests();
    if (key == n || key == (Qt::CTRL | Qt::Key_O) || key == q) {
        QCOMPARE(w.dialogs->boxes().size(), std::size_t(1));
        QCOMPARE(w.dialogs->boxes()[0].text, std::string(msg::kFileChanged));
    }
    if (key == (Qt::CTRL | Qt::Key_O)) {
        QCOMPARE(requests.size(), std::size_t(1));
        QVERIFY(requests[0].kind == FileDialog::Kind::Open);
    } else if (key == (Qt::CTRL | Qt::SHIFT | Qt::Key_S)) {
        QCOMPARE(requests.size(), std::size_t(1));
        QVERIFY(requests[0].kind == FileDialog::Kind::Save);
        QVERIFY(w.dialogs->boxes().empty());
    } else {
        QVERIFY(requests.empty());
    }
    QCOMPARE(w.exits, key == q ? std::vector<int>{0} : std::vector<int>{});
    QWidget* help = Application::instance()->helpWindow();
    QCOMPARE(help && help->isVisible(), key == QKeyCombination(Qt::Key_F1));
    if (help) help->close();
    QCOMPARE(w.form->Memo1->text(), std::string("c496"));
    QCOMPARE(w.form->TrackName->text(), std::string("Title"));
    QCOMPARE(w.form->Tone->text(), std::string("7"));
    QVERIFY(w.form->Tempo->text().empty());
    QVERIFY(w.form->RepTimes->text().empty());
}

void SongMenuTest::editorKeysStayTheEditors() {
    // Only the window's own keys are taken: the editors keep theirs, and the letters
    // of the shortcuts type as letters.
    TestWindow w;
    QVERIFY(w.show());
    w.type(w.form->Memo1, "NOQS");
    w.key(w.form->Memo1, Qt::Key_A, Qt::ControlModifier);  // select all
    QCOMPARE(w.form->Memo1->textCursor().selectedText(), QStringLiteral("NOQS"));
    w.key(w.form->Memo1, Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(w.form->Memo1->text(), std::string("NOQS"));
    w.type(w.form->Tone, "n");
    w.key(w.form->Tone, Qt::Key_Home);
    w.type(w.form->Tone, "s");
    QCOMPARE(w.form->Tone->text(), std::string("sn"));
    QVERIFY(w.dialogs->boxes().empty());
    QVERIFY(w.dialogs->fileRequests().empty());
}

void SongMenuTest::recentSongs() {
    const std::string a = song("a.lrn", "A"), b = song("b.lrn", "B");
    const std::string c = QFile::encodeName(m_dir.filePath("c & d.lrn")).toStdString();
    {
        TestWindow w({a});  // opened from the command line
        QVERIFY(w.show());
        w.dialogs->choose(b);
        w.form->LoadL1->trigger();  // opened with the dialog
        w.dialogs->choose(c);
        w.form->SaveAsA1->trigger();  // saved under a new name
        QCOMPARE(w.form->recentSongs().paths(), (std::vector<std::string>{c, b, a}));
        const QStringList captions = test::MenuCaptions(w.form->RecentSongsN1);
        QCOMPARE(captions.mid(0, 3),
                 (QStringList{"&1 " + m_dir.filePath("c && d.lrn"), "&2 " + m_dir.filePath("b.lrn"),
                              "&3 " + m_dir.filePath("a.lrn")}));
        QCOMPARE(captions.last(), QStringLiteral("Clear list(&C)"));
        QVERIFY(w.form->RecentSongsN1->menuAction()->isEnabled());
    }
    // Remembered for the next run.
    TestWindow w;
    QVERIFY(w.show());
    QCOMPARE(w.form->recentSongs().paths(), (std::vector<std::string>{c, b, a}));
    // With unsaved changes the question comes first; Cancel opens nothing.
    w.type(w.form->Memo1, "x");
    w.dialogs->answer(MessageAnswer::Cancel);
    w.form->findChild<QAction*>(QStringLiteral("RecentSong2"))->trigger();
    QCOMPARE(w.dialogs->boxes().size(), std::size_t(1));
    QVERIFY(w.form->songFileName().empty());
    // From the keyboard: Alt+S, N for Recent songs, 2 for the second song; No saves nothing.
    w.dialogs->answer(MessageAnswer::No);
    w.form->Memo1->setFocus();
    QTest::keyClick(w.form->Memo1, Qt::Key_S, Qt::AltModifier);
    QTRY_VERIFY(w.form->SongS1->isVisible());
    QTest::keyClick(w.form->SongS1, Qt::Key_N);
    QTRY_VERIFY(w.form->RecentSongsN1->isVisible());
    QTest::keyClick(w.form->RecentSongsN1, Qt::Key_2);
    QTRY_COMPARE(w.form->songFileName(), b);
    QCOMPARE(w.form->TrackName->text(), std::string("B\r\n"));
    QCOMPARE(w.form->recentSongs().paths(), (std::vector<std::string>{b, c, a}));
    QCOMPARE(w.dialogs->boxes().size(), std::size_t(2));
    // Cleared.
    w.form->ClearRecentC1->trigger();
    QVERIFY(w.form->recentSongs().paths().empty());
    QVERIFY(!w.form->RecentSongsN1->menuAction()->isEnabled());
    QVERIFY(RecentSongs().paths().empty());
}

void SongMenuTest::recentSongsKeepTenAndForgetMissingFiles() {
    std::vector<std::string> paths;
    TestWindow w;
    QVERIFY(w.show());
    for (int i = 0; i < 12; ++i) {
        paths.push_back(song(QStringLiteral("song%1.lrn").arg(i)));
        w.form->OpenSongFile(paths.back());
    }
    w.form->OpenSongFile(paths[5]);  // opened again: first, and only once
    std::vector<std::string> expected = {paths[5]};
    for (int i = 11; i >= 2; --i)
        if (i != 5) expected.push_back(paths[std::size_t(i)]);
    QCOMPARE(w.form->recentSongs().paths(), expected);
    QCOMPARE(w.form->RecentSongsN1->actions().size(), qsizetype(10 + 2));
    QCOMPARE(w.form->findChild<QAction*>(QStringLiteral("RecentSong10"))->text().left(4),
             QStringLiteral("1&0 "));
    // A file that is gone: the open failure, and the entry leaves the list.
    std::remove(paths[11].c_str());
    w.dialogs->clearRecord();
    w.form->OpenRecentSong(paths[11]);
    QCOMPARE(w.dialogs->boxes().size(), std::size_t(1));
    QCOMPARE(w.dialogs->boxes()[0].text, std::string(msg::kOpenFailed));
    QCOMPARE(w.form->recentSongs().paths().size(), std::size_t(9));
    QCOMPARE(w.form->songFileName(), paths[5]);
    // A path from another folder is kept whole, so that it opens from anywhere.
    const QString here = QDir::currentPath();
    QDir::setCurrent(m_dir.path());
    w.form->OpenSongFile("song0.lrn");
    QDir::setCurrent(here);
    QCOMPARE(w.form->recentSongs().paths().front(), paths[0]);
}

void SongMenuTest::helpNamesTheMenuEveryShortcutAndTheCommands() {
    Application::instance()->setHelpContents(HelpContentsUrl());
    TestWindow w;
    QVERIFY(w.show());
    w.form->HelpH1->trigger();
    auto* help = qobject_cast<QTextBrowser*>(Application::instance()->helpWindow());
    QVERIFY(help && help->isVisible());
    const QString text = help->toPlainText();
    QStringList named = {"Song",
                         "Ctrl+N",
                         "Ctrl+O",
                         "Ctrl+Shift+S",
                         "Ctrl+Q",
                         "F1",
                         "F5",
                         "Shift+F5",
                         "Ctrl+F5",
                         "Escape",
                         "F6",
                         "lyrane smf",
                         "lyrane pdb",
                         "lyrane check",
                         "lyrane play",
                         "--list-ports",
                         "lyrane render",
                         "lyrane musicxml",
                         "lyrane abc",
                         "lyrane import",
                         "lyrane transpose",
                         "LYRANE_SOUNDFONT",
                         "Problems"};
    // Every item of the Song menu, and every shortcut anywhere in the menus.
    for (const QString& c : test::MenuCaptions(w.form->SongS1)) named << Named(c);
    for (QAction* a : w.form->MainMenu1->findChildren<QAction*>())
        if (!a->shortcut().isEmpty()) named << a->shortcut().toString();
    for (const QString& n : named) QVERIFY2(text.contains(n, Qt::CaseInsensitive), qPrintable(n));
    help->close();
}

LYRANE_QTEST_MAIN(SongMenuTest)
#include "SongMenuTest.moc"
