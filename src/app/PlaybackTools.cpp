#include "app/PlaybackTools.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QTextBlock>
#include <QTextDocument>
#include <exception>
#include <string>
#include <vector>

#include "app/AppResources.h"
#include "app/PianoRoll.h"
#include "app/TMainform.h"
#include "platform/Application.h"
#include "song/NumberRule.h"
#include "song/SmfImage.h"

namespace lyrane {

namespace {

// The choices' keys in the program's settings (~/.config/lyrane/lyrane-win.conf).
const QString kFollowKey = QStringLiteral("playback/follow");
const QString kTempoKey = QStringLiteral("playback/practiceTempo");
const QString kAuditionKey = QStringLiteral("playback/audition");
const QString kRollGeometryKey = QStringLiteral("pianoRoll/geometry");

QString TempoCaption(int percent) {
    return QStringLiteral("Practice Tempo: %1 %(&T)").arg(percent);
}

// The song's event lines as the editor displays them.
std::vector<std::string> EventLines(const MemoEditor& memo) {
    std::vector<std::string> lines;
    const int count = memo.lineCount();
    lines.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) lines.push_back(memo.line(i));
    return lines;
}

// What ends a token as it is typed: a blank, a line break, the letter of the next one.
bool EndsToken(QChar c) {
    if (c.isSpace()) return true;
    return c.unicode() < 0x80 && IsNoteLetter(char(c.unicode()));
}

}  // namespace

PlaybackTools::PlaybackTools(TMainform& form) : QObject(&form), m_form(form) {
    m_follow = new PlaybackFollow(form.MediaPlayer1, *form.Memo1, this);
    m_rollRefresh.setSingleShot(true);
    m_rollRefresh.setInterval(kRollRefreshMilliseconds);
    connect(&m_rollRefresh, &QTimer::timeout, this, [this] { refreshRoll(); });
}

PlaybackTools::~PlaybackTools() = default;

void PlaybackTools::buildMenu(QMenu* menu) {
    // Above whatever else the menu holds.
    QAction* before = menu->actions().isEmpty() ? nullptr : menu->actions().front();
    auto item = [&](const char* name, const QString& caption) {
        auto* a = new QAction(caption, menu);
        a->setObjectName(QLatin1String(name));
        menu->insertAction(before, a);
        return a;
    };
    auto separator = [&](const char* name) {
        QAction* a = item(name, {});
        a->setSeparator(true);
        return a;
    };
    auto shortcut = [](QAction* a, QKeyCombination key) {
        a->setShortcut(QKeySequence(key));
        a->setShortcutContext(Qt::WindowShortcut);
    };
    PlayP1 = item("PlayP1", QStringLiteral("Play(&P)"));
    shortcut(PlayP1, QKeyCombination(Qt::Key_F5));
    PlayfromCaretC1 = item("PlayfromCaretC1", QStringLiteral("Play from Caret(&C)"));
    shortcut(PlayfromCaretC1, Qt::SHIFT | Qt::Key_F5);
    PlaySelectionL1 = item("PlaySelectionL1", QStringLiteral("Play Selection(&L)"));
    shortcut(PlaySelectionL1, Qt::CTRL | Qt::Key_F5);
    StopS1 = item("StopS1", QStringLiteral("Stop(&S)"));
    shortcut(StopS1, QKeyCombination(Qt::Key_F6));
    N5 = separator("N5");

    QSettings settings;
    FollowPlaybackF1 = item("FollowPlaybackF1", QStringLiteral("Follow Playback(&F)"));
    FollowPlaybackF1->setCheckable(true);
    FollowPlaybackF1->setChecked(settings.value(kFollowKey, true).toBool());

    PracticeTempoT1 = new QMenu(menu);
    PracticeTempoT1->setObjectName(QStringLiteral("PracticeTempoT1"));
    m_tempoGroup = new QActionGroup(PracticeTempoT1);
    m_tempoGroup->setExclusive(true);
    for (int percent : kTempoSteps) {
        QAction* step = PracticeTempoT1->addAction(QStringLiteral("%1 %").arg(percent));
        step->setObjectName(QStringLiteral("PracticeTempo%1").arg(percent));
        step->setCheckable(true);
        step->setData(percent);
        m_tempoGroup->addAction(step);
    }
    menu->insertMenu(before, PracticeTempoT1);

    AuditionA1 = item("AuditionA1", QStringLiteral("Audition Typed Notes(&A)"));
    AuditionA1->setCheckable(true);
    AuditionA1->setChecked(settings.value(kAuditionKey, false).toBool());
    N6 = separator("N6");
    PianoRollR1 = item("PianoRollR1", QStringLiteral("Piano Roll(&R)"));

    const int remembered = settings.value(kTempoKey, 100).toInt();
    const bool known =
        std::find(kTempoSteps.begin(), kTempoSteps.end(), remembered) != kTempoSteps.end();
    setPracticeTempo(known ? remembered : 100);
    m_follow->setEnabled(FollowPlaybackF1->isChecked());
}

