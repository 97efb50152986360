#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "song/Bytes.h"

namespace lyrane {

// A song rendered offline: 16-bit stereo, left and right interleaved.
struct Rendering {
    int sampleRate = 44100;
    std::vector<std::int16_t> samples;
    // Frames up to the last tick of the last playback; the rest is the release tail.
    std::size_t musicFrames = 0;
    std::size_t frames() const { return samples.size() / 2; }
};

// Plays a MIDI file image max(1, playbacks) times in a row as the player does, each
// playback starting when the one before reaches its last tick, then lets the voices
// die away (at most a few seconds), as fast as the machine renders. soundfont as for
// FindSoundfont. The reason when it cannot.
std::expected<Rendering, std::string> RenderSong(std::span<const std::uint8_t> image, int playbacks,
                                                 const std::string& soundfont);

// The WAV file (RIFF, PCM, 16-bit, two channels) of a rendering.
Bytes WavImage(const Rendering& rendering);

}  // namespace lyrane
