// The document commands: New, Open, Save, Save As, Exit, closing the window, the
// command-line open and dropped files.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/TMainform.h"
#include "song/Messages.h"
#include "song/SongFile.h"

namespace lyrane {

SaveAnswer TMainform::AskSaveChanges() {
    if (!Memo1->modified() && !TrackName->modified() && !Tone->modified() && !Tempo->modified())
        return SaveAnswer::NothingToSave;
    const std::string text = SongFileName + std::string(msg::kFileChanged);
    const MessageAnswer answer = m_dialogs.show(text, MessageCaption::Lyrane, MessageIcon::Warning,
                                                MessageButtons::YesNoCancel);
    switch (answer) {
        case MessageAnswer::Yes:
            // Save As even when the song has a file: the dialog shows in any case.
            SaveSongAs();
            return SaveAnswer::Yes;
        case MessageAnswer::No:
            return SaveAnswer::No;
        default:
            return SaveAnswer::Cancel;
    }
}

void TMainform::ClearSong() {
    TrackName->clear();
    Tone->setText(std::string_view());
    Tempo->setText(std::string_view());
    Memo1->clear();
    SongFileName.clear();
    setWindowTitle(QStringLiteral("Lyrane"));
    Memo1->setModified(false);
    TrackName->setModified(false);
    Tone->setModified(false);
    Tempo->setModified(false);
}

void TMainform::OpenSong() {
    if (!OpenDialog1.execute(m_dialogs)) return;
    OpenSongFile(OpenDialog1.fileName());
}

void TMainform::OpenSongFile(const std::string& path) {
    std::FILE* stream = std::fopen(path.c_str(), "rb");
    // A folder opens for reading here but holds no bytes to read; it is no file, and
    // gets the same message as one that cannot be opened (a dropped folder, a folder
    // on the command line).
    struct stat info {};
    if (stream && ::fstat(::fileno(stream), &info) == 0 && S_ISDIR(info.st_mode)) {
        std::fclose(stream);
        stream = nullptr;
    }
    if (!stream) {
        m_dialogs.information(msg::kOpenFailed);
        return;
    }
    if (ReadSongFile(*this, stream) != 0) return;  // it has shown its message
    setSongFile(path);
}

void TMainform::SaveSong() {
    if (SongFileName.empty()) {
        SaveSongAs();
        return;
    }
    WriteSongFile(*this, SongFileName);
}

void TMainform::SaveSongAs() {
    // Each refused overwrite brings the dialog back, preset with the song's own name.
    for (;;) {
        SaveDialog1.setFileName(SongFileName);
        if (!SaveDialog1.execute(m_dialogs)) return;
        const std::string path = SaveDialog1.fileName();
        if (::access(path.c_str(), F_OK) == 0) {
            const std::string text = path + std::string(msg::kFileExists);
            if (m_dialogs.show(text, MessageCaption::Lyrane, MessageIcon::Warning,
                               MessageButtons::YesNo) != MessageAnswer::Yes)
                continue;
        }
        WriteSongFile(*this, path);
        return;
    }
}

void TMainform::ExitProgram() {
    if (AskSaveChanges() == SaveAnswer::Cancel) return;
    // At once: the window is not closed first, so no second question comes.
    m_exitProcess(0);
}

void TMainform::OpenDroppedFile(const std::string& path) {
    // No question first: a dropped file replaces the song. The path is used whole.
    OpenSongFile(path);
}

}  // namespace lyrane
