#pragma once

// The main window for tests of the Song menu, the roll and the follow highlight: shown
// and active under the offscreen platform, with scripted boxes, on any player; and
// real input for its editors (typing, clicks on characters). Link lyrane_app.
#include <QAction>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <memory>
#include <string>
#include <vector>

#include "app/PianoRoll.h"
#include "app/PlaybackTools.h"
#include "app/TMainform.h"
#include "platform/Application.h"
#include "platform/ScriptedDialogs.h"
#include "support/SongText.h"

namespace lyrane::test {

struct TestWindow {
    explicit TestWindow(MediaPlayer& player) : form(std::make_unique<TMainform>(dialogs, player)) {
        form->setExitFunction([](int) {});
        Application::instance()->setExceptionBoxes(&dialogs);
        form->show();
        form->activateWindow();
        active = QTest::qWaitForWindowActive(form.get());
    }
    ~TestWindow() { Application::instance()->setExceptionBoxes(nullptr); }
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    void setSong(const std::vector<std::string>& events, const std::string& tempo = "120",
                 const std::string& tone = "0", const std::vector<std::string>& title = {"Tune"}) {
        form->TrackName->setText(Joined(title));
        form->Tone->setText(tone);
        form->Tempo->setText(tempo);
        form->Memo1->setText(Joined(events));
        dialogs.clearRecord();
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
    void key(QWidget* w, Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(w, k, mods);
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

    ScriptedDialogs dialogs;
    std::unique_ptr<TMainform> form;
    bool active = false;     // the window became the active one
    bool rollShown = false;  // the roll came on the screen
};

}  // namespace lyrane::test
