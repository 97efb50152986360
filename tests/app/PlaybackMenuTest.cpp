// The playback items of the Song menu on the real window, with real keys and clicks:
// the items and their keys, Play from Caret and Play Selection (the image handed to a
// recording player, read back by the file format's rules, and the repeat count), Stop
// by Escape only where it does nothing else, the practice tempo, audition of typed
// notes, the choices remembered, and the follow highlight, first at ticks the test
// gives, then during a real playback on the silent output.
#include <QAction>
#include <QMenu>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <set>

#include "app/MidiOutputMenu.h"
#include "platform/QtMediaPlayer.h"
#include "platform/QtTestMain.h"
#include "song/Messages.h"
#include "support/MidiEvents.h"
#include "support/RecordingPlayer.h"
#include "support/TestWindow.h"

using namespace lyrane;

namespace {

using Box = ScriptedDialogs::Box;
using test::MidiNote;
using test::RecordingPlayer;
using test::TestWindow;

// Builds the whole box a case expects, caption, icon and buttons as well as text, because
// problemsOfThePassage compares complete boxes. An information box carries the program's caption.
Box Info(std::string_view text) {
    return {std::string(text), MessageCaption::Lyrane, MessageIcon::Information,
            MessageButtons::Ok};
}
// The counterpart of Info for warnings: these boxes have no caption, so a warning shown with the
// program's caption fails the comparison.
Box Warn(std::string_view text) {
    return {std::string(text), MessageCaption::None, MessageIcon::Warning, MessageButtons::Ok};
}

// The notes of the image the player was given last.
std::vector<MidiNote> LoadedNotes(const RecordingPlayer& player) {
    // An image that cannot be read yields one note of -1 values, which no test expects. The
    // comparison then fails with a visible value, and an unreadable image cannot pass for a track
    // that has no notes.
    const auto track = test::ReadMidiTrack(player.openedBytes);
    return track ? track->notes : std::vector<MidiNote>{{-1, -1, -1}};
}

// Notes of the notation: c4 is 48, each letter a semitone apart as the scale goes.
constexpr int C4 = 48, D4 = 50, E4 = 52, F4 = 53;

// Finds a step of the tempo submenu by its object name, for example PracticeTempo50. The result is
// null for a percentage the menu does not have, and callers use it unchecked, so pass only steps
// that menuItems lists.
QAction* Step(TestWindow& w, int percent) {
    return w.form->findChild<QAction*>(QStringLiteral("PracticeTempo%1").arg(percent));
}

}  // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the rows for the
// slot it is named after, and init is run before every test function and again before every row.
class PlaybackMenuTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void menuItems();
    void keysRunTheCommandsAndTypeNothing_data();
    void keysRunTheCommandsAndTypeNothing();
    void playFromCaret();
    void playFromCaretOnAWrappedLine();
    void playSelectionLoopsThePassage();
    void problemsOfThePassage();
    void escapeStopsOnlyAPlayback();
    void practiceTempo();
    void choicesAreRemembered();
    void auditionOfTypedNotes();
    void followAtTheGivenTicks();
    void followKeepsTheNoteInView();
    void followDuringARealPlayback();
};

void PlaybackMenuTest::init() {
    // Stored choices would otherwise leak from one test into the next and change the defaults that
    // menuItems expects. Settings survive within a single test, which practiceTempo and
    // choicesAreRemembered need for their second window.
    QSettings(QStringLiteral("lyrane"), QStringLiteral("lyrane-win")).clear();
}

