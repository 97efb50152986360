// The export commands: Export to SMF, Export to PDB, and WriteSmfFile, which Play also
// uses to hand the song to the media player.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/TMainform.h"
#include "song/AtomicFile.h"
#include "song/ExportPaths.h"
#include "song/Messages.h"
#include "song/PdbImage.h"
#include "song/SmfImage.h"

namespace lyrane {

namespace {

// Whether a file could be written at path, tried the way WriteFileReplacing writes:
// a new file made beside its target and removed again. path itself is not touched.
bool CanWriteBeside(const std::string& path) {
    std::string target = path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    if (::stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode) || ::access(target.c_str(), W_OK) != 0) return false;
    }
    const auto slash = target.rfind('/');
    const std::string directory =
        slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string pattern = directory + ".lyrane-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(name.data());
    return true;
}

}  // namespace

void TMainform::ExportSmf() {
    if (SongFileName.empty()) {
        m_dialogs.information(msg::kSaveFirst);
        return;
    }
    const Song song = SongFromEditors(*this);
    if (song.titleLines.size() > 9) {
        m_dialogs.information(msg::kTitleNineLines);
        return;
    }
    const std::string path = SmfPath(SongFileName);
    WriteSmfFile(song, path);
    m_dialogs.information(path + std::string(msg::kWillSaveAs));
}

void TMainform::ExportPdb() {
    if (SongFileName.empty()) {
        m_dialogs.information(msg::kSaveFirst);
        return;
    }
    const Song song = SongFromEditors(*this);
    // The handheld's reader takes no more event text than this.
    if (PdbEventTextSize(song) > kPdbMaxEventText) {
        m_dialogs.warning(msg::kTooManySteps);
        return;
    }
    const std::string path = PdbPath(SongFileName);
    m_dialogs.information(path + std::string(msg::kWillSaveAs));
    const Bytes image = BuildPdbImage(song, FileNamePart(SongFileName));
    if (auto written = WriteFileReplacing(path, image); !written)
        m_dialogs.information(MessageFor(written.error()));
}

void TMainform::WriteSmfFile(const Song& song, const std::string& path) {
    const auto image = BuildSmfImage(song);
    if (!image && image.error() == SmfFailure::ToneOutOfRange) {
        m_dialogs.information(msg::kToneOutOfRange);
        return;
    }
    if (!image) {
        // A bad note: the file at the path stays as it was. A path that could not be
        // written is still reported first, as for a good song.
        if (!CanWriteBeside(path)) {
            m_dialogs.information(msg::kOpenFailed);
            return;
        }
        m_dialogs.warning(msg::kDataError);
        return;
    }
    // The new file replaces the old one only once all of it is written; after any
    // failure the old file is as it was and nothing new is loaded.
    if (auto written = WriteFileReplacing(path, *image); !written) {
        m_dialogs.information(MessageFor(written.error()));
        return;
    }
    MediaPlayer1.setFileName(path);
    try {
        MediaPlayer1.open();
    } catch (const std::exception&) {
        m_dialogs.warning(msg::kCannotOpenMedia);
    }
}

}  // namespace lyrane
