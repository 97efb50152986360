/*
 * Checks BuildPdbImage byte for byte on songs made by MakeSong. The tests cut the image with Slice
 * at fixed offsets: the name field in bytes 0 to 31, kFixedHeader up to 112, the tone and the
 * tempo as two bytes each, the text length at 116 and the event text from 118 on. A whole worked
 * image comes first, then one parameterized suite each for the text, the numbers and the name.
 * Each suite varies its own part and holds the rest at known values.
 */
#include "song/PdbImage.h"

#include <gtest/gtest.h>

#include "support/HexBytes.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace lyrane {
namespace {

using test::Hex;

// Takes the half-open range from up to but not including to. Nothing is checked here, so both
// offsets must lie within bytes; the casts are there because iterator arithmetic takes a signed
// distance.
Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t to) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                 bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

// The title is the same for every song and is in none of the expected bytes, so a title that
// reached the image would fail the tests.
Song MakeSong(std::vector<std::string> events, std::string tone = "0", std::string tempo = "120") {
    return Song{{"ignored title"}, std::move(tone), std::move(tempo), std::move(events)};
}

// Bytes 32 to 111 of every image: the fixed header fields and the record list.
const Bytes kFixedHeader =
    Hex("00 00 00 01 3A D2 9D 24 3A D2 9D 24 3A D2 9D 24"
        " 00 00 00 00 00 00 00 00 00 00 00 00 4C 52 4E 73"
        " 4C 52 4E 65 00 00 00 00 00 00 00 00 00 04"
        " 00 00 00 70 40 00 00 00  00 00 00 72 40 00 00 00"
        " 00 00 00 74 40 00 00 00  00 00 00 76 40 00 00 00  00 00");

// The text length 00 15 is 21: 4 + 6 + 3 + 5 bytes of lines and 3 line feeds, with the closing NUL
// not counted. The line with a slash is copied like the others, not dropped as a comment.
TEST(PdbImage, WorkedExample) {
    const Bytes image =
        BuildPdbImage(MakeSong({"c496", "/intro", "P48", "e4192"}, "19", "120"), "melody.lrn");
    EXPECT_EQ(image, Hex("6D 65 6C 6F 64 79 00 00 00 00 00 00 00 00 00 00"
                         " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
                         " 00 00 00 01 3A D2 9D 24 3A D2 9D 24 3A D2 9D 24"
                         " 00 00 00 00 00 00 00 00 00 00 00 00 4C 52 4E 73"
                         " 4C 52 4E 65 00 00 00 00 00 00 00 00 00 04 00 00"
                         " 00 70 40 00 00 00 00 00 00 72 40 00 00 00 00 00"
                         " 00 74 40 00 00 00 00 00 00 76 40 00 00 00 00 00"
                         " 00 13 00 78 00 15 63 34 39 36 0A 2F 69 6E 74 72"
                         " 6F 0A 50 34 38 0A 65 34 31 39 32 00"));
}

struct TextCase {
    std::vector<std::string> events;
    // The text length without its NUL, as two bytes with the high one first.
    std::string record2;
    std::string text;  // record 3
};

// GoogleTest finds this overload by argument-dependent lookup and names the case by its events;
// without it a failure would show the struct's raw bytes.
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.events);
}

class PdbEventText : public ::testing::TestWithParam<TextCase> {};

TEST_P(PdbEventText, LinesJoinedByLfEndingInNul) {
    const TextCase& c = GetParam();
    const Bytes text = Hex(c.text);
    const Bytes image = BuildPdbImage(MakeSong(c.events), "a.lrn");
    // PdbEventTextSize counts the closing NUL, which record 2 leaves out: for c496 it gives 5
    // where the record says 4.
    EXPECT_EQ(PdbEventTextSize(MakeSong(c.events)), text.size());
    // Stops the test on a wrong size, since the slices below would otherwise run past the end of
    // the image.
    ASSERT_EQ(image.size(), 118 + text.size());
    EXPECT_EQ(Slice(image, 32, 112), kFixedHeader);
    EXPECT_EQ(Slice(image, 116, 118), Hex(c.record2));
    EXPECT_EQ(Slice(image, 118, image.size()), text);
}

