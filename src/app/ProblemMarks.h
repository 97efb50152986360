#pragma once

#include <QObject>
#include <QString>
#include <QTextCharFormat>
#include <QTextEdit>
#include <vector>

#include "app/ParagraphChanges.h"
#include "song/Transpose.h"

namespace lyrane {

class LineEditor;
class MemoEditor;
class SongModel;
class WavyUnderline;

// The problems of the song marked where they stand, in red wavy lines with a tooltip
// that names the problem: every bad token in Memo1, the title lines from the tenth on
// in TrackName, and a tone outside 0 to 127 in Tone. The marks follow the song model,
// from the event loop right after each change; they change no text and no layout. Only
// the marks of the lines in view (and a screenful around them) are drawn: a song with a
// quarter of a million bad tokens costs no more to show than one with a few.
class ProblemMarks : public QObject {
    Q_OBJECT

public:
    ProblemMarks(const SongModel& model, MemoEditor& memo, MemoEditor& title, LineEditor& tone,
                 QObject* parent = nullptr);

    // The format of a mark, carrying its tooltip.
    static QTextCharFormat MarkFormat(const QString& toolTip);
    static QColor MarkColour() { return Qt::red; }
    // The tooltip of the mark over the character at position of an editor; empty
    // where no mark is.
    static QString MarkAt(const MemoEditor& editor, int position);

    WavyUnderline* toneMark() const { return m_toneMark; }

    // Marks the notes a transpose could not move, in Memo1's displayed lines, until
    // the event lines next change.
    void markUnwritable(const std::vector<UnwritableNote>& notes);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply();
    void markEvents();
    void markTitle();
    void markTone();

    const SongModel& m_model;
    MemoEditor& m_memo;
    MemoEditor& m_title;
    LineEditor& m_tone;
    WavyUnderline* m_toneMark;
    // Gathers the song's changes (and scrolling) into one marking from the event loop.
    ParagraphChanges m_changes;
    QList<QTextEdit::ExtraSelection> m_unwritable;
    bool m_titleChanged = true;
    bool m_toneChanged = true;
};

}  // namespace lyrane
