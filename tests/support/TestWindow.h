#pragma once

// The main window for Qt tests of the app: scripted answers to its boxes and dialogs,
// a recording media player and a recorded exit; shown and active under the offscreen
// platform, driven with real key and mouse events.
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "app/TMainform.h"
#include "platform/Application.h"
#include "platform/ScriptedDialogs.h"
#include "support/RecordingPlayer.h"

namespace lyrane::test {

struct TestWindow {
    explicit TestWindow(std::vector<std::string> arguments = {})
        : dialogs(std::make_unique<ScriptedDialogs>()),
          form(std::make_unique<TMainform>(*dialogs, player)) {
        form->setExitFunction([this](int status) { exits.push_back(status); });
        form->setArguments(std::move(arguments));
        Application::instance()->setExceptionBoxes(dialogs.get());
    }
    ~TestWindow() { Application::instance()->setExceptionBoxes(nullptr); }

    bool show() {
        form->show();
        form->activateWindow();
        return QTest::qWaitForWindowActive(form.get());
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

    RecordingPlayer player;
    std::unique_ptr<ScriptedDialogs> dialogs;
    std::unique_ptr<TMainform> form;
    std::vector<int> exits;
};

}  // namespace lyrane::test