// Line feeds stand between lines only: c496, an empty line and d496 give 4 + 1 + 0 + 1 + 4 = 10,
// or 00 0A. That is why no lines and one empty line give the same text, while two empty lines give
// a single line feed.
INSTANTIATE_TEST_SUITE_P(
    Cases, PdbEventText,
    ::testing::Values(TextCase{{"c496"}, "00 04", "63 34 39 36 00"},
                      TextCase{{"c496", "", "d496"}, "00 0A", "63 34 39 36 0A 0A 64 34 39 36 00"},
                      // An empty list still gets its NUL: record 2 is 0, and the image 119 bytes.
                      TextCase{{}, "00 00", "00"}, TextCase{{""}, "00 00", "00"},
                      TextCase{{"", ""}, "00 01", "0A 00"},
                      // Bytes are copied as they stand, Shift-JIS included.
                      TextCase{{"\x82\xa0 /x"}, "00 05", "82 A0 20 2F 78 00"}));

TEST(PdbImage, EmptyEventListIs119Bytes) {
    EXPECT_EQ(BuildPdbImage(MakeSong({}), "tune.lrn").size(), 119u);
}

struct NumberCase {
    std::string text;
    std::string bytes;
};

void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.text);
}

class PdbNumbers : public ::testing::TestWithParam<NumberCase> {};

// Each text is tried once as the tone and once as the tempo, with the other number fixed, so a
// swap of the two fields or a spill from one into the other shows.
TEST_P(PdbNumbers, LowSixteenBitsWithNoRangeTest) {
    const Bytes asTone = BuildPdbImage(MakeSong({"c496"}, GetParam().text, "120"), "a.lrn");
    const Bytes asTempo = BuildPdbImage(MakeSong({"c496"}, "0", GetParam().text), "a.lrn");
    EXPECT_EQ(Slice(asTone, 112, 116), Bytes(Hex(GetParam().bytes + " 00 78"))) << GetParam().text;
    EXPECT_EQ(Slice(asTempo, 112, 116), Bytes(Hex("00 00 " + GetParam().bytes))) << GetParam().text;
}

// 70000 is 65536 + 4464, which leaves 11 70. The low 16 bits of 99999999999 itself would be E7 FF;
// the expected FF FF means the number is first held at a largest value and only then cut.
INSTANTIATE_TEST_SUITE_P(Cases, PdbNumbers,
                         ::testing::Values(NumberCase{"19", "00 13"}, NumberCase{"200", "00 C8"},
                                           NumberCase{"-1", "FF FF"}, NumberCase{"70000", "11 70"},
                                           NumberCase{"", "00 00"}, NumberCase{"x12", "00 00"},
                                           NumberCase{"0", "00 00"}, NumberCase{" 12x", "00 0C"},
                                           NumberCase{"65535", "FF FF"},
                                           NumberCase{"65536", "00 00"},
                                           NumberCase{"99999999999", "FF FF"}));

struct NameCase {
    std::string fileName;
    std::string field;  // the bytes of the name before the NUL fill
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.fileName);
}

class PdbName : public ::testing::TestWithParam<NameCase> {};

TEST_P(PdbName, FileNameLessItsExtensionNulFilled) {
    const Bytes image = BuildPdbImage(MakeSong({"c496"}), GetParam().fileName);
    Bytes field(GetParam().field.begin(), GetParam().field.end());
    // No expected name is longer than 32 bytes, so this only pads and cannot hide a wrong cut.
    field.resize(32, 0x00);
    EXPECT_EQ(Slice(image, 0, 32), field) << GetParam().fileName;
    EXPECT_EQ(Slice(image, 32, 112), kFixedHeader);
    // 118 bytes and the five of c496 with its NUL, whatever the length of the name.
    EXPECT_EQ(image.size(), 123u);
}

// Forty different characters, so that a cut at the wrong place or from the wrong end changes the
// result.
const std::string k40 = "0123456789abcdefghijklmnopqrstuvwxyzABCD";

// The last four bytes go whether or not they are an extension: abcde leaves a, and names of four
// bytes or fewer leave nothing. A name of 32 bytes fills the field with no NUL after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, PdbName,
    ::testing::Values(NameCase{"tune.lrn", "tune"}, NameCase{".lrn", ""}, NameCase{"lrn", ""},
                      NameCase{"", ""}, NameCase{"a.b", ""}, NameCase{"x.lrn", "x"},
                      NameCase{"tune.mid.lrn", "tune.mid"}, NameCase{"abcd", ""},
                      NameCase{"abcde", "a"},
                      NameCase{std::string(32, 'n') + ".lrn", std::string(32, 'n')},
                      NameCase{k40 + ".lrn", k40.substr(0, 32)},
                      // The cut is by bytes: a double-byte character may be split at 32.
                      NameCase{std::string(31, 'n') + "\x82\xa0" + ".lrn",
                               std::string(31, 'n') + "\x82"}));

}  // namespace
}  // namespace lyrane
