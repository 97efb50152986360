#include "song/SongFile.h"

#include <cstring>
#include <vector>

#include "song/AtomicFile.h"
#include "song/BoundedReader.h"
#include "song/Messages.h"

namespace lyrane {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// One line of a song file: its bytes up to the LF, without the LF and without a CR
// right before it. A line of any length is read whole; NUL bytes are ordinary bytes.
struct FileLine {
    std::string text;
    bool ended = false;  // it had its LF (only the file's last line may lack one)
};

// Error: a read failed, or the file holds more than a song file may (kMaxSongFileSize):
// neither is a song, and reading stops there with the memory it has taken.
enum class ReadResult { Line, End, Error };

class LineReader {
public:
    explicit LineReader(std::FILE* stream)
        : m_stream(stream), m_input(stream, kMaxSongFileSize), m_buffer(65536) {}
    ~LineReader() { close(); }
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    ReadResult read(FileLine& line) {
        line.text.clear();
        line.ended = false;
        bool any = false;
        while (!line.ended) {
            if (m_begin == m_end) {
                const auto n = m_input.read(m_buffer.data(), m_buffer.size());
                if (!n) return ReadResult::Error;
                if (*n == 0) break;
                m_begin = 0;
                m_end = *n;
            }
            any = true;
            const char* begin = m_buffer.data() + m_begin;
            const std::size_t available = m_end - m_begin;
            const void* lf = std::memchr(begin, '\n', available);
            const std::size_t taken =
                lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - begin)
                              : available;
            line.text.append(begin, taken);
            m_begin += taken;
            if (lf != nullptr) {
                ++m_begin;
                line.ended = true;
                if (!line.text.empty() && line.text.back() == '\r') line.text.pop_back();
            }
        }
        return any ? ReadResult::Line : ReadResult::End;
    }

    void close() {
        if (m_stream != nullptr) {
            std::fclose(m_stream);
            m_stream = nullptr;
        }
    }

private:
    std::FILE* m_stream;
    BoundedReader m_input;
    std::vector<char> m_buffer;  // read ahead of the line
    std::size_t m_begin = 0;     // what of it is not taken yet
    std::size_t m_end = 0;
};

bool BeginsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Places a line read from the file as the editor's new last line. It replaces the
// editor's empty last line, whose number is the line count, so a line that the editor
// wraps onto several displayed lines is never overwritten by the next one.
// The line end is added to the line read itself, not to a copy of it: a line may be as
// long as the whole file.
void Place(MultiLineEditor& editor, FileLine& line) {
    if (line.ended) line.text += kLineEnd;
    editor.replaceLine(editor.lineCount(), line.text);
}

void ClearModifiedFlags(SongWindow& window) {
    window.memo1().setModified(false);
    window.trackName().setModified(false);
    window.tone().setModified(false);
    window.tempo().setModified(false);
}

void AppendLine(std::string& out, std::string_view line) {
    out += line;
    out += kLineEnd;
}

}  // namespace

std::string SongFileText(const Song& song) {
    std::string out;
    AppendLine(out, kSongHeader);
    AppendLine(out, kTitleMarker);
    for (const std::string& line : song.titleLines) AppendLine(out, line);
    AppendLine(out, kToneMarker);
    AppendLine(out, song.tone.empty() ? std::string_view("0") : song.tone);
    AppendLine(out, kTempoMarker);
    AppendLine(out, song.tempo.empty() ? std::string_view("120") : song.tempo);
    AppendLine(out, kEventMarker);
    for (const std::string& line : song.eventLines) AppendLine(out, line);
    return out;
}

bool WriteSongFile(SongWindow& window, const std::string& path) {
    // The old file is replaced only once the whole new one is on the disk, so a failed
    // save leaves it as it was.
    const auto written = WriteFileReplacing(path, SongFileText(SongFromEditors(window)));
    if (!written) {
        window.messages().information(MessageFor(written.error()));
        return false;
    }
    ClearModifiedFlags(window);
    window.setSongFile(path);
    return true;
}

int ReadSongFile(SongWindow& window, std::FILE* stream) {
    LineReader reader(stream);
    FileLine line;

    auto fail = [&](std::string_view message) {
        window.messages().warning(message);
        reader.close();
        return -1;
    };
    // A line that must be there: the end of the file or a read error instead is not
    // lyrane data.
    auto need = [&]() { return reader.read(line) == ReadResult::Line; };

    if (!need() || !BeginsWith(line.text, "LYRANE Ver.")) return fail(msg::kNotLyraneData);
    if (!need() || !BeginsWith(line.text, ")TR")) return fail(msg::kNotLyraneData);

    MultiLineEditor& trackName = window.trackName();
    trackName.clear();
    int titleLines = 0;
    for (;; ++titleLines) {
        // The title section ends at the tone marker; a file that ends before it is
        // not a song.
        if (!need()) return fail(msg::kNotLyraneData);
        if (BeginsWith(line.text, ")TN")) break;
        Place(trackName, line);
    }

    if (!need()) return fail(msg::kNotLyraneData);
    window.tone().setText(line.text);
    if (!need() || !BeginsWith(line.text, ")TP")) return fail(msg::kNotLyraneData);
    if (!need()) return fail(msg::kNotLyraneData);
    window.tempo().setText(line.text);
    if (!need() || !BeginsWith(line.text, ")EV")) return fail(msg::kNotLyraneData);

    MultiLineEditor& memo1 = window.memo1();
    memo1.clear();
    int eventLines = 0;
    for (;; ++eventLines) {
        const ReadResult result = reader.read(line);
        if (result == ReadResult::End) break;
        // A read error is not the end of the song: events would be lost silently.
        if (result == ReadResult::Error) return fail(msg::kNotLyraneData);
        Place(memo1, line);
    }
    // Beyond a limit the song is still read whole, after one warning: the window writes
    // the lines it displays, so a song it saved may hold more lines than a limit, and it
    // must open again. The warnings come once the song is whole, so that a file that
    // fails shows its failure alone.
    if (titleLines > kMaxTitleLines) window.messages().warning(msg::kTitleTooLong);
    if (eventLines > kMaxEventLines) window.messages().warning(msg::kTooManySteps);

    ClearModifiedFlags(window);
    reader.close();
    for (MultiLineEditor* editor : {&trackName, &memo1}) {
        editor->scrollLines(-editor->lineCount());
        editor->setCaret(0);
    }
    window.focusPlay();
    return 0;
}

}  // namespace lyrane
