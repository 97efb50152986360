#pragma once

#include <expected>
#include <string>

#include "song/ScoreLayout.h"
#include "song/Song.h"

namespace lyrane {

// A song as an ABC 2.1 tune (UTF-8): X:1, the title, 4/4, a quarter note as the unit
// length, the tempo, K:C, the tone as %%MIDI program; four bars a line. Every sharp
// is written, and a natural wherever its letter was sharp earlier in the bar, so the
// notes read the same however a reader carries accidentals. The layout and the
// failures are LayOutScore's.
std::expected<std::string, ScoreFailure> BuildAbc(const Song& song);

}  // namespace lyrane
