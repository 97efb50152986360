#pragma once

#include <string>
#include <vector>

#include "song/Bytes.h"
#include "song/SmfImage.h"
#include "song/Song.h"

namespace lyrane::test {

// The MIDI file of a song with these event lines, tone 0, at tempo bpm.
inline Bytes SmfOf(std::vector<std::string> events, int bpm) {
    Song song;
    song.titleLines = {"test"};
    song.tone = "0";
    song.tempo = std::to_string(bpm);
    song.eventLines = std::move(events);
    auto image = BuildSmfImage(song);
    return image ? *image : Bytes();
}

// Seconds of music in a song of quarter notes (96 ticks each).
inline double QuartersSeconds(int quarters, int bpm) {
    return quarters * 60.0 / bpm;
}

}  // namespace lyrane::test
