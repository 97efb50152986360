#include "playback/FluidMediaPlayer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include <fluidsynth.h>

namespace lyrane {

namespace {

constexpr const char* kNotOpen = "the media player has no song loaded";

// The whole of a file, or the reason it cannot be read.
std::expected<Bytes, std::string> ReadWholeFile(const std::string& path) {
    std::FILE* stream = std::fopen(path.c_str(), "rb");
    if (stream == nullptr) return std::unexpected(path + ": " + std::strerror(errno));
    Bytes bytes;
    std::uint8_t buffer[16384];
    for (;;) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, stream);
        bytes.insert(bytes.end(), buffer, buffer + n);
        if (n < sizeof buffer) break;
    }
    const bool failed = std::ferror(stream) != 0;
    const int error = errno;
    std::fclose(stream);
    if (failed) return std::unexpected(path + ": " + std::strerror(error));
    return bytes;
}

bool IsMidiFile(const Bytes& image) {
    return image.size() >= 14 && image[0] == 'M' && image[1] == 'T' && image[2] == 'h' &&
           image[3] == 'd';
}

}  // namespace

FluidMediaPlayer::FluidMediaPlayer(SynthesizerStart synthesizer, FluidMediaPlayerOptions options)
    : m_start(std::move(synthesizer)), m_options(std::move(options)) {}

FluidMediaPlayer::~FluidMediaPlayer() {
    if (!m_synth) return;
    m_synth->detach(this);  // no callback after this
    std::lock_guard lock(m_synth->renderLock());
    closeLocked();
}

Synthesizer& FluidMediaPlayer::startedSynthesizer() {
    if (!m_synth) {
        // A synthesizer that failed is tried again: the soundfont may have been
        // installed, the sound server started since.
        if (m_startFailed && m_options.restart) {
            m_start = m_options.restart();
            m_startFailed = false;
        }
        const SynthesizerResult& started = m_start.get();
        if (!started) {
            m_startFailed = true;
            throw MediaPlayerError(started.error());
        }
        if (m_options.requireSound && !(*started)->outputFailure().empty()) {
            m_startFailed = true;
            throw MediaPlayerError((*started)->outputFailure());
        }
        m_synth = *started;
        m_synth->attach(this);
    }
    return *m_synth;
}

void FluidMediaPlayer::open() {
    Synthesizer& synth = startedSynthesizer();
    {
        // What was loaded goes first, whether the new file loads or not.
        std::lock_guard lock(synth.renderLock());
        closeLocked();
    }
    auto image = ReadWholeFile(m_fileName);
    if (!image) throw MediaPlayerError(image.error());
    load(std::move(*image));
}

void FluidMediaPlayer::load(Bytes image) {
    Synthesizer& synth = startedSynthesizer();
    std::lock_guard lock(synth.renderLock());
    closeLocked();
    if (!IsMidiFile(image)) throw MediaPlayerError("not a Standard MIDI File");
    m_song = std::move(image);
    m_loaded = true;
    m_fromStart = true;
}

bool FluidMediaPlayer::loaded() const {
    if (!m_synth) return false;
    std::lock_guard lock(m_synth->renderLock());
    return m_loaded;
}

void FluidMediaPlayer::play() {
    if (!m_synth) throw MediaPlayerError(kNotOpen);
    std::lock_guard lock(m_synth->renderLock());
    if (!m_loaded) throw MediaPlayerError(kNotOpen);
    if (m_playing) return;
    if (m_fromStart || m_player == nullptr) {
        // A fresh FluidSynth player for a playback from the start: one that has been
        // stopped early keeps state that makes it loop or resume.
        dropPlayerLocked();
        m_player = new_fluid_player(m_synth->synth());
        if (m_player == nullptr) throw MediaPlayerError("FluidSynth: no player");
        fluid_player_set_tick_callback(m_player, &FluidMediaPlayer::OnTick, this);
        fluid_player_set_playback_callback(m_player, &FluidMediaPlayer::OnEvent, this);
        if (fluid_player_add_mem(m_player, m_song.data(), m_song.size()) != FLUID_OK) {
            dropPlayerLocked();
            throw MediaPlayerError("FluidSynth: the song cannot be queued");
        }
        m_fromStart = false;
    }
    m_endReached = false;
    fluid_player_play(m_player);
    m_playing = true;
    m_playback.fetch_add(1);
}

