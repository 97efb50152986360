/*
 * Keeps a file dialog's settings and last name, lets a Dialogs object do the asking, and completes
 * the name that comes back.
 */
#include "platform/Dialogs.h"

namespace lyrane {

FileDialog::FileDialog(Kind kind, std::string_view filter, std::string_view defaultExtension)
    : m_kind(kind), m_defaultExtension(defaultExtension) {
    const auto bar = filter.find('|');
    m_description = std::string(filter.substr(0, bar));
    // Without a bar the whole filter is the description and the pattern stays empty.
    m_pattern = bar == std::string_view::npos ? std::string() : std::string(filter.substr(bar + 1));
}

bool FileDialog::execute(Dialogs& dialogs) {
    const FileDialogRequest request{m_description, m_pattern, m_defaultExtension, m_fileName};
    const auto chosen =
        m_kind == Kind::Open ? dialogs.openFileName(request) : dialogs.saveFileName(request);
    // Cancelled: the name from the last successful call stays.
    if (!chosen) return false;
    m_fileName = CompleteExtension(*chosen, m_defaultExtension);
    return true;
}

std::string CompleteExtension(const std::string& fileName, std::string_view defaultExtension) {
    std::string_view ext = defaultExtension;
    if (ext.starts_with('*')) ext.remove_prefix(1);
    if (ext.starts_with('.')) ext.remove_prefix(1);
    if (ext.empty() || fileName.empty()) return fileName;
    const auto slash = fileName.rfind('/');
    const auto base = slash == std::string::npos ? 0 : slash + 1;
    if (base == fileName.size()) return fileName;  // a folder, not a file name
    // The search starts after the last slash, so a dot in a folder does not count: "/a.b/song"
    // with "*.lrn" becomes "/a.b/song.lrn".
    if (fileName.find('.', base) != std::string::npos) return fileName;
    return fileName + "." + std::string(ext);
}

}  // namespace lyrane
