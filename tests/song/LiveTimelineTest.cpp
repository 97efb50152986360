#include "song/LiveTimeline.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "song/Messages.h"
#include "song/PdbImage.h"

namespace lyrane {
namespace {

using Paragraph = LiveTimeline::Paragraph;

std::vector<std::string> Flattened(const std::vector<Paragraph>& paragraphs) {
    std::vector<std::string> lines;
    for (const Paragraph& p : paragraphs) lines.insert(lines.end(), p.begin(), p.end());
    return lines;
}

// A line of the kinds a user types: notes, rests, comments, blanks, bad names, bad
// lengths, Shift-JIS bytes, empty lines.
std::string RandomLine(std::mt19937& random) {
    static const char* const kPieces[] = {
        "c496 ", "d448",        "E4",     "P096 ",    "e4192", "x4",   "  ",
        "g4-5",  "a4300000000", "/ note", "\x83\x41", "b",     "C596", "",
    };
    std::uniform_int_distribution<std::size_t> piece(0, std::size(kPieces) - 1);
    std::uniform_int_distribution<int> count(0, 5);
    std::string line;
    for (int i = count(random); i > 0; --i) line += kPieces[piece(random)];
    return line;
}

Paragraph RandomParagraph(std::mt19937& random) {
    std::uniform_int_distribution<int> count(1, 3);
    Paragraph p;
    for (int i = count(random); i > 0; --i) p.push_back(RandomLine(random));
    return p;
}

// After every replacement the live timeline is the timeline of all its lines, and its
// problems are those of the whole song: nothing of a paragraph scanned before goes
// stale when the lines or ticks before it change.
TEST(LiveTimeline, AgreesWithTheWholeAfterEveryChange) {
    std::mt19937 random(20240610);
    std::vector<Paragraph> mirror;
    LiveTimeline live;
    Song song;
    song.titleLines = {"Title"};
    song.tone = "5";
    bool tooLongOnce = false;  // the event text also went beyond the database's limit
    for (int step = 0; step < 600; ++step) {
        const std::size_t first =
            std::uniform_int_distribution<std::size_t>(0, mirror.size())(random);
        const std::size_t removed = std::uniform_int_distribution<std::size_t>(
            0, std::min<std::size_t>(3, mirror.size() - first))(random);
        std::vector<Paragraph> added;
        for (int i = std::uniform_int_distribution<int>(0, step % 50 == 0 ? 40 : 3)(random); i > 0;
             --i)
            added.push_back(RandomParagraph(random));
        mirror.erase(mirror.begin() + static_cast<std::ptrdiff_t>(first),
                     mirror.begin() + static_cast<std::ptrdiff_t>(first + removed));
        mirror.insert(mirror.begin() + static_cast<std::ptrdiff_t>(first), added.begin(),
                      added.end());
        live.replace(first, removed, added);

        song.eventLines = Flattened(mirror);
        const Timeline whole(song.eventLines);
        ASSERT_EQ(live.timeline().tokens(), whole.tokens()) << "step " << step;
        ASSERT_EQ(live.timeline().problems(), whole.problems()) << "step " << step;
        ASSERT_EQ(live.timeline().totalTicks(), whole.totalTicks()) << "step " << step;
        ASSERT_EQ(live.lineCount(), song.eventLines.size());
        ASSERT_EQ(live.problemCount(), whole.problems().size());
        ASSERT_EQ(SongProblems(song, live), SongProblems(song)) << "step " << step;
        tooLongOnce = tooLongOnce || live.eventTextSize() > kPdbMaxEventText;
        ASSERT_EQ(live.paragraphCount(), mirror.size());
        int line = 0;
        for (std::size_t i = 0; i < mirror.size(); ++i) {
            ASSERT_EQ(live.firstLine(i), line);
            line += static_cast<int>(mirror[i].size());
        }
    }
    EXPECT_TRUE(tooLongOnce);
}

// Tokens of a paragraph count their lines and ticks from the paragraph's start; where
// it starts in the whole comes from the paragraphs before it.
TEST(LiveTimeline, ParagraphsKeepTheirOwnPlacesAndTheWholeAddsThemUp) {
    LiveTimeline live;
    live.assign({{"c496 d496"}, {"/ comment", "e4192"}, {"x4"}});
    ASSERT_EQ(live.paragraphCount(), 3u);
    EXPECT_EQ(live.firstLine(1), 1);
    EXPECT_EQ(live.firstLine(2), 3);
    EXPECT_EQ(live.firstTick(1), 192);
    EXPECT_EQ(live.firstTick(2), 384);
    EXPECT_EQ(live.firstTick(3), 384);  // behind the last: the song's length
    ASSERT_EQ(live.tokens(1).size(), 1u);
    EXPECT_EQ(live.tokens(1)[0].line, 1);
    EXPECT_EQ(live.tokens(1)[0].start, 0);
    const std::vector<SongProblem> problems = live.problems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].line, 3);
    EXPECT_EQ(problems[0].what, "x4");
    EXPECT_EQ(problems[0].message, msg::kDataError);
    // The event text counts each line and its LF, as the handheld's database does.
    EXPECT_EQ(live.eventTextSize(), 9u + 1 + 9 + 1 + 5 + 1 + 2 + 1);
    live.assign({});
    EXPECT_EQ(live.eventTextSize(), 1u);
    EXPECT_TRUE(live.timeline().empty());
}

TEST(ShownTokenSize, TrailingBlanksAreNotShown) {
    EXPECT_EQ(ShownTokenSize("x496 "), 4u);
    EXPECT_EQ(ShownTokenSize("x4\t \r"), 2u);
    EXPECT_EQ(ShownTokenSize("   "), 3u);  // nothing but blanks: all of it
    EXPECT_EQ(ShownTokenSize(""), 0u);
}

}  // namespace
}  // namespace lyrane
