#pragma once

#include <QObject>
#include <string>
#include <vector>

class QMenu;

namespace lyrane {

// The songs opened or saved last, newest first, at most ten, remembered between runs
// in the program's settings (QSettings). Paths are kept as the bytes the file system
// takes, made absolute, so that an entry still names its file from another folder.
class RecentSongs : public QObject {
    Q_OBJECT

public:
    static constexpr std::size_t kMax = 10;

    explicit RecentSongs(QObject* parent = nullptr);

    const std::vector<std::string>& paths() const { return m_paths; }
    // Puts path first; an earlier entry for the same file goes, the oldest beyond ten too.
    void add(const std::string& path);
    void remove(const std::string& path);
    void clear();

    // The path as the list keeps it.
    static std::string Absolute(const std::string& path);

signals:
    void changed();

private:
    void save() const;

    std::vector<std::string> m_paths;
};

}  // namespace lyrane
