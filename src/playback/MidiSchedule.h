#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "song/SmfReader.h"

namespace lyrane {

// Where the ticks of a MIDI file fall in time: the set-tempo events of all its tracks
// in tick order, 120 beats a minute before the first one.
class TempoMap {
public:
    TempoMap(int division, std::vector<SmfTempo> tempos);

    // Microseconds from the start of the song to a tick.
    double microseconds(std::int64_t tick) const;
    // The last tick that has begun at a time from the start (0 before the start).
    std::int64_t tick(double microseconds) const;

private:
    struct Segment {
        std::int64_t tick = 0;
        double start = 0;  // microseconds at that tick
        double perTick = 0;
    };
    const Segment& segmentOfTick(std::int64_t tick) const;
    std::vector<Segment> m_segments;  // never empty; the first one starts at tick 0
};

// One channel message to send, two or three bytes.
struct ScheduledMessage {
    std::int64_t tick = 0;
    double microseconds = 0;  // from the start of the song, at its own tempo
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;

    int size() const { return (status & 0xF0) == 0xC0 ? 2 : 3; }
};

// What a MIDI port is sent for one MIDI file: its notes and program changes, in the
// order they sound. At one tick, the notes that end go before the program changes and
// the notes that start, so a key struck again right after it ends sounds again; a note
// of no length sends its note-off right after its note-on.
struct MidiSchedule {
    std::vector<ScheduledMessage> messages;
    std::int64_t endTick = 0;  // the end of the longest track
    double endMicroseconds = 0;
    std::uint16_t channels = 0;  // bit n: channel n+1 has notes or program changes
    TempoMap tempo{96, {}};
};

inline constexpr std::uint8_t kNoteOff = 0x80;
inline constexpr std::uint8_t kNoteOn = 0x90;
inline constexpr std::uint8_t kControlChange = 0xB0;
inline constexpr std::uint8_t kProgramChange = 0xC0;
inline constexpr std::uint8_t kResetAllControllers = 121;
inline constexpr std::uint8_t kAllNotesOff = 123;

// The schedule of a Standard MIDI File of format 0 or 1 with any division, or why it
// has none (the reader's failure).
std::expected<MidiSchedule, SmfReadError> BuildMidiSchedule(std::span<const std::uint8_t> image);

}  // namespace lyrane
