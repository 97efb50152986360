/*
 * Moves pitch names in two passes, the first walking the timeline to collect the name changes and
 * the notes that cannot be moved, the second applying the changes to a copy of the lines, which is
 * made only when no note was refused.
 */
#include "song/Transpose.h"

#include "song/NoteNames.h"
#include "song/Timeline.h"

namespace lyrane {

namespace {

// Whether a byte of the lines lies in the range.
bool Inside(const TextRange& range, int line, std::size_t column) {
    const TextPlace place{line, column};
    return place >= range.begin && place < range.end;
}

}  // namespace

std::expected<Transposed, std::vector<UnwritableNote>> TransposeEvents(
    std::span<const std::string> eventLines, int semitones, std::optional<TextRange> range) {
    Transposed result;
    std::vector<UnwritableNote> unwritable;
    ForEachTimelineToken(eventLines, [&](const TimelineToken& token) {
        // A name of a pitch: neither a rest nor a bad name, whatever its length says.
        if (token.note == 0 || token.note == TimelineToken::kRestNote) return;
        // A range that starts on the second name byte still takes the note: for a name at column
        // 4, a range from column 5 does and one from column 6 does not.
        if (range && !Inside(*range, token.line, token.column) &&
            !Inside(*range, token.line, token.column + 1))
            return;
        // Added in 64 bits, so that a very large semitones cannot overflow.
        const std::int64_t target = std::int64_t{token.note} + semitones;
        // The walk goes on after a refusal, so the list names every such note; 119 moved up by 1
        // gives 120 and is one of them.
        if (!IsWritableNote(target)) {
            unwritable.push_back(
                UnwritableNote{token.line, token.column, token.size, token.note, target});
            return;
        }
        const std::string& line = eventLines[static_cast<std::size_t>(token.line)];
        std::string before = line.substr(token.column, 2);
        std::string after = EncodeNoteName(static_cast<int>(target));
        if (after != before)
            result.changes.push_back(
                NameChange{token.line, token.column, std::move(before), std::move(after)});
    });
    if (!unwritable.empty()) return std::unexpected(std::move(unwritable));

    result.eventLines.assign(eventLines.begin(), eventLines.end());
    // A name is two bytes before and after, so the columns of later changes on the same line stay
    // right.
    for (const NameChange& change : result.changes)
        result.eventLines[static_cast<std::size_t>(change.line)].replace(change.column, 2,
                                                                         change.after);
    return result;
}

}  // namespace lyrane
