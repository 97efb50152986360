// Play, Stop and the media player's notification: a series of playbacks, as many as
// the repeat box asks, ended early by Stop.
#include <string>

#include "app/TMainform.h"
#include "playback/Repeat.h"
#include "song/Messages.h"
#include "song/NumberRule.h"
#include "song/SmfImage.h"

namespace lyrane {

bool TMainform::loadForPlay(const Song& song) {
    // The song goes to the player from memory: no file is written, so nothing is left
    // in the temporary folder whatever ends the program, and a folder that cannot be
    // written does not keep the song from playing.
    auto image = BuildSmfImage(song);
    if (!image) {
        // What the player held before is let go: Play plays this song or nothing, never
        // an earlier one.
        MediaPlayer1.close();
        if (image.error() == SmfFailure::BadNoteName) {
            m_dialogs.warning(msg::kDataError);
            SelectFirstBadToken(song);
        } else {
            m_dialogs.information(MessageFor(image.error()));
        }
        return false;
    }
    try {
        MediaPlayer1.load(std::move(*image));
    } catch (const std::exception& e) {
        // What failed (the soundfont, the audio output, and why) in the box's details.
        MediaPlayer1.close();
        m_dialogs.warning(msg::kCannotOpenMedia, e.what());
        return false;
    }
    return true;
}

void TMainform::PlayClick() {
    const Song song = SongFromEditors(*this);
    if (song.titleLines.size() > 9) {
        m_dialogs.information(msg::kTitleNineLines);
        return;
    }
    const bool loaded = loadForPlay(song);
    playCount = 0;
    stopRequested = 0;
    // A song that did not load plays nothing: its box has said why.
    if (loaded) MediaPlayer1.play();
}

void TMainform::StopClick() {
    stopRequested = 1;
    // With nothing loaded or nothing playing there is nothing to stop.
    MediaPlayer1.stop();
}

void TMainform::MediaPlayer1Notify() {
    ++playCount;
    const std::int32_t repeatCount = ReadNumber(RepTimes->text());
    if (ShouldPlayAgain(repeatCount, playCount, stopRequested)) {
        MediaPlayer1.rewind();
        MediaPlayer1.play();
    }
}

}  // namespace lyrane
