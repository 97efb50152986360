#include "cli/Cli.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "song/AtomicFile.h"
#include "song/BoundedReader.h"
#include "song/MemoryEditor.h"
#include "song/Messages.h"
#include "song/SongFile.h"

namespace lyrane::cli {

namespace {

constexpr std::string_view kStdinName = "<stdin>";

void Print(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

// The message boxes of the command line: every message goes to standard error,
// named after the file it is about.
class StderrMessageBoxes : public MessageBoxes {
public:
    explicit StderrMessageBoxes(std::string context) : m_context(std::move(context)) {}
    MessageAnswer show(std::string_view text, MessageCaption, MessageIcon,
                       MessageButtons buttons) override {
        PrintMessage(m_context, text);
        // Nobody is asked on the command line; the reader and writer ask nothing.
        return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::No;
    }

private:
    std::string m_context;
};

}  // namespace

std::string WithReason(std::string_view message, int error) {
    std::string text(message);
    text += " (";
    text += std::strerror(error);
    text += ")";
    return text;
}

void PrintMessage(std::string_view context, std::string_view message) {
    // The one place where a file name or song text reaches the terminal: nothing in
    // them can set its title, move its cursor or clear it.
    std::string text = ForTerminal(context);
    text += ": ";
    text += ForTerminal(message);
    text += "\n";
    Print(stderr, text);
}

LoadResult LoadSong(const std::string& path) {
    LoadedSong loaded;
    loaded.path = path;
    loaded.name = path == kStandardStream ? std::string(kStdinName) : path;

    // The song is read line by line from the file itself, each line straight into the
    // editor and then moved into the song: the text is held once, twice at the most
    // while its longest line is read. The reader stops past kMaxSongFileSize, so an
    // endless stream ends with the format message.
    std::FILE* stream = path == kStandardStream ? OpenStandardInput() : OpenForReading(path);
    if (stream == nullptr) {
        PrintMessage(loaded.name, WithReason(msg::kOpenFailed, errno));
        return {std::nullopt, kFileError};
    }
    MemorySongWindow window;
    StderrMessageBoxes boxes(loaded.name);
    window.recorder().echo = &boxes;
    if (ReadSongFile(window, stream) != 0) return {std::nullopt, kRefused};
    loaded.song = window.takeSong();
    return {std::move(loaded), kDone};
}

int WriteOutput(const std::string& path, std::span<const std::uint8_t> bytes) {
    return WriteOutput(path, [&](const PieceWriter& write) { return write(bytes); });
}

int WriteOutput(const std::string& path, const std::function<bool(const PieceWriter&)>& produce) {
    if (path == kStandardStream) {
        const bool written = produce([](std::span<const std::uint8_t> piece) {
            return std::fwrite(piece.data(), 1, piece.size(), stdout) == piece.size();
        });
        if (!written || std::fflush(stdout) != 0) {
            PrintMessage("<stdout>", WithReason(msg::kWriteFailed, errno));
            return kFileError;
        }
        return kDone;
    }
    auto file = ReplacingFile::create(path);
    std::expected<void, WriteFailure> result;
    if (file) {
        produce([&](std::span<const std::uint8_t> piece) {
            result = file->append(piece);
            return result.has_value();
        });
        if (result) result = file->commit();
    } else {
        result = std::unexpected(file.error());
    }
    if (!result) {
        PrintMessage(path, WithReason(MessageFor(result.error()), errno));
        return kFileError;
    }
    return kDone;
}

}  // namespace lyrane::cli
