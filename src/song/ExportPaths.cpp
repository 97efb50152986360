#include "song/ExportPaths.h"

namespace lyrane {

std::string ExportBase(std::string_view songFileName) {
    // The last four bytes are the extension, whatever they are.
    if (songFileName.size() <= 4) return {};
    return std::string(songFileName.substr(0, songFileName.size() - 4));
}

std::string SmfPath(std::string_view songFileName) {
    return ExportBase(songFileName) + ".mid";
}

std::string PdbPath(std::string_view songFileName) {
    return ExportBase(songFileName) + ".PDB";
}

std::string_view FileNamePart(std::string_view songFileName) {
    const auto slash = songFileName.rfind('/');
    return slash == std::string_view::npos ? songFileName : songFileName.substr(slash + 1);
}

}  // namespace lyrane
