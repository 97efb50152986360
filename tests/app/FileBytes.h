#pragma once

// Whole files as bytes, for the window tests: what a command wrote, and the files
// they open.
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace lyrane::test {

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteBytes(const std::string& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace lyrane::test
