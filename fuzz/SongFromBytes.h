#pragma once

// Turns fuzz input into a Song: the input is cut at NUL bytes into up to four fields,
// the first and the last of them split into lines at LF.
//   SongFromBytes:  title lines \0 tone \0 tempo \0 event lines
//   the PDB target: file name \0 tone \0 tempo \0 event lines (no title)

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "song/Song.h"

namespace lyrane::fuzz {

inline std::vector<std::string_view> SplitFields(std::string_view input, std::size_t count) {
    std::vector<std::string_view> fields;
    while (fields.size() + 1 < count) {
        const std::size_t nul = input.find('\0');
        if (nul == std::string_view::npos) break;
        fields.push_back(input.substr(0, nul));
        input.remove_prefix(nul + 1);
    }
    fields.push_back(input);
    fields.resize(count);
    return fields;
}

inline std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    if (text.empty()) return lines;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t lf = text.find('\n', begin);
        lines.emplace_back(text.substr(begin, lf - begin));
        if (lf == std::string_view::npos) break;
        begin = lf + 1;
    }
    return lines;
}

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
    return size == 0 ? std::string_view{}
                     : std::string_view(reinterpret_cast<const char*>(data), size);
}

}  // namespace lyrane::fuzz
