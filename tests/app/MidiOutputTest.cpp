// The Song menu's MIDI Output on the real window (offscreen, real keys) with the
// program's own player, sending to MIDI ports of the test on a JACK server of its own
// (the dummy driver), where a JACK client of the test stamps each message on JACK's
// clock as it arrives: the choice and its list, Play, Repeat, Stop, play from the caret
// and the selection, the practice tempo, the follow highlight and audition on a port,
// switching during a playback, Exit, and the choice remembered across windows.
#include <QAction>
#include <QMenu>
#include <QSettings>
#include <QTest>
#include <memory>
#include <optional>

#include "app/MidiOutputMenu.h"
#include "platform/QtMediaPlayer.h"
#include "platform/QtTestMain.h"
#include "song/Messages.h"
#include "support/JackMidiReceiver.h"
#include "support/JackServer.h"
#include "support/MidiArrivals.h"
#include "support/TestWindow.h"

using namespace lyrane;

namespace {

using test::ExpectedMidi;
using test::JackMidiReceiver;
using test::TestWindow;
using test::TimeBase;

const QString kOutputKey = QStringLiteral("playback/midiOutput");

std::unique_ptr<QtMediaPlayer> MakePlayer() {
    return std::make_unique<QtMediaPlayer>(
        StartSynthesizer({.soundfont = {}, .output = AudioOutput::Silent}));
}

// The messages of one playback of kThreeEighths with tone 5, its times stretched by a
// factor.
const std::vector<std::string> kThreeEighths = {"c448 d448 e448"};  // at 600: 50 ms each
std::vector<ExpectedMidi> ThreeEighths(double stretch = 1) {
    return {{0, "b0 79 00"},
            {0, "c0 05"},
            {0, "90 30 60"},
            {50 * stretch, "80 30 40"},
            {50 * stretch, "90 32 60"},
            {100 * stretch, "80 32 40"},
            {100 * stretch, "90 34 60"},
            {150 * stretch, "80 34 40"},
            {150 * stretch, "b0 7b 00"}};
}

}  // namespace

class MidiOutputTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void theMenuListsTheBuiltInSynthesizerThenThePorts();
    void playAndRepeatGoToThePortAsTheSongTimesThem();
    void stopEndsTheSoundingNoteAtOnce();
    void playFromTheCaretAndTheSelection();
    void followAdvancesWithThePort();
    void auditionOnThePort();
    void switchingDuringAPlaybackEndsItOnThePortLeft();
    void exitEndsTheSoundingNote();
    void aPortGoneBeforeItIsChosenKeepsTheOutput();
    void theChoiceIsRememberedAcrossWindows();

private:
    // The port of the test's synthesizer, chosen in the window as a user does: Alt+S, U
    // for MIDI Output, the port's number.
    void chooseSynth(TestWindow& w);
    std::vector<test::ReceivedMidi> received() const { return m_synth->received(); }
    std::string arrivals(std::size_t first, const std::vector<ExpectedMidi>& expected) const {
        const auto got = received();
        if (got.size() <= first) return "nothing arrived from message " + std::to_string(first);
        return test::ArrivalMismatches(got, first, test::At(got[first].time), expected);
    }

    std::unique_ptr<test::JackServer> m_server;
    std::string m_noServer;
    std::unique_ptr<JackMidiReceiver> m_synth;
};

void MidiOutputTest::initTestCase() {
    auto server = test::JackServer::start("window");
    if (server) {
        m_server = std::move(*server);
    } else {
        m_noServer = server.error();
    }
}

void MidiOutputTest::init() {
    if (!m_server) QSKIP(("no JACK server for the tests: " + m_noServer).c_str());
    QSettings().clear();
    m_synth = std::make_unique<JackMidiReceiver>("lyrane-synth");
}

void MidiOutputTest::cleanup() {
    m_synth.reset();
}

