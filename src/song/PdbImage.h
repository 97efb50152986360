#pragma once

#include <cstddef>
#include <string_view>

#include "Bytes.h"
#include "Song.h"

namespace lyrane {

// The handheld reader takes at most this many bytes of event text (its final NUL
// included). BuildPdbImage itself writes any length; the exports refuse longer ones.
inline constexpr std::size_t kPdbMaxEventText = 3088;

// Bytes of the event text record for a song: every event line followed by LF, the
// last LF turned into NUL; one NUL for an empty event list.
std::size_t PdbEventTextSize(const Song& song);

// The complete Palm OS database (type "LRNs", creator "LRNe") of a song. fileName is
// the song file's name without its directory; the database name is that name less
// its last four bytes.
Bytes BuildPdbImage(const Song& song, std::string_view fileName);

}  // namespace lyrane
