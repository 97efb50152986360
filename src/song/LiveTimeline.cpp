/*
 * Keeps a song's events as a list of paragraphs, each scanned on its own, so that an edit rescans
 * only the paragraphs it puts in. Scan leaves lines and ticks counted from the paragraph's start;
 * sumUp finds where each paragraph begins, and problems() and timeline() add those offsets.
 * replace() updates the totals at once but drops the sums and the joined timeline, which the const
 * readers rebuild on demand, so even a const call may write to members.
 */
#include "song/LiveTimeline.h"

#include <algorithm>
#include <iterator>

namespace lyrane {

LiveTimeline::Part LiveTimeline::Scan(Paragraph lines) {
    Part part;
    part.lines = std::move(lines);
    ForEachTimelineToken(part.lines, [&](const TimelineToken& token) {
        part.tokens.push_back(token);
        // Overwritten, not added up: end() counts from the paragraph's start, so the last token
        // leaves the paragraph's length.
        part.ticks = token.end();
        if (!token.playable()) ++part.problems;
    });
    for (const std::string& line : part.lines) part.textBytes += line.size() + 1;
    return part;
}

void LiveTimeline::replace(std::size_t first, std::size_t removed, std::vector<Paragraph> added) {
    // The order matters, as the second clamp relies on the first: with 5 parts, first 4 and
    // removed 3 remove one part, while first 9 removes none and appends.
    first = std::min(first, m_parts.size());
    removed = std::min(removed, m_parts.size() - first);
    const auto from = m_parts.begin() + static_cast<std::ptrdiff_t>(first);
    for (auto it = from; it != from + static_cast<std::ptrdiff_t>(removed); ++it) {
        m_lineCount -= it->lines.size();
        m_problemCount -= it->problems;
        m_textBytes -= it->textBytes;
    }
    std::vector<Part> parts;
    parts.reserve(added.size());
    for (Paragraph& lines : added) {
        parts.push_back(Scan(std::move(lines)));
        m_lineCount += parts.back().lines.size();
        m_problemCount += parts.back().problems;
        m_textBytes += parts.back().textBytes;
    }
    // erase() invalidates from, so the insertion has to use the position it returns.
    const auto at = m_parts.erase(from, from + static_cast<std::ptrdiff_t>(removed));
    m_parts.insert(at, std::make_move_iterator(parts.begin()),
                   std::make_move_iterator(parts.end()));
    m_summed = false;
    m_timeline.reset();
}

void LiveTimeline::sumUp() const {
    if (m_summed) return;
    m_firstLines.resize(m_parts.size());
    m_firstTicks.resize(m_parts.size());
    int line = 0;
    std::int64_t tick = 0;
    for (std::size_t i = 0; i < m_parts.size(); ++i) {
        m_firstLines[i] = line;
        m_firstTicks[i] = tick;
        line += static_cast<int>(m_parts[i].lines.size());
        tick += m_parts[i].ticks;
    }
    m_summed = true;
}

int LiveTimeline::firstLine(std::size_t paragraph) const {
    sumUp();
    return paragraph < m_firstLines.size() ? m_firstLines[paragraph]
                                           : static_cast<int>(m_lineCount);
}

std::int64_t LiveTimeline::firstTick(std::size_t paragraph) const {
    sumUp();
    if (paragraph < m_firstTicks.size()) return m_firstTicks[paragraph];
    // Past the last paragraph this is the end of the song, which has no entry of its own in the
    // sums.
    return m_parts.empty() ? 0 : m_firstTicks.back() + m_parts.back().ticks;
}

std::size_t LiveTimeline::eventTextSize() const {
    // As PdbEventTextSize: the last LF becomes the NUL, and an empty list has one NUL.
    return std::max<std::size_t>(m_textBytes, 1);
}

std::vector<SongProblem> LiveTimeline::problems() const {
    std::vector<SongProblem> out;
    out.reserve(m_problemCount);
    for (std::size_t i = 0; i < m_parts.size() && out.size() < m_problemCount; ++i) {
        const Part& part = m_parts[i];
        if (part.problems == 0) continue;
        for (const TimelineToken& token : part.tokens) {
            if (token.playable()) continue;
            SongProblem p =
                detail::TokenSongProblem(part.lines[static_cast<std::size_t>(token.line)], token);
            p.line += firstLine(i);
            out.push_back(p);
        }
    }
    return out;
}

// The reference holds only until the next replace(), which drops the timeline.
const Timeline& LiveTimeline::timeline() const {
    if (!m_timeline) {
        std::vector<TimelineToken> all;
        for (std::size_t i = 0; i < m_parts.size(); ++i) {
            const int line = firstLine(i);
            const std::int64_t tick = firstTick(i);
            // A copy, so that the stored token keeps its relative position for the next rebuild.
            for (TimelineToken token : m_parts[i].tokens) {
                token.line += line;
                token.start += tick;
                all.push_back(token);
            }
        }
        m_timeline = Timeline::FromTokens(std::move(all));
    }
    return *m_timeline;
}

// The song is asked only for its title and tone; events must already hold the same song's
// paragraphs.
std::vector<SongProblem> SongProblems(const Song& song, const LiveTimeline& events) {
    // The order of ForEachSongProblem: title, tone, the tokens, the event text.
    std::vector<SongProblem> out;
    if (song.titleLines.size() > kMaxPlayableTitleLines) out.push_back(detail::TitleProblem(song));
    if (const auto tone = detail::ToneProblem(song)) out.push_back(*tone);
    for (const SongProblem& p : events.problems()) out.push_back(p);
    if (const auto text = detail::EventTextProblemOfSize(events.eventTextSize()))
        out.push_back(*text);
    return out;
}

}  // namespace lyrane