void PlaybackTools::wire() {
    auto guarded = [](auto f) { return [f] { Guarded(f); }; };
    connect(PlayP1, &QAction::triggered, this, guarded([this] { play(); }));
    connect(PlayfromCaretC1, &QAction::triggered, this,
            guarded([this] { m_form.PlayFromCaret(); }));
    connect(PlaySelectionL1, &QAction::triggered, this,
            guarded([this] { m_form.PlaySelection(); }));
    connect(StopS1, &QAction::triggered, this, guarded([this] { m_form.StopClick(); }));
    connect(FollowPlaybackF1, &QAction::toggled, this, [this](bool on) {
        QSettings().setValue(kFollowKey, on);
        m_follow->setEnabled(on);
        if (!on && m_roll) m_roll->setPlayback(std::nullopt, std::nullopt);
    });
    connect(m_tempoGroup, &QActionGroup::triggered, this, [this](QAction* step) {
        Guarded([&] {
            setPracticeTempo(step->data().toInt());
            QSettings().setValue(kTempoKey, m_tempo);
        });
    });
    connect(AuditionA1, &QAction::toggled, this,
            [](bool on) { QSettings().setValue(kAuditionKey, on); });
    connect(PianoRollR1, &QAction::triggered, this, guarded([this] {
                PianoRoll& roll = openRoll();
                // Brought to the front when it is open behind another window.
                if (roll.isVisible()) roll.raise();
                roll.show();
                roll.activateWindow();
            }));

    // The window's Play (its button) and the exports load the player too: the follow
    // learns what they loaded.
    connect(m_form.Play, &QPushButton::clicked, this, guarded([this] { windowLoaded(true); }));
    connect(m_form.Ex2SMF, &QPushButton::clicked, this, guarded([this] { windowLoaded(false); }));
    connect(m_form.SaveMIDIM1, &QAction::triggered, this, guarded([this] { windowLoaded(false); }));

    // Escape stops a playback, where nothing else takes it: a menu, a dialog or a drag
    // in the roll has it first, and with nothing playing it does nothing.
    m_escape =
        new QShortcut(QKeySequence(Qt::Key_Escape), &m_form, nullptr, nullptr, Qt::WindowShortcut);
    connect(m_escape, &QShortcut::activated, this, guarded([this] { escape(); }));

    connect(m_follow, &PlaybackFollow::moved, this,
            [this](std::optional<std::int64_t> tick, std::optional<std::size_t> token) {
                followMoved(tick, token);
            });
    connect(m_form.Memo1, &MemoEditor::changed, this, [this] {
        if (m_roll && m_roll->isVisible()) m_rollRefresh.start();
    });
    connect(m_form.Memo1, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        if (m_roll && m_roll->isVisible() && !m_rollRefresh.isActive()) updateCaretToken();
    });
    connect(m_form.Memo1->document(), &QTextDocument::contentsChange, this,
            [this](int position, int removed, int added) {
                Guarded([&] { typed(position, removed, added); });
            });
}

void PlaybackTools::play() {
    m_form.PlayClick();
    windowLoaded(true);
}

void PlaybackTools::windowLoaded(bool byPlay) {
    // What the window's Play and Export to SMF put into the player: the song of the
    // editors, when it has no problem that keeps it from its MIDI image. Otherwise the
    // player keeps what it held.
    const bool exported = !byPlay;
    const bool loads = !(exported && m_form.songFileName().empty());
    if (loads) {
        Song song = SongFromEditors(m_form);
        const std::int32_t tone = ReadNumber(song.tone);
        auto timeline = std::make_shared<const Timeline>(song.eventLines);
        if (song.titleLines.size() <= kMaxPlayableTitleLines && tone >= 0 && tone <= 127 &&
            timeline->problems().empty())
            m_follow->setLoaded(std::move(timeline), 0);
    }
    if (byPlay) m_follow->watch();
}

void PlaybackTools::passageLoaded(std::shared_ptr<const Timeline> timeline,
                                  std::int64_t startTick) {
    m_follow->setLoaded(std::move(timeline), startTick);
}

void PlaybackTools::escape() {
    if (m_form.MediaPlayer1.currentTick()) m_form.StopClick();
}

void PlaybackTools::setPracticeTempo(int percent) {
    m_tempo = percent;
    for (QAction* step : m_tempoGroup->actions()) step->setChecked(step->data().toInt() == percent);
    PracticeTempoT1->setTitle(TempoCaption(percent));
    m_form.MediaPlayer1.setSpeed(percent / 100.0);
}

bool PlaybackTools::auditionOn() const {
    return AuditionA1 != nullptr && AuditionA1->isChecked();
}

