#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "song/Bytes.h"

namespace lyrane {

class PlaybackOutputs;

// Raised by a media player that cannot do what it was asked: a file it cannot
// load, Play with nothing loaded. Its text says what failed (a path, a reason).
class MediaPlayerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The hidden media player of the main window.
class MediaPlayer {
public:
    virtual ~MediaPlayer() = default;
    virtual void setFileName(const std::string& path) = 0;
    // Loads the named file whole into memory, closing what was loaded before; the
    // position is then the start. Throws MediaPlayerError on failure.
    virtual void open() = 0;
    // Starts playing from the current position and returns at once; one
    // notification follows when this playback ends. Throws when nothing is loaded.
    virtual void play() = 0;
    // Loads a MIDI file image held in memory, as open() loads a file; nothing is
    // written anywhere. Throws MediaPlayerError when it is no MIDI file.
    virtual void load(Bytes image) = 0;
    // Moves the position to the start; no notification.
    virtual void rewind() = 0;
    // Stops playing, silent at once; the playback it ends still sends its notification.
    // With nothing loaded or nothing playing it does nothing.
    virtual void stop() = 0;
    // Lets go of the loaded song: nothing is loaded afterwards, and a playback running
    // ends without a notification.
    virtual void close() = 0;
    // Called once per ended playback (its end reached, or stopped), on the thread
    // that owns the player (the window's thread for the window's player).
    virtual void setNotify(std::function<void()> onNotify) = 0;

    // Where the running playback is: the tick of the loaded song (its MIDI image's
    // ticks) that the player itself has reached, so a position read from it keeps with
    // the sound whatever the tempo. Nothing while no playback runs.
    virtual std::optional<std::int64_t> currentTick() const = 0;
    // How fast playback runs, as a factor of the song's own tempo (1 as written, 0.5
    // half as fast): for the running playback at once and for every later one. The
    // loaded song stays as it is.
    virtual void setSpeed(double factor) = 0;
    // Sounds one note briefly with the given program (0 to 127), beside whatever
    // plays: for hearing a note as it is typed.
    virtual void audition(int note, int program) = 0;

    // The outputs this player can send the song to, to choose from; none for a player
    // of one output.
    virtual PlaybackOutputs* outputs() { return nullptr; }
};

// A media player that tells of each ended playback from a thread of its own, by the
// playback's id: the listener, on its own thread, asks whether that playback is still
// the latest (a later Play or load makes a notification on its way stale).
class ThreadedMediaPlayer : public MediaPlayer {
public:
    using PlaybackId = std::uint64_t;

    // Called on the player's thread for each ended playback that is still the latest.
    // Replaces setPlaybackEnded's callback.
    void setNotify(std::function<void()> onNotify) final {
        std::lock_guard lock(m_listenerLock);
        m_notify = std::move(onNotify);
        m_onEnded = nullptr;
    }
    // Called on the player's thread with the id of each ended playback, also of a stale
    // one. Replaces setNotify's callback. Waits for a call in progress, so it must not be
    // called from inside one.
    void setPlaybackEnded(std::function<void(PlaybackId)> onEnded) {
        std::lock_guard lock(m_listenerLock);
        m_onEnded = std::move(onEnded);
        m_notify = nullptr;
    }
    // Whether id names the playback last started and nothing was loaded since.
    bool isLatestPlayback(PlaybackId id) const { return id == m_playback.load(); }

protected:
    // Tells the listener of playbacks that ended, on the player's thread, with none of
    // the player's own locks held (the listener may call the player).
    void tellEnded(const std::vector<PlaybackId>& ended) {
        std::lock_guard lock(m_listenerLock);
        for (PlaybackId id : ended) {
            if (m_onEnded) {
                m_onEnded(id);
            } else if (m_notify && isLatestPlayback(id)) {
                m_notify();
            }
        }
    }

    // The id of the latest playback: counted up by each Play, and by each load, close
    // or abandoned playback, so that a notification still on its way is stale. Written
    // with the player's own lock held.
    std::atomic<PlaybackId> m_playback{0};

private:
    std::mutex m_listenerLock;
    std::function<void()> m_notify;
    std::function<void(PlaybackId)> m_onEnded;
};

}  // namespace lyrane
