#include "platform/MemoEditor.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>

#include "platform/InputRefusal.h"
#include "platform/PaperColours.h"
#include "platform/ShiftJis.h"

namespace lyrane {

namespace {

// A lone CR or LF is no line break in the editor (only CR LF is); it is kept as a
// visible control picture and given back as the byte it was.
constexpr char16_t kLoneCr = 0x240D;
constexpr char16_t kLoneLf = 0x240A;

QString FromBytes(std::string_view bytes) {
    QString out;
    out.reserve(qsizetype(bytes.size()));
    std::size_t start = 0;
    auto flush = [&](std::size_t end) { out += DecodeShiftJis(bytes.substr(start, end - start)); };
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n') continue;
        flush(i);
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            out += QLatin1Char('\n');
            ++i;
        } else {
            out += QChar(c == '\r' ? kLoneCr : kLoneLf);
        }
        start = i + 1;
    }
    flush(bytes.size());
    return out;
}

std::string ToBytes(QStringView text) {
    std::string out;
    qsizetype start = 0;
    auto flush = [&](qsizetype end) { out += EncodeShiftJis(text.mid(start, end - start)); };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        const char* replacement = u == u'\n' || u == 0x2029 ? "\r\n"
                                  : u == kLoneCr            ? "\r"
                                  : u == kLoneLf            ? "\n"
                                                            : nullptr;
        if (!replacement) continue;
        flush(i);
        out += replacement;
        start = i + 1;
    }
    flush(text.size());
    return out;
}

bool IsTypingKey(const QKeyEvent* event) {
    if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return false;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return true;
    const QString t = event->text();
    return !t.isEmpty() && t.at(0).isPrint();
}

}  // namespace

MemoEditor::MemoEditor(QWidget* parent) : QPlainTextEdit(parent) {
    setUndoRedoEnabled(false);
    UsePaperColours(this);
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    connect(document(), &QTextDocument::contentsChange, this, &MemoEditor::onContentsChange);
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        m_linesValid = false;
        emit changed();
    });
}

int MemoEditor::wrapWidth() const {
    // The width the document is laid out at: the viewport's, as the scroll area will
    // size it, less the document margins. Computed from the geometry so that a
    // window not yet shown counts the same lines it will display.
    int viewportWidth = contentsRect().width();
    if (verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
        viewportWidth -= verticalScrollBar()->sizeHint().width();
    const int margin = int(document()->documentMargin());
    return std::max(1, viewportWidth - 2 * margin);
}

namespace {

// The displayed lines of one block, kept with the block until its text, the width or
// the font changes (Qt's block revisions stand still while its undo is off): placing line after
// line then lays out only the new lines.
struct BlockLines : QTextBlockUserData {
    QString text;
    int width = -1;
    int fontGeneration = -1;
    std::vector<std::pair<int, int>> lines;  // start in the block, length
};

}  // namespace

const std::vector<MemoEditor::DisplayLine>& MemoEditor::displayLines() const {
    const int width = wrapWidth();
    if (m_linesValid && m_linesWidth == width) return m_lines;
    m_lines.clear();
    const QFont font = document()->defaultFont();
    QTextOption option = document()->defaultTextOption();
    option.setWrapMode(wordWrapMode());
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        auto* cache = static_cast<BlockLines*>(block.userData());
        if (!cache) {
            cache = new BlockLines;
            block.setUserData(cache);  // the block owns it
        }
        const QString text = block.text();
        if (cache->text != text || cache->width != width ||
            cache->fontGeneration != m_fontGeneration) {
            cache->lines.clear();
            if (text.isEmpty()) {
                cache->lines.emplace_back(0, 0);
            } else {
                QTextLayout layout(text, font);
                layout.setTextOption(option);
                layout.setCacheEnabled(false);
                layout.beginLayout();
                for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
                    l.setLineWidth(width);
                    cache->lines.emplace_back(l.textStart(), l.textLength());
                }
                layout.endLayout();
            }
            cache->text = text;
            cache->width = width;
            cache->fontGeneration = m_fontGeneration;
        }
        for (const auto& [start, length] : cache->lines)
            m_lines.push_back({block.position() + start, length});
    }
    m_linesValid = true;
    m_linesWidth = width;
    return m_lines;
}

