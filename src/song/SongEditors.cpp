/*
 * Copies what the window's editors hold into a Song, reading multi-line editors line by line.
 */
#include "song/SongEditors.h"

namespace lyrane {

namespace {

std::vector<std::string> LinesOf(const MultiLineEditor& editor) {
    std::vector<std::string> lines;
    const int count = editor.lineCount();
    // A negative count would become a huge size, so it reserves nothing.
    lines.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
    for (int n = 0; n < count; ++n) lines.push_back(editor.line(n));
    return lines;
}

}  // namespace

Song SongFromEditors(SongWindow& window) {
    return Song{LinesOf(window.trackName()), window.tone().text(), window.tempo().text(),
                LinesOf(window.memo1())};
}

}  // namespace lyrane
