#include "song/Timeline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "song/Messages.h"
#include "song/SmfImage.h"

namespace lyrane {
namespace {

using Problem = TokenProblem;

// Expected tokens written from the notation: a letter and the non-letters behind it,
// lengths from the third byte, each token starting where the one before ended.
TEST(Timeline, TokensInReadingOrderWithTicks) {
    const std::vector<std::string> lines = {
        "c496 d496",  // two quarters
        "/c0 h4",     // a comment: no tokens
        "",           // empty: no tokens
        "P096e4192",  // a rest, then a half note without a blank between
        "h4 c1 48",   // a bad name (no time), then c1, a rest of 48
        "g4-5 a4",    // a negative length (no time), then a note of 0 ticks
    };
    const Timeline timeline(lines);
    const std::vector<TimelineToken> expected = {
        {0, 0, 5, 48, 96, 0, Problem::None},        {0, 5, 4, 50, 96, 96, Problem::None},
        {3, 0, 4, 12, 96, 192, Problem::None},      {3, 4, 5, 52, 192, 288, Problem::None},
        {4, 0, 3, 0, 0, 480, Problem::BadName},     {4, 3, 5, 12, 48, 480, Problem::None},
        {5, 0, 5, 55, -5, 528, Problem::BadLength}, {5, 5, 2, 57, 0, 528, Problem::None},
    };
    EXPECT_EQ(timeline.tokens(), expected);
    EXPECT_EQ(timeline.totalTicks(), 528);
    EXPECT_EQ(timeline.problems(), (std::vector<std::size_t>{4, 6}));
    EXPECT_TRUE(timeline.tokens()[2].isRest());
    EXPECT_TRUE(timeline.tokens()[5].isRest());  // c1 is note 12, a rest
    EXPECT_TRUE(timeline.tokens()[3].isNote());
}

// The timeline and the MIDI image agree: the image of a song without problems has one
// note event per token, with the token's note and length, in the same order.
TEST(Timeline, AgreesWithTheMidiImage) {
    Song song;
    song.eventLines = {"c496 d4 48", "/x", "P 12A0300C9 1"};
    const Timeline timeline(song);
    const auto image = BuildSmfImage(song);
    ASSERT_TRUE(image);
    ASSERT_TRUE(timeline.problems().empty());
    const std::size_t notesAt = 44;  // 48 bytes of an empty song, less the end of track
    ASSERT_EQ(image->size(), 48 + 11 * timeline.tokens().size());
    for (std::size_t i = 0; i < timeline.tokens().size(); ++i) {
        const TimelineToken& t = timeline.tokens()[i];
        const std::uint8_t* event = image->data() + notesAt + 11 * i;
        EXPECT_EQ(event[2], t.note) << i;
        const std::int32_t length = ((event[4] & 0x7F) << 21) | ((event[5] & 0x7F) << 14) |
                                    ((event[6] & 0x7F) << 7) | event[7];
        EXPECT_EQ(length, t.length) << i;
    }
}

TEST(Timeline, LookUpByPlaceAndByTick) {
    const Timeline timeline(std::vector<std::string>{"c496 d496", "", "e4 0 f496"});
    // By place: inside a token, on its trailing blank, behind the line, on no line.
    EXPECT_EQ(timeline.tokenAt(0, 0), 0u);
    EXPECT_EQ(timeline.tokenAt(0, 4), 0u);  // the blank belongs to the token before it
    EXPECT_EQ(timeline.tokenAt(0, 5), 1u);
    EXPECT_EQ(timeline.tokenAt(0, 9), std::nullopt);
    EXPECT_EQ(timeline.tokenAt(1, 0), std::nullopt);
    EXPECT_EQ(timeline.tokenAt(2, 5), 3u);
    // From a place: the token there, or the next one after it.
    EXPECT_EQ(timeline.tokenFrom(0, 3), 0u);
    EXPECT_EQ(timeline.tokenFrom(0, 9), 2u);
    EXPECT_EQ(timeline.tokenFrom(1, 0), 2u);
    EXPECT_EQ(timeline.tokenFrom(2, 9), std::nullopt);
    // By tick: e4 0 has no length and never sounds.
    EXPECT_EQ(timeline.tokenAtTick(0), 0u);
    EXPECT_EQ(timeline.tokenAtTick(95), 0u);
    EXPECT_EQ(timeline.tokenAtTick(96), 1u);
    EXPECT_EQ(timeline.tokenAtTick(192), 3u);
    EXPECT_EQ(timeline.tokenAtTick(287), 3u);
    EXPECT_EQ(timeline.tokenAtTick(288), std::nullopt);
    EXPECT_EQ(timeline.tokenAtTick(-1), std::nullopt);
    EXPECT_EQ(timeline.tokensOfLine(2), (std::pair<std::size_t, std::size_t>{2, 4}));
    EXPECT_EQ(timeline.tokensOfLine(1), (std::pair<std::size_t, std::size_t>{2, 2}));
}

// The lookups of the caret, the selection and the roll, on one song:
//   line 0 "c496 d496"   tokens 0 (ticks 0-96) and 1 (96-192)
//   line 1 "/ comment"
//   line 2 "x4 e448"     a bad token 2 (at 192, no time), token 3 (192-240)
//   line 3 "P096f40"     a rest 4 (240-336), f4 of no length 5 (at 336)
const std::vector<std::string> kPlaces = {"c496 d496", "/ comment", "x4 e448", "P096f40"};

TEST(Timeline, TokenAtCaret) {
    const Timeline timeline(kPlaces);
    struct Case {
        int line;
        std::size_t column;
        std::optional<std::size_t> token;
    };
    const Case cases[] = {
        {0, 0, 0},             // before the first byte of a token: on it
        {0, 4, 0},             // on its trailing blank
        {0, 5, 1},             // on the next token's letter
        {0, 9, 1},             // behind the line's end: the token that ends there
        {1, 3, std::nullopt},  // on a comment
        {2, 0, 2},             // on a bad token
        {3, 7, 5},             // behind a token of no length
        {4, 0, std::nullopt},  // on no line
    };
    for (const Case& c : cases)
        EXPECT_EQ(timeline.tokenAtCaret(c.line, c.column), c.token) << c.line << ':' << c.column;
}

TEST(Timeline, TokensCoveringASelection) {
    const Timeline timeline(kPlaces);
    struct Case {
        int line;
        std::size_t column;
        int toLine;
        std::size_t toColumn;
        std::size_t first, last;
    };
    const Case cases[] = {
        {0, 0, 0, 9, 0, 2},  // a whole line
        {0, 2, 0, 6, 0, 2},  // parts of two tokens take both
        {0, 4, 0, 5, 0, 1},  // just the blank behind the first
        {0, 5, 0, 5, 0, 0},  // nothing selected
        {0, 9, 2, 1, 2, 3},  // from a line's end over a comment into the bad token
        {1, 0, 3, 4, 2, 5},  // a comment, then two lines up to the rest's end
        {3, 0, 0, 3, 0, 0},  // the wrong way round: nothing
    };
    for (const Case& c : cases) {
        EXPECT_EQ(timeline.tokensCovering(c.line, c.column, c.toLine, c.toColumn),
                  (std::pair<std::size_t, std::size_t>{c.first, c.last}))
            << c.line << ':' << c.column << '-' << c.toLine << ':' << c.toColumn;
    }
}

TEST(Timeline, TokensBetweenTicks) {
    const Timeline timeline(kPlaces);
    struct Case {
        std::int64_t from, to;
        std::size_t first, last;
    };
    const Case cases[] = {
        {0, 0, 0, 1},       // the first tick
        {95, 96, 0, 2},     // across a note's end
        {96, 96, 1, 2},     // a note that ends at a tick does not reach it
        {192, 192, 2, 4},   // the bad token stands at the tick it would start at
        {300, 1000, 4, 6},  // the rest and the note of no length behind it
        {337, 1000, 6, 6},  // behind the song
        {-50, -1, 0, 0},    // before it
    };
    for (const Case& c : cases) {
        EXPECT_EQ(timeline.tokensBetween(c.from, c.to),
                  (std::pair<std::size_t, std::size_t>{c.first, c.last}))
            << c.from << '-' << c.to;
    }
}

TEST(SongProblems, EveryProblemInTheExportsOrder) {
    Song song;
    song.titleLines = std::vector<std::string>(10, "t");
    song.titleLines[9] = "tenth";
    song.tone = "200";
    song.eventLines = {"c496 E4", std::string(3100, '/'), " c4"};
    const std::vector<SongProblem> problems = SongProblems(song);
    ASSERT_EQ(problems.size(), 5u);
    EXPECT_EQ(problems[0], (SongProblem{SongProblem::Kind::TitleTooLong,
                                        SongPart::Title,
                                        9,
                                        0,
                                        5,
                                        Problem::None,
                                        msg::kTitleNineLines,
                                        {}}));
    EXPECT_EQ(problems[1], (SongProblem{SongProblem::Kind::ToneOutOfRange, SongPart::Tone, 0, 0, 3,
                                        Problem::None, msg::kToneOutOfRange, "200"}));
    EXPECT_EQ(problems[2], (SongProblem{SongProblem::Kind::BadToken, SongPart::Events, 0, 5, 2,
                                        Problem::BadName, msg::kDataError, "E4"}));
    EXPECT_EQ(problems[3], (SongProblem{SongProblem::Kind::BadToken, SongPart::Events, 2, 0, 1,
                                        Problem::BadName, msg::kDataError, " "}));
    EXPECT_EQ(problems[4].kind, SongProblem::Kind::EventTextTooLong);
    EXPECT_EQ(problems[4].message, msg::kTooManySteps);

    Song fine;
    fine.titleLines = std::vector<std::string>(9, "t");
    fine.tone = "127";
    fine.eventLines = {"c496"};
    EXPECT_TRUE(SongProblems(fine).empty());
}

TEST(SongProblems, ASongLargerThanAMidiFileCanSayIsOneProblem) {
    // A title of 2^28 bytes: after the bad tokens, before the database's problem.
    Song song;
    song.titleLines = {std::string(std::size_t{1} << 28, 't')};
    song.eventLines = {"h4", std::string(3100, '/')};
    const std::vector<SongProblem> problems = SongProblems(song);
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_EQ(problems[0].kind, SongProblem::Kind::BadToken);
    EXPECT_EQ(problems[1], (SongProblem{SongProblem::Kind::SmfTooLarge,
                                        SongPart::Title,
                                        0,
                                        0,
                                        0,
                                        Problem::None,
                                        msg::kSmfTooLarge,
                                        {}}));
    EXPECT_EQ(problems[2].kind, SongProblem::Kind::EventTextTooLong);
}

TEST(SongProblems, EachTokenProblemIsExplained) {
    EXPECT_EQ(ExplainTokenProblem(Problem::BadName), msg::kBadNoteName);
    EXPECT_EQ(ExplainTokenProblem(Problem::BadLength), msg::kBadLength);
    EXPECT_TRUE(ExplainTokenProblem(Problem::None).empty());
}

}  // namespace
}  // namespace lyrane