void PlaybackMenuTest::menuItems() {
    // The player is declared before the window here and in the other tests, so it is destroyed
    // after it: the window never outlives the player it was given.
    RecordingPlayer player;
    TestWindow w(player);
    struct Row {
        const char* name;
        const char* caption;
        const char* shortcut;
        bool checkable;
        bool checked;
    };
    // The rows are matched to the menu by position, so their order matters. An empty caption marks
    // a separator. The tempo row has a caption but no object name, and its caption contains the
    // current percentage.
    const Row rows[] = {
        {"PlayP1", "Play(&P)", "F5", false, false},
        {"PlayfromCaretC1", "Play from Caret(&C)", "Shift+F5", false, false},
        {"PlaySelectionL1", "Play Selection(&L)", "Ctrl+F5", false, false},
        {"StopS1", "Stop(&S)", "F6", false, false},
        {"N5", "", "", false, false},
        {"FollowPlaybackF1", "Follow Playback(&F)", "", true, true},
        {"", "Practice Tempo: 100 %(&T)", "", false, false},
        {"AuditionA1", "Audition Typed Notes(&A)", "", true, false},
        {"MIDIOutputU1Item", "MIDI Output(&U)", "", false, false},
        {"N6", "", "", false, false},
        {"PianoRollR1", "Piano Roll(&R)", "", false, false},
    };
    const QList<QAction*> items = w.form->SongS1->actions();
    // Checked before any indexing, since the loop and the submenu checks below read items by
    // number. Further items may follow the listed ones without failing the test.
    QVERIFY(items.size() >= int(std::size(rows)));
    std::set<QChar> keys;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        QAction* a = items[int(i)];
        QCOMPARE(a->objectName(), QLatin1String(r.name));
        QCOMPARE(a->isSeparator(), *r.caption == 0);
        QCOMPARE(a->text(), QString::fromUtf8(r.caption));
        QCOMPARE(a->shortcut().toString(), QLatin1String(r.shortcut));
        QCOMPARE(a->isCheckable(), r.checkable);
        QCOMPARE(a->isChecked(), r.checked);
        QVERIFY(a->isEnabled());
        if (a->isSeparator()) continue;
        // The letter behind the ampersand is the item's access key. Separators were skipped above
        // because they have none.
        const qsizetype amp = a->text().indexOf(QLatin1Char('&'));
        QVERIFY(amp >= 0);
        // The insertion reports false for a letter already in the set, so two items sharing an
        // access key fail here. Letters are put in upper case first, so that a small and a capital
        // letter count as the same key.
        QVERIFY2(keys.insert(a->text().at(amp + 1).toUpper()).second, qPrintable(a->text()));
    }
    // Positions 6 and 8 are the tempo and MIDI output rows of the table above. Inserting a row
    // before them means changing these numbers too.
    QCOMPARE(items[6]->menu(), w.tools().PracticeTempoT1);
    QCOMPARE(items[8]->menu(), w.form->midiOutputMenu().MIDIOutputU1);
    QStringList steps;
    QStringList checked;
    for (QAction* step : w.tools().PracticeTempoT1->actions()) {
        steps << step->text();
        if (step->isChecked()) checked << step->text();
    }
    QCOMPARE(steps, (QStringList{"50 %", "60 %", "70 %", "80 %", "90 %", "100 %", "125 %", "150 %",
                                 "175 %", "200 %"}));
    // Comparing the whole list of checked steps shows both that 100 % is checked and that no other
    // step is.
    QCOMPARE(checked, QStringList{"100 %"});
    QCOMPARE(player.speed, 1.0);
}

void PlaybackMenuTest::keysRunTheCommandsAndTypeNothing_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QStringList>("calls");
    const QStringList play = {"load", "play"};  // Play too loads the song from memory
    const QStringList passage = {"load", "play"};
    // Three controls with four keys each make twelve rows. The text fields are included because
    // the commands must work, and leave the text alone, wherever the focus is.
    for (const char* focus : {"Memo1", "TrackName", "Tone"}) {
        QTest::addRow("F5 in %s plays", focus) << int(Qt::Key_F5) << 0 << focus << play;
        QTest::addRow("Shift+F5 in %s plays from the caret", focus)
            << int(Qt::Key_F5) << int(Qt::ShiftModifier) << focus << passage;
        QTest::addRow("Ctrl+F5 in %s plays the selection", focus)
            << int(Qt::Key_F5) << int(Qt::ControlModifier) << focus << passage;
        QTest::addRow("F6 in %s stops", focus)
            << int(Qt::Key_F6) << 0 << focus << QStringList{"stop"};
    }
}

