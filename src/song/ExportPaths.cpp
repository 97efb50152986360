/*
 * Turns a song file's path into the paths of its exports by string work alone, without asking the
 * file system. ExportBase cuts the old extension, ExportPath adds the new one and compares the
 * outcome with the song's own path, and the per-format functions differ only in the extension they
 * pass.
 */
#include "song/ExportPaths.h"

#include <algorithm>

namespace lyrane {

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    // Folds A to Z alone, without a locale; other bytes, such as those of UTF-8 kana, must match
    // exactly.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

std::string_view FileNamePart(std::string_view songFileName) {
    const auto slash = songFileName.rfind('/');
    return slash == std::string_view::npos ? songFileName : songFileName.substr(slash + 1);
}

std::string ExportBase(std::string_view songFileName) {
    const std::string_view name = FileNamePart(songFileName);
    // The length is tested first so that size() - 4 cannot wrap around; .lrn, four bytes long,
    // stays whole.
    const bool extension = name.size() > 4 && name[name.size() - 4] == '.';
    return std::string(songFileName.substr(0, songFileName.size() - (extension ? 4 : 0)));
}

std::string ExportPath(std::string_view songFileName, std::string_view extension) {
    std::string path = ExportBase(songFileName);
    path += extension;
    if (SameIgnoringCase(path, songFileName)) {
        path = songFileName;  // never the song itself: keep its whole name
        path += extension;
    }
    return path;
}

std::string SmfPath(std::string_view songFileName) {
    return ExportPath(songFileName, ".mid");
}

std::string PdbPath(std::string_view songFileName) {
    return ExportPath(songFileName, ".PDB");
}

std::string MusicXmlPath(std::string_view songFileName) {
    return ExportPath(songFileName, ".musicxml");
}

std::string AbcPath(std::string_view songFileName) {
    return ExportPath(songFileName, ".abc");
}

}  // namespace lyrane
