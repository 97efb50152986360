#pragma once

#include <expected>
#include <optional>
#include <string_view>

#include "playback/MidiPorts.h"

namespace lyrane {

// Where a media player sends the song: its built-in synthesizer, or the MIDI port of
// another synthesizer. One output at a time; the player's operations go to it.
class PlaybackOutputs {
public:
    virtual ~PlaybackOutputs() = default;

    // The port the song goes to; nothing while the built-in synthesizer plays it.
    virtual std::optional<MidiPort> port() const = 0;
    // From now on the song goes to the port that name picks (FindMidiPort: the exact
    // name, else the only one it begins). Switching ends a playback running on the
    // output left, without a notification and with no note left sounding there, and
    // lets go of the song loaded: the next load goes to the new output. On a failure the
    // output stays as it was. Choosing the port in use again changes nothing.
    virtual std::expected<void, MidiPortError> choosePort(std::string_view name) = 0;
    // From now on the built-in synthesizer plays the song, switching as choosePort does.
    virtual void chooseBuiltIn() = 0;
};

}  // namespace lyrane
