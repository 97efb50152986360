// Where the ticks of a MIDI file fall in time, both ways.
#include <gtest/gtest.h>

#include "playback/MidiSchedule.h"

namespace lyrane {
namespace {

TEST(TempoMapTest, TicksAndTimesAtAnyDivisionAndTempoChanges) {
    // 480 ticks a quarter; 120 beats a minute until the first tempo, at tick 960:
    // 250,000 microseconds a quarter, then 1,000,000 from tick 1440. Two tempos at one
    // tick: the later holds.
    const TempoMap map(480, {{1440, 1'000'000}, {960, 100}, {960, 250'000}});
    struct Case {
        std::int64_t tick;
        double microseconds;
    };
    for (const Case c : {Case{0, 0}, Case{1, 500'000.0 / 480}, Case{960, 1'000'000},
                         Case{1200, 1'125'000}, Case{1440, 1'250'000}, Case{1920, 2'250'000}}) {
        EXPECT_DOUBLE_EQ(map.microseconds(c.tick), c.microseconds) << c.tick;
        EXPECT_EQ(map.tick(c.microseconds), c.tick) << c.microseconds;
    }
    // A time between two ticks belongs to the earlier; before the start is the start.
    EXPECT_EQ(map.tick(1'125'000 + 250'000.0 / 480 / 2), 1200);
    EXPECT_EQ(map.tick(-5), 0);
    // With no tempo a quarter is half a second, whatever the division.
    EXPECT_DOUBLE_EQ(TempoMap(96, {}).microseconds(96), 500'000);
}

}  // namespace
}  // namespace lyrane