void PlaybackMenuTest::keysRunTheCommandsAndTypeNothing() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, focus);
    QFETCH(QStringList, calls);
    RecordingPlayer player;
    TestWindow w(player);
    w.setSong({"c496 d496"});
    // Something loaded, something selected in the event list.
    w.clickAt(w.position(0, 0));
    // Four steps to the right select c496, so that Ctrl+F5 has a passage to play. The text is
    // compared afterwards, so a key that replaced this selection would be noticed.
    for (int i = 0; i < 4; ++i) w.key(&w.memo(), Qt::Key_Right, Qt::ShiftModifier);
    w.form->PlayFromCaret();
    // Drops the load and play of the preparation, so that only the calls caused by the key under
    // test are compared.
    player.calls.clear();
    auto* target = w.form->findChild<QWidget*>(focus);
    target->setFocus();
    // The three texts are joined, so one comparison covers the focused control and the two others.
    const std::string before = w.memo().text() + w.form->TrackName->text() + w.form->Tone->text();
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QStringList got;
    for (const std::string& c : player.calls) got << QString::fromStdString(c);
    QCOMPARE(got, calls);
    QCOMPARE(w.memo().text() + w.form->TrackName->text() + w.form->Tone->text(), before);
    QVERIFY(w.dialogs->boxes().empty());
}

void PlaybackMenuTest::playFromCaret() {
    // The notes expected are written from the notation: each starts where the one
    // before it in the passage ends, the first at tick 0.
    struct Case {
        const char* what;
        std::vector<std::string> events;
        int line;
        // Counts bytes, not characters. In the Shift-JIS case c496 takes columns 0 to 3, the
        // two-byte character 4 and 5, the blank 6, and d496 therefore starts at 7.
        std::size_t column;
        std::vector<MidiNote> notes;
    };
    // In "c496 d496 e4192" column 5 is the d, so the passage starts there, while column 4 is the
    // blank behind c496 and still belongs to that note. The end of a line likewise belongs to its
    // last note. A comment passes the start on to the next note, but a rest is part of the
    // passage: P096 delays e4 to tick 96.
    const Case cases[] = {
        {"on a note", {"c496 d496 e4192"}, 0, 5, {{0, D4, 96}, {96, E4, 192}}},
        {"on a note's blank",
         {"c496 d496 e4192"},
         0,
         4,
         {{0, C4, 96}, {96, D4, 96}, {192, E4, 192}}},
        {"behind a line's end", {"c496 d496", "e496"}, 0, 9, {{0, D4, 96}, {96, E4, 96}}},
        {"on a comment", {"c496", "/ comment", "e496 f496"}, 1, 3, {{0, E4, 96}, {96, F4, 96}}},
        {"on a rest", {"c496 P096 e496"}, 0, 5, {{96, E4, 96}}},
        {"behind Shift-JIS text", {"/ \x83\x68\x83\x8C", "c496\x82\xA0 d496"}, 1, 7, {{0, D4, 96}}},
    };
    for (const Case& c : cases) {
        RecordingPlayer player;
        TestWindow w(player);
        w.setSong(c.events, "90", "19");
        w.form->RepTimes->setText("2");
        w.clickAt(w.position(c.line, c.column));
        w.key(&w.memo(), Qt::Key_F5, Qt::ShiftModifier);
        QCOMPARE(player.calls, (std::vector<std::string>{"load", "play"}));
        QCOMPARE(LoadedNotes(player), c.notes);
        // The set-up of the whole song: its tempo, tone and title.
        const auto track = test::ReadMidiTrack(player.openedBytes);
        // The file holds microseconds per quarter note, in whole numbers: 60,000,000 / 90 gives
        // 666,666.
        QCOMPARE(track->tempo, 60'000'000u / 90);
        QCOMPARE(track->program, 19);
        QCOMPARE(track->name, std::string("Tune"));
        QCOMPARE(track->division, 96);
        // The repeat count as for Play: the passage again from its start.
        player.notify();
        // Each notify reports the end of one run. With a count of 2 the first leads to rewind and
        // play, and the second adds nothing, which leaves four calls in all and a single load.
        player.notify();
        QCOMPARE(player.calls, (std::vector<std::string>{"load", "play", "rewind", "play"}));
        QVERIFY2(w.dialogs->boxes().empty(), c.what);
    }

    // Behind the last note there is nothing to play.
    RecordingPlayer player;
    TestWindow w(player);
    w.setSong({"c496", ""});
    // The document's character count includes its closing paragraph mark, so one less is the last
    // place a cursor can take, here on the empty second line.
    w.clickAt(w.memo().document()->characterCount() - 1);
    w.key(&w.memo(), Qt::Key_F5, Qt::ShiftModifier);
    QVERIFY(player.calls.empty());
    QVERIFY(w.dialogs->boxes().empty());
}

