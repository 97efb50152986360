// BuildPdbImage on arbitrary songs. Input: file name \0 tone \0 tempo \0 event lines.
// Checks the size, the fixed record list, the records and the name field.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "SongFromBytes.h"
#include "song/NumberRule.h"
#include "song/PdbImage.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

std::uint32_t ReadU16(const lyrane::Bytes& b, std::size_t at) {
    return (std::uint32_t{b[at]} << 8) | b[at + 1];
}

std::uint32_t ReadU32(const lyrane::Bytes& b, std::size_t at) {
    return (ReadU16(b, at) << 16) | ReadU16(b, at + 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lyrane;
    const auto fields = fuzz::SplitFields(fuzz::AsText(data, size), 4);
    const std::string_view fileName = fields[0];
    Song song;
    song.tone = std::string(fields[1]);
    song.tempo = std::string(fields[2]);
    song.eventLines = fuzz::SplitLines(fields[3]);

    const Bytes b = BuildPdbImage(song, fileName);
    const std::size_t textSize = PdbEventTextSize(song);
    Check(textSize >= 1);
    Check(b.size() == 118 + textSize);

    // Name field: the name less four bytes, at most 32 of them, then NUL.
    const std::size_t nameSize =
        fileName.size() > 4 ? std::min<std::size_t>(fileName.size() - 4, 32) : 0;
    Check(std::string(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(nameSize)) ==
          fileName.substr(0, nameSize));
    Check(std::all_of(b.begin() + nameSize, b.begin() + 32, [](std::uint8_t c) { return c == 0; }));

    Check(std::string(b.begin() + 60, b.begin() + 64) == "LRNs");
    Check(std::string(b.begin() + 64, b.begin() + 68) == "LRNe");
    Check(ReadU16(b, 76) == 4);
    for (std::uint32_t i = 0; i < 4; ++i) {
        Check(ReadU32(b, 78 + 8 * i) == 112 + 2 * i);
        Check(ReadU32(b, 82 + 8 * i) == 0x40000000);
    }
    Check(ReadU16(b, 110) == 0);
    Check(ReadU16(b, 112) == (static_cast<std::uint32_t>(ReadNumber(song.tone)) & 0xFFFF));
    Check(ReadU16(b, 114) == (static_cast<std::uint32_t>(ReadNumber(song.tempo)) & 0xFFFF));
    Check(ReadU16(b, 116) == ((textSize - 1) & 0xFFFF));

    // The text: the lines joined by LF, NUL last.
    std::string text;
    for (std::size_t i = 0; i < song.eventLines.size(); ++i) {
        if (i > 0) text += '\n';
        text += song.eventLines[i];
    }
    text += '\0';
    Check(std::string(b.begin() + 118, b.end()) == text);
    return 0;
}
