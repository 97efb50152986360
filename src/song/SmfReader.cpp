/*
 * Turns the bytes of a Standard MIDI File into notes, program changes, tempos and track names at
 * absolute ticks, or into a failure with a file offset. ReadSmfImage checks the header, then walks
 * the chunks and hands each track chunk to ReadTrack as a ByteReader of its own, so that an event
 * cannot run on into the next chunk. ReadTrack adds up the deltas, decodes the events and lets
 * OpenNotes pair each note-on with its end. The first failure ends the whole read, and no partial
 * sequence is returned.
 */
#include "song/SmfReader.h"

#include <algorithm>
#include <array>

#include "song/Messages.h"

namespace lyrane {

namespace {

// The bytes of one chunk or of the whole file, read front to back. Every read says
// whether the bytes were there; nothing is read past the end.
class ByteReader {
public:
    // base is where bytes begins in the file, so a reader over one chunk still reports whole-file
    // offsets.
    ByteReader(std::span<const std::uint8_t> bytes, std::size_t base)
        : m_bytes(bytes), m_base(base) {}

    bool atEnd() const { return m_at == m_bytes.size(); }
    std::size_t left() const { return m_bytes.size() - m_at; }
    // The offset of the next byte in the whole file.
    std::size_t offset() const { return m_base + m_at; }

    // Needs a byte left: it makes no test itself, so the caller asks atEnd() first.
    std::uint8_t peek() const { return m_bytes[m_at]; }
    bool u8(std::uint8_t& value) {
        if (atEnd()) return false;
        value = m_bytes[m_at++];
        return true;
    }
    bool u16(std::uint16_t& value) {
        // A failed read leaves both the position and value as they were.
        if (left() < 2) return false;
        // Numbers are stored high byte first: 01 E0 reads as 480.
        value = static_cast<std::uint16_t>((m_bytes[m_at] << 8) | m_bytes[m_at + 1]);
        m_at += 2;
        return true;
    }
    bool u32(std::uint32_t& value) {
        if (left() < 4) return false;
        value = (std::uint32_t{m_bytes[m_at]} << 24) | (std::uint32_t{m_bytes[m_at + 1]} << 16) |
                (std::uint32_t{m_bytes[m_at + 2]} << 8) | std::uint32_t{m_bytes[m_at + 3]};
        m_at += 4;
        return true;
    }
    bool skip(std::size_t count) {
        if (left() < count) return false;
        m_at += count;
        return true;
    }
    // Needs count bytes left, which the caller compares with left() first. The piece is a view
    // into the file's bytes, not a copy.
    std::span<const std::uint8_t> take(std::size_t count) {
        const auto piece = m_bytes.subspan(m_at, count);
        m_at += count;
        return piece;
    }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_base;
    std::size_t m_at = 0;
};

bool IsType(std::span<const std::uint8_t> bytes, std::string_view type) {
    // The size test comes first because std::equal reads as many bytes as type has.
    return bytes.size() >= 4 && std::equal(type.begin(), type.end(), bytes.begin());
}

std::unexpected<SmfReadError> Fail(MidiFailure failure, std::size_t offset) {
    return std::unexpected(SmfReadError{failure, offset});
}

// A variable-length quantity: seven bits a byte, at most four bytes.
enum class Quantity { Ok, Ended, TooLong };

// The top bit of a byte says that another follows: 81 48 gives 1 * 128 + 72 = 200. A fourth byte
// that still has it set is TooLong, so a good value stays below 2^28.
Quantity ReadQuantity(ByteReader& in, std::uint32_t& value) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
        std::uint8_t byte = 0;
        if (!in.u8(byte)) return Quantity::Ended;
        value = (value << 7) | (byte & 0x7Fu);
        if ((byte & 0x80) == 0) return Quantity::Ok;
    }
    return Quantity::TooLong;
}

// Notes sounding in a track, by channel and key, until their end is read.
class OpenNotes {
public:
    // Index 0 is a real note, so the zeros of the array's initializer cannot stand for "nothing
    // sounding".
    OpenNotes() { m_open.fill(kNone); }