void MidiOutputTest::chooseSynth(TestWindow& w) {
    MidiOutputMenu& menu = w.form->midiOutputMenu();
    menu.refresh();
    const auto& listed = menu.listed();
    const auto at = std::find_if(listed.begin(), listed.end(),
                                 [&](const MidiPort& p) { return p.name == m_synth->portName(); });
    QVERIFY(at != listed.end());
    QVERIFY(at - listed.begin() < 9);
    w.chooseFromSongMenu({Qt::Key_U, Qt::Key(Qt::Key_1 + (at - listed.begin()))});
    QVERIFY(w.form->MediaPlayer1.outputs()->port());
    QCOMPARE(w.form->MediaPlayer1.outputs()->port()->name, m_synth->portName());
}

void MidiOutputTest::theMenuListsTheBuiltInSynthesizerThenThePorts() {
    JackMidiReceiver other("lyrane-other");
    auto player = MakePlayer();
    TestWindow w(*player);
    MidiOutputMenu& menu = w.form->midiOutputMenu();
    QCOMPARE(menu.MIDIOutputU1->menuAction()->text(), QStringLiteral("MIDI Output(&U)"));
    QVERIFY(menu.BuiltinSynthesizerB1->isChecked());

    // The list is made as the submenu opens: the built-in synthesizer, then the
    // server's ports by their JACK names, numbered; the port in use checked.
    chooseSynth(w);
    QCOMPARE(w.dialogs->boxes().size(), std::size_t(0));
    QStringList ports;
    for (const MidiPort& p : menu.listed()) ports << QString::fromStdString(p.name);
    QCOMPARE(ports.size(), 2);
    QVERIFY(ports.contains(QString::fromStdString(other.portName())));
    QCOMPARE(test::MenuCaptions(menu.MIDIOutputU1),
             (QStringList{"Built-in Synthesizer(&B)", "&1 " + ports[0], "&2 " + ports[1]}));
    QStringList checked;
    for (QAction* a : menu.MIDIOutputU1->actions())
        if (a->isChecked()) checked << a->text();
    QCOMPARE(checked.size(), 1);
    QVERIFY(checked[0].endsWith(QString::fromStdString(m_synth->portName())));
    QCOMPARE(QSettings().value(kOutputKey).toString(), QString::fromStdString(m_synth->portName()));

    // Back to the built-in synthesizer: B.
    w.chooseFromSongMenu({Qt::Key_U, Qt::Key_B});
    QVERIFY(!player->port());
    QVERIFY(menu.BuiltinSynthesizerB1->isChecked());
    QVERIFY(!QSettings().contains(kOutputKey));

    // With no MIDI system to ask, the submenu says why in grey.
    qputenv("JACK_DEFAULT_SERVER", "lyrane-nobody");
    menu.refresh();
    qputenv("JACK_DEFAULT_SERVER", QByteArray::fromStdString(m_server->name()));
    const QList<QAction*> items = menu.MIDIOutputU1->actions();
    QVERIFY(items.size() >= 3);
    QCOMPARE(items[2]->text(), QStringLiteral("JACK: no server \"lyrane-nobody\" is running"));
    QVERIFY(!items[2]->isEnabled());
}

void MidiOutputTest::playAndRepeatGoToThePortAsTheSongTimesThem() {
    auto player = MakePlayer();
    TestWindow w(*player);
    chooseSynth(w);
    w.setSong(kThreeEighths, "600", "5");
    w.type(w.form->RepTimes, "2");
    w.key(&w.memo(), Qt::Key_F5);
    QTRY_COMPARE_WITH_TIMEOUT(w.form->playCountForTest(), 2, 5000);
    QVERIFY(m_synth->waitFor(18));
    const std::string first = arrivals(0, ThreeEighths());
    QVERIFY2(first.empty(), first.c_str());
    const std::string second = arrivals(9, ThreeEighths());
    QVERIFY2(second.empty(), second.c_str());
    QCOMPARE(test::NotesLeftOn(received()), std::string());
    QCOMPARE(player->fluidPlayer().noteOnsSent(), 0u);

    // At the practice tempo of 50 % the same song takes twice as long.
    m_synth->clear();
    w.form->findChild<QAction*>(QStringLiteral("PracticeTempo50"))->trigger();
    w.form->RepTimes->setText("1");
    w.key(&w.memo(), Qt::Key_F5);
    QTRY_COMPARE_WITH_TIMEOUT(w.form->playCountForTest(), 1, 5000);
    QVERIFY(m_synth->waitFor(9));
    const std::string slower = arrivals(0, ThreeEighths(2));
    QVERIFY2(slower.empty(), slower.c_str());
    QTest::qWait(100);
    QCOMPARE(received().size(), std::size_t(9));
    QVERIFY(w.dialogs->boxes().empty());
}

