#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "song/Song.h"
#include "song/Timeline.h"

namespace lyrane {

// The timeline of event lines that change a few at a time, as an editor's lines do
// while the user types. The lines come in paragraphs (a line as it was typed, shown on
// one or more lines when it wraps), and a change replaces whole paragraphs: only the
// new ones are scanned. Where a paragraph stands in the whole (its first line, its
// first tick) is added up once after a change, when first asked.
class LiveTimeline {
public:
    using Paragraph = std::vector<std::string>;  // its lines, in order

    // Replaces `removed` paragraphs from `first` on with `added`, and scans those.
    void replace(std::size_t first, std::size_t removed, std::vector<Paragraph> added);
    void assign(std::vector<Paragraph> paragraphs) {
        replace(0, paragraphCount(), std::move(paragraphs));
    }

    std::size_t paragraphCount() const { return m_parts.size(); }
    const Paragraph& lines(std::size_t paragraph) const { return m_parts[paragraph].lines; }
    // The tokens of a paragraph; their lines count from the paragraph's first line and
    // their ticks from the paragraph's first tick.
    std::span<const TimelineToken> tokens(std::size_t paragraph) const {
        return m_parts[paragraph].tokens;
    }
    // Where the paragraph starts in the whole: its first line and its first tick.
    int firstLine(std::size_t paragraph) const;
    std::int64_t firstTick(std::size_t paragraph) const;

    std::size_t lineCount() const { return m_lineCount; }
    std::size_t problemCount() const { return m_problemCount; }
    // PdbEventTextSize of the lines.
    std::size_t eventTextSize() const;

    // Every bad token of the whole, in reading order, as SongProblems gives them; the
    // texts point into the lines held here.
    std::vector<SongProblem> problems() const;
    // The whole timeline: the same as Timeline(all the lines).
    const Timeline& timeline() const;

private:
    struct Part {
        Paragraph lines;
        std::vector<TimelineToken> tokens;
        std::int64_t ticks = 0;     // the paragraph's length in ticks
        std::size_t problems = 0;   // its bad tokens
        std::size_t textBytes = 0;  // its lines and an LF each
    };
    static Part Scan(Paragraph lines);
    void sumUp() const;

    std::vector<Part> m_parts;
    std::size_t m_lineCount = 0;
    std::size_t m_problemCount = 0;
    std::size_t m_textBytes = 0;

    mutable bool m_summed = true;
    mutable std::vector<int> m_firstLines;
    mutable std::vector<std::int64_t> m_firstTicks;
    mutable std::optional<Timeline> m_timeline;
};

// Every problem of a song whose event lines a LiveTimeline holds: the same as
// SongProblems of the song with those lines. The title and the tone come from song
// (its event lines are not read); the texts point into song and events.
std::vector<SongProblem> SongProblems(const Song& song, const LiveTimeline& events);

}  // namespace lyrane
