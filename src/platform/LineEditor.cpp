#include "platform/LineEditor.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QValidator>
#include <memory>

#include "platform/InputRefusal.h"
#include "platform/PaperColours.h"
#include "platform/ShiftJis.h"

namespace lyrane {

namespace {

// Refuses an edit that would take the text beyond the limit or bring in a character
// the song cannot hold. Every way text comes in is cut and filtered before it gets
// here (LineEditor::insertUserText); this only guards what slips past. Qt runs it on
// the user's edits only, so a longer text set by the program stays whole.
class InputValidator : public QValidator {
public:
    InputValidator(const int& limit, QObject* parent) : QValidator(parent), m_limit(limit) {}
    State validate(QString& input, int& /*pos*/) const override {
        if (m_limit > 0 && AnsiLength(input) > m_limit) return Invalid;
        return AcceptShiftJis(input).refused.isEmpty() ? Acceptable : Invalid;
    }

private:
    const int& m_limit;
};

bool IsTyping(const QKeyEvent* event) {
    const QString typed = event->text();
    return !typed.isEmpty() && typed.at(0).isPrint() &&
           !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
}

}  // namespace

LineEditor::LineEditor(QWidget* parent) : QLineEdit(parent) {
    setValidator(new InputValidator(m_charLimit, this));
    UsePaperColours(this);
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

QString LineEditor::fitUserText(const QString& text) {
    const ShiftJisInput input = AcceptShiftJis(text);
    ShowRefusedCharacters(this, cursorRect().bottomLeft(), input.refused);
    if (m_charLimit <= 0) return input.accepted;
    // A text the program placed may be longer than the limit: then nothing more fits.
    const int kept = AnsiLength(QLineEdit::text()) - AnsiLength(selectedText());
    return FitToRoom(input.accepted, m_charLimit - kept);
}

bool LineEditor::insertUserText(const QString& text) {
    const QString fitted = fitUserText(text);
    if (fitted.isEmpty()) return false;  // nothing goes in: the text and its flag stay
    insert(fitted);
    return true;
}

void LineEditor::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Paste)) {
        // Cut to fit, as the title's limit cuts a paste.
        insertUserText(QGuiApplication::clipboard()->text());
        event->accept();
        return;
    }
    if (IsTyping(event)) {
        insertUserText(event->text());
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void LineEditor::inputMethodEvent(QInputMethodEvent* event) {
    if (!event->commitString().isEmpty())
        event->setCommitString(fitUserText(event->commitString()), event->replacementStart(),
                               event->replacementLength());
    QLineEdit::inputMethodEvent(event);
}

void LineEditor::dropEvent(QDropEvent* event) {
    const QMimeData* mime = event->mimeData();
    if (!mime || !mime->hasText()) {
        QLineEdit::dropEvent(event);
        return;
    }
    // The text as it goes in, dropped where the user let go of it.
    QMimeData fitted;
    setCursorPosition(cursorPositionAt(event->position().toPoint()));
    fitted.setText(fitUserText(mime->text()));
    if (fitted.text().isEmpty()) {
        event->ignore();
        return;
    }
    QDropEvent copy(event->position(), event->possibleActions(), &fitted, event->buttons(),
                    event->modifiers(), event->type());
    copy.setDropAction(event->dropAction());
    QLineEdit::dropEvent(&copy);
    event->setDropAction(copy.dropAction());
    event->setAccepted(copy.isAccepted());
}

void LineEditor::mouseReleaseEvent(QMouseEvent* event) {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (event->button() == Qt::MiddleButton && clipboard->supportsSelection() && !isReadOnly()) {
        // The selection pasted with the middle button, through the same door.
        setCursorPosition(cursorPositionAt(event->position().toPoint()));
        insertUserText(clipboard->text(QClipboard::Selection));
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void LineEditor::contextMenuEvent(QContextMenuEvent* event) {
    // Qt's many-level undo and redo have no place here; Paste goes through the limit.
    std::unique_ptr<QMenu> menu(createStandardContextMenu());
    for (QAction* a : menu->actions()) {
        if (a->objectName() == QLatin1String("edit-undo") ||
            a->objectName() == QLatin1String("edit-redo")) {
            menu->removeAction(a);
        } else if (a->objectName() == QLatin1String("edit-paste")) {
            a->disconnect();
            connect(a, &QAction::triggered, this,
                    [this] { insertUserText(QGuiApplication::clipboard()->text()); });
        }
    }
    menu->exec(event->globalPos());
}

}  // namespace lyrane
