// The commands on the song formats: smf, pdb and check.
#include <algorithm>
#include <string>

#include "cli/Cli.h"
#include "song/ExportPaths.h"
#include "song/Messages.h"
#include "song/PdbImage.h"
#include "song/SmfImage.h"

namespace lyrane::cli {

namespace {

// Where an export goes: -o, or beside the song file as the window's export does.
std::optional<std::string> OutputPath(const Command& command, const Arguments& args,
                                      std::string (*exportPath)(std::string_view)) {
    if (args.has(Option::Output)) return args.text(Option::Output);
    if (args.operands[0] == kStandardStream) {
        UsageError(command, "a song from standard input needs -o OUT");
        return std::nullopt;
    }
    return exportPath(args.operands[0]);
}

// Writes an export and says where it went, as the window does.
int Export(const std::string& path, std::span<const std::uint8_t> bytes) {
    const int status = WriteOutput(path, bytes);
    if (status == kDone && path != kStandardStream) {
        std::string text = path;
        text += msg::kWillSaveAs;
        text += "\n";
        std::fwrite(text.data(), 1, text.size(), stderr);
    }
    return status;
}

}  // namespace

int RunSmf(const Command& command, const Arguments& args) {
    const auto out = OutputPath(command, args, SmfPath);
    if (!out) return kUsage;
    const LoadResult loaded = LoadSong(args.operands[0]);
    if (!loaded.song) return loaded.status;

    const auto image = SmfImageOf(*loaded.song);
    if (!image) return kRefused;
    return Export(*out, *image);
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
    return Export(*out, BuildPdbImage(loaded.song->song, fileName));
}

int RunCheck(const Command&, const Arguments& args) {
    int status = kDone;
    for (const std::string& path : args.operands) {
        const LoadResult loaded = LoadSong(path);
        if (!loaded.song) {
            status = std::max(status, loaded.status);
            continue;
        }
        std::vector<Problem> problems = SmfProblems(*loaded.song);
        if (auto pdb = PdbProblem(*loaded.song)) problems.push_back(std::move(*pdb));
        for (const Problem& problem : problems) PrintProblem(*loaded.song, problem);
        if (!problems.empty()) status = std::max(status, kRefused);
    }
    return status;
}

}  // namespace lyrane::cli
