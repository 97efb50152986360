/*
 * Cuts a range of tokens out of a song, one output line for each run of tokens sharing a line. The
 * timeline must come from the same song, as its lines and columns index that song's text.
 */
#include "song/Passage.h"

#include <string_view>

namespace lyrane {

Passage PassageOf(const Song& song, const Timeline& timeline, std::size_t first, std::size_t last) {
    Passage passage;
    passage.song.titleLines = song.titleLines;
    passage.song.tone = song.tone;
    passage.song.tempo = song.tempo;
    const auto& tokens = timeline.tokens();
    // An empty or overlong range gives no event lines and start 0.
    if (first >= last || last > tokens.size()) return passage;
    passage.start = tokens[first].start;
    std::size_t i = first;
    while (i < last) {
        // The run of tokens of one line.
        const int line = tokens[i].line;
        std::size_t j = i;
        while (j + 1 < last && tokens[j + 1].line == line) ++j;
        const std::string_view text(song.eventLines[static_cast<std::size_t>(line)]);
        const std::size_t from = tokens[i].column;
        const std::size_t to = tokens[j].column + tokens[j].size;
        passage.song.eventLines.emplace_back(text.substr(from, to - from));
        i = j + 1;
    }
    return passage;
}

}  // namespace lyrane
