#include "cli/Cli.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "song/AtomicFile.h"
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

// The whole of a file, or nothing with errno set.
std::optional<std::string> ReadWhole(const std::string& path) {
    const bool standardInput = path == kStandardStream;
    std::FILE* stream = standardInput ? stdin : std::fopen(path.c_str(), "rb");
    if (stream == nullptr) return std::nullopt;
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, stream);
        bytes.append(buffer, n);
        if (n < sizeof buffer) break;
    }
    const bool failed = std::ferror(stream) != 0;
    const int error = errno;
    if (!standardInput) std::fclose(stream);
    if (failed) {
        errno = error;
        return std::nullopt;
    }
    return bytes;
}

}  // namespace

std::string WithReason(std::string_view message, int error) {
    std::string text(message);
    text += " (";
    text += std::strerror(error);
    text += ")";
    return text;
}

void PrintMessage(std::string_view context, std::string_view message) {
    std::string text(context);
    text += ": ";
    text += message;
    text += "\n";
    Print(stderr, text);
}

LoadResult LoadSong(const std::string& path) {
    LoadedSong loaded;
    loaded.path = path;
    loaded.name = path == kStandardStream ? std::string(kStdinName) : path;

    const std::optional<std::string> bytes = ReadWhole(path);
    if (!bytes) {
        PrintMessage(loaded.name, WithReason(msg::kOpenFailed, errno));
        return {std::nullopt, kFileError};
    }
    std::FILE* stream =
        ::fmemopen(const_cast<char*>(bytes->empty() ? "" : bytes->data()), bytes->size(), "rb");
    if (stream == nullptr) {
        PrintMessage(loaded.name, WithReason(msg::kOpenFailed, errno));
        return {std::nullopt, kFileError};
    }
    MemorySongWindow window;
    StderrMessageBoxes boxes(loaded.name);
    window.recorder().echo = &boxes;
    if (ReadSongFile(window, stream) != 0) return {std::nullopt, kRefused};
    loaded.song = SongFromEditors(window);
    return {std::move(loaded), kDone};
}

int WriteOutput(const std::string& path, std::span<const std::uint8_t> bytes) {
    if (path == kStandardStream) {
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
        if (!written || std::fflush(stdout) != 0) {
            PrintMessage("<stdout>", WithReason(msg::kWriteFailed, errno));
            return kFileError;
        }
        return kDone;
    }
    const auto result = WriteFileReplacing(path, bytes);
    if (!result) {
        PrintMessage(path, WithReason(MessageFor(result.error()), errno));
        return kFileError;
    }
    return kDone;
}

}  // namespace lyrane::cli