int MemoEditor::lineCount() const {
    const auto& lines = displayLines();
    int n = int(lines.size());
    if (n > 0 && lines.back().length == 0) --n;  // an empty last line is not counted
    return n;
}

QStringList MemoEditor::displayedLines() const {
    QStringList out;
    const QString all = toPlainText();
    const auto& lines = displayLines();
    for (int i = 0; i < lineCount(); ++i) out << all.mid(lines[i].position, lines[i].length);
    return out;
}

std::string MemoEditor::line(int n) const {
    const auto& lines = displayLines();
    if (n < 0 || n >= int(lines.size())) return {};
    QTextCursor c(document());
    c.setPosition(lines[n].position);
    c.setPosition(lines[n].position + lines[n].length, QTextCursor::KeepAnchor);
    QString s = c.selectedText();
    s.replace(QChar(0x2029), QLatin1Char('\n'));
    return ToBytes(s);
}

void MemoEditor::placeByProgram(const std::function<void()>& edit) {
    const bool was = m_programEdit;
    m_programEdit = true;
    edit();
    m_programEdit = was;
    m_shadow = toPlainText();
    m_canUndo = false;
    m_typingRun = false;
}

void MemoEditor::replaceLine(int n, std::string_view text) {
    const auto& lines = displayLines();
    if (n < 0 || n >= int(lines.size())) return;
    const DisplayLine target = lines[n];
    placeByProgram([&] {
        QTextCursor c(document());
        c.setPosition(target.position);
        c.setPosition(target.position + target.length, QTextCursor::KeepAnchor);
        c.insertText(FromBytes(text));
    });
    // Replacing a line changes the song's text, so the song has unsaved changes.
    m_modified = true;
}

void MemoEditor::clear() {
    placeByProgram([this] { QPlainTextEdit::clear(); });
    m_modified = false;
}

void MemoEditor::setText(std::string_view bytes) {
    placeByProgram([&] { setPlainText(FromBytes(bytes)); });
    m_modified = false;
}

std::string MemoEditor::text() const {
    return ToBytes(toPlainText());
}

void MemoEditor::scrollLines(int lines) {
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->value() + lines);
}

void MemoEditor::setCaret(int position) {
    QTextCursor c = textCursor();
    c.setPosition(std::clamp(position, 0, document()->characterCount() - 1));
    setTextCursor(c);
}

namespace {
// The bytes one character of the text takes in line(n).
std::size_t ByteSize(QStringView character) {
    return character.size() == 1 && character[0].unicode() < 0x80 ? 1 : ToBytes(character).size();
}
}  // namespace

MemoEditor::LinePlaces MemoEditor::linePlaces(int n) const {
    const auto& lines = displayLines();
    LinePlaces places;
    if (n < 0 || n >= int(lines.size())) {
        places.position = document()->characterCount() - 1;
        return places;
    }
    places.position = lines[n].position;
    places.length = lines[n].length;
    QTextCursor c(document());
    c.setPosition(places.position);
    c.setPosition(places.position + places.length, QTextCursor::KeepAnchor);
    const QString text = c.selectedText();
    std::size_t bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype size = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const std::size_t b = ByteSize(QStringView(text).mid(i, size));
        if (b != 1 && places.byteStarts.empty()) {
            // The first character of more than one byte: offsets from here on.
            for (qsizetype k = 0; k < i; ++k) places.byteStarts.push_back(std::size_t(k));
        }
        if (!places.byteStarts.empty() || b != 1) {
            places.byteStarts.push_back(bytes);
            if (size == 2) places.byteStarts.push_back(bytes);  // the low surrogate
        }
        bytes += b;
        i += size - 1;
    }
    if (!places.byteStarts.empty()) places.byteStarts.push_back(bytes);
    return places;
}