void MidiOutputTest::stopEndsTheSoundingNoteAtOnce() {
    auto player = MakePlayer();
    TestWindow w(*player);
    chooseSynth(w);
    // Stop before anything was played there does nothing.
    w.click(w.form->Stop);
    QVERIFY(w.dialogs->boxes().empty());
    // 200 ms a quarter, three times; F6 comes during the second note.
    w.setSong({"c496 d496 e496 f496"}, "300", "0");
    w.form->RepTimes->setText("3");
    w.key(&w.memo(), Qt::Key_F5);
    QVERIFY(m_synth->waitFor(5));  // reset, program, c4 on and off, d4 on
    m_synth->clear();
    const jack_time_t before = JackMidiReceiver::Now();
    w.key(&w.memo(), Qt::Key_F6);
    const TimeBase stopped{test::MsOf(before), test::MsOf(JackMidiReceiver::Now())};
    QVERIFY(m_synth->waitFor(2));
    const std::string off =
        test::ArrivalMismatches(received(), 0, stopped, {{0, "80 32 40"}, {0, "b0 7b 00"}});
    QVERIFY2(off.empty(), off.c_str());
    // The ended playback is counted, and the series is over: nothing follows.
    QTRY_COMPARE(w.form->playCountForTest(), 1);
    QTest::qWait(250);  // e4 was due 200 ms after the stop
    QCOMPARE(received().size(), std::size_t(2));
    QCOMPARE(w.form->playCountForTest(), 1);
    // The Stop button with nothing playing sends nothing.
    w.click(w.form->Stop);
    QTest::qWait(50);
    QCOMPARE(received().size(), std::size_t(2));
}

void MidiOutputTest::playFromTheCaretAndTheSelection() {
    auto player = MakePlayer();
    TestWindow w(*player);
    chooseSynth(w);
    w.setSong(kThreeEighths, "600", "5");
    // From the caret on d4: d4 and e4, the passage's own program first.
    w.clickAt(w.position(0, 5));
    w.key(&w.memo(), Qt::Key_F5, Qt::ShiftModifier);
    QTRY_COMPARE_WITH_TIMEOUT(w.form->playCountForTest(), 1, 5000);
    QVERIFY(m_synth->waitFor(7));
    const std::string fromCaret = arrivals(0, {{0, "b0 79 00"},
                                               {0, "c0 05"},
                                               {0, "90 32 60"},
                                               {50, "80 32 40"},
                                               {50, "90 34 60"},
                                               {100, "80 34 40"},
                                               {100, "b0 7b 00"}});
    QVERIFY2(fromCaret.empty(), fromCaret.c_str());

    // The selection of c4 alone, twice.
    m_synth->clear();
    QTextCursor c = w.memo().textCursor();
    c.setPosition(w.position(0, 0));
    c.setPosition(w.position(0, 4), QTextCursor::KeepAnchor);
    w.memo().setTextCursor(c);
    w.form->RepTimes->setText("2");
    w.key(&w.memo(), Qt::Key_F5, Qt::ControlModifier);
    QTRY_COMPARE_WITH_TIMEOUT(w.form->playCountForTest(), 2, 5000);
    QVERIFY(m_synth->waitFor(10));
    const std::vector<ExpectedMidi> once = {
        {0, "b0 79 00"}, {0, "c0 05"}, {0, "90 30 60"}, {50, "80 30 40"}, {50, "b0 7b 00"}};
    for (std::size_t first : {0u, 5u}) {
        const std::string passage = arrivals(first, once);
        QVERIFY2(passage.empty(), passage.c_str());
    }
}

