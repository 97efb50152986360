#pragma once

// What the other side of a MIDI port got (JackMidiReceiver), held against what the song
// says: the bytes of each message and its time, within a tolerance. The checks give
// their findings as text, so that Google Test and Qt Test suites both use them.
#include <jack/jack.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/JackMidiReceiver.h"

namespace lyrane::test {

// How far an arrival may be from the time the song gives it. The port's messages reach
// the other side in the JACK cycle after they are sent (1.33 ms on the test server), and
// the threads involved (the server's, the player's, the test client's) wake a little
// late: arrivals were measured within 1.4 ms of the song with real-time threads and
// within 2.4 ms without them on a loaded machine, and once 5.7 ms late in some 10,000
// messages of the timing bench (bench/PortTimingBench.cpp) during a burst of load.
// 6 ms covers that; a wrong tempo, order or resumption is off by tens of ms.
inline constexpr double kArrivalToleranceMs = 6.0;

// A message the other side should get, so many milliseconds into the playback.
struct ExpectedMidi {
    double ms;
    const char* hex;
};

inline std::string HexOf(const std::vector<std::uint8_t>& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string text;
    for (std::uint8_t b : bytes) {
        if (!text.empty()) text += ' ';
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// Milliseconds on JACK's clock.
inline double MsOf(jack_time_t t) {
    return static_cast<double>(t) / 1000.0;
}

// When the times of a playback count from: an arrival, or the call that started it,
// known to lie between the clock read before it and after it (the test's thread may
// lose the processor in between). Milliseconds on JACK's clock.
struct TimeBase {
    double from;
    double to;
};
inline TimeBase At(jack_time_t t) {
    return {MsOf(t), MsOf(t)};
}

// Each way the messages from `first` on differ from `expected`, a line each (a missing
// message, other bytes, a time outside the tolerance); empty when they match.
inline std::string ArrivalMismatches(const std::vector<ReceivedMidi>& received, std::size_t first,
                                     TimeBase base, const std::vector<ExpectedMidi>& expected) {
    std::string found;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::string which = "message " + std::to_string(i) + " (" + expected[i].hex + "): ";
        if (first + i >= received.size()) {
            found += which + "did not arrive\n";
            continue;
        }
        const ReceivedMidi& got = received[first + i];
        if (HexOf(got.bytes) != expected[i].hex) found += which + "got " + HexOf(got.bytes) + "\n";
        const double at = MsOf(got.time);
        if (at - base.from < expected[i].ms - kArrivalToleranceMs ||
            at - base.to > expected[i].ms + kArrivalToleranceMs)
            found += which + "at " + std::to_string(at - base.from) + " ms, not " +
                     std::to_string(expected[i].ms) + "\n";
    }
    return found;
}

// Every key struck and not released again, by channel and key; empty when none.
inline std::string NotesLeftOn(const std::vector<ReceivedMidi>& received) {
    std::map<int, int> sounding;
    for (const ReceivedMidi& m : received) {
        if (m.bytes.size() < 3) continue;
        const int kind = m.bytes[0] & 0xF0, key = (m.bytes[0] & 0x0F) * 128 + m.bytes[1];
        if (kind == 0x90 && m.bytes[2] > 0) ++sounding[key];
        if (kind == 0x80 || (kind == 0x90 && m.bytes[2] == 0)) sounding[key] = 0;
    }
    std::string found;
    for (const auto& [key, count] : sounding)
        if (count != 0)
            found += "channel " + std::to_string(key / 128 + 1) + " key " +
                     std::to_string(key % 128) + " left on\n";
    return found;
}

}  // namespace lyrane::test