int MemoEditor::LinePlaces::positionOf(std::size_t byteColumn) const {
    if (byteStarts.empty()) return position + int(std::min<std::size_t>(byteColumn, length));
    if (byteColumn >= byteStarts.back()) return position + length;
    // The last character that starts at or before the byte; of a surrogate pair, its
    // first half.
    const auto it = std::upper_bound(byteStarts.begin(), byteStarts.end() - 1, byteColumn);
    auto k = std::size_t(it - byteStarts.begin()) - 1;
    while (k > 0 && byteStarts[k - 1] == byteStarts[k]) --k;
    return position + int(k);
}

std::size_t MemoEditor::LinePlaces::byteColumnAt(int at) const {
    const int offset = std::clamp(at - position, 0, length);
    return byteStarts.empty() ? std::size_t(offset) : byteStarts[std::size_t(offset)];
}

int MemoEditor::lineAt(int position) const {
    const auto& lines = displayLines();
    const auto it = std::upper_bound(lines.begin(), lines.end(), position,
                                     [](int p, const DisplayLine& l) { return p < l.position; });
    return std::max(0, int(it - lines.begin()) - 1);
}

int MemoEditor::ansiLength() const {
    return AnsiLength(toPlainText());
}

void MemoEditor::onContentsChange(int position, int /*removed*/, int added) {
    if (m_programEdit || m_undoing) return;
    const bool continuesRun = m_typing && m_typingRun && position == m_typingEnd;
    if (!continuesRun) {
        m_undoText = m_shadow;
        m_canUndo = true;
    }
    m_typingRun = m_typing;
    m_typingEnd = position + added;
    m_shadow = toPlainText();
    m_modified = true;
}

