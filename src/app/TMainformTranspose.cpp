// Transpose: the notes of Memo1's selection, or every note of the song, moved by the
// semitones the dialog gives. Only note names change, two ASCII characters each, so
// every other character keeps its place; the names are replaced in one edit of Memo1,
// which its one level of Undo takes back whole.
#include <QTextCursor>
#include <string>
#include <utility>
#include <vector>

#include "app/ProblemMarks.h"
#include "app/TMainform.h"
#include "platform/ShiftJis.h"
#include "song/Messages.h"
#include "song/Timeline.h"
#include "song/Transpose.h"

namespace lyrane {

void TMainform::TransposeSong() {
    const QTextCursor selection = Memo1->textCursor();
    const auto semitones = m_dialogs.transposeBy({selection.hasSelection()});
    if (!semitones) return;

    // The selection as the commands read the song: displayed lines and bytes in them.
    std::optional<TextRange> range;
    if (selection.hasSelection()) {
        const auto [fromLine, fromColumn] = Memo1->placeOf(selection.selectionStart());
        const auto [toLine, toColumn] = Memo1->placeOf(selection.selectionEnd());
        range = TextRange{{fromLine, fromColumn}, {toLine, toColumn}};
    }
    const Song song = SongFromEditors(*this);
    const auto moved = TransposeEvents(song.eventLines, *semitones, range);
    if (!moved) {
        // Nothing changes; each note that cannot move is marked and listed as the
        // Problems window lists a bad one.
        m_problemMarks->markUnwritable(moved.error());
        QString details;
        for (const UnwritableNote& note : moved.error()) {
            const MemoEditor::LinePlaces places = Memo1->linePlaces(note.line);
            const std::string_view token =
                std::string_view(song.eventLines[static_cast<std::size_t>(note.line)])
                    .substr(note.column, note.size);
            if (!details.isEmpty()) details += QLatin1Char('\n');
            details += QStringLiteral("%1:%2: %3")
                           .arg(note.line + 1)
                           .arg(places.positionOf(note.column) - places.position + 1)
                           .arg(DecodeShiftJis(token.substr(0, ShownTokenSize(token))));
        }
        m_dialogs.warning(msg::kTransposeOutOfRange, details.toStdString());
        return;
    }
    if (moved->changes.empty()) return;

    // Every place is found before anything changes. The selection is kept as numbers:
    // a cursor would move with the names replaced at its ends.
    const int anchor = selection.anchor();
    const int position = selection.position();
    std::vector<std::pair<int, QString>> names;
    names.reserve(moved->changes.size());
    for (const NameChange& change : moved->changes)
        names.emplace_back(
            Memo1->positionOf(change.line, change.column),
            QString::fromLatin1(change.after.data(), qsizetype(change.after.size())));
    QTextCursor edit(Memo1->document());
    edit.beginEditBlock();
    for (const auto& [at, name] : names) {
        edit.setPosition(at);
        edit.setPosition(at + int(name.size()), QTextCursor::KeepAnchor);
        edit.insertText(name);
    }
    edit.endEditBlock();
    // The selection stays where it was, so that the same notes can move again.
    QTextCursor kept(Memo1->document());
    kept.setPosition(anchor);
    kept.setPosition(position, QTextCursor::KeepAnchor);
    Memo1->setTextCursor(kept);
    // Undo acts on the editor with the focus: the transpose started from the title or a
    // number field is then still one Ctrl+Z away.
    Memo1->setFocus(Qt::OtherFocusReason);
}

}  // namespace lyrane
