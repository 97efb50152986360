#include "platform/QtMediaPlayer.h"

#include <QMetaObject>

namespace lyrane {

QtMediaPlayer::QtMediaPlayer(SynthesizerStart synthesizer, FluidMediaPlayerOptions options,
                             QObject* parent)
    : QObject(parent), m_builtIn(std::move(synthesizer), std::move(options)) {
    listen(m_builtIn);
}

QtMediaPlayer::~QtMediaPlayer() {
    // Waits for a notification being posted right now; none is posted afterwards.
    m_builtIn.setPlaybackEnded(nullptr);
    if (m_port) m_port->setPlaybackEnded(nullptr);
}

void QtMediaPlayer::listen(ThreadedMediaPlayer& player) {
    const std::uint64_t output = m_output;
    // On the player's thread: only post. The event is dropped with this object if it is
    // gone before the event is handled.
    player.setPlaybackEnded([this, output](ThreadedMediaPlayer::PlaybackId id) {
        QMetaObject::invokeMethod(
            this,
            [this, output, id] {
                if (output == m_output && m_current->isLatestPlayback(id) && m_notify) m_notify();
            },
            Qt::QueuedConnection);
    });
}

void QtMediaPlayer::setFileName(const std::string& path) {
    m_fileName = path;
    m_current->setFileName(path);
}

void QtMediaPlayer::setSpeed(double factor) {
    m_speed = factor;
    m_current->setSpeed(factor);
}

std::optional<MidiPort> QtMediaPlayer::port() const {
    if (!m_port) return std::nullopt;
    return m_port->port();
}

std::expected<void, MidiPortError> QtMediaPlayer::choosePort(std::string_view name) {
    if (m_port && m_port->port().name == name) return {};
    auto output = OpenMidiOutput(name);
    if (!output) return std::unexpected(std::move(output.error()));
    auto player = std::make_unique<MidiPortPlayer>(std::move(*output));
    ThreadedMediaPlayer& next = *player;
    switchTo(next, std::move(player));
    return {};
}

void QtMediaPlayer::chooseBuiltIn() {
    if (m_current != &m_builtIn) switchTo(m_builtIn, nullptr);
}

void QtMediaPlayer::switchTo(ThreadedMediaPlayer& next, std::unique_ptr<MidiPortPlayer> port) {
    // The output left ends what it plays at once; its notifications still on their way
    // are dropped by the new count.
    m_current->close();
    m_current->setPlaybackEnded(nullptr);
    ++m_output;
    m_port = std::move(port);  // a port left goes here: its notes end, the port closes
    m_current = &next;
    m_current->setFileName(m_fileName);
    m_current->setSpeed(m_speed);
    listen(*m_current);
}

void QtMediaPlayer::prepareForExit() {
    m_builtIn.setPlaybackEnded(nullptr);
    if (m_port) m_port->setPlaybackEnded(nullptr);
    ++m_output;
    m_current = &m_builtIn;
    m_port.reset();
}

}  // namespace lyrane
