#pragma once

#include <expected>
#include <string>

#include "song/ScoreLayout.h"
#include "song/Song.h"

namespace lyrane {

// A song as a MusicXML 3.1 score (partwise, UTF-8): one part named after the General
// MIDI instrument of the tone, with the tone as its MIDI program; 96 divisions a
// quarter note, 4/4 in C, the tempo as a metronome mark and a sound tempo, the title
// as the work title. Notes below C0 of the score (MIDI 12) take octave -1, which is
// outside the format's 0 to 9 but read as meant. The layout and the failures are
// LayOutScore's.
std::expected<std::string, ScoreFailure> BuildMusicXml(const Song& song);

}  // namespace lyrane
