#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "song/SmfImage.h"
#include "song/Song.h"

namespace lyrane {

// What keeps a token from the MIDI image, or nothing.
enum class TokenProblem : std::uint8_t {
    None,
    BadName,    // its name decodes to no note and no rest
    BadLength,  // its length is below 0 or does not fit the 28 bits of the image
};

// One token of the event lines placed in time: where its bytes stand, when it sounds,
// and what it is. Ticks are those of the MIDI image (96 a quarter note); a token with a
// problem takes no time, so the tokens after it keep the places they have once it is
// mended or removed.
struct TimelineToken {
    int line = 0;             // index of its event line, 0-based
    std::size_t column = 0;   // byte offset of its first byte in that line
    std::size_t size = 0;     // its bytes
    int note = 0;             // DecodeNoteName of its name: 1..119, 12 a rest, 0 invalid
    std::int32_t length = 0;  // its length text read as a number, in ticks
    std::int64_t start = 0;   // the tick it starts at
    TokenProblem problem = TokenProblem::None;

    bool playable() const { return problem == TokenProblem::None; }
    bool isRest() const { return playable() && note == kRestNote; }
    bool isNote() const { return playable() && note != kRestNote; }
    std::int64_t end() const { return playable() ? start + length : start; }

    static constexpr int kRestNote = 12;

    friend bool operator==(const TimelineToken&, const TimelineToken&) = default;
};

// The problem of a token as the MIDI image meets it.
TokenProblem ProblemOf(const NoteToken& token);

// Calls visit(const TimelineToken&) for every token of the event lines, in reading
// order, without keeping any of them: memory stays flat however long the song is. The
// tokens are those of ForEachNoteToken, so they are the MIDI image's notes one for one.
template <typename Visit>
void ForEachTimelineToken(std::span<const std::string> eventLines, Visit&& visit) {
    std::int64_t tick = 0;
    for (std::size_t i = 0; i < eventLines.size(); ++i) {
        ForEachNoteToken(eventLines[i], [&](const NoteToken& token) {
            TimelineToken placed;
            placed.line = static_cast<int>(i);
            placed.column = token.offset;
            placed.size = token.text.size();
            placed.note = token.note;
            placed.length = token.length;
            placed.start = tick;
            placed.problem = ProblemOf(token);
            tick = placed.end();
            visit(static_cast<const TimelineToken&>(placed));
            return true;
        });
    }
}

// The whole timeline of a song's event lines, kept: for the window, which looks tokens
// up by place and by tick.
class Timeline {
public:
    Timeline() = default;
    explicit Timeline(std::span<const std::string> eventLines);
    explicit Timeline(const Song& song) : Timeline(song.eventLines) {}
    // A timeline of tokens already placed, in reading order (a LiveTimeline's).
    static Timeline FromTokens(std::vector<TimelineToken> tokens);

    const std::vector<TimelineToken>& tokens() const { return m_tokens; }
    bool empty() const { return m_tokens.empty(); }
    // The tick at which the last token ends: the song's length in ticks.
    std::int64_t totalTicks() const { return m_totalTicks; }
    // Indices of the tokens with a problem, in reading order.
    const std::vector<std::size_t>& problems() const { return m_problems; }

    // The token whose bytes hold (line, column), or nothing when the place is in no
    // token (a comment, an empty line, behind a line's end).
    std::optional<std::size_t> tokenAt(int line, std::size_t column) const;
    // The first token that starts at (line, column) or after it: where play from the
    // caret starts. Nothing when no token follows.
    std::optional<std::size_t> tokenFrom(int line, std::size_t column) const;
    // The playable token sounding at tick: the last one that starts at or before tick
    // and has not ended. A zero-length token sounds at no tick.
    std::optional<std::size_t> tokenAtTick(std::int64_t tick) const;
    // The tokens on line, as [first, last) indices.
    std::pair<std::size_t, std::size_t> tokensOfLine(int line) const;

