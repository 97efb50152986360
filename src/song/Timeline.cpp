/*
 * Places the tokens of a song's event lines in time, looks them up by text position or by tick,
 * and builds the reports of what keeps a song from an export. The tokens sit in one vector in
 * reading order, and index() files each of them in the lists the lookups use. The searches rely on
 * that order and on each token starting where the one before it ends. The functions in detail make
 * the reports that ForEachSongProblem hands out.
 */
#include "song/Timeline.h"

#include <algorithm>

#include "song/Messages.h"
#include "song/NumberRule.h"
#include "song/PdbImage.h"

namespace lyrane {

// The name is tested first, so a token with both faults is reported as BadName.
TokenProblem ProblemOf(const NoteToken& token) {
    if (token.note == 0) return TokenProblem::BadName;
    if (!token.writable) return TokenProblem::BadLength;
    return TokenProblem::None;
}

Timeline::Timeline(std::span<const std::string> eventLines) {
    ForEachTimelineToken(eventLines, [&](const TimelineToken& token) {
        m_tokens.push_back(token);
        index(m_tokens.size() - 1);
    });
}

Timeline Timeline::FromTokens(std::vector<TimelineToken> tokens) {
    Timeline timeline;
    timeline.m_tokens = std::move(tokens);
    for (std::size_t i = 0; i < timeline.m_tokens.size(); ++i) timeline.index(i);
    return timeline;
}

// Has to run once for each token, in rising order of i: that keeps both index lists sorted, and
// the total is just the end of the token filed last, not a sum.
void Timeline::index(std::size_t i) {
    const TimelineToken& token = m_tokens[i];
    if (!token.playable()) m_problems.push_back(i);
    // Zero-length tokens are left out, so the starts in m_playable strictly rise and tokenAtTick
    // has one candidate for a tick.
    if (token.playable() && token.length > 0) m_playable.push_back(i);
    m_totalTicks = token.end();
}

std::optional<std::size_t> Timeline::tokenAt(int line, std::size_t column) const {
    const auto [first, last] = tokensOfLine(line);
    for (std::size_t i = first; i < last; ++i) {
        const TimelineToken& t = m_tokens[i];
        if (column >= t.column && column < t.column + t.size) return i;
    }
    return std::nullopt;
}

std::optional<std::size_t> Timeline::tokenFrom(int line, std::size_t column) const {
    // Tokens are in reading order: the first one at or behind (line, column).
    const auto it = std::lower_bound(
        m_tokens.begin(), m_tokens.end(), std::pair(line, column),
        [](const TimelineToken& t, const std::pair<int, std::size_t>& p) {
            // A token is passed over only when it ends at or before the column, so a column inside
            // a token finds that token. With 5 bytes at column 4, column 8 still gives it and
            // column 9 gives the next.
            return t.line < p.first || (t.line == p.first && t.column + t.size <= p.second);
        });
    if (it == m_tokens.end()) return std::nullopt;
    return static_cast<std::size_t>(it - m_tokens.begin());
}

std::optional<std::size_t> Timeline::tokenAtTick(std::int64_t tick) const {
    // The playable tokens of some length follow each other without gaps or overlaps.
    const auto it = std::upper_bound(
        m_playable.begin(), m_playable.end(), tick,
        [this](std::int64_t t, std::size_t index) { return t < m_tokens[index].start; });
    if (it == m_playable.begin()) return std::nullopt;
    const std::size_t index = *(it - 1);
    // The next playable token starts where this one ends, so this is met only behind the last of
    // them. With lengths 96 and 48, tick 96 gives the second token and tick 144 gives none.
    if (tick >= m_tokens[index].end()) return std::nullopt;
    return index;
}

std::pair<std::size_t, std::size_t> Timeline::tokensOfLine(int line) const {
    const auto first = std::lower_bound(m_tokens.begin(), m_tokens.end(), line,
                                        [](const TimelineToken& t, int l) { return t.line < l; });
    const auto last = std::upper_bound(first, m_tokens.end(), line,
                                       [](int l, const TimelineToken& t) { return l < t.line; });
    return {static_cast<std::size_t>(first - m_tokens.begin()),
            static_cast<std::size_t>(last - m_tokens.begin())};
}

std::size_t ShownTokenSize(std::string_view token) {
    std::size_t size = token.size();
    while (size > 0 &&
           (token[size - 1] == ' ' || token[size - 1] == '\t' || token[size - 1] == '\r'))
        --size;
    // Blanks alone keep their full size, so a mark still has something to cover: four bytes ending
    // in two spaces give 2, three spaces give 3.
    return size == 0 ? token.size() : size;
}

std::optional<std::size_t> Timeline::tokenAtCaret(int line, std::size_t column) const {
    // Where two tokens meet, the one that starts at the caret wins over the one that ends there.
    if (const auto at = tokenAt(line, column)) return at;
    // Behind the last byte of a line: the caret touches the token that ends there.
    const auto [first, last] = tokensOfLine(line);
    if (first == last || column == 0) return std::nullopt;
    const TimelineToken& t = m_tokens[last - 1];
    if (t.column + t.size == column) return last - 1;
    return std::nullopt;
}

std::pair<std::size_t, std::size_t> Timeline::tokensCovering(int line, std::size_t column,
                                                             int toLine,
                                                             std::size_t toColumn) const {
    // Tokens are in reading order: from the first that ends behind the start up to the
    // first that starts at or behind the end.
    using Place = std::pair<int, std::size_t>;
    const Place from(line, column);
    const Place to(toLine, toColumn);
    // An empty or reversed stretch covers nothing; without this test a bare caret inside a token
    // would count as covering it.
    if (!(from < to)) return {0, 0};
    const auto first = std::partition_point(
        m_tokens.begin(), m_tokens.end(),
        [&](const TimelineToken& t) { return Place(t.line, t.column + t.size) <= from; });
    const auto last = std::partition_point(first, m_tokens.end(), [&](const TimelineToken& t) {
        return Place(t.line, t.column) < to;
    });
    return {static_cast<std::size_t>(first - m_tokens.begin()),
            static_cast<std::size_t>(last - m_tokens.begin())};
}

std::pair<std::size_t, std::size_t> Timeline::tokensBetween(std::int64_t fromTick,
                                                            std::int64_t toTick) const {
    // Starts and ends both grow in reading order: each token starts where the one
    // before it ends.
    const auto first =
        std::partition_point(m_tokens.begin(), m_tokens.end(), [&](const TimelineToken& t) {
            // A token that ends exactly at fromTick is already over and is skipped, but one that
            // takes no time there is kept. From tick 96, a token over 0 to 96 is out, while a bad
            // token standing at 96 is in.
            return t.end() < fromTick || (t.end() == fromTick && t.start < t.end());
        });
    const auto last = std::partition_point(
        first, m_tokens.end(), [&](const TimelineToken& t) { return t.start <= toTick; });
    return {static_cast<std::size_t>(first - m_tokens.begin()),
            static_cast<std::size_t>(last - m_tokens.begin())};
}

std::string_view ExplainTokenProblem(TokenProblem problem) {
    switch (problem) {
        case TokenProblem::None:
            return {};
        case TokenProblem::BadName:
            return msg::kBadNoteName;
        case TokenProblem::BadLength:
            return msg::kBadLength;
    }
    return {};
}

// The reports hold views into the song, so the list may be used only while the song lives
// unchanged.
std::vector<SongProblem> SongProblems(const Song& song) {
    std::vector<SongProblem> problems;
    ForEachSongProblem(song, [&](const SongProblem& p) { problems.push_back(p); });
    return problems;
}

namespace detail {

// Needs a title of more than nine lines, which ForEachSongProblem tests first; with fewer, the
// index below would run past the vector.
SongProblem TitleProblem(const Song& song) {
    SongProblem p;
    p.kind = SongProblem::Kind::TitleTooLong;
    p.part = SongPart::Title;
    p.line = static_cast<int>(kMaxPlayableTitleLines);  // the tenth line, the first too many
    p.size = song.titleLines[kMaxPlayableTitleLines].size();
    p.message = msg::kTitleNineLines;
    return p;
}

std::optional<SongProblem> ToneProblem(const Song& song) {
    const std::int32_t tone = ReadNumber(song.tone);
    if (tone >= 0 && tone <= 127) return std::nullopt;
    SongProblem p;
    p.kind = SongProblem::Kind::ToneOutOfRange;
    p.part = SongPart::Tone;
    p.size = song.tone.size();
    p.message = msg::kToneOutOfRange;
    p.what = song.tone;
    return p;
}

SongProblem TokenSongProblem(const Song& song, const TimelineToken& token) {
    return TokenSongProblem(song.eventLines[static_cast<std::size_t>(token.line)], token);
}

// The line has to be the one the token was cut from, and its text must outlive the report, which
// keeps a view into it.
SongProblem TokenSongProblem(std::string_view line, const TimelineToken& token) {
    SongProblem p;
    p.kind = SongProblem::Kind::BadToken;
    p.part = SongPart::Events;
    p.line = token.line;
    p.column = token.column;
    p.size = token.size;
    p.token = token.problem;
    p.message = msg::kDataError;
    p.what = line.substr(token.column, token.size);
    return p;
}

std::optional<SongProblem> SmfSizeProblem(const Song& song, std::uint64_t tokens) {
    std::uint64_t titleSize = 0;
    for (const std::string& line : song.titleLines) titleSize += line.size();
    if (SmfTrackLength(titleSize, tokens)) return std::nullopt;
    SongProblem p;
    p.kind = SongProblem::Kind::SmfTooLarge;
    // The title is blamed only when it reaches the limit by itself; otherwise the events are, even
    // if it takes both to make the song too large.
    p.part = titleSize >= kMaxSmfTitleSize ? SongPart::Title : SongPart::Events;
    p.message = msg::kSmfTooLarge;
    return p;
}

std::optional<SongProblem> EventTextProblem(const Song& song) {
    return EventTextProblemOfSize(PdbEventTextSize(song));
}

std::optional<SongProblem> EventTextProblemOfSize(std::size_t eventTextSize) {
    // A text of exactly kPdbMaxEventText bytes still passes.
    if (eventTextSize <= kPdbMaxEventText) return std::nullopt;
    SongProblem p;
    p.kind = SongProblem::Kind::EventTextTooLong;
    p.part = SongPart::Events;
    p.message = msg::kTooManySteps;
    return p;
}

}  // namespace detail

}  // namespace lyrane
