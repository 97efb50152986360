// Play from the caret and Play Selection: a series of playbacks of a passage of the
// song, as many as the repeat box asks, through the same notification and Stop as
// Play. The passage is loaded as an image of its own, so each repeat starts it over.
#include <QApplication>
#include <QTextCursor>
#include <memory>
#include <utility>

#include "app/MidiOutputMenu.h"
#include "app/PlaybackTools.h"
#include "app/TMainform.h"
#include "song/Messages.h"
#include "song/Passage.h"
#include "song/SmfImage.h"
#include "song/Timeline.h"

namespace lyrane {

void TMainform::buildPlaybackMenu() {
    m_playbackTools = new PlaybackTools(*this);
    m_playbackTools->buildMenu(SongS1);
    m_midiOutputMenu = new MidiOutputMenu(*this, SongS1, m_playbackTools->N6);
}

void TMainform::wirePlayback() {
    m_playbackTools->wire();
}

void TMainform::PlayFromCaret() {
    playPassage(false);
}

void TMainform::PlaySelection() {
    playPassage(true);
}

void TMainform::playPassage(bool selection) {
    const Song song = SongFromEditors(*this);
    if (song.titleLines.size() > kMaxPlayableTitleLines) {
        m_dialogs.information(msg::kTitleNineLines);
        return;
    }
    auto timeline = std::make_shared<const Timeline>(song.eventLines);
    const QTextCursor caret = Memo1->textCursor();
    std::pair<std::size_t, std::size_t> range{0, 0};
    if (selection) {
        if (caret.hasSelection()) {
            const auto [line, column] = Memo1->placeOf(caret.selectionStart());
            const auto [toLine, toColumn] = Memo1->placeOf(caret.selectionEnd());
            range = timeline->tokensCovering(line, column, toLine, toColumn);
        }
    } else {
        // From the note under the caret; on a comment or an empty line, from the next.
        const auto [line, column] = Memo1->placeOf(caret.position());
        auto first = timeline->tokenAtCaret(line, column);
        if (!first) first = timeline->tokenFrom(line, column);
        if (first) range = {*first, timeline->tokens().size()};
    }
    if (range.first >= range.second) {
        // Nothing to play there.
        QApplication::beep();
        return;
    }
    // Problems outside the passage do not keep it from playing.
    const Passage passage = PassageOf(song, *timeline, range.first, range.second);
    const auto image = BuildSmfImage(passage.song);
    if (!image) {
        if (image.error() == SmfFailure::ToneOutOfRange) {
            m_dialogs.information(msg::kToneOutOfRange);
            return;
        }
        m_dialogs.warning(msg::kDataError);
        for (std::size_t bad : timeline->problems()) {
            if (bad < range.first) continue;
            m_playbackTools->selectToken(*timeline, bad);
            break;
        }
        return;
    }
    try {
        MediaPlayer1.load(*image);
    } catch (const std::exception&) {
        m_playbackTools->passageLoaded(nullptr, 0);
        m_dialogs.warning(msg::kCannotOpenMedia);
        return;
    }
    m_playbackTools->passageLoaded(timeline, passage.start);
    playCount = 0;
    stopRequested = 0;
    MediaPlayer1.play();
    m_playbackTools->follow().watch();
}

}  // namespace lyrane
