/*
 * Underlines problems in the event editor, the title editor and the tone field, and shows the
 * reason as a tool tip. Signals from the model, scrolling and resizing are only noted in
 * m_changes, whose callback apply() then does the marking. Event marks are rebuilt on each pass
 * for the lines around the view, while title and tone are redone only when their flags are set.
 * Each text mark carries its tip in its own format, and eventFilter() finds it there through
 * MarkAt() when the mouse rests on the text.
 */
#include "app/ProblemMarks.h"

#include <QHelpEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QToolTip>
#include <algorithm>
#include <utility>

#include "app/SongModel.h"
#include "platform/LineEditor.h"
#include "platform/MemoEditor.h"
#include "platform/WavyUnderline.h"
#include "song/Messages.h"

namespace lyrane {

namespace {

QString Text(std::string_view utf8) {
    // The size is passed along because a string_view need not end in a null character.
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

QString TokenToolTip(TokenProblem problem) {
    return Text(msg::kDataError) + QStringLiteral(": ") + Text(ExplainTokenProblem(problem));
}

QTextEdit::ExtraSelection Mark(const MemoEditor& editor, int from, int to, const QString& tip) {
    QTextCursor cursor(editor.document());
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    return {cursor, ProblemMarks::MarkFormat(tip)};
}

}  // namespace

ProblemMarks::ProblemMarks(const SongModel& model, MemoEditor& memo, MemoEditor& title,
                           LineEditor& tone, QObject* parent)
    : QObject(parent),
      m_model(model),
      m_memo(memo),
      m_title(title),
      m_tone(tone),
      m_toneMark(new WavyUnderline(&tone, MarkColour())),
      m_changes(this, [this] { apply(); }) {
    connect(&model, &SongModel::eventsChanged, this, [this](int first, int removed, int added) {
        // These marks were placed for the text as it was when markUnwritable() ran, so a change of
        // the events drops them.
        m_unwritable.clear();
        m_changes.note(first, removed, added);
    });
    connect(&model, &SongModel::titleChanged, this, [this] {
        m_titleChanged = true;
        m_changes.noteOther();
    });
    connect(&model, &SongModel::toneChanged, this, [this] {
        m_toneChanged = true;
        m_changes.noteOther();
    });
    // What is in view changes with scrolling and with the editor's size.
    connect(memo.verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { m_changes.noteOther(); });
    memo.viewport()->installEventFilter(this);
    title.viewport()->installEventFilter(this);
    // Notes all existing paragraphs as added, so that text present before this object was made
    // gets its marks too.
    m_changes.note(0, 0, static_cast<int>(model.events().paragraphCount()));
}

QTextCharFormat ProblemMarks::MarkFormat(const QString& toolTip) {
    QTextCharFormat format;
    format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    format.setUnderlineColor(MarkColour());
    format.setToolTip(toolTip);
    return format;
}

void ProblemMarks::apply() {
    // Dropped first: the marking below reads the model's present state, so it covers whatever was
    // noted up to here.
    m_changes.discard();
    markEvents();
    // The flag is read and cleared in one step. Events have no such flag, since scrolling alone
    // already calls for new marks.
    if (std::exchange(m_titleChanged, false)) markTitle();
    if (std::exchange(m_toneChanged, false)) markTone();
}

void ProblemMarks::markEvents() {
    // The displayed lines in view, and a screenful above and below, so that scrolling a
    // little shows marks at once.
    const QRect view = m_memo.viewport()->rect();
    const int topLine = m_memo.lineAt(m_memo.cursorForPosition(view.topLeft()).position());
    const int bottomLine = m_memo.lineAt(m_memo.cursorForPosition(view.bottomRight()).position());
    const int span = std::max(1, bottomLine - topLine + 1);
    const int firstShown = std::max(0, topLine - span);
    const int lastShown = bottomLine + span;

    QList<QTextEdit::ExtraSelection> marks;
    const LiveTimeline& events = m_model.events();
    for (std::size_t p = 0; p < events.paragraphCount(); ++p) {
        const int firstLine = events.firstLine(p);
        if (firstLine > lastShown) break;
        const auto lines = static_cast<int>(events.lines(p).size());
        if (firstLine + lines <= firstShown) continue;
        int placesOf = -1;
        MemoEditor::LinePlaces places;
        for (const TimelineToken& token : events.tokens(p)) {
            // A token's line counts from the start of its paragraph; the editor needs it from the
            // start of the text.
            const int line = firstLine + token.line;
            if (token.playable() || line < firstShown || line > lastShown) continue;
            // Tokens of one line follow each other, so its places are fetched once and reused
            // until the line changes.
            if (placesOf != line) {
                placesOf = line;
                places = m_memo.linePlaces(line);
            }
            const std::string& text = events.lines(p)[static_cast<std::size_t>(token.line)];
            const std::size_t shown =
                ShownTokenSize(std::string_view(text).substr(token.column, token.size));
            const int from = places.positionOf(token.column);
            // A mark covers at least one character, or there would be nothing to underline or
            // point at. The end is then held to the end of the line, so the underline cannot run
            // into the next one.
            const int to = std::max(places.positionOf(token.column + shown), from + 1);
            marks.append(Mark(m_memo, from, std::min(to, places.position + places.length),
                              TokenToolTip(token.problem)));
        }
    }
    // Added last, so where both kinds cover a character, MarkAt() finds the token's own problem
    // first. The list itself is kept for the next pass, which replaces the whole layer.
    marks.append(m_unwritable);
    m_memo.setSelectionLayer(MemoEditor::SelectionLayer::Problems, std::move(marks));
}

void ProblemMarks::markUnwritable(const std::vector<UnwritableNote>& notes) {
    // The new notes replace the earlier ones, so an empty list removes these marks. They are made
    // for all the notes, in view or not, because scrolling does not compute them again.
    m_unwritable.clear();
    const QString tip = Text(msg::kTransposeOutOfRange);
    for (const UnwritableNote& note : notes) {
        const MemoEditor::LinePlaces places = m_memo.linePlaces(note.line);
        const std::string line = m_memo.line(note.line);
        const std::size_t shown =
            ShownTokenSize(std::string_view(line).substr(note.column, note.size));
        const int from = places.positionOf(note.column);
        m_unwritable.append(
            Mark(m_memo, from, std::max(places.positionOf(note.column + shown), from + 1), tip));
    }
    markEvents();
}

void ProblemMarks::markTitle() {
    // Every line from the tenth on is one too many.
    QList<QTextEdit::ExtraSelection> marks;
    const QString tip = Text(msg::kTitleNineLines);
    for (int n = int(kMaxPlayableTitleLines); n < m_model.titleLineCount(); ++n) {
        const MemoEditor::LinePlaces places = m_title.linePlaces(n);
        // An empty line has no character to underline and gets no mark, though it still counts as
        // a line.
        if (places.length > 0)
            marks.append(Mark(m_title, places.position, places.position + places.length, tip));
    }
    m_title.setSelectionLayer(MemoEditor::SelectionLayer::Problems, std::move(marks));
}

void ProblemMarks::markTone() {
    const bool bad = m_model.toneProblem().has_value();
    m_toneMark->setVisible(bad);
    m_tone.setToolTip(bad ? Text(msg::kToneOutOfRange) : QString());
}

QString ProblemMarks::MarkAt(const MemoEditor& editor, int position) {
    const auto& marks = editor.selectionLayer(MemoEditor::SelectionLayer::Problems);
    for (const QTextEdit::ExtraSelection& mark : marks) {
        // The end is exclusive: a mark from 5 to 8 answers for positions 5, 6 and 7. Where marks
        // overlap, the first in the layer wins.
        if (position >= mark.cursor.selectionStart() && position < mark.cursor.selectionEnd())
            return mark.format.toolTip();
    }
    return {};
}

bool ProblemMarks::eventFilter(QObject* watched, QEvent* event) {
    // Only noted here; the event still goes on to the base class below.
    if (event->type() == QEvent::Resize && watched == m_memo.viewport()) m_changes.noteOther();
    if (event->type() != QEvent::ToolTip) return QObject::eventFilter(watched, event);
    MemoEditor* editor = watched == m_memo.viewport()    ? &m_memo
                         : watched == m_title.viewport() ? &m_title
                                                         : nullptr;
    if (!editor) return QObject::eventFilter(watched, event);
    auto* help = static_cast<QHelpEvent*>(event);
    // The character under the mouse: the one before the nearest caret place when the
    // mouse is left of that place.
    const QTextCursor caret = editor->cursorForPosition(help->pos());
    int position = caret.position();
    // Over the right half of character 4 the nearest caret place is 5, which lies right of the
    // mouse, so the position steps back to 4. Over its left half the place is already 4 and stays.
    // Left of the text's first place this gives -1, which lies in no mark.
    if (help->pos().x() < editor->cursorRect(caret).center().x()) --position;
    const QString tip = MarkAt(*editor, position);
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), tip, editor->viewport());
    // Handled here even without a tip, so the viewport does not process the tool tip event as
    // well.
    return true;
}

}  // namespace lyrane
