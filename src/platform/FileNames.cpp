/*
 * Finds the real bytes of paths that Qt can only show in part. PathBytes tries the hint, then the
 * plain encoding, and only then walks the path component by component, reading a folder where a
 * name is in doubt. SplitAtFirstLossyFolder works the other way, cutting a path where a folder's
 * bytes would not survive the trip through QString and back.
 */
#include "platform/FileNames.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QFile>
#include <QStringList>
#include <algorithm>
#include <vector>

namespace lyrane {

namespace {

bool Exists(const std::string& path) {
    struct stat info {};
    // lstat does not follow links, so a link whose target is gone still counts as existing.
    return ::lstat(path.c_str(), &info) == 0;
}

// The names in folder (bytes) that Qt shows as shown.
std::vector<std::string> NamesShownAs(const std::string& folder, const QString& shown) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (QFile::decodeName(name.c_str()) == shown) names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

std::vector<std::string> Components(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = path.find('/', start);
        // In the last part slash is npos, and substr stops at the end of the text. A leading slash
        // gives an empty first part, as QString::split does, so both lists share their indexes.
        parts.push_back(path.substr(start, slash - start));
        if (slash == std::string::npos) return parts;
        start = slash + 1;
    }
}

}  // namespace

std::string PathBytes(const QString& shown, const std::string& hint) {
    if (!hint.empty() && QFile::decodeName(hint.c_str()) == shown) return hint;
    const std::string plain = QFile::encodeName(shown).toStdString();
    if (!shown.contains(QChar::ReplacementCharacter) || Exists(plain)) return plain;

    const QStringList parts = shown.split(QLatin1Char('/'));
    const std::vector<std::string> hinted = Components(hint);
    std::string path;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0) path += '/';
        const QString& part = parts[i];
        std::string bytes = QFile::encodeName(part).toStdString();
        // path already holds the real bytes of the folders before this part, with the slash, so
        // the lookup happens in the right folder.
        if (part.contains(QChar::ReplacementCharacter) && !Exists(path + bytes)) {
            const std::vector<std::string> names = NamesShownAs(path, part);
            // The hint's name counts only at the same depth and if it is in the folder; otherwise
            // a single match is taken. With several matches or none, the plain encoding stays.
            const std::string* hintedName =
                std::size_t(i) < hinted.size() ? &hinted[std::size_t(i)] : nullptr;
            if (hintedName && std::find(names.begin(), names.end(), *hintedName) != names.end())
                bytes = *hintedName;
            else if (names.size() == 1)
                bytes = names.front();
        }
        path += bytes;
    }
    return path;
}

std::pair<std::string, std::string> SplitAtFirstLossyFolder(const std::string& path) {
    auto lossless = [](const std::string& part) {
        return QFile::encodeName(QFile::decodeName(part.c_str())).toStdString() == part;
    };
    const std::size_t lastSlash = path.rfind('/');
    if (lastSlash == std::string::npos) return {std::string(), path};
    // Folders from the root on, up to the one whose name does not survive.
    std::size_t kept = 0;  // the end of the folders that survive
    // With "/a/b/c.lrn" kept goes from 2 to 4, giving "/a/b" and "c.lrn". Since start never passes
    // lastSlash, find always meets a slash.
    for (std::size_t start = path[0] == '/' ? 1 : 0; start <= lastSlash;) {
        const std::size_t slash = path.find('/', start);
        if (!lossless(path.substr(start, slash - start))) break;
        kept = slash;
        start = slash + 1;
    }
    // Nothing kept below the root: "/c.lrn" gives "/" and "c.lrn", not an empty folder.
    if (kept == 0 && path[0] == '/') return {"/", path.substr(1)};
    if (kept == 0) return {std::string(), path};
    return {path.substr(0, kept), path.substr(kept + 1)};
}

}  // namespace lyrane