    void start(SmfTrack& track, std::int64_t tick, std::uint8_t channel, std::uint8_t key,
               std::uint8_t velocity) {
        end(track, tick, channel, key);  // a key struck again ends its sounding note
        // The slot keeps an index, not a pointer, since push_back may move the notes. Until its
        // end is read, the note has its start as its end.
        m_open[slot(channel, key)] = track.notes.size();
        track.notes.push_back(SmfNote{tick, tick, channel, key, velocity});
    }
    void end(SmfTrack& track, std::int64_t tick, std::uint8_t channel, std::uint8_t key) {
        std::size_t& open = m_open[slot(channel, key)];
        if (open == kNone) return;  // a note-off without its note-on
        track.notes[open].end = tick;
        open = kNone;
    }
    void endAll(SmfTrack& track, std::int64_t tick) {
        for (std::size_t& open : m_open) {
            if (open != kNone) track.notes[open].end = tick;
            open = kNone;
        }
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    static std::size_t slot(std::uint8_t channel, std::uint8_t key) {
        // With channel 0..15 and key 0..127 each pair has its own slot: channel 9, key 60 is 9 *
        // 128 + 60 = 1212, and the last is 2047.
        return std::size_t{channel} * 128 + key;
    }
    std::array<std::size_t, 16 * 128> m_open{};
};

std::expected<SmfTrack, SmfReadError> ReadTrack(ByteReader in) {
    SmfTrack track;
    OpenNotes open;
    std::int64_t tick = 0;
    std::uint8_t running = 0;  // the status of the last channel message, 0 for none

    while (!in.atEnd()) {
        std::uint32_t delta = 0;
        const std::size_t eventAt = in.offset();
        switch (ReadQuantity(in, delta)) {
            case Quantity::Ok:
                break;
            case Quantity::Ended:
                return Fail(MidiFailure::BadLength, in.offset());
            case Quantity::TooLong:
                return Fail(MidiFailure::BadLength, eventAt);
        }
        tick = std::min(tick + std::int64_t{delta}, kSmfTickCap);
        // A delta must have an event behind it; this test is also what allows the peek below.
        if (in.atEnd()) return Fail(MidiFailure::BadLength, in.offset());

        std::uint8_t status = in.peek();
        const std::size_t statusAt = in.offset();
        if (status < 0x80) {
            // A data byte: the status of the message before it is repeated.
            if (running == 0) return Fail(MidiFailure::BadEvent, statusAt);
            // The byte is not consumed here, so it is read below as the first data byte. After 90
            // 3C 40, the bytes 00 3E 40 are a delta of 0 and a note-on of key 62.
            status = running;
        } else {
            in.skip(1);
        }

        if (status < 0xF0) {
            // Only channel messages get here, so meta and SysEx events leave the running status
            // alone.
            running = status;
            const std::uint8_t kind = status & 0xF0;
            const std::uint8_t channel = status & 0x0F;
            // Program change and channel pressure carry one data byte, the other channel messages
            // two.
            const int size = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
            std::array<std::uint8_t, 2> data{};
            for (int i = 0; i < size; ++i) {
                if (!in.u8(data[static_cast<std::size_t>(i)]))
                    return Fail(MidiFailure::BadLength, in.offset());
                if (data[static_cast<std::size_t>(i)] >= 0x80)
                    return Fail(MidiFailure::BadEvent, in.offset() - 1);
            }
            // A note-on of velocity 0 falls through to the note-off branch. Kinds without a branch
            // have been read only to step over their data bytes.
            if (kind == 0x90 && data[1] > 0) {
                open.start(track, tick, channel, data[0], data[1]);
            } else if (kind == 0x80 || kind == 0x90) {
                open.end(track, tick, channel, data[0]);
            } else if (kind == 0xC0) {
                track.programs.push_back(SmfProgram{tick, channel, data[0]});
            }
            continue;
        }

        if (status == 0xFF) {
            std::uint8_t type = 0;
            if (!in.u8(type)) return Fail(MidiFailure::BadLength, in.offset());
            std::uint32_t length = 0;
            const std::size_t lengthAt = in.offset();
            // length counts only after an Ok quantity, and it must fit in what is left before take
            // may use it.
            if (ReadQuantity(in, length) != Quantity::Ok || in.left() < length)
                return Fail(MidiFailure::BadLength, lengthAt);
            const auto data = in.take(length);
            if (type == 0x2F) break;  // end of track: what follows in the chunk is not read
            // Later names are ignored, even when the first one is empty.
            if (type == 0x03 && !track.name) track.name.emplace(data.begin(), data.end());
            if (type == 0x51 && data.size() >= 3) {
                // Three bytes, high byte first: 07 A1 20 is 500,000 microseconds, or 120 beats per
                // minute.
                const std::uint32_t value = (std::uint32_t{data[0]} << 16) |
                                            (std::uint32_t{data[1]} << 8) | std::uint32_t{data[2]};
                track.tempos.push_back(SmfTempo{tick, value});
            }
            continue;
        }

        if (status == 0xF0 || status == 0xF7) {
            std::uint32_t length = 0;
            const std::size_t lengthAt = in.offset();
            if (ReadQuantity(in, length) != Quantity::Ok || !in.skip(length))
                return Fail(MidiFailure::BadLength, lengthAt);
            continue;
        }

        // System common and real-time messages have no place in a file.
        return Fail(MidiFailure::BadEvent, statusAt);
    }

    // tick already includes the delta of the end-of-track event, so notes still open last up to
    // that event.
    track.end = tick;
    // This must come before the sort, because the open slots hold positions in the unsorted list.
    open.endAll(track, tick);
    std::stable_sort(track.notes.begin(), track.notes.end(),
                     [](const SmfNote& a, const SmfNote& b) { return a.start < b.start; });
    return track;
}

}  // namespace

