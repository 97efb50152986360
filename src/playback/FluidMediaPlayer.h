#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <fluidsynth/types.h>

#include "playback/MediaPlayer.h"
#include "playback/Synthesizer.h"
#include "song/Bytes.h"

namespace lyrane {

// How a FluidMediaPlayer gets its synthesizer.
struct FluidMediaPlayerOptions {
    // A new start for a synthesizer that failed to start: the next load tries again with
    // it. None: the first failure stands.
    std::function<SynthesizerStart()> restart{};
    // A synthesizer whose system audio output could not be opened counts as failed: no
    // playback that nobody hears. Otherwise it plays on the silent output.
    bool requireSound = false;
};

// The media player over a FluidSynth synthesizer. The song is held in memory from
// open() on, so it stays playable after its file is gone. Each playback that ends (its
// last tick reached, or stopped) gives one notification, on the audio thread. A
// playback that reaches its end lets its last notes die away; Stop silences at once.
//
// Position: after open() and rewind() the start; after stop() where it stopped; after a
// playback ran to its end the start again. Loading another song or rewinding during a
// playback abandons it without a notification.
class FluidMediaPlayer : public ThreadedMediaPlayer, private RenderClient {
public:
    // The synthesizer may still be starting; the first open() waits for it.
    explicit FluidMediaPlayer(SynthesizerStart synthesizer, FluidMediaPlayerOptions options = {});
    ~FluidMediaPlayer() override;
    FluidMediaPlayer(const FluidMediaPlayer&) = delete;
    FluidMediaPlayer& operator=(const FluidMediaPlayer&) = delete;

    void setFileName(const std::string& path) override { m_fileName = path; }
    void open() override;
    void play() override;
    void rewind() override;
    void stop() override;
    void close() override;

    void load(Bytes image) override;

    bool loaded() const;

    // Note-ons handed to the synthesizer since the player was made (for measuring).
    std::uint64_t noteOnsSent() const { return m_noteOns.load(); }

    // The FluidSynth player's own tick, read with the render lock held: it moves as the
    // audio thread renders, and every event of the ticks up to it has been sent.
    std::optional<std::int64_t> currentTick() const override;
    void setSpeed(double factor) override;
    double speed() const { return m_speed; }
    void audition(int note, int program) override;
    // Called on the audio thread, the render lock held, with the key of each note-on
    // of a playback as it reaches the synthesizer (for measuring). It must not call back
    // into the player.
    void setNoteOnObserver(std::function<void(int key)> observer);
    // The synthesizer once open() has started it, else null.
    Synthesizer* synthesizer() const { return m_synth.get(); }

private:
    void rendered() override;
    void deliver() override;
    static int OnTick(void* data, int tick);
    static int OnEvent(void* data, fluid_midi_event_t* event);

    Synthesizer& startedSynthesizer();
    // With the render lock held.
    void closeLocked();
    void dropPlayerLocked();
    void endLocked();

    SynthesizerStart m_start;
    FluidMediaPlayerOptions m_options;
    bool m_startFailed = false;  // m_start failed: the next load restarts, when it can
    std::shared_ptr<Synthesizer> m_synth;
    std::string m_fileName;

    // Guarded by the synthesizer's render lock.
    Bytes m_song;
    bool m_loaded = false;
    fluid_player_t* m_player = nullptr;
    bool m_playing = false;
    bool m_fromStart = true;  // the next play() starts the song over
    bool m_endReached = false;

    // Ended playbacks waiting for delivery; a lock of its own, taken last.
    std::mutex m_endedLock;
    std::vector<PlaybackId> m_ended;

    std::atomic<std::uint64_t> m_noteOns{0};

    // Playback speed and the note-on observer: guarded by the render lock once the
    // synthesizer has started.
    double m_speed = 1.0;
    std::function<void(int)> m_noteOnObserver;
    // The playback whose FluidSynth player last ran its tick callback: its position is
    // known from then on.
    PlaybackId m_tickedPlayback = 0;

    // A FluidSynth sequencer on the synthesizer, made for the first audition: it ends
    // each auditioned note after its time, inside the rendering. Freed before m_synth,
    // taking the render lock itself.
    class AuditionSequencer;
    std::unique_ptr<AuditionSequencer> m_audition;
};

}  // namespace lyrane
