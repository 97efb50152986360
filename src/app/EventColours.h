#pragma once

#include <QColor>
#include <QObject>
#include <vector>

#include "app/ParagraphChanges.h"

namespace lyrane {

class MemoEditor;
class SongModel;

// Quiet colours for the event lines of Memo1, from the song model: notes, rests and
// comment lines each in a colour of their own, never red (red marks problems); a bad
// token keeps the plain text colour under its mark. Only the paragraphs a change
// touched are coloured again, from the event loop right after the change, and
// colouring is no edit of the text.
class EventColours : public QObject {
    Q_OBJECT

public:
    EventColours(const SongModel& model, MemoEditor& memo, QObject* parent = nullptr);

    static QColor NoteColour() { return {0x1f, 0x3a, 0x93}; }
    static QColor RestColour() { return {0x70, 0x70, 0x70}; }
    static QColor CommentColour() { return {0x2e, 0x6b, 0x3a}; }

private:
    void apply();
    void colour(int paragraph);

    const SongModel& m_model;
    MemoEditor& m_memo;
    std::vector<char> m_paragraphs;  // one for each paragraph, for its place only
    ParagraphChanges m_changes;
};

}  // namespace lyrane
