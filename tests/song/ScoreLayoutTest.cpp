#include "song/ScoreLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "song/Messages.h"

namespace lyrane {
namespace {

// A bar as text: each note as its value (1 a whole note ... 256), "." when dotted,
// "3/" before it in triplets, ":" and the MIDI note (0 a rest); "~" before it when it
// continues a tied note and after it when tied on; "(" and ")" around a triplet beat.
std::string Describe(const ScoreMeasure& measure) {
    std::string text;
    for (const ScoreNote& n : measure.notes) {
        if (!text.empty()) text += ' ';
        if (n.tupletStart) text += '(';
        if (n.tiedFromPrevious) text += '~';
        if (n.triplet) text += "3/";
        text += std::to_string(1 << static_cast<int>(n.value));
        if (n.dotted) text += '.';
        text += ':' + std::to_string(n.note);
        if (n.tiedToNext) text += '~';
        if (n.tupletStop) text += ')';
    }
    return text;
}

std::vector<std::string> Bars(const std::vector<std::string>& events) {
    const auto score = LayOutScore(Song{{}, "0", "120", events});
    EXPECT_TRUE(score);
    std::vector<std::string> bars;
    if (!score) return bars;
    for (const ScoreMeasure& m : score->measures) {
        int ticks = 0;
        for (const ScoreNote& n : m.notes) ticks += n.ticks;
        EXPECT_EQ(ticks, 384) << Describe(m);  // every bar is full
        bars.push_back(Describe(m));
    }
    return bars;
}

struct LayoutCase {
    std::vector<std::string> events;
    std::vector<std::string> bars;  // worked out by hand from the note values
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.events);
}

class ScoreBars : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ScoreBars, NoteValuesTiesAndTriplets) {
    EXPECT_EQ(Bars(GetParam().events), GetParam().bars);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScoreBars,
    ::testing::Values(
        LayoutCase{{"c496 d496 e4192"}, {"4:48 4:50 2:52"}},
        // Dotted where exact; over the bar line a tie; the last bar filled with a rest.
        LayoutCase{{"c4144 d448 e4288 f496"}, {"4.:48 8:50 2:52~", "~4:52 4:53 2:0"}},
        LayoutCase{{"c4768"}, {"1:48~", "~1:48"}},
        LayoutCase{{"c43 d49 e412 f4 72"}, {"128:48 64.:50 32:52 8.:53 2.:0"}},
        // A rest off the beat fills its beat first.
        LayoutCase{{"c4120"}, {"4:48~ ~16:48 8.:0 2:0"}},
        // Rests side by side are one rest, and rests are never tied.
        LayoutCase{{"P096 P096 P0384 c496"}, {"1:0", "2:0 4:48 4:0"}},
        // Notes of no length are left out; nothing at all is one bar's rest.
        LayoutCase{{"c4 d496", "e4 0"}, {"4:50 2.:0"}}, LayoutCase{{}, {"1:0"}},
        LayoutCase{{"/ a comment", ""}, {"1:0"}},
        // Triplets: eighths in a beat, quarters over two beats (a tie between them).
        LayoutCase{{"g432 a432 b432 c596"}, {"(3/8:55 3/8:57 3/8:59) 4:60 2:0"}},
        LayoutCase{{"c464 d464 e464 f4192"}, {"(3/4:48 3/8:50~) (~3/8:50 3/4:52) 2:53"}},
        // 100 ticks: a quarter and a triplet 64th (4 ticks), the beat after the 96th
        // tick in triplets: 92 ticks of rest as triplet quarter, dotted 16th and 64th.
        LayoutCase{{"c4100"}, {"4:48~ (~3/64:48 3/4:0 3/16.:0 3/64:0) 2:0"}},
        // One tick: a triplet 256th; the beat's other 95 ticks are rest.
        LayoutCase{{"C01 P0383"}, {"(3/256:1 3/4:0 3/16.:0 3/64.:0 3/256:0) 2.:0"}}));

TEST(ScoreLayout, SongPartsAndFailures) {
    const auto score = LayOutScore(Song{{"Twin", "kle"}, "73", "90", {"c596 g4192"}});
    ASSERT_TRUE(score);
    EXPECT_EQ(score->title, "Twinkle");
    EXPECT_EQ(score->program, 73);
    EXPECT_EQ(score->tempo, 90);
    EXPECT_TRUE(score->bassClef);  // (60 + 55) / 2 lies below middle C
    EXPECT_FALSE(LayOutScore(Song{{}, "0", "120", {"c596 g5192"}})->bassClef);

    // The tempo the MIDI image plays: 120 for none, held at 1 microsecond a quarter.
    const std::vector<std::pair<std::string, int>> tempos = {
        {"", 120}, {"0", 120}, {"-3", 120}, {"7", 7}, {"999", 999}, {"99999999", 60000000}};
    for (const auto& [text, bpm] : tempos)
        EXPECT_EQ(LayOutScore(Song{{}, "0", text, {}})->tempo, bpm) << text;

    // As the MIDI image: the tone first, then the first bad token.
    EXPECT_EQ(LayOutScore(Song{{}, "128", "120", {"h4"}}).error(), ScoreFailure::ToneOutOfRange);
    EXPECT_EQ(LayOutScore(Song{{}, "0", "120", {"c496 h4"}}).error(), ScoreFailure::BadNoteName);
    EXPECT_EQ(LayOutScore(Song{{}, "0", "120", {"c4-1"}}).error(), ScoreFailure::BadNoteName);
    // 10,000 bars are too many; one tick less is the last bar written.
    EXPECT_EQ(LayOutScore(Song{{}, "0", "120", {"c43840000"}}).error(), ScoreFailure::TooLong);
    EXPECT_EQ(LayOutScore(Song{{}, "0", "120", {"P03839999"}})->measures.size(), 10'000u);
    EXPECT_EQ(ScoreFailureMessage(ScoreFailure::TooLong), msg::kScoreTooLong);
    EXPECT_EQ(ScoreFailureMessage(ScoreFailure::BadNoteName), msg::kDataError);
    EXPECT_EQ(ScoreFailureMessage(ScoreFailure::ToneOutOfRange), msg::kToneOutOfRange);
}

}  // namespace
}  // namespace lyrane
