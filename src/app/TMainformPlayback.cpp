// Play, Stop and the media player's notification: a series of playbacks, as many as
// the repeat box asks, ended early by Stop.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/TMainform.h"
#include "playback/Repeat.h"
#include "song/Messages.h"
#include "song/NumberRule.h"
#include "song/SmfImage.h"

namespace lyrane {

namespace {

// A new private file (mode 0600, a name nobody can guess) in the user's temporary
// folder, for the MIDI file of one Play. Nothing when it cannot be made.
std::optional<std::string> MakePlayFile() {
    const char* folder = std::getenv("TMPDIR");
    std::string pattern = (folder != nullptr && *folder != '\0') ? folder : "/tmp";
    if (pattern.back() != '/') pattern += '/';
    pattern += "lyrane-play-XXXXXX.mid";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemps(name.data(), 4, O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    ::close(fd);
    return std::string(name.data());
}

// Removes the file when it goes out of scope, also when play() throws.
class RemoveOnExit {
public:
    explicit RemoveOnExit(std::string path) : m_path(std::move(path)) {}
    ~RemoveOnExit() { ::unlink(m_path.c_str()); }
    RemoveOnExit(const RemoveOnExit&) = delete;
    RemoveOnExit& operator=(const RemoveOnExit&) = delete;

private:
    std::string m_path;
};

}  // namespace

void TMainform::PlayClick() {
    const Song song = SongFromEditors(*this);
    if (song.titleLines.size() > 9) {
        m_dialogs.information(msg::kTitleNineLines);
        return;
    }
    std::optional<RemoveOnExit> removal;
    if (const auto path = MakePlayFile()) {
        removal.emplace(*path);
        WriteSmfFile(song, *path);
    } else {
        // No file to write to: what WriteSmfFile would say of a file it cannot create.
        const auto image = BuildSmfImage(song);
        m_dialogs.information(!image && image.error() == SmfFailure::ToneOutOfRange
                                  ? msg::kToneOutOfRange
                                  : msg::kOpenFailed);
    }
    playCount = 0;
    stopRequested = 0;
    // Plays what the player holds: this song, or an earlier one when this one did not
    // load; with nothing loaded it throws, and the exception box shows the error.
    MediaPlayer1.play();
}

void TMainform::StopClick() {
    stopRequested = 1;
    MediaPlayer1.stop();
}

void TMainform::MediaPlayer1Notify() {
    ++playCount;
    const std::int32_t repeatCount = ReadNumber(RepTimes->text());
    if (ShouldPlayAgain(repeatCount, playCount, stopRequested)) {
        MediaPlayer1.rewind();
        MediaPlayer1.play();
    }
}

}  // namespace lyrane