void MemoEditor::undo() {
    if (!m_canUndo) return;
    const QString before = m_shadow;
    const QString restored = m_undoText;
    m_undoing = true;
    QTextCursor c(document());
    c.select(QTextCursor::Document);
    c.insertText(restored);
    m_undoing = false;
    // The caret goes behind the restored part: the end of the first difference.
    qsizetype prefix = 0;
    while (prefix < before.size() && prefix < restored.size() && before[prefix] == restored[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < before.size() - prefix && suffix < restored.size() - prefix &&
           before[before.size() - 1 - suffix] == restored[restored.size() - 1 - suffix])
        ++suffix;
    QTextCursor caret = textCursor();
    caret.setPosition(int(restored.size() - suffix));
    setTextCursor(caret);
    m_undoText = before;  // a second Undo restores the change
    m_shadow = toPlainText();
    m_canUndo = true;
    m_typingRun = false;
    m_modified = true;
}

int MemoEditor::roomFor() const {
    if (m_charLimit <= 0) return INT32_MAX;
    QString selected = textCursor().selectedText();
    return m_charLimit - (ansiLength() - AnsiLength(selected));
}

QString MemoEditor::fitToRoom(const QString& text) const {
    const int room = roomFor();
    return room == INT32_MAX ? text : FitToRoom(text, room);
}

QString MemoEditor::acceptInput(const QString& text) {
    ShiftJisInput input = AcceptShiftJis(text);
    ShowRefusedCharacters(this, viewport()->mapTo(this, cursorRect().bottomLeft()), input.refused);
    return std::move(input.accepted);
}

void MemoEditor::keyPressEvent(QKeyEvent* event) {
    if (!IsTypingKey(event)) {
        m_typingRun = m_typingRun && event->key() >= Qt::Key_Shift && event->key() <= Qt::Key_Alt;
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // A character the song cannot hold is refused, as one beyond the limit is.
    const QString typed = enter ? QStringLiteral("\n") : acceptInput(event->text());
    if (typed.isEmpty() || (m_charLimit > 0 && AnsiLength(typed) > roomFor())) {
        event->accept();  // refused: the editor is full
        return;
    }
    m_typing = true;
    if (!enter && typed != event->text()) {
        // Typed in its JIS form: the character goes in as the song holds it.
        QKeyEvent songForm(event->type(), event->key(), event->modifiers(), typed,
                           event->isAutoRepeat(), std::uint16_t(event->count()));
        QPlainTextEdit::keyPressEvent(&songForm);
    } else if (enter) {
        // A plain line break whatever the modifiers (Shift+Enter would insert U+2028).
        QTextCursor c = textCursor();
        c.insertText(QStringLiteral("\n"));
        setTextCursor(c);
        ensureCursorVisible();
        event->accept();
    } else {
        QPlainTextEdit::keyPressEvent(event);
    }
    m_typing = false;
}

void MemoEditor::inputMethodEvent(QInputMethodEvent* event) {
    if (!event->commitString().isEmpty()) {
        event->setCommitString(fitToRoom(acceptInput(event->commitString())),
                               event->replacementStart(), event->replacementLength());
    }
    m_typing = !event->commitString().isEmpty();
    QPlainTextEdit::inputMethodEvent(event);
    m_typing = false;
}

bool MemoEditor::canInsertFromMimeData(const QMimeData* source) const {
    // Dropped files are the window's business, never text for the editor.
    if (source->hasUrls()) return false;
    return source->hasText();
}

void MemoEditor::insertFromMimeData(const QMimeData* source) {
    if (!source || source->hasUrls() || !source->hasText()) return;
    QString text = source->text();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QString fitted = fitToRoom(acceptInput(text));
    // Nothing of it goes in: refused whole, and the selection stays.
    if (fitted.isEmpty() && !text.isEmpty()) return;
    m_typingRun = false;
    QTextCursor c = textCursor();
    c.insertText(fitted);
    setTextCursor(c);
    ensureCursorVisible();
}

void MemoEditor::contextMenuEvent(QContextMenuEvent* event) {
    // The standard menu, with our one-level Undo in place of Qt's Undo and Redo.
    std::unique_ptr<QMenu> menu(createStandardContextMenu(event->pos()));
    for (QAction* a : menu->actions()) {
        if (a->objectName() == QLatin1String("edit-redo")) {
            menu->removeAction(a);
        } else if (a->objectName() == QLatin1String("edit-undo")) {
            a->disconnect();
            a->setEnabled(m_canUndo && !isReadOnly());
            connect(a, &QAction::triggered, this, &MemoEditor::undo);
        }
    }
    menu->exec(event->globalPos());
}

void MemoEditor::setSelectionLayer(SelectionLayer layer,
                                   QList<QTextEdit::ExtraSelection> selections) {
    m_layers[static_cast<std::size_t>(layer)] = std::move(selections);
    QList<QTextEdit::ExtraSelection> all;
    for (const auto& l : m_layers) all += l;
    setExtraSelections(all);
}

void MemoEditor::resizeEvent(QResizeEvent* event) {
    m_linesValid = false;
    QPlainTextEdit::resizeEvent(event);
}

void MemoEditor::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        m_linesValid = false;
        ++m_fontGeneration;
    }
    QPlainTextEdit::changeEvent(event);
}

// ---- Places: displayed line and byte column against document positions

int MemoEditor::positionOf(int line, std::size_t byteColumn) const {
    if (line < 0) return 0;
    const LinePlaces places = linePlaces(line);
    int at = places.positionOf(byteColumn);
    // A column inside a character: behind it (behind both halves of a surrogate pair).
    while (at < places.position + places.length && places.byteColumnAt(at) < byteColumn) ++at;
    return at;
}

std::pair<int, std::size_t> MemoEditor::placeOf(int position) const {
    const int n = lineAt(position);
    return {n, linePlaces(n).byteColumnAt(position)};
}

}  // namespace lyrane