void MidiOutputTest::followAdvancesWithThePort() {
    auto player = MakePlayer();
    TestWindow w(*player);
    chooseSynth(w);
    // Quarters at 600 beats a minute: 100 ms each.
    w.setSong({"c496 d496", "e496 f496"}, "600");
    QStringList seen;
    std::vector<jack_time_t> when;
    QObject::connect(&w.tools().follow(), &PlaybackFollow::tokenChanged, &w.tools(), [&] {
        seen << w.followed();
        when.push_back(JackMidiReceiver::Now());
    });
    w.key(&w.memo(), Qt::Key_F5);
    QTRY_COMPARE_WITH_TIMEOUT(w.form->playCountForTest(), 1, 5000);
    QTRY_COMPARE(w.followed(), QString());
    QCOMPARE(seen, (QStringList{"c496", "d496", "e496", "f496", ""}));
    // Each note is highlighted as its note-on reaches the port: the follow reads the
    // player's position every 8 ms, and the window's event loop may be late by some ms
    // more; a position that ran ahead of the port or behind it would be 100 ms off.
    const auto got = received();
    std::vector<jack_time_t> noteOns;
    for (const auto& m : got)
        if ((m.bytes[0] & 0xF0) == 0x90) noteOns.push_back(m.time);
    QCOMPARE(noteOns.size(), std::size_t(4));
    for (std::size_t i = 0; i < noteOns.size(); ++i) {
        const double late = test::MsOf(when[i]) - test::MsOf(noteOns[i]);
        QVERIFY2(
            late > -test::kArrivalToleranceMs && late < 50,
            qPrintable(
                QStringLiteral("note %1 highlighted %2 ms after it sounded").arg(i).arg(late)));
    }
}

void MidiOutputTest::auditionOnThePort() {
    auto player = MakePlayer();
    TestWindow w(*player);
    chooseSynth(w);
    w.setSong({""}, "120", "5");
    w.tools().AuditionA1->setChecked(true);
    // A typed note is heard on a channel of its own, the sixteenth, for a short while.
    w.type(&w.memo(), "e4 ");
    QVERIFY(m_synth->waitFor(3, std::chrono::milliseconds(2000)));
    const std::string heard = arrivals(0, {{0, "cf 05"}, {0, "9f 34 60"}, {250, "8f 34 40"}});
    QVERIFY2(heard.empty(), heard.c_str());
}

void MidiOutputTest::switchingDuringAPlaybackEndsItOnThePortLeft() {
    auto player = MakePlayer();
    TestWindow w(*player);
    chooseSynth(w);
    w.setSong({"c4384 d4384"}, "60");  // four seconds a note
    w.form->RepTimes->setText("2");
    w.key(&w.memo(), Qt::Key_F5);
    QVERIFY(m_synth->waitFor(3));
    // Choosing the built-in synthesizer stops what plays on the port, at once.
    w.chooseFromSongMenu({Qt::Key_U, Qt::Key_B});
    QVERIFY(m_synth->waitFor(5, std::chrono::milliseconds(500)));
    QCOMPARE(test::HexOf(received()[3].bytes), std::string("80 30 40"));
    QCOMPARE(test::HexOf(received()[4].bytes), std::string("b0 7b 00"));
    // No repeat follows on either output; the next Play sounds on the synthesizer.
    QTest::qWait(300);
    QCOMPARE(received().size(), std::size_t(5));
    QCOMPARE(w.form->playCountForTest(), 0);
    QCOMPARE(player->fluidPlayer().noteOnsSent(), 0u);
    w.key(&w.memo(), Qt::Key_F5);
    QTRY_VERIFY_WITH_TIMEOUT(player->fluidPlayer().noteOnsSent() >= 1, 20000);
    QCOMPARE(received().size(), std::size_t(5));
    // And the other way: the synthesizer falls silent when the port is chosen, and the
    // port plays nothing until the next Play.
    chooseSynth(w);
    QVERIFY(!player->fluidPlayer().currentTick());
    QTest::qWait(100);
    QCOMPARE(w.form->playCountForTest(), 0);
    QCOMPARE(received().size(), std::size_t(5));
}

