#include "playback/Renderer.h"

#include <algorithm>

#include <fluidsynth.h>

#include "playback/Synthesizer.h"

namespace lyrane {

namespace {

// FluidSynth's own block: players are driven once per block, so the end of a song is
// seen within one.
constexpr int kBlockFrames = 64;
// A song longer than this is refused rather than filling the memory.
constexpr double kMaxSeconds = 3600.0;
constexpr double kMaxTailSeconds = 3.0;

struct PlaybackEnd {
    fluid_player_t* player = nullptr;
    bool reached = false;
};

int OnTick(void* data, int tick) {
    auto* end = static_cast<PlaybackEnd*>(data);
    if (tick >= fluid_player_get_total_ticks(end->player)) end->reached = true;
    return FLUID_OK;
}

// Little-endian numbers of the WAV header, each byte formed by a shift.
class LittleEndianWriter {
public:
    void text(const char* four) { m_bytes.insert(m_bytes.end(), four, four + 4); }
    void u16(std::uint32_t value) {
        m_bytes.push_back(static_cast<std::uint8_t>(value));
        m_bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    void u32(std::uint32_t value) {
        u16(value & 0xFFFF);
        u16(value >> 16);
    }
    void reserve(std::size_t size) { m_bytes.reserve(size); }
    Bytes take() && { return std::move(m_bytes); }

private:
    Bytes m_bytes;
};

}  // namespace

std::expected<Rendering, std::string> RenderSong(std::span<const std::uint8_t> image, int playbacks,
                                                 const std::string& soundfont) {
    auto started = Synthesizer::create({.soundfont = soundfont, .output = AudioOutput::None});
    if (!started) return std::unexpected(started.error());
    Synthesizer& synth = **started;
    fluid_synth_t* fluid = synth.synth();

    Rendering rendering;
    rendering.sampleRate = static_cast<int>(synth.sampleRate());
    const auto maxFrames = static_cast<std::size_t>(kMaxSeconds * synth.sampleRate());
    std::int16_t block[2 * kBlockFrames];
    auto renderBlock = [&] {
        fluid_synth_write_s16(fluid, kBlockFrames, block, 0, 2, block, 1, 2);
        rendering.samples.insert(rendering.samples.end(), block, block + 2 * kBlockFrames);
    };

    for (int n = 0; n < std::max(1, playbacks); ++n) {
        PlaybackEnd end;
        end.player = new_fluid_player(fluid);
        if (end.player == nullptr) return std::unexpected(std::string("FluidSynth: no player"));
        fluid_player_set_tick_callback(end.player, &OnTick, &end);
        if (fluid_player_add_mem(end.player, image.data(), image.size()) != FLUID_OK) {
            delete_fluid_player(end.player);
            return std::unexpected(std::string("FluidSynth: the song cannot be queued"));
        }
        fluid_player_play(end.player);
        bool tooLong = false;
        while (!end.reached && fluid_player_get_status(end.player) == FLUID_PLAYER_PLAYING) {
            renderBlock();
            if (rendering.frames() > maxFrames) {
                tooLong = true;
                break;
            }
        }
        fluid_player_stop(end.player);
        delete_fluid_player(end.player);
        if (tooLong) return std::unexpected(std::string("the song plays for more than an hour"));
    }
    rendering.musicFrames = rendering.frames();

    // The voices' release; stops as soon as none sounds.
    fluid_synth_all_notes_off(fluid, -1);
    const auto maxTail = static_cast<std::size_t>(kMaxTailSeconds * synth.sampleRate());
    for (std::size_t tail = 0; tail < maxTail && fluid_synth_get_active_voice_count(fluid) > 0;
         tail += kBlockFrames)
        renderBlock();
    return rendering;
}

Bytes WavImage(const Rendering& rendering) {
    const auto dataSize = static_cast<std::uint32_t>(rendering.samples.size() * 2);
    LittleEndianWriter out;
    out.reserve(44 + dataSize);
    out.text("RIFF");
    out.u32(36 + dataSize);
    out.text("WAVE");
    out.text("fmt ");
    out.u32(16);  // the size of the format chunk
    out.u16(1);   // PCM
    out.u16(2);   // channels
    out.u32(static_cast<std::uint32_t>(rendering.sampleRate));
    out.u32(static_cast<std::uint32_t>(rendering.sampleRate) * 4);  // bytes per second
    out.u16(4);                                                     // bytes per frame
    out.u16(16);                                                    // bits per sample
    out.text("data");
    out.u32(dataSize);
    for (std::int16_t sample : rendering.samples) out.u16(static_cast<std::uint16_t>(sample));
    return std::move(out).take();
}

}  // namespace lyrane
