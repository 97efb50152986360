// The commands on the song formats: smf, pdb and check.
#include <algorithm>
#include <string>

#include "cli/Cli.h"
#include "song/ExportPaths.h"
#include "song/Messages.h"
#include "song/PdbImage.h"
#include "song/SmfImage.h"
#include "song/Timeline.h"

namespace lyrane::cli {

std::optional<std::string> OutputPath(const Command& command, const Arguments& args,
                                      std::string (*exportPath)(std::string_view)) {
    if (args.has(Option::Output)) return args.text(Option::Output);
    if (args.operands[0] == kStandardStream) {
        UsageError(command, "a song from standard input needs -o OUT");
        return std::nullopt;
    }
    return exportPath(args.operands[0]);
}

int Export(const std::string& path, const std::function<bool(const PieceWriter&)>& produce) {
    const int status = WriteOutput(path, produce);
    if (status == kDone && path != kStandardStream) {
        std::string text = ForTerminal(path);
        text += msg::kWillSaveAs;
        text += "\n";
        std::fwrite(text.data(), 1, text.size(), stderr);
    }
    return status;
}

int RunSmf(const Command& command, const Arguments& args) {
    const auto out = OutputPath(command, args, SmfPath);
    if (!out) return kUsage;
    const LoadResult loaded = LoadSong(args.operands[0]);
    if (!loaded.song) return loaded.status;

    // The plan tests the tone and every token as the image meets them; only a song it
    // refuses (or a title too long for the export) is scanned again for the place of
    // its first problem, so that a good song is read twice, not three times.
    const Song& song = loaded.song->song;
    const auto plan =
        song.titleLines.size() > kMaxPlayableTitleLines
            ? std::expected<SmfPlan, SmfFailure>(std::unexpected(SmfFailure::BadNoteName))
            : PlanSmfImage(song);
    if (!plan) {
        if (const auto problem = FirstSmfProblem(*loaded.song))
            PrintProblem(*loaded.song, *problem);
        else
            PrintMessage(loaded.song->name, MessageFor(plan.error()));
        return kRefused;
    }
    // The image goes to the file as it is made: it can be several times the song.
    return Export(*out,
                  [&](const PieceWriter& write) { return WriteSmfImage(song, *plan, write); });
}

int RunPdb(const Command& command, const Arguments& args) {
    const auto out = OutputPath(command, args, PdbPath);
    if (!out) return kUsage;
    const LoadResult loaded = LoadSong(args.operands[0]);
    if (!loaded.song) return loaded.status;

    if (const auto problem = PdbProblem(*loaded.song)) {
        PrintProblem(*loaded.song, *problem);
        return kRefused;
    }
    // The database is named after the song file; a song from standard input after the
    // file it goes to.
    std::string_view fileName;
    if (args.operands[0] != kStandardStream) {
        fileName = FileNamePart(args.operands[0]);
    } else if (*out != kStandardStream) {
        fileName = FileNamePart(*out);
    }
    const Bytes image = BuildPdbImage(loaded.song->song, fileName);
    return Export(*out, [&](const PieceWriter& write) { return write(image); });
}

int RunCheck(const Command&, const Arguments& args) {
    int status = kDone;
    for (const std::string& path : args.operands) {
        const LoadResult loaded = LoadSong(path);
        if (!loaded.song) {
            status = std::max(status, loaded.status);
            continue;
        }
        // Printed as they are found, none kept.
        bool refused = false;
        ForEachSmfProblem(*loaded.song, [&](const Problem& problem) {
            PrintProblem(*loaded.song, problem);
            refused = true;
        });
        if (const auto pdb = PdbProblem(*loaded.song)) {
            PrintProblem(*loaded.song, *pdb);
            refused = true;
        }
        if (refused) status = std::max(status, kRefused);
    }
    return status;
}

}  // namespace lyrane::cli