void MidiOutputTest::exitEndsTheSoundingNote() {
    auto player = MakePlayer();
    TestWindow w(*player);
    // As the program's own Exit ends the process.
    w.form->setExitFunction([&](int status) {
        player->prepareForExit();
        w.exits.push_back(status);
    });
    chooseSynth(w);
    w.setSong({"c4384"}, "60");
    w.key(&w.memo(), Qt::Key_F5);
    QVERIFY(m_synth->waitFor(3));
    w.key(&w.memo(), Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(w.exits, std::vector<int>{0});
    QVERIFY(m_synth->waitFor(5, std::chrono::milliseconds(500)));
    QCOMPARE(test::HexOf(received()[3].bytes), std::string("80 30 40"));
    QCOMPARE(player->portPlayer(), nullptr);
}

void MidiOutputTest::aPortGoneBeforeItIsChosenKeepsTheOutput() {
    auto other = std::make_unique<JackMidiReceiver>("lyrane-other");
    auto player = MakePlayer();
    TestWindow w(*player);
    MidiOutputMenu& menu = w.form->midiOutputMenu();
    menu.refresh();
    const std::optional<MidiPort> gone = MidiPort{MidiSystem::Jack, other->portName()};
    other.reset();
    menu.choose(gone);
    QCOMPARE(w.dialogs->boxes().size(), std::size_t(1));
    const auto& box = w.dialogs->boxes()[0];
    QCOMPARE(box.text, std::string(msg::kMidiPortNotFound));
    QCOMPARE(box.icon, MessageIcon::Warning);
    QVERIFY2(box.details.find(gone->name) != std::string::npos, box.details.c_str());
    QVERIFY(!player->port());
    QVERIFY(menu.BuiltinSynthesizerB1->isChecked());
    QVERIFY(!QSettings().contains(kOutputKey));
}

void MidiOutputTest::theChoiceIsRememberedAcrossWindows() {
    {
        auto player = MakePlayer();
        TestWindow w(*player);
        chooseSynth(w);
    }
    // The next window sends to the port from the start, without a word.
    {
        auto player = MakePlayer();
        TestWindow w(*player);
        QVERIFY(player->port());
        QCOMPARE(player->port()->name, m_synth->portName());
        w.form->midiOutputMenu().refresh();
        QVERIFY(!w.form->midiOutputMenu().BuiltinSynthesizerB1->isChecked());
        w.setSong({"c496"}, "600");
        w.key(&w.memo(), Qt::Key_F5);
        QVERIFY(m_synth->waitFor(5));
        QTest::qWait(50);
        QVERIFY(w.dialogs->boxes().empty());
    }
    // With the port gone, the built-in synthesizer plays, and one box says so once the
    // window shows; the choice stays for when the port is back.
    const std::string name = m_synth->portName();
    m_synth.reset();
    {
        auto player = MakePlayer();
        TestWindow w(*player);
        QVERIFY(!player->port());
        QTRY_COMPARE(w.dialogs->boxes().size(), std::size_t(1));
        const auto& box = w.dialogs->boxes()[0];
        QCOMPARE(box.text,
                 std::string(msg::kMidiPortNotFound) + "\n" + std::string(msg::kMidiOutputBuiltIn));
        QCOMPARE(box.icon, MessageIcon::Warning);
        QVERIFY2(box.details.find(name) != std::string::npos, box.details.c_str());
        w.form->hide();
        QVERIFY(w.show());
        QTest::qWait(50);
        QCOMPARE(w.dialogs->boxes().size(), std::size_t(1));
        QCOMPARE(QSettings().value(kOutputKey).toString(), QString::fromStdString(name));
    }
}

LYRANE_QTEST_MAIN(MidiOutputTest)
#include "MidiOutputTest.moc"
