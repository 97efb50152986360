#pragma once

#include <cstddef>
#include <cstdint>

#include "song/Song.h"
#include "song/Timeline.h"

namespace lyrane {

// A stretch of a song's tokens, [first, last) of its timeline, as a song of its own:
// the same title, tone and tempo, and event lines that hold just those tokens, each
// line cut from the first of them to the last. Its MIDI image has the set-up events
// of the whole song and the passage's notes from tick 0; tick t of it is tick
// start + t of the whole song.
struct Passage {
    Song song;
    std::int64_t start = 0;  // the song's tick where the passage begins
};

// The tokens of a line are read the same way when the line is cut at a token's
// first byte: each token is a letter and the bytes behind it up to the next letter,
// and a token's note and length depend on its own bytes only.
Passage PassageOf(const Song& song, const Timeline& timeline, std::size_t first, std::size_t last);

}  // namespace lyrane
