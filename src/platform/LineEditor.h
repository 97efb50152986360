#pragma once

#include <QLineEdit>
#include <string>
#include <string_view>

#include "song/SongEditors.h"

namespace lyrane {

// The single-line editor: any character the song can hold, a character limit for what
// the user types, pastes or drops (cut to fit; text placed by the program is never
// cut), and a modified flag set by the user's edits and cleared when the program sets
// the text. Characters Shift-JIS cannot write are refused and named at the caret.
class LineEditor : public QLineEdit, public SingleLineEditor {
    Q_OBJECT

public:
    explicit LineEditor(QWidget* parent = nullptr);

    std::string text() const override;  // Shift-JIS bytes
    void setText(std::string_view text) override;
    bool modified() const override { return isModified(); }
    void setModified(bool modified) override { QLineEdit::setModified(modified); }

    void setCharLimit(int limit);
    int charLimit() const { return m_charLimit; }

    // Inserts text the user brings in at the caret, over the selection: without the
    // characters the song cannot hold, cut to the room left. False when nothing of it
    // went in (then nothing changed).
    bool insertUserText(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QString fitUserText(const QString& text);

    int m_charLimit = 0;
};

}  // namespace lyrane
