#pragma once

#include <QLineEdit>
#include <string>
#include <string_view>

#include "song/SongEditors.h"

namespace lyrane {

// The single-line editor: any characters, a character limit for what the user types
// or pastes (text placed by the program is never cut), and a modified flag set by
// the user's edits and cleared when the program sets the text.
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

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    int m_charLimit = 0;
};

}  // namespace lyrane
