#include "app/ProblemMarks.h"

#include <QHelpEvent>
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
    connect(&model, &SongModel::eventsChanged, this,
            [this](int first, int removed, int added) { m_changes.note(first, removed, added); });
    connect(&model, &SongModel::titleChanged, this, [this] {
        m_titleChanged = true;
        m_changes.noteOther();
    });
    connect(&model, &SongModel::toneChanged, this, [this] {
        m_toneChanged = true;
        m_changes.noteOther();
    });
    memo.viewport()->installEventFilter(this);
    title.viewport()->installEventFilter(this);
    m_changes.note(0, 0, static_cast<int>(model.events().paragraphCount()));
}

QTextCharFormat ProblemMarks::MarkFormat(const QString& toolTip) {
    QTextCharFormat format;
    format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    format.setUnderlineColor(MarkColour());
    format.setToolTip(toolTip);
    return format;
}

QList<QTextEdit::ExtraSelection> ProblemMarks::paragraphMarks(int paragraph) const {
    QList<QTextEdit::ExtraSelection> marks;
    const LiveTimeline& events = m_model.events();
    const auto p = static_cast<std::size_t>(paragraph);
    if (events.lines(p).empty()) return marks;
    const int firstLine = events.firstLine(p);
    int placesOf = -1;
    MemoEditor::LinePlaces places;
    for (const TimelineToken& token : events.tokens(p)) {
        if (token.playable()) continue;
        if (placesOf != token.line) {
            placesOf = token.line;
            places = m_memo.linePlaces(firstLine + token.line);
        }
        const std::string& line = events.lines(p)[static_cast<std::size_t>(token.line)];
        const std::size_t shown =
            ShownTokenSize(std::string_view(line).substr(token.column, token.size));
        const int from = places.positionOf(token.column);
        const int to = std::max(places.positionOf(token.column + shown), from + 1);
        marks.append(Mark(m_memo, from, std::min(to, places.position + places.length),
                          TokenToolTip(token.problem)));
    }
    return marks;
}

void ProblemMarks::apply() {
    const std::vector<bool> fresh = m_changes.takeInto(m_byParagraph);
    bool changed = false;
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        if (!fresh[i]) continue;
        m_byParagraph[i] = paragraphMarks(static_cast<int>(i));
        changed = true;
    }
    if (changed || fresh.size() != m_lastParagraphs) {
        m_lastParagraphs = fresh.size();
        QList<QTextEdit::ExtraSelection> all;
        all.reserve(qsizetype(m_model.events().problemCount()));
        for (const auto& marks : m_byParagraph) all += marks;
        m_memo.setSelectionLayer(MemoEditor::SelectionLayer::Problems, std::move(all));
    }
    if (std::exchange(m_titleChanged, false)) markTitle();
    if (std::exchange(m_toneChanged, false)) markTone();
}

void ProblemMarks::markTitle() {
    // Every line from the tenth on is one too many.
    QList<QTextEdit::ExtraSelection> marks;
    const QString tip = Text(msg::kTitleNineLines);
    for (int n = int(kMaxPlayableTitleLines); n < m_model.titleLineCount(); ++n) {
        const MemoEditor::LinePlaces places = m_title.linePlaces(n);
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
        if (position >= mark.cursor.selectionStart() && position < mark.cursor.selectionEnd())
            return mark.format.toolTip();
    }
    return {};
}

bool ProblemMarks::eventFilter(QObject* watched, QEvent* event) {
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
    if (help->pos().x() < editor->cursorRect(caret).center().x()) --position;
    const QString tip = MarkAt(*editor, position);
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), tip, editor->viewport());
    return true;
}

}  // namespace lyrane
