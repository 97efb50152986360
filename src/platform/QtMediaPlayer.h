#pragma once

#include <QObject>
#include <functional>
#include <string>

#include "playback/FluidMediaPlayer.h"
#include "playback/MediaPlayer.h"
#include "playback/Synthesizer.h"

namespace lyrane {

// The window's media player: the FluidSynth player, with each notification posted to
// the thread this object lives on as a queued event. So the notification is handled
// between other events, also inside the nested loop of a message box or the About
// dialog, and never while another handler runs. A notification of a playback that a
// later Play or Open has replaced is dropped there.
class QtMediaPlayer : public QObject, public MediaPlayer {
    Q_OBJECT

public:
    explicit QtMediaPlayer(SynthesizerStart synthesizer, FluidMediaPlayerOptions options = {},
                           QObject* parent = nullptr);
    ~QtMediaPlayer() override;

    void setFileName(const std::string& path) override { m_player.setFileName(path); }
    void open() override { m_player.open(); }
    void load(Bytes image) override { m_player.load(std::move(image)); }
    void play() override { m_player.play(); }
    void rewind() override { m_player.rewind(); }
    void stop() override { m_player.stop(); }
    void close() override { m_player.close(); }
    void setNotify(std::function<void()> onNotify) override { m_notify = std::move(onNotify); }
    std::optional<std::int64_t> currentTick() const override { return m_player.currentTick(); }
    void setSpeed(double factor) override { m_player.setSpeed(factor); }
    void audition(int note, int program) override { m_player.audition(note, program); }

    FluidMediaPlayer& fluidPlayer() { return m_player; }

private:
    FluidMediaPlayer m_player;
    std::function<void()> m_notify;
};

}  // namespace lyrane
