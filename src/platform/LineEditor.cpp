#include "platform/LineEditor.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QValidator>
#include <memory>

#include "platform/ShiftJis.h"

namespace lyrane {

namespace {

// Refuses an edit that would take the text beyond the limit. Qt runs it on the
// user's edits only, so a longer text set by the program stays whole.
class LimitValidator : public QValidator {
public:
    LimitValidator(const int& limit, QObject* parent) : QValidator(parent), m_limit(limit) {}
    State validate(QString& input, int& /*pos*/) const override {
        return m_limit <= 0 || AnsiLength(input) <= m_limit ? Acceptable : Invalid;
    }

private:
    const int& m_limit;
};

}  // namespace

LineEditor::LineEditor(QWidget* parent) : QLineEdit(parent) {
    setValidator(new LimitValidator(m_charLimit, this));
}

void LineEditor::setCharLimit(int limit) {
    m_charLimit = limit;
}

std::string LineEditor::text() const {
    return EncodeShiftJis(QLineEdit::text());
}

void LineEditor::setText(std::string_view text) {
    QLineEdit::setText(DecodeShiftJis(text));
}

void LineEditor::keyPressEvent(QKeyEvent* event) {
    // A text the program placed may be longer than the limit: then typing adds nothing.
    const QString typed = event->text();
    const bool typing = !typed.isEmpty() && typed.at(0).isPrint() &&
                        !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
    if (typing && m_charLimit > 0) {
        const int kept = AnsiLength(QLineEdit::text()) - AnsiLength(selectedText());
        if (kept + AnsiLength(typed) > m_charLimit) {
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void LineEditor::contextMenuEvent(QContextMenuEvent* event) {
    // Qt's many-level undo and redo have no place here.
    std::unique_ptr<QMenu> menu(createStandardContextMenu());
    for (QAction* a : menu->actions()) {
        if (a->objectName() == QLatin1String("edit-undo") ||
            a->objectName() == QLatin1String("edit-redo"))
            menu->removeAction(a);
    }
    menu->exec(event->globalPos());
}

}  // namespace lyrane
