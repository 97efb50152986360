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

std::string WithReason(std::string_view message, int error) {
    std::string text(message);
    text += " (";
    text += std::strerror(error);
    text += ")";
    return text;
}

void PrintHelp() {
    std::string text =
        "Usage: lyrane COMMAND ARGUMENTS...\n"
        "       lyrane COMMAND --help\n"
        "\n"
        "Exports, checks, plays and renders Lyrane songs (.lrn files) without the\n"
        "window. The files it writes hold the same bytes as the window's exports of the\n"
        "same song; a line of the song file is a line of the song (nothing is wrapped).\n"
        "\n"
        "Commands:\n";
    for (const Command& command : Commands()) {
        text += "  lyrane ";
        text += command.name;
        text += " ";
        text += command.usage;
        text += "\n      ";
        text += command.summary;
        text += "\n";
    }
    text +=
        "\n"
        "SONG \"-\" reads the song from standard input; \"-o -\" writes to standard output.\n"
        "Messages go to standard error, in the program's own words, as \"FILE: message\".\n"
        "A written file is put in place only once all of it is written: on a failure the\n"
        "file that was there stays as it was.\n"
        "\n"
        "Exit status:\n"
        "  0  done\n"
        "  1  the song was refused (not a song file, or data the export cannot take)\n"
        "  2  wrong usage\n"
        "  3  a file could not be read or written\n"
        "\n"
        "  lyrane --help       this text\n"
        "  lyrane --version    the version\n";
    Print(stdout, text);
}

void PrintCommandHelp(const Command& command) {
    std::string text = "Usage: lyrane ";
    text += command.name;
    text += " ";
    text += command.usage;
    text += "\n";
    text += command.summary;
    text += ".\n\n";
    text += command.details;
    text +=
        "\n  SONG \"-\" reads standard input, \"-o -\" writes standard output.\n"
        "  Exit status: 0 done, 1 refused, 2 wrong usage, 3 a file could not be read or\n"
        "  written.\n";
    Print(stdout, text);
}

int GeneralUsageError(std::string_view problem) {
    std::string text = "lyrane: ";
    text += problem;
    text += "\nTry 'lyrane --help'.\n";
    Print(stderr, text);
    return kUsage;
}

}  // namespace

void PrintMessage(std::string_view context, std::string_view message) {
    // The one place where a file name or song text reaches the terminal: nothing in
    // them can set its title, move its cursor or clear it.
    std::string text = ForTerminal(context);
    text += ": ";
    text += ForTerminal(message);
    text += "\n";
    Print(stderr, text);
}

int UsageError(const Command& command, std::string_view problem) {
    std::string text = "lyrane ";
    text += command.name;
    text += ": ";
    text += problem;
    text += "\nUsage: lyrane ";
    text += command.name;
    text += " ";
    text += command.usage;
    text += "\n";
    Print(stderr, text);
    return kUsage;
}

std::optional<Arguments> ParseArguments(const Command& command, std::span<const std::string> args,
                                        bool manySongs, bool output) {
    Arguments parsed;
    bool options = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (options && arg == "--") {
            options = false;
        } else if (options && output && arg == "-o") {
            if (i + 1 == args.size() || args[i + 1].empty()) {
                UsageError(command, "-o needs a file name");
                return std::nullopt;
            }
            if (parsed.output) {
                UsageError(command, "-o given twice");
                return std::nullopt;
            }
            parsed.output = args[++i];
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            UsageError(command, "unknown option " + arg);
            return std::nullopt;
        } else {
            parsed.songs.push_back(arg);
        }
    }
    if (parsed.songs.empty()) {
        UsageError(command, "no song named");
        return std::nullopt;
    }
    if (!manySongs && parsed.songs.size() > 1) {
        UsageError(command, "one song at a time");
        return std::nullopt;
    }
    return parsed;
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

int Run(std::span<const std::string> args) {
    if (args.empty()) return GeneralUsageError("no command given");
    const std::string& first = args[0];
    if (first == "--help" || first == "-h" || first == "help") {
        if (first == "help" && args.size() > 1) {
            for (const Command& command : Commands()) {
                if (command.name == args[1]) {
                    PrintCommandHelp(command);
                    return kDone;
                }
            }
            return GeneralUsageError("unknown command " + args[1]);
        }
        PrintHelp();
        return kDone;
    }
    if (first == "--version") {
        Print(stdout, "lyrane " LYRANE_VERSION "\n");
        return kDone;
    }
    for (const Command& command : Commands()) {
        if (command.name != first) continue;
        const auto rest = args.subspan(1);
        for (std::size_t i = 0; i < rest.size(); ++i) {
            const std::string& arg = rest[i];
            if (arg == "--") break;
            if (arg == "-o") {
                ++i;  // its value is a file name, even "--help"
            } else if (arg == "--help" || arg == "-h") {
                PrintCommandHelp(command);
                return kDone;
            }
        }
        return command.run(command, rest);
    }
    return GeneralUsageError("unknown command " + first);
}

}  // namespace lyrane::cli
