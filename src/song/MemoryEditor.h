#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "song/MessageBoxes.h"
#include "song/SongEditors.h"

namespace lyrane {

// A multi-line editor held in memory, for the command line and the tests. It never
// wraps: a line of its text is a line it shows, however long. Its text is lines
// separated by CR LF; a lone CR or LF is an ordinary byte of a line. The modified flag
// changes only through setModified, as the program itself sets and clears it.
class MemoryMultiLineEditor : public MultiLineEditor {
public:
    int lineCount() const override;
    std::string line(int n) const override;
    void replaceLine(int n, std::string_view text) override;
    void clear() override;
    void scrollLines(int lines) override;
    void setCaret(int position) override;
    bool modified() const override { return m_modified; }
    void setModified(bool modified) override { m_modified = modified; }

    // The whole text, lines joined by CR LF.
    std::string text() const;
    // Its lines as line() gives them, moved out without a copy; the editor is left
    // cleared.
    std::vector<std::string> takeLines();
    void setText(std::string_view text);
    int topLine() const { return m_topLine; }  // the first line shown
    int caret() const { return m_caret; }

private:
    std::vector<std::string> m_lines{std::string()};  // never empty
    int m_topLine = 0;
    int m_caret = 0;
    bool m_modified = false;
};

class MemorySingleLineEditor : public SingleLineEditor {
public:
    std::string text() const override { return m_text; }
    void setText(std::string_view text) override { m_text = text; }
    bool modified() const override { return m_modified; }
    void setModified(bool modified) override { m_modified = modified; }

private:
    std::string m_text;
    bool m_modified = false;
};

// One message box as it was shown.
struct ShownMessage {
    std::string text;
    MessageCaption caption = MessageCaption::None;
    MessageIcon icon = MessageIcon::Information;
    MessageButtons buttons = MessageButtons::Ok;

    friend bool operator==(const ShownMessage&, const ShownMessage&) = default;
};

// Records every box and answers from a script: the queued answers first, then OK for
// an OK box and Yes for a question.
class RecordingMessageBoxes : public MessageBoxes {
public:
    MessageAnswer show(std::string_view text, MessageCaption caption, MessageIcon icon,
                       MessageButtons buttons) override;

    std::vector<ShownMessage> shown;
    std::deque<MessageAnswer> answers;
    // Also shown here, when set (the command line prints them).
    MessageBoxes* echo = nullptr;
};

// The four song editors, the message boxes and the document state of a main window,
// held in memory.
class MemorySongWindow : public SongWindow {
public:
    MultiLineEditor& trackName() override { return m_trackName; }
    SingleLineEditor& tone() override { return m_tone; }
    SingleLineEditor& tempo() override { return m_tempo; }
    MultiLineEditor& memo1() override { return m_memo1; }
    MessageBoxes& messages() override { return m_messages; }
    void focusPlay() override { ++m_playFocused; }
    void setSongFile(const std::string& path) override;

    MemoryMultiLineEditor& trackNameEditor() { return m_trackName; }
    MemorySingleLineEditor& toneEditor() { return m_tone; }
    MemorySingleLineEditor& tempoEditor() { return m_tempo; }
    MemoryMultiLineEditor& memo1Editor() { return m_memo1; }
    RecordingMessageBoxes& recorder() { return m_messages; }

    // Puts a song into the editors, one editor line for each song line.
    void setSong(const Song& song);
    // The song the editors hold (SongFromEditors), moved out of them without a copy;
    // the editors are left empty.
    Song takeSong();

    const std::vector<ShownMessage>& shown() const { return m_messages.shown; }
    int playFocused() const { return m_playFocused; }  // how often focusPlay was called
    const std::string& songFileName() const { return m_songFileName; }
    const std::string& caption() const { return m_caption; }
    bool anyModified() const;

private:
    MemoryMultiLineEditor m_trackName;
    MemorySingleLineEditor m_tone;
    MemorySingleLineEditor m_tempo;
    MemoryMultiLineEditor m_memo1;
    RecordingMessageBoxes m_messages;
    int m_playFocused = 0;
    std::string m_songFileName;
    std::string m_caption = "Lyrane Win";
};

}  // namespace lyrane
