#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "playback/FluidMediaPlayer.h"
#include "playback/MediaPlayer.h"
#include "playback/MidiPortPlayer.h"
#include "playback/PlaybackOutputs.h"
#include "playback/Synthesizer.h"

namespace lyrane {

// The window's media player: the FluidSynth player, or the player of a MIDI port once
// one is chosen, with each notification posted to the thread this object lives on as a
// queued event. So the notification is handled between other events, also inside the
// nested loop of a message box or the About dialog, and never while another handler
// runs. A notification of a playback that a later Play or Open has replaced, or of an
// output left since, is dropped there.
//
// The practice speed and the file name given hold for every output; the song loaded
// does not follow a switch (the window loads it again at each Play).
class QtMediaPlayer : public QObject, public MediaPlayer, public PlaybackOutputs {
    Q_OBJECT

public:
    explicit QtMediaPlayer(SynthesizerStart synthesizer, FluidMediaPlayerOptions options = {},
                           QObject* parent = nullptr);
    ~QtMediaPlayer() override;

    void setFileName(const std::string& path) override;
    void open() override { m_current->open(); }
    void load(Bytes image) override { m_current->load(std::move(image)); }
    void play() override { m_current->play(); }
    void rewind() override { m_current->rewind(); }
    void stop() override { m_current->stop(); }
    void close() override { m_current->close(); }
    void setNotify(std::function<void()> onNotify) override { m_notify = std::move(onNotify); }
    std::optional<std::int64_t> currentTick() const override { return m_current->currentTick(); }
    void setSpeed(double factor) override;
    void audition(int note, int program) override { m_current->audition(note, program); }
    PlaybackOutputs* outputs() override { return this; }

    // PlaybackOutputs.
    std::optional<MidiPort> port() const override;
    std::expected<void, MidiPortError> choosePort(std::string_view name) override;
    void chooseBuiltIn() override;

    // For a process that ends at once (Exit): no notification is posted any more, and a
    // port in use gets the note-off of each note still sounding and is closed.
    void prepareForExit();

    FluidMediaPlayer& fluidPlayer() { return m_builtIn; }
    // The player of the port in use; null while the built-in synthesizer plays.
    MidiPortPlayer* portPlayer() { return m_port.get(); }

private:
    // Posts the player's notifications, until the output changes.
    void listen(ThreadedMediaPlayer& player);
    // Leaves the output in use for `next`.
    void switchTo(ThreadedMediaPlayer& next, std::unique_ptr<MidiPortPlayer> port);

    FluidMediaPlayer m_builtIn;
    std::unique_ptr<MidiPortPlayer> m_port;  // the port chosen, when there is one
    ThreadedMediaPlayer* m_current = &m_builtIn;
    std::uint64_t m_output = 0;  // counts the switches: the notifications' output
    std::string m_fileName;
    double m_speed = 1.0;
    std::function<void()> m_notify;
};

}  // namespace lyrane