PianoRoll& PlaybackTools::openRoll() {
    if (m_roll) return *m_roll;
    m_roll = new PianoRoll(&m_form);
    m_roll->setObjectName(QStringLiteral("PianoRoll"));
    m_roll->setWindowFlag(Qt::Window);
    m_roll->setWindowTitle(QStringLiteral("Piano Roll"));
    m_roll->setWindowIcon(AppIcon());
    // Closing the main window ends the program with the roll still open.
    m_roll->setAttribute(Qt::WA_QuitOnClose, false);
    // The playback keys work in the roll as in the main window.
    m_roll->addActions({PlayP1, PlayfromCaretC1, PlaySelectionL1, StopS1});
    auto* escape =
        new QShortcut(QKeySequence(Qt::Key_Escape), m_roll, nullptr, nullptr, Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] { Guarded([this] { this->escape(); }); });
    connect(m_roll, &PianoRoll::tokenClicked, this, [this](std::size_t token) {
        Guarded([&] { selectToken(m_roll->timeline(), token); });
    });
    m_roll->installEventFilter(this);

    const QByteArray geometry = QSettings().value(kRollGeometryKey).toByteArray();
    if (geometry.isEmpty() || !m_roll->restoreGeometry(geometry)) {
        // Beside the main window where the screen has room, else over it.
        m_roll->resize(640, 320);
        const QRect main = m_form.frameGeometry();
        QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        if (const QScreen* s = m_form.screen()) area = s->availableGeometry();
        QPoint at(main.right() + 8, main.top());
        if (at.x() + m_roll->width() > area.right())
            at.setX(std::max(area.left(), area.right() - m_roll->width()));
        m_roll->move(at);
    }
    refreshRoll();
    return *m_roll;
}

void PlaybackTools::refreshRoll() {
    if (!m_roll) return;
    m_rollRefresh.stop();
    m_roll->setTimeline(std::make_shared<const Timeline>(EventLines(*m_form.Memo1)));
    updateCaretToken();
    followMoved(m_follow->songTick(), m_follow->token());
}

void PlaybackTools::updateCaretToken() {
    if (!m_roll) return;
    const auto [line, column] = m_form.Memo1->placeOf(m_form.Memo1->textCursor().position());
    m_roll->setCaretToken(m_roll->timeline().tokenAtCaret(line, column));
}

void PlaybackTools::followMoved(std::optional<std::int64_t> tick,
                                std::optional<std::size_t> token) {
    if (!m_roll) return;
    // The roll draws the text as it is now; its tokens are those of the playing song
    // while the text has not changed since it was loaded.
    if (!m_follow->loadedTimeline()) token.reset();
    m_roll->setPlayback(tick, token);
}

void PlaybackTools::selectToken(const Timeline& timeline, std::size_t index) {
    if (index >= timeline.tokens().size()) return;
    const TimelineToken& t = timeline.tokens()[index];
    MemoEditor& memo = *m_form.Memo1;
    const std::string line = memo.line(t.line);
    std::size_t size = t.size;
    while (size > 1 && (line[t.column + size - 1] == ' ' || line[t.column + size - 1] == '\t'))
        --size;
    QTextCursor cursor = memo.textCursor();
    cursor.setPosition(memo.positionOf(t.line, t.column + size));
    cursor.setPosition(memo.positionOf(t.line, t.column), QTextCursor::KeepAnchor);
    memo.setTextCursor(cursor);
    memo.ensureCursorVisible();
}

bool PlaybackTools::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_roll && event->type() == QEvent::Show) {
        // Hidden, it did not follow the text.
        refreshRoll();
    } else if (watched == m_roll && event->type() == QEvent::Hide) {
        QSettings().setValue(kRollGeometryKey, m_roll->saveGeometry());
    }
    return QObject::eventFilter(watched, event);
}

void PlaybackTools::typed(int position, int /*removed*/, int added) {
    // A note is heard when the user completes it: the character typed ends a token and
    // the one before it belongs to that token. Not while a song plays.
    if (!m_form.Memo1->typing() || added != 1 || position < 1 || !auditionOn()) return;
    const QTextDocument* document = m_form.Memo1->document();
    if (!EndsToken(document->characterAt(position))) return;
    if (document->characterAt(position - 1).isSpace()) return;
    if (m_form.MediaPlayer1.currentTick()) return;
    const auto [line, column] = m_form.Memo1->placeOf(position - 1);
    const Timeline one(std::vector<std::string>{m_form.Memo1->line(line)});
    const auto token = one.tokenAt(0, column);
    if (!token || !one.tokens()[*token].isNote()) return;
    std::int32_t program = ReadNumber(m_form.Tone->text());
    if (program < 0 || program > 127) program = 0;
    try {
        m_form.MediaPlayer1.audition(one.tokens()[*token].note, program);
    } catch (const std::exception&) {
        // No sound to be had: typing goes on without it.
    }
}

}  // namespace lyrane
