/*
 * Turns the problems found in a loaded song into places in its file, and builds the song's MIDI
 * image or says why it cannot. Raw problems come from ForEachSongProblem or
 * detail::EventTextProblem, get their place in AtFileLine and reach callers as Problem values that
 * PrintProblem can show. A line or column of 0 means there is no place to show.
 */
#include <functional>
#include <string>

#include "cli/Cli.h"
#include "song/Messages.h"
#include "song/SmfImage.h"
#include "song/Timeline.h"

namespace lyrane::cli {

namespace {

// The song's problem as check prints it: at the file's line (a file line is a song
// line on the command line) and the 1-based byte column.
Problem AtFileLine(const LoadedSong& loaded, const SongProblem& p) {
    switch (p.kind) {
        case SongProblem::Kind::TitleTooLong:
            return Problem{loaded.titleLine() + p.line, 0, p.message, {}};
        case SongProblem::Kind::ToneOutOfRange:
            return Problem{loaded.toneLine(), 0, p.message, std::string(p.what)};
        case SongProblem::Kind::BadToken:
            return Problem{loaded.eventLine() + p.line, static_cast<int>(p.column) + 1, p.message,
                           std::string(p.what.substr(0, ShownTokenSize(p.what)))};
        case SongProblem::Kind::SmfTooLarge:
            // Only the title part gets a line; any other part breaks out to the placeless return
            // below.
            if (p.part == SongPart::Title) return Problem{loaded.titleLine(), 0, p.message, {}};
            break;
        case SongProblem::Kind::EventTextTooLong:
            break;
    }
    return Problem{0, 0, p.message, {}};
}

}  // namespace

void ForEachSmfProblem(const LoadedSong& loaded, const std::function<void(const Problem&)>& visit) {
    ForEachSongProblem(loaded.song, [&](const SongProblem& p) {
        // The event text limit is left to PdbProblem, so RunCheck, which calls both, does not
        // print it twice.
        if (p.kind != SongProblem::Kind::EventTextTooLong) visit(AtFileLine(loaded, p));
    });
}

std::optional<Problem> FirstSmfProblem(const LoadedSong& loaded) {
    std::optional<Problem> first;
    ForEachSmfProblem(loaded, [&](const Problem& p) {
        // The visit runs on after the first problem, so later ones must not overwrite it.
        if (!first) first = p;
    });
    return first;
}

std::vector<Problem> SmfProblems(const LoadedSong& loaded) {
    std::vector<Problem> problems;
    ForEachSmfProblem(loaded, [&](const Problem& p) { problems.push_back(p); });
    return problems;
}

std::optional<Problem> PdbProblem(const LoadedSong& loaded) {
    std::optional<Problem> problem;
    if (const auto text = detail::EventTextProblem(loaded.song))
        problem = AtFileLine(loaded, *text);
    return problem;
}

std::optional<Problem> FirstProblemOf(const LoadedSong& loaded, SongProblem::Kind kind) {
    std::optional<Problem> first;
    // Goes around the filter of ForEachSmfProblem, so EventTextTooLong can be asked for too.
    ForEachSongProblem(loaded.song, [&](const SongProblem& p) {
        if (!first && p.kind == kind) first = AtFileLine(loaded, p);
    });
    return first;
}

std::optional<Bytes> SmfImageOf(const LoadedSong& loaded) {
    // The image is built first: a song it takes is looked at once, however long; only a
    // refused one is gone through again for the place of its first problem.
    std::optional<Bytes> image;
    // Too many title lines skip the build, and the empty image leads into the refusal below.
    if (loaded.song.titleLines.size() <= kMaxPlayableTitleLines) {
        if (auto built = BuildSmfImage(loaded.song)) image = std::move(*built);
    }
    if (!image) {
        const std::vector<Problem> problems = SmfProblems(loaded);
        // A refusal is printed here even when the scan finds nothing, since LoadImage returns
        // kRefused without a message.
        if (!problems.empty())
            PrintProblem(loaded, problems.front());
        else
            PrintMessage(loaded.name, msg::kDataError);
    }
    return image;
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
