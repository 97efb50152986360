/*
 * Keeps the recent paths in memory and writes the whole list to the settings after each change,
 * then signals it. The constructor reads the list back and filters it, so the limit and the
 * absence of duplicates hold whatever was stored.
 */
#include "app/RecentSongs.h"

#include <QByteArray>
#include <QSettings>
#include <QVariant>
#include <algorithm>
#include <filesystem>

namespace lyrane {

namespace {
constexpr const char* kKey = "recentSongs";
}

RecentSongs::RecentSongs(QObject* parent) : QObject(parent) {
    const QSettings settings;
    for (const QVariant& v : settings.value(QLatin1String(kKey)).toList()) {
        const QByteArray bytes = v.toByteArray();
        if (bytes.isEmpty() || m_paths.size() == kMax) continue;
        const std::string path = bytes.toStdString();
        // Of equal entries the first stays, which is the newest.
        if (std::find(m_paths.begin(), m_paths.end(), path) == m_paths.end())
            m_paths.push_back(path);
    }
}

std::string RecentSongs::Absolute(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    // Normalised by text alone: "/a/b/../c.lrn" becomes "/a/c.lrn", and links are not followed. If
    // the path cannot be made absolute it is kept as given.
    return error ? path : absolute.lexically_normal().string();
}

void RecentSongs::add(const std::string& path) {
    const std::string entry = Absolute(path);
    // Erased before the insert, so a song opened again moves to the front.
    std::erase(m_paths, entry);
    m_paths.insert(m_paths.begin(), entry);
    if (m_paths.size() > kMax) m_paths.resize(kMax);
    save();
    emit changed();
}

void RecentSongs::remove(const std::string& path) {
    // An unknown path causes neither a write nor a signal.
    if (std::erase(m_paths, Absolute(path)) == 0) return;
    save();
    emit changed();
}

void RecentSongs::clear() {
    m_paths.clear();
    save();
    emit changed();
}

void RecentSongs::save() const {
    // Bytes, not text: a path need not be valid in any encoding.
    QVariantList list;
    for (const std::string& path : m_paths)
        list.append(QByteArray(path.data(), qsizetype(path.size())));
    QSettings settings;
    settings.setValue(QLatin1String(kKey), list);
}

}  // namespace lyrane