void PlaybackMenuTest::playFromCaretOnAWrappedLine() {
    // One line of twenty notes wraps: its displayed lines are lines of their own.
    const int keys[] = {48, 50, 52, 53, 55, 57, 59};
    const char* names[] = {"c4", "d4", "e4", "f4", "g4", "a4", "b4"};
    std::string line;
    for (int i = 0; i < 20; ++i) line += std::string(names[i % 7]) + "96 ";
    RecordingPlayer player;
    TestWindow w(player);
    w.setSong({line});
    QVERIFY(w.memo().lineCount() > 1);
    // Each note takes five characters with its blank, so the length of the first displayed line
    // divided by 5 is the number of notes before the caret. If that line held 50 characters, the
    // passage would start with note 10, whose key is keys[10 % 7], the f4.
    const std::size_t first = w.memo().line(1).size() == 0 ? 0 : w.memo().line(0).size() / 5;
    w.clickAt(w.position(1, 0));
    w.key(&w.memo(), Qt::Key_F5, Qt::ShiftModifier);
    std::vector<MidiNote> expected;
    // Ticks are counted from the passage, not the song, so the first expected note is at 0 however
    // many notes the first displayed line holds.
    for (std::size_t i = first; i < 20; ++i)
        expected.push_back({std::int64_t(96 * (i - first)), keys[i % 7], 96});
    QCOMPARE(LoadedNotes(player), expected);
}

void PlaybackMenuTest::playSelectionLoopsThePassage() {
    RecordingPlayer player;
    TestWindow w(player);
    w.setSong({"c496 d496", "e496 f496"});
    w.form->RepTimes->setText("4");
    // From d496 to the middle of e496, by the keyboard.
    w.clickAt(w.position(0, 5));
    // Four steps cross d496, one crosses the line break and two more end behind "e4". The note cut
    // by the selection's end is still expected at its full length of 96.
    for (int i = 0; i < 7; ++i) w.key(&w.memo(), Qt::Key_Right, Qt::ShiftModifier);
    w.key(&w.memo(), Qt::Key_F5, Qt::ControlModifier);
    QCOMPARE(LoadedNotes(player), (std::vector<MidiNote>{{0, D4, 96}, {96, E4, 96}}));
    // Four ends for a count of 4: the first three each bring a rewind and a play, the last brings
    // nothing. The passage is loaded only once.
    for (int i = 0; i < 4; ++i) player.notify();
    QCOMPARE(player.calls, (std::vector<std::string>{"load", "play", "rewind", "play", "rewind",
                                                     "play", "rewind", "play"}));
    QCOMPARE(w.form->playCountForTest(), 4);

    // Play keeps to the whole song, whatever is selected.
    player.calls.clear();
    // The selection from above is still there, so the four notes loaded show that F5 ignores it.
    w.key(&w.memo(), Qt::Key_F5);
    QCOMPARE(player.calls, (std::vector<std::string>{"load", "play"}));
    QCOMPARE(LoadedNotes(player).size(), 4u);

    // A selection of no note plays nothing.
    w.setSong({"c496", "/ comment"});
    player.calls.clear();
    w.clickAt(w.position(1, 0));
    w.key(&w.memo(), Qt::Key_End, Qt::ShiftModifier);
    w.key(&w.memo(), Qt::Key_F5, Qt::ControlModifier);
    QVERIFY(player.calls.empty());
}

