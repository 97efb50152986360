/*
 * Polls the player on a timer and turns its tick into a highlighted token in the event editor.
 * poll() adds the image's start to the tick, looks the token up in the loaded timeline and hands
 * both to show(), which signals changes and calls highlight(). A change of the editor's text sets
 * m_stale, which suppresses tokens until setLoaded() brings a timeline. Polling begins with
 * watch() and ends by itself after a spell without playback.
 */
#include "app/PlaybackFollow.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include "platform/Application.h"
#include "platform/MemoEditor.h"

namespace lyrane {

namespace {

const QColor kFollowBackground(0xff, 0xd8, 0x4d);

// The bytes of a token without the blanks it ends with: what is highlighted of it.
std::size_t VisibleSize(const std::string& line, const TimelineToken& token) {
    std::size_t size = token.size;
    // Stops at one byte, so even an all-blank token keeps something to highlight. A note of two
    // bytes followed by two blanks has size 4 and gives 2.
    while (size > 1) {
        const char c = line[token.column + size - 1];
        if (c != ' ' && c != '\t') break;
        --size;
    }
    return size;
}

}  // namespace

PlaybackFollow::PlaybackFollow(MediaPlayer& player, MemoEditor& memo, QObject* parent)
    : QObject(parent), m_player(player), m_memo(memo) {
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kPollMilliseconds);
    connect(&m_timer, &QTimer::timeout, this, [this] { Guarded([this] { poll(); }); });
    connect(&m_memo, &MemoEditor::changed, this, [this] {
        // Only the first change after a load has work to do. The highlight goes at once instead of
        // at the next poll, because the old places may now lie on other text.
        if (m_stale) return;
        m_stale = true;
        highlight(std::nullopt);
    });
}

void PlaybackFollow::setLoaded(std::shared_ptr<const Timeline> timeline, std::int64_t startTick) {
    m_timeline = std::move(timeline);
    m_start = startTick;
    m_stale = m_timeline == nullptr;
}

void PlaybackFollow::watch() {
    if (!m_enabled) return;
    m_idlePolls = 0;
    if (!m_timer.isActive()) m_timer.start();
    poll();
}

void PlaybackFollow::setEnabled(bool enabled) {
    if (enabled == m_enabled) return;
    m_enabled = enabled;
    if (!enabled) {
        m_timer.stop();
        show(std::nullopt, std::nullopt);
    } else if (m_player.currentTick()) {
        watch();
    }
}

void PlaybackFollow::poll() {
    const std::optional<std::int64_t> tick = m_player.currentTick();
    if (!tick) {
        // At 8 ms a poll, the 250th in a row without a tick reaches 2000 ms and stops the timer;
        // one tick in between starts the count again.
        if (++m_idlePolls * kPollMilliseconds >= kIdleMilliseconds) m_timer.stop();
        show(std::nullopt, std::nullopt);
        return;
    }
    m_idlePolls = 0;
    // The player counts from the start of its image: with m_start 480, its tick 120 is song tick
    // 600.
    const std::int64_t songTick = *tick + m_start;
    std::optional<std::size_t> token;
    if (!m_stale && m_timeline) token = m_timeline->tokenAtTick(songTick);
    show(songTick, token);
}

void PlaybackFollow::show(std::optional<std::int64_t> tick, std::optional<std::size_t> token) {
    if (tick == m_tick && token == m_token) return;
    // The new values are stored before the signals go out, so a slot that reads songTick() or
    // token() sees the same state as its arguments.
    m_tick = tick;
    if (token != m_token) {
        m_token = token;
        highlight(token);
        emit tokenChanged(token);
    }
    emit moved(tick, token);
}

void PlaybackFollow::highlight(std::optional<std::size_t> token) {
    if (!token || m_stale || !m_timeline) {
        m_memo.setSelectionLayer(MemoEditor::SelectionLayer::Follow, {});
        return;
    }
    const TimelineToken& t = m_timeline->tokens()[*token];
    const std::string line = m_memo.line(t.line);
    const int from = m_memo.positionOf(t.line, t.column);
    const int to = m_memo.positionOf(t.line, t.column + VisibleSize(line, t));
    QTextEdit::ExtraSelection selection;
    // A cursor of its own on the document, so the user's caret and selection stay as they are.
    selection.cursor = QTextCursor(m_memo.document());
    selection.cursor.setPosition(from);
    selection.cursor.setPosition(to, QTextCursor::KeepAnchor);
    selection.format.setBackground(kFollowBackground);
    selection.format.setForeground(Qt::black);
    m_memo.setSelectionLayer(MemoEditor::SelectionLayer::Follow, {selection});

    // Kept in view without moving the caret: the line comes to the middle when it has
    // left the editor. The editor scrolls by its displayed lines, the timeline's lines.
    QScrollBar* bar = m_memo.verticalScrollBar();
    const int lineHeight = std::max(1, m_memo.fontMetrics().lineSpacing());
    const int shown = std::max(1, m_memo.viewport()->height() / lineHeight);
    if (t.line >= bar->value() && t.line < bar->value() + shown) return;
    bar->setValue(t.line - shown / 2);
}

}  // namespace lyrane
