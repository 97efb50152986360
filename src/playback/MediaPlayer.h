#pragma once

#include <functional>
#include <stdexcept>
#include <string>

#include "song/Bytes.h"

namespace lyrane {

// Raised by a media player that cannot do what it was asked: a file it cannot
// load, Play or Stop with nothing loaded.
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
    // Stops playing; the playback it ends still sends its notification. Throws when
    // nothing is loaded.
    virtual void stop() = 0;
    // Called once per ended playback (its end reached, or stopped), on the thread
    // that owns the player (the window's thread for the window's player).
    virtual void setNotify(std::function<void()> onNotify) = 0;
};

}  // namespace lyrane
