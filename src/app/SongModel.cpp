#include "app/SongModel.h"

#include <QEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>

#include "platform/LineEditor.h"
#include "platform/MemoEditor.h"

namespace lyrane {

SongModel::SongModel(MemoEditor& events, MemoEditor& title, LineEditor& tone, QObject* parent)
    : QObject(parent), m_memo(events), m_title(title), m_tone(tone) {
    connect(m_memo.document(), &QTextDocument::contentsChange, this, &SongModel::noteChange);
    // Once the change is complete (the editor counts its lines anew): scan what it touched.
    connect(&m_memo, &MemoEditor::changed, this, &SongModel::updateEvents);
    connect(&m_title, &MemoEditor::changed, this, &SongModel::updateTitle);
    connect(&m_tone, &QLineEdit::textChanged, this, &SongModel::updateTone);
    m_width = m_memo.width();
    m_memo.installEventFilter(this);
    m_events.assign({});
    rescan();
    updateTitle();
    updateTone();
}

const std::vector<SongProblem>& SongModel::problems() const {
    if (!m_problems) m_problems = SongProblems(m_titleAndTone, m_events);
    return *m_problems;
}

std::optional<SongProblem> SongModel::toneProblem() const {
    return detail::ToneProblem(m_titleAndTone);
}

void SongModel::noteChange(int position, int removed, int added) {
    if (m_dirtyFrom < 0) {
        m_dirtyFrom = position;
        m_dirtyTo = position + added;
        return;
    }
    // Several changes before one update: the range so far, moved by this change.
    int to = m_dirtyTo;
    if (to > position) to = to >= position + removed ? to - removed + added : position + added;
    m_dirtyFrom = std::min(m_dirtyFrom, position);
    m_dirtyTo = std::max(to, position + added);
}

LiveTimeline::Paragraph SongModel::paragraph(const QTextBlock& block) const {
    // The displayed lines of the block; an empty last block is the empty last line,
    // which is no line of the song.
    const int first = m_memo.lineAt(block.position());
    const QTextBlock next = block.next();
    const int end = next.isValid() ? m_memo.lineAt(next.position()) : m_memo.lineCount();
    LiveTimeline::Paragraph lines;
    for (int n = first; n < end; ++n) lines.push_back(m_memo.line(n));
    return lines;
}

void SongModel::replaceParagraphs(int first, int removed, int last) {
    std::vector<LiveTimeline::Paragraph> added;
    const QTextDocument* doc = m_memo.document();
    for (QTextBlock b = doc->findBlockByNumber(first); b.isValid() && b.blockNumber() <= last;
         b = b.next())
        added.push_back(paragraph(b));
    const int count = static_cast<int>(added.size());
    m_events.replace(static_cast<std::size_t>(first), static_cast<std::size_t>(removed),
                     std::move(added));
    m_problems.reset();
    emit eventsChanged(first, removed, count);
    emit problemsChanged();
}

void SongModel::updateEvents() {
    if (m_dirtyFrom < 0) return;
    const QTextDocument* doc = m_memo.document();
    const int end = doc->characterCount() - 1;
    const auto blockAt = [doc, end](int position) {
        return doc->findBlock(std::clamp(position, 0, end)).blockNumber();
    };
    const int first = blockAt(m_dirtyFrom);
    const int last = blockAt(m_dirtyTo);
    m_dirtyFrom = m_dirtyTo = -1;
    // The blocks outside [first, last] are those that were there before, so the
    // change replaced this many of the paragraphs held.
    const int held = static_cast<int>(m_events.paragraphCount());
    const int removed = (last - first + 1) - (doc->blockCount() - held);
    if (first < 0 || last < first || removed < 0 || first + removed > held) {
        rescan();
        return;
    }
    replaceParagraphs(first, removed, last);
}

void SongModel::rescan() {
    m_rescanPending = false;
    m_dirtyFrom = m_dirtyTo = -1;
    replaceParagraphs(0, static_cast<int>(m_events.paragraphCount()),
                      m_memo.document()->blockCount() - 1);
}

void SongModel::updateTitle() {
    std::vector<std::string> lines;
    for (int n = 0; n < m_title.lineCount(); ++n) lines.push_back(m_title.line(n));
    if (lines == m_titleAndTone.titleLines) return;
    m_titleAndTone.titleLines = std::move(lines);
    m_problems.reset();
    emit titleChanged();
    emit problemsChanged();
}

void SongModel::updateTone() {
    std::string tone = m_tone.text();
    if (tone == m_titleAndTone.tone) return;
    m_titleAndTone.tone = std::move(tone);
    m_problems.reset();
    emit toneChanged();
    emit problemsChanged();
}

bool SongModel::eventFilter(QObject* watched, QEvent* event) {
    // A new width or font moves every wrap, and so every line after the first that
    // moved. The editor takes the event after this filter: scan once it has.
    const bool moved = (event->type() == QEvent::Resize && m_memo.width() != m_width) ||
                       event->type() == QEvent::FontChange;
    if (watched == &m_memo && moved && !m_rescanPending) {
        m_width = m_memo.width();
        m_rescanPending = true;
        QTimer::singleShot(0, this, [this] {
            if (m_rescanPending) rescan();
        });
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace lyrane
