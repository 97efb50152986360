#include <string>

#include "cli/Cli.h"
#include "song/Messages.h"
#include "song/NumberRule.h"
#include "song/PdbImage.h"
#include "song/SmfImage.h"

namespace lyrane::cli {

namespace {

// The longest title the MIDI export takes, in lines.
constexpr std::size_t kSmfMaxTitleLines = 9;

// A token as a message shows it: without the blanks behind it, unless it is nothing
// but blanks.
std::string Shown(std::string_view token) {
    std::string_view text = token;
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return std::string(text.empty() ? token : text);
}

}  // namespace

std::vector<Problem> SmfProblems(const LoadedSong& loaded) {
    const Song& song = loaded.song;
    std::vector<Problem> problems;
    if (song.titleLines.size() > kSmfMaxTitleLines) {
        problems.push_back(Problem{
            loaded.titleLine() + static_cast<int>(kSmfMaxTitleLines), 0, msg::kTitleNineLines, {}});
    }
    const std::int32_t tone = ReadNumber(song.tone);
    if (tone < 0 || tone > 127) {
        problems.push_back(Problem{loaded.toneLine(), 0, msg::kToneOutOfRange, song.tone});
    }
    for (std::size_t i = 0; i < song.eventLines.size(); ++i) {
        for (const NoteToken& token : ScanEventLine(song.eventLines[i])) {
            if (token.writable) continue;
            problems.push_back(Problem{loaded.eventLine() + static_cast<int>(i),
                                       static_cast<int>(token.offset) + 1, msg::kDataError,
                                       Shown(token.text)});
        }
    }
    return problems;
}

std::optional<Problem> PdbProblem(const LoadedSong& loaded) {
    if (PdbEventTextSize(loaded.song) <= kPdbMaxEventText) return std::nullopt;
    return Problem{0, 0, msg::kTooManySteps, {}};
}

void PrintProblem(const LoadedSong& loaded, const Problem& problem) {
    std::string context = loaded.name;
    if (problem.line > 0) context += ":" + std::to_string(problem.line);
    if (problem.column > 0) context += ":" + std::to_string(problem.column);
    std::string message(problem.message);
    if (!problem.what.empty()) message += ": " + problem.what;
    PrintMessage(context, message);
}

}  // namespace lyrane::cli
