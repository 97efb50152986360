#pragma once

// Standard MIDI Files written by hand from the format's tables: the bytes of each
// track's events as hex text, the chunk headers and lengths around them.
#include "HexBytes.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace lyrane::test {

inline void AppendU32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    for (int shift : {24, 16, 8, 0}) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A chunk: its four-letter type, the length of its data, the data.
inline std::vector<std::uint8_t> Chunk(const std::string& type,
                                       const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> bytes(type.begin(), type.end());
    AppendU32(bytes, static_cast<std::uint32_t>(data.size()));
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

// A whole file: MThd with format, the number of tracks given and the division, then one
// MTrk chunk per track, each given as the hex text of its events.
inline std::vector<std::uint8_t> SmfFile(int format, int division,
                                         const std::vector<std::string>& tracks) {
    std::vector<std::uint8_t> header = {0,
                                        static_cast<std::uint8_t>(format),
                                        static_cast<std::uint8_t>(tracks.size() >> 8),
                                        static_cast<std::uint8_t>(tracks.size()),
                                        static_cast<std::uint8_t>(division >> 8),
                                        static_cast<std::uint8_t>(division)};
    std::vector<std::uint8_t> bytes = Chunk("MThd", header);
    for (const std::string& track : tracks) {
        const std::vector<std::uint8_t> chunk = Chunk("MTrk", Hex(track));
        bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    }
    return bytes;
}

// The first size bytes of a file: a file that ends early.
inline std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

}  // namespace lyrane::test
