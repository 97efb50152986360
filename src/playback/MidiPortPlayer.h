#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "playback/MediaPlayer.h"
#include "playback/MidiPorts.h"
#include "playback/MidiSchedule.h"
#include "song/Bytes.h"

namespace lyrane {

// The media player that sends the song to the MIDI port of another synthesizer instead
// of sounding it itself. A thread of its own sends each message when its time comes, on
// the steady clock, from the schedule of the loaded MIDI file; each playback that ends
// (its end reached, or stopped) gives one notification, on that thread.
//
// Position: after load() and rewind() the start; after stop() where it stopped; after a
// playback ran to its end the start again. Loading another song or rewinding during a
// playback abandons it without a notification.
//
// Every playback begins by resetting the controllers of the song's channels and, when
// it goes on from a stop, by sending the programs in force there. Whatever ends a
// playback (its end, Stop, Rewind, a load, the player's end) sends a note-off for each
// note still sounding and All Notes Off on the song's channels, so no note hangs on the
// other synthesizer. A playback that goes on from a stop begins with the notes that
// start there; the note cut short is not struck again.
class MidiPortPlayer : public ThreadedMediaPlayer {
public:
    explicit MidiPortPlayer(std::unique_ptr<MidiOutput> output);
    ~MidiPortPlayer() override;  // not from inside its own notification
    MidiPortPlayer(const MidiPortPlayer&) = delete;
    MidiPortPlayer& operator=(const MidiPortPlayer&) = delete;

    void setFileName(const std::string& path) override { m_fileName = path; }
    void open() override;
    void load(Bytes image) override;
    // Also refuses once the port is lost (its JACK server stopped).
    void play() override;
    void rewind() override;
    // With nothing loaded or nothing playing it does nothing.
    void stop() override;
    void close() override;
    // The tick the running playback has reached (positionTick), nothing while none runs.
    std::optional<std::int64_t> currentTick() const override;
    void setSpeed(double factor) override { setTempoFactor(factor); }
    // Sends a short note on a channel of its own (the sixteenth) to the port.
    void audition(int note, int program) override;

    bool loaded() const;
    // Whether the way to the port is gone for good (its JACK server stopped): a playback
    // then ends early, and Play refuses.
    bool lost() const { return m_output->lost(); }

    const MidiPort& port() const { return m_output->port(); }
    // The tick of the loaded file that the song has reached: where a playback is, or
    // where the next one begins.
    std::int64_t positionTick() const;
    // Plays faster (above 1) or slower than the song's own tempo, from now on, also
    // during a playback; values that are not above 0 are ignored.
    void setTempoFactor(double factor);
    // Note-ons sent since the player was made.
    std::uint64_t noteOnsSent() const { return m_noteOns.load(); }

private:
    using Clock = std::chrono::steady_clock;

    void run();
    // With m_lock held.
    double songTimeLocked(Clock::time_point now) const;
    Clock::time_point wakeTimeLocked(Clock::time_point now) const;
    void advanceLocked(Clock::time_point now);
    // A message of the song, counted among the notes sounding.
    void sendLocked(const ScheduledMessage& message);
    void writeLocked(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
    void beginLocked();
    void silenceLocked();
    void endLocked(bool keepPosition);
    void abandonLocked();
    // Nothing loaded, no playback going on and none to be told of.
    void unloadLocked();

    std::unique_ptr<MidiOutput> m_output;
    std::string m_fileName;

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::shared_ptr<const MidiSchedule> m_schedule;  // null: nothing loaded
    std::size_t m_next = 0;                          // the message sent next
    double m_position = 0;                           // song microseconds, when not playing
    bool m_playing = false;
    Clock::time_point m_anchorTime;  // while playing: the song was at m_anchorSong then
    double m_anchorSong = 0;
    double m_tempoFactor = 1;
    std::array<std::uint8_t, 16 * 128> m_sounding{};  // note-ons not yet ended, by key
    std::vector<PlaybackId> m_ended;                  // waiting for delivery
    int m_auditionNote = -1;                          // the auditioned note sounding
    Clock::time_point m_auditionEnd;                  // when its note-off is due
    bool m_quit = false;

    std::atomic<std::uint64_t> m_noteOns{0};
    std::thread m_thread;  // last: it starts once everything above is in place
};

}  // namespace lyrane