void PlaybackMenuTest::problemsOfThePassage() {
    struct Case {
        const char* what;
        std::vector<std::string> title;
        std::string tone;
        std::vector<std::string> events;
        std::size_t caret;  // byte column on the first line
        bool failLoad;
        std::vector<Box> boxes;
        std::vector<std::string> calls;
        QString selected;  // in Memo1 afterwards
    };
    const std::vector<std::string> title = {"Tune"};
    // The first two cases differ in where the bad note stands: before the caret it is not looked
    // at and the rest plays, inside the passage it stops the command and is selected for the user.
    // The tone and title errors come before the player is called at all, while a failed load
    // leaves "load" as the only call.
    const Case cases[] = {
        {"a bad note before the caret",
         title,
         "0",
         {"x9 c496 d496"},
         3,
         false,
         {},
         {"load", "play"},
         ""},
        {"a bad note in the passage",
         title,
         "0",
         {"c496 x9 d496"},
         0,
         false,
         {Warn(msg::kDataError)},
         {},
         "x9"},
        {"a tone out of range",
         title,
         "200",
         {"c496"},
         0,
         false,
         {Info(msg::kToneOutOfRange)},
         {},
         ""},
        {"ten title lines",
         std::vector<std::string>(10, "t"),
         "0",
         {"c496"},
         0,
         false,
         {Info(msg::kTitleNineLines)},
         {},
         ""},
        {"a player that cannot load",
         title,
         "0",
         {"c496"},
         0,
         true,
         {Warn(msg::kCannotOpenMedia)},
         {"load"},
         ""},
    };
    for (const Case& c : cases) {
        RecordingPlayer player;
        // Must be set before the key is pressed, since the command loads the image at once.
        player.failOpen = c.failLoad;
        TestWindow w(player);
        w.setSong(c.events, "120", c.tone, c.title);
        w.clickAt(w.position(0, c.caret));
        w.key(&w.memo(), Qt::Key_F5, Qt::ShiftModifier);
        QVERIFY2(w.dialogs->boxes() == c.boxes, c.what);
        QVERIFY2(player.calls == c.calls, c.what);
        QCOMPARE(w.memo().textCursor().selectedText(), c.selected);
    }
}

void PlaybackMenuTest::escapeStopsOnlyAPlayback() {
    RecordingPlayer player;
    TestWindow w(player);
    w.setSong({"c496 d496"});
    // The recording player has been told to play, but its tick is still empty, and the window
    // takes an empty tick to mean that nothing sounds. Setting the tick below is what makes a
    // playback run for it.
    w.key(&w.memo(), Qt::Key_F5, Qt::ShiftModifier);
    player.calls.clear();
    // Nothing plays: Escape does nothing.
    w.key(&w.memo(), Qt::Key_Escape);
    QVERIFY(player.calls.empty());
    // A playback runs: Escape stops it, from any control of the window.
    player.tick = 10;
    w.key(w.form->Tempo, Qt::Key_Escape);
    QCOMPARE(player.calls, std::vector<std::string>{"stop"});
    QCOMPARE(w.form->stopRequestedForTest(), 1);
    // An open menu takes Escape for itself.
    player.calls.clear();
    w.memo().setFocus();
    // Alt+S opens the Song menu by its access key. Menus open and close through the event loop, so
    // both changes are waited for.
    QTest::keyClick(&w.memo(), Qt::Key_S, Qt::AltModifier);
    QTRY_VERIFY(w.form->SongS1->isVisible());
    QTest::keyClick(w.form->SongS1, Qt::Key_Escape);
    QTRY_VERIFY(!w.form->SongS1->isVisible());
    QVERIFY(player.calls.empty());
}

