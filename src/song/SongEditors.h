#pragma once

#include <string>
#include <string_view>

#include "MessageBoxes.h"
#include "Song.h"

namespace lyrane {

// A multi-line editor as the song file reader and writer see it. Its text is lines
// separated by CR LF; lines are the lines it displays (a wrapped line is several),
// and an empty last line is not counted, so an empty editor has no lines. Text is
// bytes as the song file holds them.
class MultiLineEditor {
public:
    virtual ~MultiLineEditor() = default;
    virtual int lineCount() const = 0;
    virtual std::string line(int n) const = 0;  // without its line end
    // Replaces the text of line n (not its line end); each CR LF in text starts a new
    // line. Without a line n nothing changes.
    virtual void replaceLine(int n, std::string_view text) = 0;
    virtual void clear() = 0;                 // leaves one empty line, line 0
    virtual void scrollLines(int lines) = 0;  // negative scrolls up
    virtual void setCaret(int position) = 0;  // selection start, in characters
    virtual bool modified() const = 0;
    virtual void setModified(bool modified) = 0;
};

class SingleLineEditor {
public:
    virtual ~SingleLineEditor() = default;
    virtual std::string text() const = 0;
    virtual void setText(std::string_view text) = 0;
    virtual bool modified() const = 0;
    virtual void setModified(bool modified) = 0;
};

// What the song file reader and writer reach of the main window.
class SongWindow {
public:
    virtual ~SongWindow() = default;
    virtual MultiLineEditor& trackName() = 0;
    virtual SingleLineEditor& tone() = 0;
    virtual SingleLineEditor& tempo() = 0;
    virtual MultiLineEditor& memo1() = 0;
    virtual MessageBoxes& messages() = 0;
    virtual void focusPlay() = 0;
    // Makes path the current song file (SongFileName) and sets the caption to
    // "Lyrane " followed by it.
    virtual void setSongFile(const std::string& path) = 0;
};

// The song the editors hold now: their displayed lines and texts.
Song SongFromEditors(SongWindow& window);

}  // namespace lyrane
