// The export commands: Export to SMF, Export to PDB, and WriteSmfFile, which Play also
// uses to hand the song to the media player; and the scores of the Song menu, Export
// to MusicXML and Export to ABC.

#include <string>

#include <cerrno>
#include <cstring>
#include "app/TMainform.h"

#include "song/AbcScore.h"
#include "song/AtomicFile.h"
#include "song/ExportPaths.h"
#include "song/Messages.h"
#include "song/MusicXmlScore.h"
#include "song/PdbImage.h"
#include "song/SmfImage.h"

namespace lyrane {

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
    // After any failure the player holds nothing: it never plays an earlier song in
    // place of this one.
    auto image = BuildSmfImage(song);
    // A tone out of range, or a song larger than a MIDI file can say: no file is touched.
    if (!image && image.error() != SmfFailure::BadNoteName) {
        MediaPlayer1.close();
        m_dialogs.information(MessageFor(image.error()));
        return;
    }
    // The file is made before the notes are looked at, so a path that cannot be
    // written is reported first, as for a good song. On a bad note the new file is
    // dropped unwritten and the file at the path stays as it was.
    auto file = ReplacingFile::create(path);
    if (!file) {
        MediaPlayer1.close();
        m_dialogs.information(MessageFor(file.error()));
        return;
    }
    if (!image) {
        MediaPlayer1.close();
        m_dialogs.warning(msg::kDataError);
        SelectFirstBadToken(song);
        return;
    }
    // The new file replaces the old one only once all of it is written; after any
    // failure the old file is as it was and nothing new is loaded.
    if (auto written = file->commit(*image); !written) {
        MediaPlayer1.close();
        m_dialogs.information(MessageFor(written.error()));
        return;
    }
    // The player takes the bytes just written. The export itself has succeeded: a
    // player that cannot take them (no soundfont, no audio output) is no failure of it,
    // and the next Play tells what is wrong with the sound.
    try {
        MediaPlayer1.load(std::move(*image));
    } catch (const std::exception&) {
        MediaPlayer1.close();
    }
}

void TMainform::ExportMusicXml() {
    exportScore(BuildMusicXml, MusicXmlPath);
}

void TMainform::ExportAbc() {
    exportScore(BuildAbc, AbcPath);
}

void TMainform::exportScore(std::expected<std::string, ScoreFailure> (*build)(const Song&),
                            std::string (*exportPath)(std::string_view)) {
    if (SongFileName.empty()) {
        m_dialogs.information(msg::kSaveFirst);
        return;
    }
    // The song refused as the MIDI export refuses it, with its boxes; the title may
    // have any number of lines. Nothing is written then.
    const Song song = SongFromEditors(*this);
    const auto score = build(song);
    if (!score) {
        const std::string_view message = ScoreFailureMessage(score.error());
        if (score.error() == ScoreFailure::ToneOutOfRange) {
            m_dialogs.information(message);
        } else {
            m_dialogs.warning(message);
            if (score.error() == ScoreFailure::BadNoteName) SelectFirstBadToken(song);
        }
        return;
    }
    // The path is told once the file is there, whole.
    const std::string path = exportPath(SongFileName);
    if (auto written = WriteFileReplacing(path, *score); !written) {
        m_dialogs.information(MessageFor(written.error()), path + ": " + std::strerror(errno));
        return;
    }
    m_dialogs.information(path + std::string(msg::kWillSaveAs));
}

}  // namespace lyrane
