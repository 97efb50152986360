#pragma once

// Bytes written as hex text in tests, so an expected image reads as the format's tables
// list it.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace lyrane::test {

// "4D 54 68 64" -> the bytes 0x4D 0x54 0x68 0x64.
inline std::vector<std::uint8_t> Hex(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    std::istringstream in(text);
    std::string pair;
    while (in >> pair) bytes.push_back(static_cast<std::uint8_t>(std::stoul(pair, nullptr, 16)));
    return bytes;
}

}  // namespace lyrane::test
