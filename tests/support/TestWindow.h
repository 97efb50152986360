#pragma once

// The main window for Qt tests of the app: scripted answers to its boxes and dialogs,
// a recording media player (or a player the test gives) and a recorded exit; shown and
// active under the offscreen platform, driven with real key and mouse events.
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QUrl>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "app/PianoRoll.h"
#include "app/PlaybackTools.h"
#include "app/TMainform.h"
#include "platform/Application.h"
#include "platform/ScriptedDialogs.h"
#include "support/RecordingPlayer.h"
#include "support/SongText.h"

namespace lyrane::test {

// The captions of a menu's items, its separators left out.
inline QStringList MenuCaptions(const QMenu* menu) {
    QStringList out;
    for (const QAction* a : menu->actions())
        if (!a->isSeparator()) out << a->text();
    return out;
}

struct TestWindow {
    // On its own recording player, with the program's arguments (and dialogs of the
    // test's own, when given); shown by show().
    explicit TestWindow(std::vector<std::string> arguments = {},
                        std::unique_ptr<ScriptedDialogs> own = nullptr)
        : TestWindow(player, false, std::move(own)) {
        form->setArguments(std::move(arguments));
    }
    // On the player given; shown and made active at once unless showNow is false.
    explicit TestWindow(MediaPlayer& mediaPlayer, bool showNow = true,
                        std::unique_ptr<ScriptedDialogs> own = nullptr)
        : dialogs(own ? std::move(own) : std::make_unique<ScriptedDialogs>()),
          form(std::make_unique<TMainform>(*dialogs, mediaPlayer)) {
        form->setExitFunction([this](int status) { exits.push_back(status); });
        Application::instance()->setExceptionBoxes(dialogs.get());
        if (showNow && &mediaPlayer != &player) active = show();
    }
    ~TestWindow() { Application::instance()->setExceptionBoxes(nullptr); }
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    bool show() {
        form->show();
        form->activateWindow();
        return QTest::qWaitForWindowActive(form.get());
    }

    void setSong(const std::vector<std::string>& events, const std::string& tempo = "120",
                 const std::string& tone = "0", const std::vector<std::string>& title = {"Tune"}) {
        form->TrackName->setText(Joined(title));
        form->Tone->setText(tone);
        form->Tempo->setText(tempo);
        form->Memo1->setText(Joined(events));
        dialogs->clearRecord();
    }

    // Types into a control as the user does, then lets the window catch up with what
    // it does after each change (marks and colours come from the event loop). A line
    // break is the Enter key; a character beyond Latin-1 comes from the input method,
    // as Japanese text does.
    void type(QWidget* w, const QString& text) {
        w->setFocus();
        for (const QChar c : text) {
            if (c == QLatin1Char('\n')) {
                QTest::keyClick(w, Qt::Key_Return);
            } else if (c.unicode() < 0x100) {
                QTest::keyClick(w, char(c.unicode()));
            } else {
                QInputMethodEvent commit;
                commit.setCommitString(QString(c));
                QCoreApplication::sendEvent(w, &commit);
            }
        }
        settle();
    }
    void key(QWidget* w, Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(w, k, mods);
        settle();
    }
    static void settle() { QCoreApplication::processEvents(); }
    void click(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    QString caption() const { return form->windowTitle(); }
    bool anyModified() const {
        return form->Memo1->modified() || form->TrackName->modified() || form->Tone->modified() ||
               form->Tempo->modified();
    }
    // Drops files on a widget of the window the way a file manager does; false when the
    // widget refuses the drag.
    bool drop(QWidget* target, const QStringList& paths) {
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
        mime.setUrls(urls);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &dropped);
        return true;
    }

    // The main window active again, its control with the focus again. (The offscreen
    // platform activates a menu only once it has closed, and leaves it so; a desktop
    // gives the activation back.)
    void backToTheWindow() {
        if (QApplication::activeWindow() != form.get()) {
            form->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(form.get()));
        }
        QTRY_VERIFY(QApplication::focusWidget() != nullptr);
    }
    // Chooses from the Song menu as a user does, in the window's focused control: Alt+S,
    // then the access keys given, each in the menu the key before opened (a submenu's
    // key, then its item's).
    void chooseFromSongMenu(std::initializer_list<Qt::Key> keys) {
        backToTheWindow();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
        QTRY_VERIFY(form->SongS1->isVisible());
        QWidget* menu = form->SongS1;
        for (Qt::Key key : keys) {
            QVERIFY(menu != nullptr);
            QTest::keyClick(menu, key);
            // A submenu opened, or the menus closed.
            QTRY_VERIFY(QApplication::activePopupWidget() != menu);
            menu = QApplication::activePopupWidget();
        }
        QTRY_VERIFY(!form->SongS1->isVisible());
        // The platform's late activation of the closed menu comes within milliseconds, if
        // at all.
        [[maybe_unused]] const bool late =
            QTest::qWaitFor([&] { return QApplication::activeWindow() != form.get(); }, 200);
        backToTheWindow();
    }

    PlaybackTools& tools() { return form->playbackTools(); }
    MemoEditor& memo() { return *form->Memo1; }

    // The document position of a byte column of a displayed line of Memo1.
    int position(int line, std::size_t byteColumn) { return memo().positionOf(line, byteColumn); }
    // A click on Memo1 just before the character at position: the caret goes there.
    void clickAt(int position) {
        QTextCursor at(memo().document());
        at.setPosition(position);
        const QRect rect = memo().cursorRect(at);
        QTest::mouseClick(memo().viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(rect.left() + 1, rect.center().y()));
    }
    // The roll, opened from its menu item.
    PianoRoll& openRoll() {
        tools().PianoRollR1->trigger();
        PianoRoll& roll = *tools().roll();
        rollShown = QTest::qWaitForWindowExposed(&roll);
        return roll;
    }
    // The text of Memo1 that the Follow layer highlights, empty when none.
    QString followed() {
        const auto& layer = memo().selectionLayer(MemoEditor::SelectionLayer::Follow);
        return layer.isEmpty() ? QString() : layer.front().cursor.selectedText();
    }

    RecordingPlayer player;
    std::unique_ptr<ScriptedDialogs> dialogs;
    std::unique_ptr<TMainform> form;
    std::vector<int> exits;
    bool active = false;     // the window became the active one (a given player, shown)
    bool rollShown = false;  // the roll came on the screen
};

}  // namespace lyrane::test
