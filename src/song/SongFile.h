#pragma once

#include <cstdio>
#include <string>

#include "SongEditors.h"

namespace lyrane {

// Writes the song the editors hold to path (a .lrn file). On success clears the
// four modified flags and makes path the current song file. Shows its own message
// on failure, and then changes nothing.
bool WriteSongFile(SongWindow& window, const std::string& path);

// Replaces the song in the editors by the one in stream, opened for reading as raw
// bytes. Closes the stream in every case. 0 on success, -1 on failure (after its
// own message).
int ReadSongFile(SongWindow& window, std::FILE* stream);

}  // namespace lyrane
