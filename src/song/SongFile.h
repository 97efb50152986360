#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "SongEditors.h"

namespace lyrane {

// The lines of a song file. Each is followed by CR LF in the file.
inline constexpr std::string_view kSongHeader = "LYRANE Ver. 1.00 DATA";
inline constexpr std::string_view kTitleMarker =
    ")TR---------------------------------------------------------";
inline constexpr std::string_view kToneMarker =
    ")TN---------------------------------------------------------";
inline constexpr std::string_view kTempoMarker =
    ")TP---------------------------------------------------------";
inline constexpr std::string_view kEventMarker =
    ")EV---------------------------------------------------------";
// The most title and event lines a song file should hold: a file with more is read
// whole, after one warning for each limit passed.
inline constexpr int kMaxTitleLines = 102;
inline constexpr int kMaxEventLines = 652;

// The bytes of the song file of a song: header, markers, the song's lines, each
// followed by CR LF; an empty tone is written as "0", an empty tempo as "120".
std::string SongFileText(const Song& song);

// Writes the song the editors hold to path (a .lrn file). On success clears the
// four modified flags and makes path the current song file. Shows its own message
// on failure, and then changes nothing.
bool WriteSongFile(SongWindow& window, const std::string& path);

// Replaces the song in the editors by the one in stream, opened for reading as raw
// bytes. Closes the stream in every case. 0 on success, -1 on failure (after its
// own message). A stream of more than kMaxSongFileSize bytes (64 MiB) is not a song:
// reading stops there with the format message, having held no more than that.
// A title of more than kMaxTitleLines lines or more than kMaxEventLines event lines is
// read whole after its warning.
int ReadSongFile(SongWindow& window, std::FILE* stream);

}  // namespace lyrane
