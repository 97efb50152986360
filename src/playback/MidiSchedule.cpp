/*
 * Turns the bytes of a MIDI file into a list of messages in sending order, each with its time in
 * microseconds. BuildMidiSchedule gathers the tempos and messages of all tracks, sorts the
 * messages by tick and rank, and then stamps them through a TempoMap, which needs the tempos of
 * every track first. The map holds stretches of constant tempo and converts both ways between
 * ticks and microseconds.
 */
#include "playback/MidiSchedule.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace lyrane {

namespace {

constexpr double kDefaultTempo = 500'000;  // microseconds a quarter: 120 beats a minute

// The place of a message among those of its tick (see MidiSchedule).
enum class Rank : std::uint8_t { NoteOff, Program, NoteOn, InstantNoteOff };

struct Ranked {
    ScheduledMessage message;
    Rank rank = Rank::NoteOff;
};

}  // namespace

// The first segment starts at tick 0 with the default tempo, so a lookup finds one even without
// tempo events. The sort must be stable: of several tempos at one tick, the last one read wins.
TempoMap::TempoMap(int division, std::vector<SmfTempo> tempos) {
    const double ticksPerQuarter = division > 0 ? division : 96;
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const SmfTempo& a, const SmfTempo& b) { return a.tick < b.tick; });
    m_segments.push_back({0, 0, kDefaultTempo / ticksPerQuarter});
    for (const SmfTempo& tempo : tempos) {
        const double perTick = tempo.microseconds / ticksPerQuarter;
        if (tempo.tick == m_segments.back().tick) {
            m_segments.back().perTick = perTick;  // the last of one tick holds
        } else {
            // The start time comes from the segments before it. With division 100, a change to
            // 250,000 at tick 200 starts at 200 * 5,000 = 1,000,000 and runs at 2,500 a tick, so
            // tick 300 falls at 1,250,000.
            m_segments.push_back({tempo.tick, microseconds(tempo.tick), perTick});
        }
    }
}

const TempoMap::Segment& TempoMap::segmentOfTick(std::int64_t tick) const {
    const auto after =
        std::upper_bound(m_segments.begin(), m_segments.end(), tick,
                         [](std::int64_t t, const Segment& s) { return t < s.tick; });
    // Needs a tick of at least 0: the segment at tick 0 then keeps the result of the search off
    // the beginning.
    return *(after - 1);
}

double TempoMap::microseconds(std::int64_t tick) const {
    if (tick <= 0) return 0;
    const Segment& segment = segmentOfTick(tick);
    return segment.start + static_cast<double>(tick - segment.tick) * segment.perTick;
}

std::int64_t TempoMap::tick(double microseconds) const {
    // Written as a negation so that NaN gives 0 too.
    if (!(microseconds > 0)) return 0;
    const auto after = std::upper_bound(m_segments.begin(), m_segments.end(), microseconds,
                                        [](double us, const Segment& s) { return us < s.start; });
    const Segment& segment = *(after - 1);
    const double last = static_cast<double>(after != m_segments.end() ? after->tick : kSmfTickCap);
    const double estimate =
        segment.perTick > 0
            ? segment.tick + std::floor((microseconds - segment.start) / segment.perTick)
            : last;  // a segment that takes no time is passed at once
    // Capped before the cast, so an estimate neither runs past the next tempo change nor overflows
    // the integer.
    std::int64_t tick = static_cast<std::int64_t>(std::min(estimate, last));
    // Rounding may put the estimate a tick off either way: settle it on microseconds(),
    // with room for the last bits of a double, so that a tick's own time is in it.
    const double reached = microseconds * (1 + 1e-12);
    for (int step = 0; step < 4 && tick > 0 && this->microseconds(tick) > reached; ++step) --tick;
    for (int step = 0; step < 4 && tick < kSmfTickCap && this->microseconds(tick + 1) <= reached;
         ++step)
        ++tick;
    return tick;
}

std::expected<MidiSchedule, SmfReadError> BuildMidiSchedule(std::span<const std::uint8_t> image) {
    auto sequence = ReadSmfImage(image);
    if (!sequence) return std::unexpected(sequence.error());

    std::vector<SmfTempo> tempos;
    std::vector<Ranked> ranked;
    MidiSchedule schedule;
    for (const SmfTrack& track : sequence->tracks) {
        tempos.insert(tempos.end(), track.tempos.begin(), track.tempos.end());
        schedule.endTick = std::max(schedule.endTick, track.end);
        for (const SmfProgram& program : track.programs) {
            ranked.push_back(
                {{program.tick, 0, static_cast<std::uint8_t>(kProgramChange | program.channel),
                  program.program, 0},
                 Rank::Program});
            schedule.channels |= static_cast<std::uint16_t>(1u << program.channel);
        }
        for (const SmfNote& note : track.notes) {
            // The time stays 0 until the tempo map exists. A note from tick 100 to 100 needs its
            // note-off ranked last, or it would precede its own note-on and leave the note
            // sounding; other note-offs at 100 come first, so a repeated key is released before it
            // is struck again.
            ranked.push_back({{note.start, 0, static_cast<std::uint8_t>(kNoteOn | note.channel),
                               note.key, note.velocity},
                              Rank::NoteOn});
            // The velocity our own files give a note-off.
            ranked.push_back(
                {{note.end, 0, static_cast<std::uint8_t>(kNoteOff | note.channel), note.key, 0x40},
                 note.end == note.start ? Rank::InstantNoteOff : Rank::NoteOff});
            schedule.channels |= static_cast<std::uint16_t>(1u << note.channel);
        }
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        if (a.message.tick != b.message.tick) return a.message.tick < b.message.tick;
        return a.rank < b.rank;
    });

    schedule.tempo = TempoMap(sequence->division, std::move(tempos));
    schedule.messages.reserve(ranked.size());
    for (Ranked& r : ranked) {
        r.message.microseconds = schedule.tempo.microseconds(r.message.tick);
        schedule.messages.push_back(r.message);
    }
    schedule.endMicroseconds = schedule.tempo.microseconds(schedule.endTick);
    return schedule;
}

}  // namespace lyrane
