#include "playback/FluidMediaPlayer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include <fluidsynth.h>

#include "song/BoundedReader.h"

namespace lyrane {

namespace {

constexpr const char* kNotOpen = "the media player has no song loaded";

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
    // Read within a bound, so that a device or a huge file named as the song cannot
    // take all the memory.
    auto image = ReadWholeFile<Bytes>(m_fileName, kMaxMidiFileSize);
    if (!image) throw MediaPlayerError(m_fileName + ": " + std::strerror(errno));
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
        fluid_player_set_tempo(m_player, FLUID_PLAYER_TEMPO_INTERNAL, m_speed);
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
    self->m_tickedPlayback = self->m_playback.load();
    if (self->m_player != nullptr && tick >= fluid_player_get_total_ticks(self->m_player)) {
        self->m_endReached = true;
    }
    return FLUID_OK;
}

int FluidMediaPlayer::OnEvent(void* data, fluid_midi_event_t* event) {
    auto* self = static_cast<FluidMediaPlayer*>(data);
    if (fluid_midi_event_get_type(event) == 0x90 && fluid_midi_event_get_velocity(event) > 0) {
        self->m_noteOns.fetch_add(1, std::memory_order_relaxed);
        if (self->m_noteOnObserver) self->m_noteOnObserver(fluid_midi_event_get_key(event));
    }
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
    tellEnded(ended);
}

// ---- Position, speed and audition

namespace {
// The channel auditioned notes sound on: not the song's (the first), not the drums'.
constexpr int kAuditionChannel = 15;
constexpr int kAuditionVelocity = 0x60;  // as loud as the song's notes
constexpr unsigned kAuditionMilliseconds = 250;
// FluidSynth takes tempo factors within these.
constexpr double kSlowest = 0.001;
constexpr double kFastest = 1000.0;
}  // namespace

class FluidMediaPlayer::AuditionSequencer {
public:
    // With the render lock held.
    explicit AuditionSequencer(std::shared_ptr<Synthesizer> synth) : m_synth(std::move(synth)) {
        // Its time comes from the synthesizer's samples, so the note ends after its
        // time of sound, not of the clock; it runs inside the locked rendering.
        m_sequencer = new_fluid_sequencer2(0);
        if (m_sequencer != nullptr)
            m_destination = fluid_sequencer_register_fluidsynth(m_sequencer, m_synth->synth());
    }
    ~AuditionSequencer() {
        std::lock_guard lock(m_synth->renderLock());
        if (m_sequencer != nullptr) delete_fluid_sequencer(m_sequencer);
    }
    AuditionSequencer(const AuditionSequencer&) = delete;
    AuditionSequencer& operator=(const AuditionSequencer&) = delete;

    // With the render lock held.
    void note(int key, int program) {
        if (m_sequencer == nullptr || m_destination < 0) return;
        fluid_synth_program_change(m_synth->synth(), kAuditionChannel, program);
        fluid_event_t* event = new_fluid_event();
        if (event == nullptr) return;
        fluid_event_set_source(event, -1);
        fluid_event_set_dest(event, m_destination);
        fluid_event_note(event, kAuditionChannel, static_cast<short>(key), kAuditionVelocity,
                         kAuditionMilliseconds);
        fluid_sequencer_send_at(m_sequencer, event, 0, 0);
        delete_fluid_event(event);
    }

private:
    std::shared_ptr<Synthesizer> m_synth;
    fluid_sequencer_t* m_sequencer = nullptr;
    fluid_seq_id_t m_destination = -1;
};

std::optional<std::int64_t> FluidMediaPlayer::currentTick() const {
    if (!m_synth) return std::nullopt;
    std::lock_guard lock(m_synth->renderLock());
    // Until the player has run once, the events of its first tick are not yet sent.
    if (!m_playing || m_player == nullptr || m_tickedPlayback != m_playback.load())
        return std::nullopt;
    return fluid_player_get_current_tick(m_player);
}

void FluidMediaPlayer::setSpeed(double factor) {
    factor = std::clamp(factor, kSlowest, kFastest);
    if (!m_synth) {
        m_speed = factor;
        return;
    }
    std::lock_guard lock(m_synth->renderLock());
    m_speed = factor;
    if (m_player != nullptr) fluid_player_set_tempo(m_player, FLUID_PLAYER_TEMPO_INTERNAL, factor);
}

void FluidMediaPlayer::audition(int note, int program) {
    if (note < 0 || note > 127) return;
    Synthesizer& synth = startedSynthesizer();
    // The sequencer's timer joins the synthesizer's, which the rendering walks.
    std::lock_guard lock(synth.renderLock());
    if (!m_audition) m_audition = std::make_unique<AuditionSequencer>(m_synth);
    m_audition->note(note, std::clamp(program, 0, 127));
}

void FluidMediaPlayer::setNoteOnObserver(std::function<void(int key)> observer) {
    if (!m_synth) {
        m_noteOnObserver = std::move(observer);
        return;
    }
    std::lock_guard lock(m_synth->renderLock());
    m_noteOnObserver = std::move(observer);
}

}  // namespace lyrane