std::string_view MidiFailureMessage(MidiFailure failure) {
    switch (failure) {
        case MidiFailure::NotMidi:
            return msg::kMidiNotMidi;
        case MidiFailure::Truncated:
            return msg::kMidiTruncated;
        case MidiFailure::BadLength:
            return msg::kMidiBadLength;
        case MidiFailure::BadEvent:
            return msg::kMidiBadEvent;
        case MidiFailure::UnsupportedFormat:
            return msg::kMidiFormat;
        case MidiFailure::SmpteDivision:
            return msg::kMidiSmpte;
        case MidiFailure::BadDivision:
            return msg::kMidiBadDivision;
        case MidiFailure::NoSuchTrack:
            return msg::kMidiNoSuchTrack;
        case MidiFailure::BadChannel:
            return msg::kMidiBadChannel;
        case MidiFailure::NoNotes:
            return msg::kMidiNoNotes;
    }
    return msg::kMidiNotMidi;
}

std::expected<SmfSequence, SmfReadError> ReadSmfImage(std::span<const std::uint8_t> bytes) {
    ByteReader file(bytes, 0);
    constexpr std::string_view kHeader = "MThd";
    const std::string_view start(reinterpret_cast<const char*>(bytes.data()),
                                 std::min<std::size_t>(bytes.size(), 4));
    // An empty file is NotMidi, a file of just "MT" is Truncated, and one that begins "MX" is
    // NotMidi.
    if (start != kHeader) {
        // The first bytes of a header cut short are a truncated file; anything else is none.
        const bool cutShort = !start.empty() && kHeader.starts_with(start);
        return Fail(cutShort ? MidiFailure::Truncated : MidiFailure::NotMidi, 0);
    }
    file.skip(4);
    std::uint32_t headerLength = 0;
    if (!file.u32(headerLength)) return Fail(MidiFailure::Truncated, bytes.size());
    // Six bytes hold the three fields below, so their reads cannot fail and go unchecked. A longer
    // header is allowed, and its extra bytes are skipped.
    if (headerLength < 6) return Fail(MidiFailure::BadLength, 4);
    if (file.left() < headerLength) return Fail(MidiFailure::Truncated, bytes.size());
    ByteReader header(bytes.subspan(8, headerLength), 8);
    file.skip(headerLength);

    std::uint16_t format = 0, trackCount = 0, division = 0;
    header.u16(format);
    header.u16(trackCount);
    header.u16(division);
    if (format > 1) return Fail(MidiFailure::UnsupportedFormat, 8);
    // With the top bit clear and 0 refused next, the division is within 1 to 32,767.
    if (division & 0x8000) return Fail(MidiFailure::SmpteDivision, 12);
    if (division == 0) return Fail(MidiFailure::BadDivision, 12);

    SmfSequence sequence;
    sequence.format = format;
    sequence.division = division;
    // Only MTrk chunks add to tracks, so chunks of other kinds do not count towards the header's
    // number.
    while (sequence.tracks.size() < trackCount) {
        if (file.left() < 8) return Fail(MidiFailure::Truncated, bytes.size());
        const auto type = file.take(4);
        std::uint32_t length = 0;
        file.u32(length);
        if (file.left() < length) return Fail(MidiFailure::Truncated, bytes.size());
        // The chunk reader is made before the skip, while file.offset() is still the first byte of
        // the chunk's body.
        ByteReader chunk(bytes.subspan(file.offset(), length), file.offset());
        file.skip(length);
        if (!IsType(type, "MTrk")) continue;  // a chunk of another kind: skipped whole
        auto track = ReadTrack(chunk);
        if (!track) return std::unexpected(track.error());
        sequence.tracks.push_back(std::move(*track));
    }
    return sequence;
}

}  // namespace lyrane
