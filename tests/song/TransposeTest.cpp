#include "song/Transpose.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace lyrane {
namespace {

using Lines = std::vector<std::string>;

struct TransposeCase {
    std::string what;
    Lines lines;
    int semitones;
    std::optional<TextRange> range;
    Lines expected;  // written by hand from the note names
};

void PrintTo(const TransposeCase& c, std::ostream* os) {
    *os << c.what;
}

class TransposeNotes : public ::testing::TestWithParam<TransposeCase> {};

TEST_P(TransposeNotes, OnlyNoteNamesChange) {
    const TransposeCase& c = GetParam();
    const auto result = TransposeEvents(c.lines, c.semitones, c.range);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->eventLines, c.expected);
    // The changes say the same: the two bytes at each place, before and after.
    Lines replayed = c.lines;
    for (const NameChange& change : result->changes) {
        std::string& line = replayed[static_cast<std::size_t>(change.line)];
        EXPECT_EQ(line.substr(change.column, 2), change.before);
        line.replace(change.column, 2, change.after);
    }
    EXPECT_EQ(replayed, c.expected);
}

const Lines kSong = {"c496 d496 e4192",  "/ c496 comment", "",
                     "P096 c1 96 f4 48", "h4 c496",        "c4-5 C0 96  g4\x82\xa0"};

INSTANTIATE_TEST_SUITE_P(
    Cases, TransposeNotes,
    ::testing::Values(
        // Rests (P and c1), comments, empty lines, bad names, blanks and the Shift-JIS
        // bytes after a length stay; a note with a bad length moves too.
        TransposeCase{"the whole song up a tone",
                      kSong,
                      2,
                      std::nullopt,
                      {"d496 e496 F4192", "/ c496 comment", "", "P096 c1 96 g4 48", "h4 d496",
                       "d4-5 D0 96  a4\x82\xa0"}},
        TransposeCase{"down an octave",
                      {"c596 A596 b5", "C1 1"},
                      -12,
                      std::nullopt,
                      {"c496 A496 b4", "C0 1"}},
        TransposeCase{"up a semitone to the sharps and over the octave",
                      {"c496 e496 b496 A496"},
                      1,
                      std::nullopt,
                      {"C496 f496 c596 b496"}},
        TransposeCase{"to the ends of the range",
                      {"c596 c596"},
                      59,
                      TextRange{{0, 0}, {0, 1}},
                      {"b996 c596"}},
        TransposeCase{"nothing moves by 0", kSong, 0, std::nullopt, kSong},
        // A note is in the range when one of its two name bytes is.
        TransposeCase{"one token selected",
                      {"c496 d496 e496"},
                      2,
                      TextRange{{0, 5}, {0, 9}},
                      {"c496 e496 e496"}},
        TransposeCase{"the octave digit alone",
                      {"c496 d496 e496"},
                      2,
                      TextRange{{0, 6}, {0, 7}},
                      {"c496 e496 e496"}},
        TransposeCase{"from inside a length to the letter of the next",
                      {"c496 d496 e496"},
                      2,
                      TextRange{{0, 7}, {0, 11}},
                      {"c496 d496 F496"}},
        TransposeCase{"over a line end",
                      {"c496 d496 e496", "f496 g496"},
                      -1,
                      TextRange{{0, 10}, {1, 1}},
                      {"c496 d496 D496", "e496 g496"}},
        TransposeCase{"an empty range", {"c496"}, 5, TextRange{{0, 0}, {0, 0}}, {"c496"}},
        TransposeCase{
            "a range behind the notes", {"c496"}, 5, TextRange{{0, 4}, {3, 0}}, {"c496"}}));

TEST(Transpose, NotesLeavingTheRangeChangeNothing) {
    const Lines lines = {"C0 96 c496", "b996 c296", "/ b9", "d2 1"};
    // Down two semitones C0 (1) would be -1. Down 14, c2 (24) would be 10, which is
    // written C0 ... b0, but d2 (26) would be 12, which reads as a rest.
    const auto down = TransposeEvents(lines, -2);
    ASSERT_FALSE(down);
    EXPECT_EQ(down.error(), (std::vector<UnwritableNote>{{0, 0, 6, 1, -1}}));
    const auto octaveDown = TransposeEvents(lines, -14);
    ASSERT_FALSE(octaveDown);
    EXPECT_EQ(octaveDown.error(),
              (std::vector<UnwritableNote>{{0, 0, 6, 1, -13}, {3, 0, 4, 26, 12}}));
    const auto up = TransposeEvents(lines, 1);
    ASSERT_FALSE(up);
    EXPECT_EQ(up.error(), (std::vector<UnwritableNote>{{1, 0, 5, 119, 120}}));
    // Out of the range's reach, the same notes do not matter.
    const auto selected = TransposeEvents(lines, 1, TextRange{{0, 0}, {0, 6}});
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->eventLines, (Lines{"d0 96 c496", "b996 c296", "/ b9", "d2 1"}));
    // However far: no overflow.
    for (const int far : {INT_MAX, INT_MIN}) {
        const auto result = TransposeEvents(lines, far);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().size(), 5u);
    }
}

}  // namespace
}  // namespace lyrane
