#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QTextEdit>
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "song/SongEditors.h"

namespace lyrane {

// The multi-line editor of the main window. It wraps at its width and counts, reads
// and replaces the lines it displays: a wrapped line is several lines, and an empty
// last line is not counted. Its undo is one level, so that Ctrl+Z toggles between the
// text before and after the last change: Undo undoes it and a second Undo restores it.
// A run of typed characters is one change, any other edit one each, and text placed by
// the program leaves nothing to undo. Qt's own undo stack is off.
class MemoEditor : public QPlainTextEdit, public MultiLineEditor {
    Q_OBJECT

public:
    explicit MemoEditor(QWidget* parent = nullptr);

    // MultiLineEditor (text is Shift-JIS bytes).
    int lineCount() const override;
    std::string line(int n) const override;
    void replaceLine(int n, std::string_view text) override;
    void clear() override;
    void scrollLines(int lines) override;
    void setCaret(int position) override;
    bool modified() const override { return m_modified; }
    void setModified(bool modified) override { m_modified = modified; }

    // The whole text as bytes, lines separated by CR LF; placed by the program.
    std::string text() const;
    void setText(std::string_view bytes);

    // The displayed lines as shown (for tests and the layout check).
    QStringList displayedLines() const;

    // Where the bytes of one displayed line stand in the document. The text is shown
    // decoded, so a byte offset of line(n) and a character of the document differ
    // wherever a character takes two bytes.
    struct LinePlaces {
        int position = 0;  // document position of the line's first character
        int length = 0;    // its characters
        // The byte offset of each character and, last, the line's bytes; empty when
        // every character is one byte.
        std::vector<std::size_t> byteStarts;
        // The character holding that byte; the line's end for a byte behind the line.
        int positionOf(std::size_t byteColumn) const;
        // The bytes before position, which is clamped to the line.
        std::size_t byteColumnAt(int position) const;
    };
    LinePlaces linePlaces(int n) const;
    // The displayed line that holds a document position (the line a caret there is
    // on); lines count as lineCount() counts them, so the empty last line is lineCount().
    int lineAt(int position) const;
    // Places in the lines as the commands read them and positions in the document:
    // the position of byte column of displayed line (a column inside a character, or
    // behind the line, gives the position behind that character, or the line's end),
    // and the displayed line and byte column of a position.
    int positionOf(int line, std::size_t byteColumn) const;
    std::pair<int, std::size_t> placeOf(int position) const;
    // Whether the change being made now is typed by the user (a key press or an input
    // method's text), not placed by the program, pasted or dropped.
    bool typing() const { return m_typing; }

    // Characters the user may bring in by typing, pasting or dropping; a line break
    // counts as two. 0: no limit. Text placed by the program is never cut.
    void setCharLimit(int limit) { m_charLimit = limit; }
    int charLimit() const { return m_charLimit; }
    int ansiLength() const;

    // Extra selections drawn over the text in layers, each set on its own and shown
    // together, lower layers first: the marks of bad tokens under the playing note.
    enum class SelectionLayer { Problems, Follow, Count };
    void setSelectionLayer(SelectionLayer layer, QList<QTextEdit::ExtraSelection> selections);
    const QList<QTextEdit::ExtraSelection>& selectionLayer(SelectionLayer layer) const {
        return m_layers[static_cast<std::size_t>(layer)];
    }

    bool canUndo() const { return m_canUndo; }
    void undo();

signals:
    // Every change of the text, the program's own included.
    void changed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct DisplayLine {
        int position;  // document position of its first character
        int length;    // characters, without the paragraph end
    };
    const std::vector<DisplayLine>& displayLines() const;
    int wrapWidth() const;
    void placeByProgram(const std::function<void()>& edit);
    void onContentsChange(int position, int removed, int added);
    int roomFor() const;  // characters the current selection may be replaced with
    QString fitToRoom(const QString& text) const;
    // The characters of text the song can hold; the others are named at the caret.
    QString acceptInput(const QString& text);

    bool m_modified = false;
    int m_charLimit = 0;

    // One-level undo: the text before the last change, and what the text is now.
    QString m_shadow;
    QString m_undoText;
    bool m_canUndo = false;
    bool m_programEdit = false;
    bool m_undoing = false;
    bool m_typing = false;     // inside a key press that types
    bool m_typingRun = false;  // the last change was typed
    int m_typingEnd = 0;       // where the next typed character continues the run

    std::array<QList<QTextEdit::ExtraSelection>, static_cast<std::size_t>(SelectionLayer::Count)>
        m_layers;

    mutable std::vector<DisplayLine> m_lines;
    mutable bool m_linesValid = false;
    mutable int m_linesWidth = -1;
    int m_fontGeneration = 0;
};

}  // namespace lyrane
