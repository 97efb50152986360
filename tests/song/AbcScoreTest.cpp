#include "song/AbcScore.h"

#include <gtest/gtest.h>

#include <string>

namespace lyrane {
namespace {

// The tune of a small song as ABC 2.1 writes it, the unit a quarter note: C is middle C
// (MIDI 60), ^ a sharp, a number after a note its length, - a tie, z a rest.
TEST(AbcScore, WholeTuneOfASmallSong) {
    const auto abc = BuildAbc(Song{{"Small ", "song"}, "73", "90", {"C5288 d5192"}});
    ASSERT_TRUE(abc);
    EXPECT_EQ(*abc,
              "X:1\n"
              "T:Small song\n"
              "M:4/4\n"
              "L:1/4\n"
              "Q:1/4=90\n"
              "K:C\n"
              "%%MIDI program 73\n"
              "^C3 D- | D z3 |]\n");
}

struct AbcCase {
    std::vector<std::string> events;
    std::string body;  // the tune after its header, written by hand
};

void PrintTo(const AbcCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.events);
}

class AbcBody : public ::testing::TestWithParam<AbcCase> {};

TEST_P(AbcBody, NotesOfTheTune) {
    const auto abc = BuildAbc(Song{{}, "0", "120", GetParam().events});
    ASSERT_TRUE(abc);
    const std::size_t body = abc->find("%%MIDI program 0\n");
    ASSERT_NE(body, std::string::npos);
    EXPECT_EQ(abc->substr(body + 17), GetParam().body);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AbcBody,
    ::testing::Values(
        // Octaves: lower case one up, ' for more, , for less.
        AbcCase{{"c596 c696 c796 b596"}, "C c c' B |]\n"},
        AbcCase{{"C096 c496 b996 c596"}, "^C,,,,, =C, b''' C |]\n"},
        // A sharp holds to the bar's end: the natural after it is written, in any octave.
        AbcCase{{"C596 c596 c696 d596", "c596 P0288"}, "^C =C c D | C z3 |]\n"},
        AbcCase{{"F596 f696 F696 f696"}, "^F =f ^f =f |]\n"},
        // Lengths as fractions of a quarter note, dotted values as 3/2.
        AbcCase{{"c5144 c548 c524 c512 c56 c53 c59 c5 36 c5 18"},
                "C3/2 C/2 C/4 C/8 C/16 C/32 C3/32 C3/8 C3/16 z3/4 z/8 |]\n"},
        // Triplets: three in the time of two, for the notes of the beat.
        AbcCase{{"g532 a532 b532 c5100"}, "(3:2:3G/2 A/2 B/2 C- (3:2:4C/16 z z3/8 z/16 z |]\n"},
        // Ties over bar lines; four bars a line.
        AbcCase{{"c5768 P01152 d5 96"}, "C4- | C4 | z4 | z4 |\nz4 | D z3 |]\n"},
        AbcCase{{}, "z4 |]\n"}));

TEST(AbcScore, HeaderTextAndClef) {
    const auto abc = BuildAbc(Song{{"50% \\ \x82\xb3\x82\xad\x82\xe7"}, "127", "", {"c496"}});
    ASSERT_TRUE(abc);
    // % would start a comment and \ an escape; Shift-JIS as UTF-8; below middle C on
    // average the bass clef; no tempo is 120.
    EXPECT_NE(abc->find("T:50\\% \\\\ \xe3\x81\x95\xe3\x81\x8f\xe3\x82\x89\n"), std::string::npos);
    EXPECT_NE(abc->find("Q:1/4=120\nK:C clef=bass\n%%MIDI program 127\nC, z3 |]\n"),
              std::string::npos);
    EXPECT_EQ(BuildAbc(Song{{}, "128", "120", {}}).error(), ScoreFailure::ToneOutOfRange);
    EXPECT_EQ(BuildAbc(Song{{}, "0", "120", {"c4 x"}}).error(), ScoreFailure::BadNoteName);
}

}  // namespace
}  // namespace lyrane