    // The token a caret at (line, column) stands on: the one holding the byte behind
    // the caret, else, at the end of a token's line, the one just before it. A caret on
    // a comment, an empty line or before a line's first token stands on none.
    std::optional<std::size_t> tokenAtCaret(int line, std::size_t column) const;
    // The tokens that share a byte with the text from (line, column) up to (toLine,
    // toColumn), as [first, last) indices; first == last when none does.
    std::pair<std::size_t, std::size_t> tokensCovering(int line, std::size_t column, int toLine,
                                                       std::size_t toColumn) const;
    // The tokens whose time meets the ticks from fromTick to toTick, both included, as
    // [first, last) indices: what a view of that stretch of time shows. A token with a
    // problem stands at its start tick.
    std::pair<std::size_t, std::size_t> tokensBetween(std::int64_t fromTick,
                                                      std::int64_t toTick) const;

private:
    void index(std::size_t token);  // files the token among the problems or the playable ones

    std::vector<TimelineToken> m_tokens;
    std::vector<std::size_t> m_problems;
    std::vector<std::size_t> m_playable;  // indices of playable tokens of length > 0
    std::int64_t m_totalTicks = 0;
};

// Where a problem of a song stands.
enum class SongPart : std::uint8_t { Title, Tone, Events };

// Everything that keeps a song from an export, in the order the exports test it: a
// title of more than 9 lines (at its tenth line), a tone outside 0 to 127, every bad
// token, a song larger than a MIDI file can say (SmfFailure::TooLarge: at the title when
// the title is too long, else at no place), and an event text too long for the
// handheld's database (at no place).
struct SongProblem {
    enum class Kind : std::uint8_t {
        TitleTooLong,
        ToneOutOfRange,
        BadToken,
        SmfTooLarge,
        EventTextTooLong,
    };
    Kind kind = Kind::BadToken;
    SongPart part = SongPart::Events;
    int line = 0;            // index of the line in its part (title or event lines)
    std::size_t column = 0;  // byte offset in that line
    std::size_t size = 0;    // bytes the problem covers (0: the whole line)
    TokenProblem token = TokenProblem::None;
    std::string_view message;  // the program's message for it
    std::string_view what;     // the text it is about: the token, the tone; may be empty

    friend bool operator==(const SongProblem&, const SongProblem&) = default;
};

// The longest title the MIDI export and Play take, in lines.
inline constexpr std::size_t kMaxPlayableTitleLines = 9;

// The bytes of a token that a mark or a message shows: without the blanks behind it,
// unless it is nothing but blanks.
std::size_t ShownTokenSize(std::string_view token);

// A short explanation of a token's problem in the program's words, for a tooltip or a
// list beside the message.
std::string_view ExplainTokenProblem(TokenProblem problem);

// Calls visit(const SongProblem&) for each problem of the song, in the order above,
// without keeping them. The texts in a problem point into the song.
template <typename Visit>
void ForEachSongProblem(const Song& song, Visit&& visit);

// All of them, kept.
std::vector<SongProblem> SongProblems(const Song& song);

// ---- implementation of the template

namespace detail {
SongProblem TitleProblem(const Song& song);
std::optional<SongProblem> ToneProblem(const Song& song);
SongProblem TokenSongProblem(const Song& song, const TimelineToken& token);
std::optional<SongProblem> SmfSizeProblem(const Song& song, std::uint64_t tokens);
// The same for a token of the given line (token.line is kept as it is).
SongProblem TokenSongProblem(std::string_view line, const TimelineToken& token);
std::optional<SongProblem> EventTextProblem(const Song& song);
std::optional<SongProblem> EventTextProblemOfSize(std::size_t eventTextSize);
}  // namespace detail

template <typename Visit>
void ForEachSongProblem(const Song& song, Visit&& visit) {
    if (song.titleLines.size() > kMaxPlayableTitleLines)
        visit(static_cast<const SongProblem&>(detail::TitleProblem(song)));
    if (const auto tone = detail::ToneProblem(song)) visit(static_cast<const SongProblem&>(*tone));
    std::uint64_t tokens = 0;
    ForEachTimelineToken(song.eventLines, [&](const TimelineToken& token) {
        ++tokens;
        if (!token.playable())
            visit(static_cast<const SongProblem&>(detail::TokenSongProblem(song, token)));
    });
    if (const auto size = detail::SmfSizeProblem(song, tokens))
        visit(static_cast<const SongProblem&>(*size));
    if (const auto text = detail::EventTextProblem(song))
        visit(static_cast<const SongProblem&>(*text));
}

}  // namespace lyrane
