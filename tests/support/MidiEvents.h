#pragma once

// What a Standard MIDI File of one track says, read by the file format's rules and not
// by our writer: the set-up events and the notes with their ticks. For tests that look
// at the image a command handed to the player.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lyrane::test {

struct MidiNote {
    std::int64_t start = 0;
    int key = 0;
    std::int64_t length = 0;
    friend bool operator==(const MidiNote&, const MidiNote&) = default;
};

struct MidiTrack {
    int division = 0;
    std::uint32_t tempo = 0;  // microseconds per quarter note
    int program = -1;
    std::string name;
    std::vector<MidiNote> notes;  // sounding notes; a note-on of velocity 0 sounds none
    std::int64_t endTick = 0;     // where the end of track stands
};

// The first track of an image, or nothing when the bytes break the format.
inline std::optional<MidiTrack> ReadMidiTrack(std::string_view bytes) {
    std::size_t at = 0;
    auto byte = [&]() -> std::optional<std::uint8_t> {
        if (at >= bytes.size()) return std::nullopt;
        return static_cast<std::uint8_t>(bytes[at++]);
    };
    auto number = [&](int size) -> std::optional<std::uint32_t> {
        std::uint32_t value = 0;
        for (int i = 0; i < size; ++i) {
            const auto b = byte();
            if (!b) return std::nullopt;
            value = (value << 8) | *b;
        }
        return value;
    };
    auto quantity = [&]() -> std::optional<std::uint32_t> {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const auto b = byte();
            if (!b) return std::nullopt;
            value = (value << 7) | (*b & 0x7F);
            if ((*b & 0x80) == 0) return value;
        }
        return std::nullopt;
    };
    if (bytes.substr(0, 4) != "MThd") return std::nullopt;
    at = 4;
    if (number(4) != 6u) return std::nullopt;
    number(2);  // format
    number(2);  // tracks
    MidiTrack track;
    track.division = static_cast<int>(number(2).value_or(0));
    if (bytes.substr(at, 4) != "MTrk") return std::nullopt;
    at += 4;
    const auto length = number(4);
    if (!length || at + *length > bytes.size()) return std::nullopt;
    const std::size_t end = at + *length;
    std::int64_t tick = 0;
    std::vector<std::pair<int, std::int64_t>> sounding;  // key, start
    std::uint8_t status = 0;
    while (at < end) {
        const auto delta = quantity();
        if (!delta) return std::nullopt;
        tick += *delta;
        auto first = byte();
        if (!first) return std::nullopt;
        if (*first & 0x80) {
            status = *first;
            if (status != 0xFF) first = byte();
        }
        if (status == 0xFF) {
            const auto type = byte();
            const auto size = quantity();
            if (!type || !size || at + *size > end) return std::nullopt;
            const std::string_view data = bytes.substr(at, *size);
            at += *size;
            if (*type == 0x51 && *size == 3)
                track.tempo = (std::uint32_t(std::uint8_t(data[0])) << 16) |
                              (std::uint32_t(std::uint8_t(data[1])) << 8) | std::uint8_t(data[2]);
            if (*type == 0x03) track.name = std::string(data);
            if (*type == 0x2F) {
                track.endTick = tick;
                return track;
            }
            continue;
        }
        if (!first) return std::nullopt;
        const int kind = status & 0xF0;
        if (kind == 0xC0) {
            track.program = *first;
            continue;
        }
        const auto velocity = byte();
        if (!velocity) return std::nullopt;
        if (kind == 0x90 && *velocity > 0) {
            sounding.push_back({*first, tick});
        } else if (kind == 0x80 || kind == 0x90) {
            for (auto it = sounding.begin(); it != sounding.end(); ++it) {
                if (it->first != *first) continue;
                track.notes.push_back({it->second, it->first, tick - it->second});
                sounding.erase(it);
                break;
            }
        }
    }
    return std::nullopt;  // no end of track
}

}  // namespace lyrane::test
