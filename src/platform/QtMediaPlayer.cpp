#include "platform/QtMediaPlayer.h"

#include <QMetaObject>

namespace lyrane {

QtMediaPlayer::QtMediaPlayer(SynthesizerStart synthesizer, FluidMediaPlayerOptions options,
                             QObject* parent)
    : QObject(parent), m_player(std::move(synthesizer), std::move(options)) {
    // On the audio thread: only post. The event is dropped with this object if it is
    // gone before the event is handled.
    m_player.setPlaybackEnded([this](FluidMediaPlayer::PlaybackId id) {
        QMetaObject::invokeMethod(
            this,
            [this, id] {
                if (m_player.isLatestPlayback(id) && m_notify) m_notify();
            },
            Qt::QueuedConnection);
    });
}

QtMediaPlayer::~QtMediaPlayer() {
    // Waits for a notification being posted right now; none is posted afterwards.
    m_player.setPlaybackEnded(nullptr);
}

}  // namespace lyrane
