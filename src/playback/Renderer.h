#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace lyrane {

// Where a rendering goes while it is made: 16-bit stereo, left and right interleaved.
class SampleSink {
public:
    virtual ~SampleSink() = default;
    // Called once, before the first samples. False: the sink cannot take them.
    virtual bool start(int sampleRate) = 0;
    // False stops the rendering: the sink could not take them.
    virtual bool write(std::span<const std::int16_t> samples) = 0;
};

struct RenderOptions {
    int playbacks = 1;      // max(1, playbacks) playbacks in a row
    std::string soundfont;  // as for FindSoundfont
    // Music beyond this is not rendered: the rendering fails instead (the release of the
    // last notes comes on top).
    double maxSeconds = 3600.0;
};

struct RenderSummary {
    int sampleRate = 44100;
    std::size_t frames = 0;
    // Frames up to the last tick of the last playback; the rest is the release.
    std::size_t musicFrames = 0;
};

struct RenderError {
    enum class Kind { Synthesizer, TooLong, Sink };
    Kind kind = Kind::Synthesizer;
    std::string reason;  // for Synthesizer
};

// Plays a MIDI file image max(1, playbacks) times in a row as the player does, each
// playback starting when the one before reaches its last tick, then lets the voices die
// away (at most a few seconds), as fast as the machine renders, handing the sound to
// sink block by block: memory stays the same however long the song plays.
std::expected<RenderSummary, RenderError> RenderSong(std::span<const std::uint8_t> image,
                                                     const RenderOptions& options,
                                                     SampleSink& sink);

}  // namespace lyrane
