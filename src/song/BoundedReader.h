#pragma once

// Reading files and streams that may be anything: a song, a device that never ends, a
// pipe that never closes. Every read here stops at a limit, so memory stays bounded
// whatever the input is.

#include <cstddef>
#include <cstdio>
#include <expected>
#include <string>

namespace lyrane {

// Past this a file is not a song: no song the program writes comes near it, and a
// reader that goes on would only fill the memory.
inline constexpr std::size_t kMaxSongFileSize = std::size_t{64} << 20;
// The largest MIDI file the player loads: more than the image of any song file (at most
// 11 bytes of image for each byte of the song).
inline constexpr std::size_t kMaxMidiFileSize = std::size_t{1} << 30;

// Why a file could not be read. errno tells the system's reason afterwards (EFBIG for
// TooLarge).
enum class ReadFailure {
    Open,      // it cannot be opened, or it is a folder
    Read,      // reading it failed
    TooLarge,  // it holds more than the limit
};

// Reads a stream piece by piece and never past its limit: the first piece that would
// take the stream beyond limit bytes fails with TooLarge, after at most limit + 1 bytes.
class BoundedReader {
public:
    BoundedReader(std::FILE* stream, std::size_t limit) : m_stream(stream), m_limit(limit) {}
    // Up to size bytes into buffer; 0 at the end of the stream.
    std::expected<std::size_t, ReadFailure> read(char* buffer, std::size_t size);

private:
    std::FILE* m_stream;
    std::size_t m_limit;
    std::size_t m_consumed = 0;
};

// Opens path for reading as raw bytes; a folder (which opens, but holds no bytes to read)
// is an open failure with EISDIR. Nothing with errno set on failure.
std::FILE* OpenForReading(const std::string& path);
// The same for standard input, on a descriptor of its own: closing the stream leaves
// standard input open.
std::FILE* OpenStandardInput();

// The whole of a file, at most limit bytes. Buffer is std::string or Bytes.
template <typename Buffer>
std::expected<Buffer, ReadFailure> ReadWholeFile(const std::string& path, std::size_t limit);
// The same for a stream already open (standard input, a file the caller checked);
// closes it in every case.
template <typename Buffer>
std::expected<Buffer, ReadFailure> ReadWholeStream(std::FILE* stream, std::size_t limit);

}  // namespace lyrane
