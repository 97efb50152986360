#include "playback/MidiPortPlayer.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>

#include "song/BoundedReader.h"
#include "song/Messages.h"

namespace lyrane {

namespace {

constexpr const char* kNotOpen = "the media player has no song loaded";

// How long the sending thread sleeps at most while it plays: so often it looks whether
// the port is still there (libjack tells of a stopped server only through a flag).
constexpr std::chrono::milliseconds kLongestSleep{50};

std::string Reason(const std::string& path) {
    return path + ": " + std::strerror(errno);
}

}  // namespace

MidiPortPlayer::MidiPortPlayer(std::unique_ptr<MidiOutput> output)
    : m_output(std::move(output)), m_thread([this] { run(); }) {}

MidiPortPlayer::~MidiPortPlayer() {
    {
        std::lock_guard lock(m_lock);
        if (m_playing) silenceLocked();
        // An auditioned note ends with the player, not 250 ms later on a port left open.
        if (m_auditionNote >= 0) writeLocked(0x80 | 15, std::uint8_t(m_auditionNote), 0x40);
        m_playing = false;
        m_quit = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void MidiPortPlayer::open() {
    {
        // What was loaded goes first, whether the new file loads or not.
        std::lock_guard lock(m_lock);
        abandonLocked();
        m_schedule.reset();
    }
    // Read within a bound, as the built-in player reads: a device or a huge file named
    // as the song cannot take all the memory.
    auto image = ReadWholeFile<Bytes>(m_fileName, kMaxMidiFileSize);
    if (!image) throw MediaPlayerError(Reason(m_fileName));
    load(std::move(*image));
}

void MidiPortPlayer::load(Bytes image) {
    auto schedule = BuildMidiSchedule(image);
    std::lock_guard lock(m_lock);
    unloadLocked();
    if (!schedule)
        throw MediaPlayerError(std::string(MidiFailureMessage(schedule.error().failure)));
    m_schedule = std::make_shared<const MidiSchedule>(std::move(*schedule));
}

bool MidiPortPlayer::loaded() const {
    std::lock_guard lock(m_lock);
    return m_schedule != nullptr;
}

void MidiPortPlayer::play() {
    std::lock_guard lock(m_lock);
    if (!m_schedule) throw MediaPlayerError(kNotOpen);
    if (m_playing) return;
    if (m_output->lost())
        throw MediaPlayerError(std::string(msg::kMidiPortLost) + ": " + m_output->lastProblem());
    beginLocked();
    m_playing = true;
    m_playback.fetch_add(1);
    // What is due at once goes out now, not when the sending thread has woken.
    advanceLocked(Clock::now());
    m_wake.notify_all();
}

void MidiPortPlayer::rewind() {
    std::lock_guard lock(m_lock);
    if (m_playing) m_playback.fetch_add(1);  // abandoned, not ended: no notification
    abandonLocked();
    m_next = 0;
    m_position = 0;
}

void MidiPortPlayer::stop() {
    std::lock_guard lock(m_lock);
    if (!m_schedule || !m_playing) return;
    endLocked(true);
    m_wake.notify_all();
}

void MidiPortPlayer::close() {
    std::lock_guard lock(m_lock);
    unloadLocked();
}

void MidiPortPlayer::unloadLocked() {
    abandonLocked();
    m_playback.fetch_add(1);  // a notification still on its way is stale
    m_schedule.reset();
    m_next = 0;
    m_position = 0;
}

std::optional<std::int64_t> MidiPortPlayer::currentTick() const {
    {
        std::lock_guard lock(m_lock);
        if (!m_playing || !m_schedule) return std::nullopt;
    }
    return positionTick();
}

namespace {
// Auditioned notes sound on a channel of their own, not the song's (the first) and not
// the drums' (the tenth), as long as a short tap on a key.
constexpr std::uint8_t kAuditionChannel = 15;
constexpr std::uint8_t kAuditionVelocity = 0x60;
constexpr auto kAuditionLength = std::chrono::milliseconds(250);
}  // namespace

void MidiPortPlayer::audition(int note, int program) {
    if (note < 0 || note > 127) return;
    std::lock_guard lock(m_lock);
    if (m_auditionNote >= 0)
        writeLocked(0x80 | kAuditionChannel, std::uint8_t(m_auditionNote), 0x40);
    writeLocked(kProgramChange | kAuditionChannel, std::uint8_t(std::clamp(program, 0, 127)), 0);
    writeLocked(0x90 | kAuditionChannel, std::uint8_t(note), kAuditionVelocity);
    m_auditionNote = note;
    m_auditionEnd = Clock::now() + kAuditionLength;
    m_wake.notify_all();
}

std::int64_t MidiPortPlayer::positionTick() const {
    std::lock_guard lock(m_lock);
    if (!m_schedule) return 0;
    const double song = m_playing
                            ? std::min(songTimeLocked(Clock::now()), m_schedule->endMicroseconds)
                            : m_position;
    return m_schedule->tempo.tick(song);
}

void MidiPortPlayer::setTempoFactor(double factor) {
    if (!(factor > 0) || !std::isfinite(factor)) return;
    std::lock_guard lock(m_lock);
    if (m_playing) {
        // The song time reached so far stays; only what follows runs at the new rate.
        const Clock::time_point now = Clock::now();
        m_anchorSong = songTimeLocked(now);
        m_anchorTime = now;
    }
    m_tempoFactor = factor;
    m_wake.notify_all();
}

void MidiPortPlayer::run() {
    // A sequencer's thread wakes on time even on a busy machine when it may run before
    // ordinary threads; below JACK's own threads, which it feeds. Where the system does
    // not allow it (no real-time rights) it runs as an ordinary thread.
    sched_param priority{};
    priority.sched_priority = sched_get_priority_min(SCHED_FIFO) + 4;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority);

    std::unique_lock lock(m_lock);
    while (!m_quit) {
        const Clock::time_point now = Clock::now();
        if (m_playing) advanceLocked(now);
        if (m_auditionNote >= 0 && now >= m_auditionEnd) {
            writeLocked(0x80 | kAuditionChannel, std::uint8_t(m_auditionNote), 0x40);
            m_auditionNote = -1;
        }
        if (!m_ended.empty()) {
            std::vector<PlaybackId> ended;
            ended.swap(m_ended);
            lock.unlock();
            tellEnded(ended);
            lock.lock();
            continue;
        }
        if (m_playing || m_auditionNote >= 0) {
            Clock::time_point until = m_playing ? wakeTimeLocked(now) : m_auditionEnd;
            if (m_auditionNote >= 0) until = std::min(until, m_auditionEnd);
            m_wake.wait_until(lock, until);
        } else if (!m_quit) {
            m_wake.wait(lock);
        }
    }
}

double MidiPortPlayer::songTimeLocked(Clock::time_point now) const {
    const double elapsed = std::chrono::duration<double, std::micro>(now - m_anchorTime).count();
    return m_anchorSong + elapsed * m_tempoFactor;
}

MidiPortPlayer::Clock::time_point MidiPortPlayer::wakeTimeLocked(Clock::time_point now) const {
    const auto& messages = m_schedule->messages;
    const double target =
        m_next < messages.size() ? messages[m_next].microseconds : m_schedule->endMicroseconds;
    // In microseconds of the clock; far-off times are not turned into clock values.
    const double wait = (target - songTimeLocked(now)) / m_tempoFactor;
    if (wait <= 0) return now;
    if (wait >= std::chrono::duration<double, std::micro>(kLongestSleep).count())
        return now + kLongestSleep;
    return now +
           std::chrono::ceil<Clock::duration>(std::chrono::duration<double, std::micro>(wait));
}

void MidiPortPlayer::advanceLocked(Clock::time_point now) {
    if (m_output->lost()) {
        endLocked(true);
        return;
    }
    const double song = songTimeLocked(now);
    const auto& messages = m_schedule->messages;
    while (m_next < messages.size() && messages[m_next].microseconds <= song)
        sendLocked(messages[m_next++]);
    if (m_next == messages.size() && m_schedule->endMicroseconds <= song) endLocked(false);
}

void MidiPortPlayer::sendLocked(const ScheduledMessage& message) {
    const std::uint8_t kind = message.status & 0xF0;
    std::uint8_t& sounding = m_sounding[std::size_t{message.status & 0x0Fu} * 128 + message.data1];
    if (kind == kNoteOn) {
        if (sounding < 255) ++sounding;
        m_noteOns.fetch_add(1, std::memory_order_relaxed);
    } else if (kind == kNoteOff) {
        // A note struck before a stop has already been ended there.
        if (sounding == 0) return;
        --sounding;
    }
    writeLocked(message.status, message.data1, message.data2);
}

void MidiPortPlayer::writeLocked(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
    const std::uint8_t bytes[3] = {status, data1, data2};
    m_output->send(std::span(bytes, (status & 0xF0) == kProgramChange ? 2 : 3));
}

void MidiPortPlayer::beginLocked() {
    const MidiSchedule& schedule = *m_schedule;
    // The other synthesizer may have been left with a pedal held or a wheel turned.
    for (unsigned channel = 0; channel < 16; ++channel) {
        if ((schedule.channels >> channel & 1u) != 0)
            writeLocked(static_cast<std::uint8_t>(kControlChange | channel), kResetAllControllers,
                        0);
    }
    // Going on from a stop: the programs the song has chosen so far, which someone may
    // have changed in between.
    std::array<int, 16> program;
    program.fill(-1);
    for (std::size_t i = 0; i < m_next; ++i) {
        const ScheduledMessage& message = schedule.messages[i];
        if ((message.status & 0xF0) == kProgramChange)
            program[message.status & 0x0Fu] = message.data1;
    }
    for (unsigned channel = 0; channel < 16; ++channel) {
        if (program[channel] >= 0)
            writeLocked(static_cast<std::uint8_t>(kProgramChange | channel),
                        static_cast<std::uint8_t>(program[channel]), 0);
    }
    m_anchorTime = Clock::now();
    m_anchorSong = m_position;
}

void MidiPortPlayer::silenceLocked() {
    for (std::size_t slot = 0; slot < m_sounding.size(); ++slot) {
        if (m_sounding[slot] == 0) continue;
        m_sounding[slot] = 0;
        writeLocked(static_cast<std::uint8_t>(kNoteOff | slot / 128),
                    static_cast<std::uint8_t>(slot % 128), 0x40);
    }
    for (unsigned channel = 0; channel < 16; ++channel) {
        if ((m_schedule->channels >> channel & 1u) != 0)
            writeLocked(static_cast<std::uint8_t>(kControlChange | channel), kAllNotesOff, 0);
    }
}

void MidiPortPlayer::endLocked(bool keepPosition) {
    if (keepPosition) {
        // Where the song is now, or the first message not yet sent if this thread has
        // fallen behind: the next playback sends it.
        const auto& messages = m_schedule->messages;
        double position = std::min(songTimeLocked(Clock::now()), m_schedule->endMicroseconds);
        if (m_next < messages.size()) position = std::min(position, messages[m_next].microseconds);
        m_position = position;
    } else {
        m_next = 0;
        m_position = 0;
    }
    silenceLocked();
    m_playing = false;
    m_ended.push_back(m_playback.load());
}

void MidiPortPlayer::abandonLocked() {
    if (!m_playing) return;
    silenceLocked();
    m_playing = false;
}

}  // namespace lyrane