void FluidMediaPlayer::rewind() {
    if (!m_synth) return;
    std::lock_guard lock(m_synth->renderLock());
    if (m_playing) {
        // Abandoned, not ended: no notification.
        fluid_player_stop(m_player);
        fluid_synth_all_notes_off(m_synth->synth(), -1);
        m_playing = false;
        m_playback.fetch_add(1);
    }
    m_fromStart = true;
}

void FluidMediaPlayer::stop() {
    if (!m_synth) return;
    std::lock_guard lock(m_synth->renderLock());
    if (!m_loaded || !m_playing) return;
    // The FluidSynth player keeps its position; play() goes on from there. Silent at
    // once: the sounding notes are cut, not released.
    fluid_player_stop(m_player);
    fluid_synth_all_sounds_off(m_synth->synth(), -1);
    endLocked();
}

void FluidMediaPlayer::close() {
    if (!m_synth) return;
    std::lock_guard lock(m_synth->renderLock());
    closeLocked();
}

void FluidMediaPlayer::setNotify(std::function<void()> onNotify) {
    std::lock_guard lock(m_listenerLock);
    m_notify = std::move(onNotify);
    m_onEnded = nullptr;
}

void FluidMediaPlayer::setPlaybackEnded(std::function<void(PlaybackId)> onEnded) {
    std::lock_guard lock(m_listenerLock);
    m_onEnded = std::move(onEnded);
    m_notify = nullptr;
}

void FluidMediaPlayer::closeLocked() {
    if (m_playing) fluid_synth_all_notes_off(m_synth->synth(), -1);
    dropPlayerLocked();
    m_playing = false;
    m_loaded = false;
    m_song.clear();
    m_fromStart = true;
    m_playback.fetch_add(1);  // a notification still on its way is stale
}

void FluidMediaPlayer::dropPlayerLocked() {
    if (m_player == nullptr) return;
    fluid_player_stop(m_player);
    delete_fluid_player(m_player);
    m_player = nullptr;
}

void FluidMediaPlayer::endLocked() {
    m_playing = false;
    std::lock_guard lock(m_endedLock);
    m_ended.push_back(m_playback.load());
}

int FluidMediaPlayer::OnTick(void* data, int tick) {
    // On the audio thread, inside the synthesizer's rendering (render lock held).
    auto* self = static_cast<FluidMediaPlayer*>(data);
    if (self->m_player != nullptr && tick >= fluid_player_get_total_ticks(self->m_player)) {
        self->m_endReached = true;
    }
    return FLUID_OK;
}

int FluidMediaPlayer::OnEvent(void* data, fluid_midi_event_t* event) {
    auto* self = static_cast<FluidMediaPlayer*>(data);
    if (fluid_midi_event_get_type(event) == 0x90 && fluid_midi_event_get_velocity(event) > 0)
        self->m_noteOns.fetch_add(1, std::memory_order_relaxed);
    return fluid_synth_handle_midi_event(self->m_synth->synth(), event);
}

void FluidMediaPlayer::rendered() {
    if (!m_playing || m_player == nullptr) return;
    // The last tick reached is the musical end; FluidSynth itself would only call the
    // song done seconds later. A file it could not load ends at once.
    if (m_endReached || fluid_player_get_status(m_player) == FLUID_PLAYER_DONE) {
        // The last notes die away: they are released, and the FluidSynth player goes
        // before its next run, in which a stopped player would cut every voice.
        fluid_synth_all_notes_off(m_synth->synth(), -1);
        dropPlayerLocked();
        m_fromStart = true;
        m_endReached = false;
        endLocked();
    }
}

void FluidMediaPlayer::deliver() {
    std::vector<PlaybackId> ended;
    {
        std::lock_guard lock(m_endedLock);
        if (m_ended.empty()) return;
        ended.swap(m_ended);
    }
    std::lock_guard lock(m_listenerLock);
    for (PlaybackId id : ended) {
        if (m_onEnded) {
            m_onEnded(id);
        } else if (m_notify && isLatestPlayback(id)) {
            m_notify();
        }
    }
}

}  // namespace lyrane
