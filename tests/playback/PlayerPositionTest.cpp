// The player's own position, its speed, the note-on observer and audition, with the
// synthesizer rendered by the test itself: every tick comes from the samples rendered,
// so nothing here depends on the clock.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <fluidsynth.h>

#include "TestSongs.h"
#include "playback/FluidMediaPlayer.h"

namespace lyrane {
namespace {

using test::SmfOf;

// A player whose synthesizer has no output: the test renders.
struct OfflinePlayer {
    OfflinePlayer() : player(StartSynthesizer({.soundfont = {}, .output = AudioOutput::None})) {}

    // Renders seconds of sound as the audio thread does: in blocks, the lock held.
    void render(double seconds) {
        Synthesizer& synth = *player.synthesizer();
        const int frames = int(std::lround(seconds * synth.sampleRate()));
        std::vector<float> left(64), right(64);
        for (int done = 0; done < frames; done += 64) {
            std::lock_guard lock(synth.renderLock());
            fluid_synth_write_float(synth.synth(), 64, left.data(), 0, 1, right.data(), 0, 1);
        }
    }
    int voices() { return player.synthesizer()->activeVoices(); }

    FluidMediaPlayer player;
};

// Two minutes of quarters at 120 beats a minute: 192 ticks a second.
const std::vector<std::string> kLong(60, "c496 d496 e496 f496");

TEST(PlayerPosition, TheTickComesFromTheRenderedSound) {
    OfflinePlayer offline;
    offline.player.load(SmfOf(kLong, 120));
    EXPECT_EQ(offline.player.currentTick(), std::nullopt);  // loaded, not playing
    offline.player.play();
    offline.render(1.0);
    const auto tick = offline.player.currentTick();
    ASSERT_TRUE(tick);
    EXPECT_NEAR(double(*tick), 192.0, 2.0);
    offline.player.stop();
    EXPECT_EQ(offline.player.currentTick(), std::nullopt);
}

TEST(PlayerPosition, SpeedChangesHowFastTheTicksGo) {
    struct Case {
        double before;  // the speed for the first second
        double after;   // set while playing, for the second second
        double ticks;   // reached after both
    };
    const Case cases[] = {
        {1.0, 1.0, 384}, {0.5, 0.5, 192},
        {2.0, 2.0, 768}, {1.0, 0.5, 288},  // a change during a playback counts at once
        {2.0, 1.0, 576},
    };
    for (const Case& c : cases) {
        OfflinePlayer offline;
        offline.player.setSpeed(c.before);  // before the synthesizer has started
        offline.player.load(SmfOf(kLong, 120));
        offline.player.play();
        offline.render(1.0);
        offline.player.setSpeed(c.after);
        offline.render(1.0);
        const auto tick = offline.player.currentTick();
        ASSERT_TRUE(tick) << c.before << ' ' << c.after;
        EXPECT_NEAR(double(*tick), c.ticks, 3.0) << c.before << ' ' << c.after;
        // The next playback from the start keeps the speed.
        offline.player.rewind();
        offline.player.play();
        offline.render(0.5);
        EXPECT_NEAR(double(*offline.player.currentTick()), 96.0 * c.after, 2.0);
    }
}

TEST(PlayerPosition, NoteOnsReachTheObserverInOrder) {
    OfflinePlayer offline;
    std::vector<int> keys;
    offline.player.setNoteOnObserver([&](int key) { keys.push_back(key); });
    // c4 is 48; the rest (P) sends a note-on of velocity 0, which is no sound.
    offline.player.load(SmfOf({"c496 P096 e496 G596"}, 480));
    offline.player.play();
    offline.render(1.5);
    EXPECT_EQ(keys, (std::vector<int>{48, 52, 68}));
}

TEST(PlayerPosition, AuditionSoundsOneShortNote) {
    OfflinePlayer offline;
    offline.player.load(SmfOf({"c496"}, 120));  // starts the synthesizer
    EXPECT_EQ(offline.voices(), 0);
    offline.player.audition(60, 19);
    offline.render(0.05);
    EXPECT_GT(offline.voices(), 0);
    // A quarter of a second, then its release.
    offline.render(3.0);
    EXPECT_EQ(offline.voices(), 0);
    EXPECT_EQ(offline.player.currentTick(), std::nullopt);  // no playback was started
}

}  // namespace
}  // namespace lyrane
