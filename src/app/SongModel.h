#pragma once

#include <QObject>
#include <optional>
#include <vector>

#include "song/LiveTimeline.h"
#include "song/Song.h"
#include "song/Timeline.h"

class QTextBlock;

namespace lyrane {

class LineEditor;
class MemoEditor;

// The song in the window's editors as the checks see it, kept current while the user
// types: the timeline of Memo1's lines and the problems of the title and the tone.
// Each line as typed (a block of Memo1, shown on one or more lines) is one paragraph
// of the timeline, and a change scans only the paragraphs it touched. The marks, the
// colours, the Problems window and whatever else shows tokens or problems read it, so
// they agree with each other and with the exports, which use the same scanner.
class SongModel : public QObject {
    Q_OBJECT

public:
    SongModel(MemoEditor& events, MemoEditor& title, LineEditor& tone, QObject* parent = nullptr);

    // The event lines: paragraph i is block i of Memo1.
    const LiveTimeline& events() const { return m_events; }
    // The whole timeline of Memo1's lines, as Timeline(SongFromEditors(...)) has it.
    const Timeline& timeline() const { return m_events.timeline(); }
    // Every problem of the song in the editors, in the order the exports test them;
    // the texts stay valid until the next change.
    const std::vector<SongProblem>& problems() const;
    int titleLineCount() const { return static_cast<int>(m_titleAndTone.titleLines.size()); }
    std::optional<SongProblem> toneProblem() const;

    // Scans all of Memo1 again: after its width or font changed, which moves the wraps.
    void rescan();

signals:
    // Paragraphs [first, first + removed) were replaced by [first, first + added).
    void eventsChanged(int first, int removed, int added);
    void titleChanged();
    void toneChanged();
    // After each of the three.
    void problemsChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void noteChange(int position, int removed, int added);
    void updateEvents();
    void updateTitle();
    void updateTone();
    LiveTimeline::Paragraph paragraph(const QTextBlock& block) const;
    void replaceParagraphs(int first, int removed, int last);

    MemoEditor& m_memo;
    MemoEditor& m_title;
    LineEditor& m_tone;
    LiveTimeline m_events;
    Song m_titleAndTone;  // the title lines and the tone; no event lines
    mutable std::optional<std::vector<SongProblem>> m_problems;
    // What changed since the last update, in document positions of the text as it is
    // now: [m_dirtyFrom, m_dirtyTo), or nothing when m_dirtyFrom < 0.
    int m_dirtyFrom = -1;
    int m_dirtyTo = -1;
    bool m_rescanPending = false;
    int m_width = 0;  // Memo1's width at the last scan
};

}  // namespace lyrane
