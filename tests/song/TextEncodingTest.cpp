#include "song/TextEncoding.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace lyrane {
namespace {

// Code page 932 as Windows maps it, with U+FFFD for every byte that starts no
// character; the byte after such a lead byte is read afresh.
TEST(TextEncoding, ShiftJisToUtf8) {
    const std::string kReplacement = "\xEF\xBF\xBD";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Tune 1", "Tune 1"},
        {"\x82\xa0\x83\x41", "\xE3\x81\x82\xE3\x82\xA2"},  // hiragana a, katakana a
        {"\xb1", "\xEF\xBD\xB1"},                          // half-width katakana a
        {"\x87\x40", "\xE2\x91\xA0"},                      // circled 1, an NEC extension
        {"\x82", kReplacement},                            // a lead byte at the end
        {std::string("\x82") + "A", kReplacement + "A"},   // no character at 0x8241
        {"\x80\xa0\xfd", kReplacement + kReplacement + kReplacement},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& [bytes, utf8] : cases) EXPECT_EQ(ShiftJisToUtf8(bytes), utf8) << bytes;
}

}  // namespace
}  // namespace lyrane
