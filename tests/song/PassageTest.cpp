#include "song/Passage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "song/SmfImage.h"

namespace lyrane {
namespace {

Song Tune() {
    Song song;
    song.titleLines = {"Tune", "two"};
    song.tone = "19";
    song.tempo = "90";
    song.eventLines = {
        "c496 d448 e4 24",     // tokens 0, 1, 2 (ticks 0, 96, 144)
        "/ a comment",         //
        "f496\x82\xA0 g4192",  // 3, 4: a Shift-JIS character inside the first (168, 264)
        "P048a496 z9",         // 5, 6, and the bad token 7 (456, 504, 600)
    };
    return song;
}

TEST(Passage, CutsEachLineFromItsFirstTokenToItsLast) {
    const Song song = Tune();
    const Timeline timeline(song);
    struct Case {
        std::size_t first, last;
        std::vector<std::string> lines;
        std::int64_t start;
    };
    const Case cases[] = {
        {1, 4, {"d448 e4 24", "f496\x82\xA0 "}, 96},
        {2, 3, {"e4 24"}, 144},
        {4, 7, {"g4192", "P048a496 "}, 264},
        {0, 8, {"c496 d448 e4 24", "f496\x82\xA0 g4192", "P048a496 z9"}, 0},
        {3, 3, {}, 0},
    };
    for (const Case& c : cases) {
        const Passage passage = PassageOf(song, timeline, c.first, c.last);
        EXPECT_EQ(passage.song.eventLines, c.lines) << c.first;
        EXPECT_EQ(passage.start, c.start) << c.first;
        EXPECT_EQ(passage.song.titleLines, song.titleLines);
        EXPECT_EQ(passage.song.tone, song.tone);
        EXPECT_EQ(passage.song.tempo, song.tempo);
    }
}

// The passage's tokens are the song's, one for one, each as many ticks after the
// passage's start as it is in the song.
TEST(Passage, KeepsItsTokensAndTheirTimes) {
    const Song song = Tune();
    const Timeline timeline(song);
    for (std::size_t first = 0; first < timeline.tokens().size(); ++first) {
        for (std::size_t last = first + 1; last <= timeline.tokens().size(); ++last) {
            const Passage passage = PassageOf(song, timeline, first, last);
            const Timeline cut(passage.song);
            ASSERT_EQ(cut.tokens().size(), last - first) << first << '-' << last;
            for (std::size_t i = 0; i < cut.tokens().size(); ++i) {
                const TimelineToken& a = timeline.tokens()[first + i];
                const TimelineToken& b = cut.tokens()[i];
                EXPECT_EQ(b.note, a.note);
                EXPECT_EQ(b.length, a.length);
                EXPECT_EQ(b.problem, a.problem);
                EXPECT_EQ(b.start, a.start - passage.start);
            }
            // Only a bad token inside keeps the passage from its MIDI image.
            EXPECT_EQ(BuildSmfImage(passage.song).has_value(), last <= 7) << first << '-' << last;
        }
    }
}

}  // namespace
}  // namespace lyrane
