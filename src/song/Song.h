#pragma once

#include <string>
#include <vector>

namespace lyrane {

// A song as the four editors of the main window hold it. Text is kept as bytes
// (ASCII and Shift-JIS alike) and never converted. Lines carry no line end.
struct Song {
    std::vector<std::string> titleLines;  // the lines of TrackName
    std::string tone;                     // the text of Tone (MIDI program)
    std::string tempo;                    // the text of Tempo (beats per minute)
    std::vector<std::string> eventLines;  // the lines of Memo1

    friend bool operator==(const Song&, const Song&) = default;
};

}  // namespace lyrane
