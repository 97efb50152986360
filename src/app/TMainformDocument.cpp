// The document commands: New, Open, Save, Save As, Exit, closing the window, the
// command-line open, dropped files, and Import MIDI, which makes a new song of a MIDI
// file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "app/TMainform.h"
#include "app/WindowLimits.h"
#include "song/BoundedReader.h"
#include "song/MemoryEditor.h"
#include "song/Messages.h"
#include "song/MidiImport.h"
#include "song/SongFile.h"

namespace lyrane {

namespace {

// The file at path opened for reading, or why it cannot be (the path and the reason,
// for the box's details). Only a regular file of at most limit bytes is read: a FIFO
// would keep the window waiting for a writer, a device may feed it bytes without end,
// a folder holds none. Nothing blocks on the way.
std::expected<std::FILE*, std::string> OpenRegularFile(const std::string& path, std::size_t limit,
                                                       std::string_view tooLarge) {
    auto failure = [&](std::string_view reason) {
        return std::unexpected(path + ": " + std::string(reason));
    };
    auto systemFailure = [&] { return failure(std::strerror(errno)); };
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return systemFailure();
    if (!S_ISREG(info.st_mode)) return failure(msg::kNotARegularFile);
    // The file checked above may be swapped before the open: it is checked again once
    // open, and opened without waiting in any case.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return systemFailure();
    auto closeWith = [fd](auto result) {
        ::close(fd);
        return result;
    };
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &info) != 0 || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return closeWith(systemFailure());
    if (!S_ISREG(info.st_mode)) return closeWith(failure(msg::kNotARegularFile));
    if (std::size_t(info.st_size) > limit)
        return closeWith(
            failure(std::string(tooLarge) + " (" + std::to_string(info.st_size) + ")"));
    std::FILE* stream = ::fdopen(fd, "rb");
    if (stream == nullptr) return closeWith(systemFailure());
    return stream;
}

std::expected<std::FILE*, std::string> OpenSongStream(const std::string& path) {
    return OpenRegularFile(path, kWindowSongFileBytes, msg::kSongFileTooLarge);
}

// Lines as an editor holds them once read from a song file: each ended by CR LF.
std::string EditorText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// Where a damaged MIDI file stops making sense, for the box's details.
std::string ImportFailureDetails(const std::string& path, const MidiImportError& error) {
    switch (error.failure) {
        case MidiFailure::Truncated:
        case MidiFailure::BadLength:
        case MidiFailure::BadEvent:
            return path + ": at byte " + std::to_string(error.offset);
        default:
            return path;
    }
}

// A path as the save dialog should be offered it: absolute, so that the dialog opens
// in the song's folder whatever the working folder is. Bytes stay bytes.
std::string AbsolutePath(const std::string& path) {
    if (path.empty()) return path;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

}  // namespace

bool TMainform::songModified() const {
    return Memo1->modified() || TrackName->modified() || Tone->modified() || Tempo->modified();
}

SaveAnswer TMainform::AskSaveChanges() {
    if (!songModified()) return SaveAnswer::NothingToSave;
    const std::string text = SongFileName + std::string(msg::kFileChanged);
    const MessageAnswer answer = m_dialogs.show(text, MessageCaption::Lyrane, MessageIcon::Warning,
                                                MessageButtons::YesNoCancel);
    switch (answer) {
        case MessageAnswer::Yes:
            // Save As even when the song has a file: the dialog shows in any case.
            SaveSongAs();
            // Yes without a save (the dialog cancelled, the overwrite refused, the
            // write failed) gives nothing up: the caller stops as on Cancel.
            return songModified() ? SaveAnswer::Cancel : SaveAnswer::Yes;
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
    const auto stream = OpenSongStream(path);
    if (!stream) {
        m_dialogs.information(msg::kOpenFailed, stream.error());
        return;
    }
    // The song is read into a model of the editors first and placed only once it is
    // whole: a file that fails part way changes nothing in the window.
    MemorySongWindow read;
    read.recorder().echo = &m_dialogs;
    if (ReadSongFile(read, *stream) != 0) return;  // it has shown its message
    placeSong(read);
    setSongFile(path);
}

void TMainform::placeSong(MemorySongWindow& read) {
    // One placement per editor: the title warns once however long it is, and the
    // editors lay their lines out once. The song is the lines the editors display.
    Memo1->setText(read.memo1Editor().text());
    Tone->setText(read.toneEditor().text());
    Tempo->setText(read.tempoEditor().text());
    TrackName->setText(read.trackNameEditor().text());
    Memo1->setModified(false);
    TrackName->setModified(false);
    Tone->setModified(false);
    Tempo->setModified(false);
    for (MemoEditor* editor : {TrackName, Memo1}) {
        editor->scrollLines(-editor->lineCount());
        editor->setCaret(0);
    }
    focusPlay();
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
        SaveDialog1.setFileName(AbsolutePath(SongFileName));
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
    // A dropped file replaces the song as Open does: unsaved edits are asked about
    // first. The path is used whole.
    if (AskSaveChanges() == SaveAnswer::Cancel) return;
    OpenSongFile(path);
}

void TMainform::ImportMidiSong() {
    // The imported song replaces the one in the editors, as Open does.
    if (AskSaveChanges() == SaveAnswer::Cancel) return;
    if (!MidiDialog1.execute(m_dialogs)) return;
    ImportMidiFile(MidiDialog1.fileName());
}

void TMainform::ImportMidiFile(const std::string& path) {
    const auto stream = OpenRegularFile(path, kMaxMidiFileSize, std::strerror(EFBIG));
    if (!stream) {
        m_dialogs.information(msg::kOpenFailed, stream.error());
        return;
    }
    const auto bytes = ReadWholeStream<Bytes>(*stream, kMaxMidiFileSize);
    if (!bytes) {
        m_dialogs.information(msg::kReadFailed, path + ": " + std::strerror(errno));
        return;
    }
    const auto imported = ImportMidi(*bytes);
    if (!imported) {
        m_dialogs.warning(MidiFailureMessage(imported.error().failure),
                          ImportFailureDetails(path, imported.error()));
        return;
    }
    // A new song, as after New: no file of its own until it is saved, and counted as
    // changed, so that nothing asks to close it unsaved without the question.
    MemorySongWindow read;
    read.trackNameEditor().setText(EditorText(imported->song.titleLines));
    read.toneEditor().setText(imported->song.tone);
    read.tempoEditor().setText(imported->song.tempo);
    read.memo1Editor().setText(EditorText(imported->song.eventLines));
    placeSong(read);
    SongFileName.clear();
    setWindowTitle(QStringLiteral("Lyrane"));
    Memo1->setModified(true);
    TrackName->setModified(true);
    Tone->setModified(true);
    Tempo->setModified(true);
    // What had to change to fit the notation, all in one box.
    if (!imported->notices.empty()) {
        std::string text;
        for (const ImportNotice& notice : imported->notices) {
            if (!text.empty()) text += "\n";
            text += std::string(ImportNoticeMessage(notice.kind)) + " (" +
                    std::to_string(notice.count) + ")";
        }
        m_dialogs.information(text);
    }
}

}  // namespace lyrane
