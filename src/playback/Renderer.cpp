#include "playback/Renderer.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <fluidsynth.h>

#include "playback/Synthesizer.h"

namespace lyrane {

namespace {

// FluidSynth's own block: players are driven once per block, so the end of a song is
// seen within one.
constexpr int kBlockFrames = 64;
// Blocks are handed to the sink this many frames at a time.
constexpr std::size_t kSinkFrames = 64 * kBlockFrames;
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

// The sound on its way to the sink, a few thousand frames at a time.
class Output {
public:
    Output(fluid_synth_t* synth, SampleSink& sink) : m_synth(synth), m_sink(sink) {
        m_samples.resize(2 * kSinkFrames);
    }
    // Renders one block; false once the sink failed.
    bool renderBlock() {
        std::int16_t* at = m_samples.data() + 2 * m_filled;
        fluid_synth_write_s16(m_synth, kBlockFrames, at, 0, 2, at, 1, 2);
        m_filled += kBlockFrames;
        m_frames += kBlockFrames;
        return m_filled < kSinkFrames || flush();
    }
    bool flush() {
        const bool written =
            m_filled == 0 || m_sink.write(std::span(m_samples.data(), 2 * m_filled));
        m_filled = 0;
        return written;
    }
    std::size_t frames() const { return m_frames; }

private:
    fluid_synth_t* m_synth;
    SampleSink& m_sink;
    std::vector<std::int16_t> m_samples;
    std::size_t m_filled = 0;
    std::size_t m_frames = 0;
};

}  // namespace

std::expected<RenderSummary, RenderError> RenderSong(std::span<const std::uint8_t> image,
                                                     const RenderOptions& options,
                                                     SampleSink& sink) {
    auto started =
        Synthesizer::create({.soundfont = options.soundfont, .output = AudioOutput::None});
    if (!started)
        return std::unexpected(RenderError{RenderError::Kind::Synthesizer, started.error()});
    Synthesizer& synth = **started;
    fluid_synth_t* fluid = synth.synth();
    auto failed = [](RenderError::Kind kind, std::string reason = {}) {
        return std::unexpected(RenderError{kind, std::move(reason)});
    };

    RenderSummary summary;
    summary.sampleRate = static_cast<int>(synth.sampleRate());
    if (!sink.start(summary.sampleRate)) return failed(RenderError::Kind::Sink);
    Output out(fluid, sink);
    const auto maxFrames = static_cast<std::size_t>(options.maxSeconds * synth.sampleRate());

    for (int n = 0; n < std::max(1, options.playbacks); ++n) {
        PlaybackEnd end;
        end.player = new_fluid_player(fluid);
        if (end.player == nullptr)
            return failed(RenderError::Kind::Synthesizer, "FluidSynth: no player");
        fluid_player_set_tick_callback(end.player, &OnTick, &end);
        if (fluid_player_add_mem(end.player, image.data(), image.size()) != FLUID_OK) {
            delete_fluid_player(end.player);
            return failed(RenderError::Kind::Synthesizer, "FluidSynth: the song cannot be queued");
        }
        fluid_player_play(end.player);
        std::optional<RenderError::Kind> failure;
        while (!end.reached && fluid_player_get_status(end.player) == FLUID_PLAYER_PLAYING) {
            if (!out.renderBlock()) {
                failure = RenderError::Kind::Sink;
                break;
            }
            if (out.frames() > maxFrames) {
                failure = RenderError::Kind::TooLong;
                break;
            }
        }
        // A song of no ticks takes no time: however often it is repeated, one playback
        // stands for all of them.
        const bool empty = fluid_player_get_total_ticks(end.player) <= 0;
        fluid_player_stop(end.player);
        delete_fluid_player(end.player);
        if (failure) return failed(*failure);
        if (empty) break;
    }
    summary.musicFrames = out.frames();

    // The voices' release; stops as soon as none sounds.
    fluid_synth_all_notes_off(fluid, -1);
    const auto maxTail = static_cast<std::size_t>(kMaxTailSeconds * synth.sampleRate());
    for (std::size_t tail = 0; tail < maxTail && fluid_synth_get_active_voice_count(fluid) > 0;
         tail += kBlockFrames) {
        if (!out.renderBlock()) return failed(RenderError::Kind::Sink);
    }
    if (!out.flush()) return failed(RenderError::Kind::Sink);
    summary.frames = out.frames();
    return summary;
}

}  // namespace lyrane
