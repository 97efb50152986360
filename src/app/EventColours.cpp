/*
 * Colours the event text from the song model's tokens. Each change the model reports is noted in
 * m_changes, which later calls apply(); that brings the paragraph list up to date and colours the
 * paragraphs marked fresh. Colours are set as layout formats on a text block, so the document's
 * text is left as it is.
 */
#include "app/EventColours.h"

#include <QTextBlock>
#include <QTextDocument>

#include "app/SongModel.h"
#include "platform/BlockFormats.h"
#include "platform/MemoEditor.h"

namespace lyrane {

namespace {

QTextLayout::FormatRange Range(int start, int length, const QColor& colour) {
    QTextLayout::FormatRange range;
    range.start = start;
    range.length = length;
    range.format.setForeground(colour);
    return range;
}

}  // namespace

EventColours::EventColours(const SongModel& model, MemoEditor& memo, QObject* parent)
    : QObject(parent), m_model(model), m_memo(memo), m_changes(this, [this] { apply(); }) {
    connect(&model, &SongModel::eventsChanged, this,
            [this](int first, int removed, int added) { m_changes.note(first, removed, added); });
    // Counts the paragraphs already in the model as added, so that text present before the
    // connection is coloured too.
    m_changes.note(0, 0, static_cast<int>(model.events().paragraphCount()));
}

void EventColours::apply() {
    const std::vector<bool> fresh = m_changes.takeInto(m_paragraphs);
    for (std::size_t i = 0; i < fresh.size(); ++i)
        if (fresh[i]) colour(static_cast<int>(i));
}

void EventColours::colour(int paragraph) {
    const LiveTimeline& events = m_model.events();
    const QTextBlock block = m_memo.document()->findBlockByNumber(paragraph);
    // The number must exist in both the document and the model; otherwise the paragraph is passed
    // over.
    if (!block.isValid() || std::size_t(paragraph) >= events.paragraphCount()) return;
    const auto p = static_cast<std::size_t>(paragraph);
    QList<QTextLayout::FormatRange> ranges;
    const int firstLine = events.firstLine(p);
    const auto& lines = events.lines(p);
    int placesOf = -1;
    MemoEditor::LinePlaces places;
    // Keeps the places of the last line asked for, so neighbouring tokens on one line share a
    // lookup. The reference holds until another line is asked for.
    auto placesFor = [&](int line) -> const MemoEditor::LinePlaces& {
        if (placesOf != line) {
            placesOf = line;
            places = m_memo.linePlaces(firstLine + line);
        }
        return places;
    };
    // A displayed line that begins with a slash is a comment, also when it is the
    // second half of a wrapped line.
    for (std::size_t n = 0; n < lines.size(); ++n) {
        if (lines[n].empty() || lines[n].front() != '/') continue;
        const MemoEditor::LinePlaces& at = placesFor(int(n));
        // Format ranges count from the start of the block: a line at 120 in a block at 100 starts
        // at 20.
        ranges.append(Range(at.position - block.position(), at.length, CommentColour()));
    }
    for (const TimelineToken& token : events.tokens(p)) {
        if (!token.playable()) continue;
        const MemoEditor::LinePlaces& at = placesFor(token.line);
        const int from = at.positionOf(token.column);
        const int to = at.positionOf(token.column + token.size);
        if (to > from)
            ranges.append(Range(from - block.position(), to - from,
                                token.isRest() ? RestColour() : NoteColour()));
    }
    SetBlockFormats(block, ranges);
}

}  // namespace lyrane
