// The edit commands: Undo, Cut, Copy and Paste for the two multi-line editors, and
// the title line limit.
#include <QAction>

#include "app/TMainform.h"
#include "song/Messages.h"

namespace lyrane {

MemoEditor* TMainform::focusedSongEditor() const {
    if (Memo1->hasFocus()) return Memo1;
    if (TrackName->hasFocus()) return TrackName;
    return nullptr;
}

void TMainform::EditE1Click() {
    // Only Memo1's state counts, whatever has the focus.
    UndoU1->setEnabled(Memo1->canUndo());
}

void TMainform::UndoU1Click() {
    if (MemoEditor* editor = focusedSongEditor()) editor->undo();
}

void TMainform::CutC1Click() {
    if (MemoEditor* editor = focusedSongEditor()) editor->cut();
}

void TMainform::CopyC1Click() {
    if (MemoEditor* editor = focusedSongEditor()) editor->copy();
}

void TMainform::PasteP1Click() {
    if (MemoEditor* editor = focusedSongEditor()) {
        editor->paste();
        // The title warning may have taken the focus during the paste.
        editor->setFocus(Qt::OtherFocusReason);
    }
}

void TMainform::TrackNameChange() {
    if (TrackName->lineCount() >= 10) m_dialogs.information(msg::kTitleNineLines);
}

}  // namespace lyrane