void PlaybackMenuTest::practiceTempo() {
    {
        // The inner block destroys the first window and its player before the second pair is made,
        // so the speed found there can only come from the stored settings.
        RecordingPlayer player;
        TestWindow w(player);
        w.setSong({"c496 d496"});
        Step(w, 50)->trigger();
        QCOMPARE(player.speed, 0.5);
        QCOMPARE(w.tools().PracticeTempoT1->title(), QStringLiteral("Practice Tempo: 50 %(&T)"));
        QVERIFY(Step(w, 50)->isChecked());
        QVERIFY(!Step(w, 100)->isChecked());
        // The song and what it exports keep their own tempo.
        w.key(&w.memo(), Qt::Key_F5);
        // 120 beats a minute are 60,000,000 / 120 = 500,000 microseconds a quarter. The image
        // keeps this value at 50 %, because the practice tempo reaches the player as a separate
        // speed factor.
        QCOMPARE(test::ReadMidiTrack(player.openedBytes)->tempo, 500'000u);
        QCOMPARE(w.form->Tempo->text(), std::string("120"));
        Step(w, 175)->trigger();
        QCOMPARE(player.speed, 1.75);
    }
    // Remembered: the next window starts at it.
    RecordingPlayer player;
    TestWindow w(player);
    // No step was triggered in this window: it hands the remembered speed to its player while
    // starting.
    QCOMPARE(player.speed, 1.75);
    QVERIFY(Step(w, 175)->isChecked());
}

void PlaybackMenuTest::choicesAreRemembered() {
    {
        RecordingPlayer player;
        TestWindow w(player);
        QVERIFY(w.tools().FollowPlaybackF1->isChecked());
        QVERIFY(!w.tools().AuditionA1->isChecked());
        // Triggering a checkable item flips it, so Follow goes from on to off and Audition from
        // off to on. Both end up different from their defaults, which a window that remembered
        // nothing would show.
        w.tools().FollowPlaybackF1->trigger();
        w.tools().AuditionA1->trigger();
    }
    RecordingPlayer player;
    TestWindow w(player);
    QVERIFY(!w.tools().FollowPlaybackF1->isChecked());
    // A cleared check mark alone would not prove much, so the object that does the following is
    // asked as well.
    QVERIFY(!w.tools().follow().enabled());
    QVERIFY(w.tools().AuditionA1->isChecked());
}

void PlaybackMenuTest::auditionOfTypedNotes() {
    using Heard = std::vector<std::pair<int, int>>;
    // Each expected pair is the key heard and the tone it is heard with. An empty value for
    // playing means that no song sounds while the text is typed.
    struct Case {
        const char* what;
        bool on;
        std::string tone;
        QString typed;  // \n presses Enter
        std::optional<std::int64_t> playing;
        Heard heard;
    };
    // A note is heard when the next character shows it is finished: a blank, Enter or another
    // note's letter. In "c496d496" the d completes c496, but nothing completes d496, so one note
    // is heard. A second blank does not repeat the note, a rest is silent, and a tone out of range
    // falls back to 0.
    const Case cases[] = {
        {"blanks, a rest and a line end",
         true,
         "19",
         "c496 d496 P096 e4\n",
         {},
         {{C4, 19}, {D4, 19}, {E4, 19}}},
        {"the next note's letter", true, "0", "c496d496", {}, {{C4, 0}}},
        {"a second blank", true, "0", "c496  ", {}, {{C4, 0}}},
        {"a bad note", true, "0", "x4 c4", {}, {}},
        {"a tone out of range", true, "300", "f496 ", {}, {{F4, 0}}},
        {"off", false, "0", "c496 d496 ", {}, {}},
        {"while a song plays", true, "0", "c496 d496 ", 40, {}},
    };
    for (const Case& c : cases) {
        RecordingPlayer player;
        TestWindow w(player);
        w.setSong({}, "120", c.tone);
        w.tools().AuditionA1->setChecked(c.on);
        player.tick = c.playing;
        w.memo().setFocus();
        // Keys are sent one by one, as typing does, because the audition depends on the text at
        // each single key.
        for (QChar ch : c.typed) {
            if (ch == QLatin1Char('\n'))
                w.key(&w.memo(), Qt::Key_Return);
            else
                QTest::keyClicks(&w.memo(), QString(ch));
        }
        QVERIFY2(player.auditions == c.heard, c.what);
        // Text the program places is never heard.
        player.auditions.clear();
        // Every note here is followed by a blank and would be heard if it were typed, so silence
        // shows that placing text is told apart from typing it.
        w.setSong({"c496 d496 e496 "}, "120", c.tone);
        QVERIFY2(player.auditions.empty(), c.what);
    }
}

void PlaybackMenuTest::followAtTheGivenTicks() {
    RecordingPlayer player;
    TestWindow w(player);
    PianoRoll& roll = w.openRoll();
    w.form->activateWindow();
    w.setSong({"c496 d496", "/ comment", "e496 f4192"});
    w.key(&w.memo(), Qt::Key_F5);
    // The player's tick, and what the window shows for it.
    struct Step {
        // This local type hides the helper function Step within this test.
        std::optional<std::int64_t> tick;
        QString followed;
    };
    // The notes cover ticks 0 to 95, 96 to 191, 192 to 287 and 288 to 479, and the comment line
    // takes no time. 95 and 96 test the border between two notes. At 480 the song is over: the
    // playhead still shows the tick, but no note is marked.
    const Step steps[] = {{0, "c496"},    {95, "c496"}, {96, "d496"},      {200, "e496"},
                          {400, "f4192"}, {480, ""},    {std::nullopt, ""}};
    for (const Step& s : steps) {
        player.tick = s.tick;
        // The window learns of a new tick only at its next poll, so the playhead is waited for.
        // Once it has moved, the marked note must already fit it, and the checks below do not
        // wait.
        QTRY_COMPARE(roll.playhead(), s.tick);
        QCOMPARE(w.followed(), s.followed);
        QCOMPARE(roll.playingToken().has_value(), !s.followed.isEmpty());
    }
    // From the caret, the passage's ticks count from its first note.
    w.clickAt(w.position(2, 0));
    w.key(&w.memo(), Qt::Key_F5, Qt::ShiftModifier);
    player.tick = 0;
    QTRY_COMPARE(w.followed(), QStringLiteral("e496"));
    // The roll shows places in the whole song: tick 0 of the passage is 96 + 96 = 192 there. In
    // the same way tick 100 below is 292 in the song, inside f4192.
    QCOMPARE(roll.playhead(), std::optional<std::int64_t>(192));
    player.tick = 100;
    QTRY_COMPARE(w.followed(), QStringLiteral("f4192"));
    // Once the text changes, its places no longer tell what sounds.
    QTest::keyClicks(&w.memo(), QStringLiteral("c"));
    // Checked without waiting: the mark has to go with the edit itself, not at the next poll.
    QCOMPARE(w.followed(), QString());
    player.tick = 0;
    // That something does not come back cannot be waited for with a retrying check, which would
    // pass at once. Five poll intervals give a wrong mark time to appear.
    QTest::qWait(5 * PlaybackFollow::kPollMilliseconds);
    QCOMPARE(w.followed(), QString());
    // Follow turned off shows nothing.
    w.setSong({"c496 d496"});
    w.key(&w.memo(), Qt::Key_F5);
    QTRY_COMPARE(w.followed(), QStringLiteral("c496"));
    w.tools().FollowPlaybackF1->trigger();
    QCOMPARE(w.followed(), QString());
    QCOMPARE(roll.playhead(), std::nullopt);
    // With follow on, this tick would mark d496, so the empty result below comes from the setting
    // and not from the tick.
    player.tick = 100;
    w.key(&w.memo(), Qt::Key_F5);
    QTest::qWait(5 * PlaybackFollow::kPollMilliseconds);
    QCOMPARE(w.followed(), QString());
}

void PlaybackMenuTest::followKeepsTheNoteInView() {
    RecordingPlayer player;
    TestWindow w(player);
    std::vector<std::string> events(200, "c496 d496");
    w.setSong(events);
    w.key(&w.memo(), Qt::Key_F5);
    const int caret = w.memo().textCursor().position();
    // The lines lie far apart and go forward, back and to the very last one, so the view has to
    // scroll in both directions.
    for (int line : {150, 20, 199}) {
        player.tick = 192 * line + 96;  // the d of that line
        const auto& layer = w.memo().selectionLayer(MemoEditor::SelectionLayer::Follow);
        // The value -1 stands for no mark and keeps front() from being called on an empty layer.
        // Once this check has passed, the layer holds a mark and the lines below may read it.
        QTRY_COMPARE(layer.isEmpty() ? -1 : layer.front().cursor.selectionStart(),
                     w.position(line, 5));
        QCOMPARE(w.followed(), QStringLiteral("d496"));
        const QRect shown = w.memo().cursorRect(layer.front().cursor);
        // The rectangle is relative to the visible part of the editor, so a negative top or a
        // bottom beyond its height means the note is not fully in view.
        QVERIFY(shown.top() >= 0 && shown.bottom() <= w.memo().viewport()->height());
    }
    QCOMPARE(w.memo().textCursor().position(), caret);  // the caret stays where it was
}

void PlaybackMenuTest::followDuringARealPlayback() {
    QtMediaPlayer player(StartSynthesizer({.soundfont = {}, .output = AudioOutput::Silent}));
    TestWindow w(player);
    // Half notes at 240 beats a minute: half a second each.
    w.setSong({"c4192 d4192", "e4192 f4192"}, "240");
    QStringList seen;
    // Records the marked text at every change of the mark. The exact lists compared below
    // therefore also fail if a note is skipped or reported twice.
    QObject::connect(&w.tools().follow(), &PlaybackFollow::tokenChanged, &w.tools(),
                     [&] { seen << w.followed(); });
    w.key(&w.memo(), Qt::Key_F5);
    // The four notes last about two seconds, so the limit of 20 seconds leaves ample room for a
    // slow machine.
    QTRY_COMPARE_WITH_TIMEOUT(w.form->playCountForTest(), 1, 20000);
    QTRY_COMPARE(w.followed(), QString());
    // The empty entry at the end is the mark being cleared when the song is over.
    QCOMPARE(seen, (QStringList{"c4192", "d4192", "e4192", "f4192", ""}));

    // From the caret: the highlight starts at its note.
    seen.clear();
    w.clickAt(w.position(1, 0));
    w.key(&w.memo(), Qt::Key_F5, Qt::ShiftModifier);
    QTRY_COMPARE_WITH_TIMEOUT(w.form->playCountForTest(), 1, 20000);
    QTRY_COMPARE(w.followed(), QString());
    QCOMPARE(seen, (QStringList{"e4192", "f4192", ""}));
    QVERIFY(w.dialogs->boxes().empty());
}

// Supplies the main function. The moc output is included behind it because the class is defined in
// this source file and the generated code needs its full definition.
LYRANE_QTEST_MAIN(PlaybackMenuTest)
#include "PlaybackMenuTest.moc"
