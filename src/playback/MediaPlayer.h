#pragma once

#include <functional>
#include <stdexcept>
#include <string>

#include "song/Bytes.h"

namespace lyrane {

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
};

}  // namespace lyrane
