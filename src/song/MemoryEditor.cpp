/*
 * Keeps the text of each multi-line editor as a vector of lines that is split at CR LF on the way
 * in and joined again on the way out. Splitting yields at least one line, and clearing or taking
 * the lines leaves one empty line behind, so the last line can be read without a check. A song
 * goes into the editors as text and comes back by moving the line vectors out. Message boxes are
 * recorded and answered from a queue, so no user is needed.
 */
#include "song/MemoryEditor.h"

#include <algorithm>
#include <utility>

namespace lyrane {

namespace {

constexpr std::string_view kLineBreak = "\r\n";

// Yields one piece more than there are breaks: "a\r\nb\r\n" gives "a", "b" and "", and empty text
// gives one empty line.
std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    for (;;) {
        const auto end = text.find(kLineBreak);
        if (end == std::string_view::npos) break;
        lines.emplace_back(text.substr(0, end));
        text.remove_prefix(end + kLineBreak.size());
    }
    lines.emplace_back(text);
    return lines;
}

}  // namespace

int MemoryMultiLineEditor::lineCount() const {
    // An empty last line is not counted.
    const auto size = static_cast<int>(m_lines.size());
    return m_lines.back().empty() ? size - 1 : size;
}

std::string MemoryMultiLineEditor::line(int n) const {
    // The bound is the stored size, so an empty last line that lineCount leaves out can still be
    // read.
    if (n < 0 || n >= static_cast<int>(m_lines.size())) return {};
    return m_lines[static_cast<std::size_t>(n)];
}

void MemoryMultiLineEditor::replaceLine(int n, std::string_view text) {
    if (n < 0 || n >= static_cast<int>(m_lines.size())) return;
    std::vector<std::string> pieces = SplitLines(text);
    const auto at = m_lines.begin() + n;
    *at = std::move(pieces.front());
    m_lines.insert(at + 1, std::make_move_iterator(pieces.begin() + 1),
                   std::make_move_iterator(pieces.end()));
}

void MemoryMultiLineEditor::clear() {
    m_lines.assign(1, std::string());
    m_topLine = 0;
    m_caret = 0;
}

void MemoryMultiLineEditor::scrollLines(int lines) {
    const int last = std::max(0, static_cast<int>(m_lines.size()) - 1);
    m_topLine = std::clamp(m_topLine + lines, 0, last);
}

void MemoryMultiLineEditor::setCaret(int position) {
    m_caret = std::max(0, position);
}

std::string MemoryMultiLineEditor::text() const {
    std::string all;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (i != 0) all += kLineBreak;
        all += m_lines[i];
    }
    return all;
}

std::vector<std::string> MemoryMultiLineEditor::takeLines() {
    std::vector<std::string> lines = std::exchange(m_lines, {std::string()});
    // At most one empty line goes, so "a\r\n\r\n" still gives "a" and "".
    if (lines.back().empty()) lines.pop_back();  // not counted, not a line of the song
    m_topLine = 0;
    m_caret = 0;
    return lines;
}

void MemoryMultiLineEditor::setText(std::string_view text) {
    m_lines = SplitLines(text);
}

MessageAnswer RecordingMessageBoxes::show(std::string_view text, MessageCaption caption,
                                          MessageIcon icon, MessageButtons buttons) {
    shown.push_back(ShownMessage{std::string(text), caption, icon, buttons});
    // The answer of the echo is dropped; the result comes from the queue or the default.
    if (echo != nullptr) echo->show(text, caption, icon, buttons);
    if (!answers.empty()) {
        const MessageAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::Yes;
}

void MemorySongWindow::setSongFile(const std::string& path) {
    m_songFileName = path;
    m_caption = "Lyrane " + path;
}

void MemorySongWindow::setSong(const Song& song) {
    auto fill = [](MemoryMultiLineEditor& editor, const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines) {
            text += line;
            // The break after the last line too keeps a song's own empty last line: it becomes the
            // second-last piece, and only the piece after it goes uncounted.
            text += kLineBreak;
        }
        editor.setText(text);
    };
    fill(m_trackName, song.titleLines);
    m_tone.setText(song.tone);
    m_tempo.setText(song.tempo);
    fill(m_memo1, song.eventLines);
}

Song MemorySongWindow::takeSong() {
    Song song{m_trackName.takeLines(), m_tone.text(), m_tempo.text(), m_memo1.takeLines()};
    m_tone.setText({});
    m_tempo.setText({});
    return song;
}

bool MemorySongWindow::anyModified() const {
    return m_trackName.modified() || m_tone.modified() || m_tempo.modified() || m_memo1.modified();
}

}  // namespace lyrane
