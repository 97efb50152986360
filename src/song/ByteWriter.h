#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

#include "song/Bytes.h"

namespace lyrane {

// Appends the numbers of the file formats to a byte buffer, most significant byte
// first, each byte formed by an explicit shift. The buffer grows as needed.
class ByteWriter {
public:
    void reserve(std::size_t size) { m_bytes.reserve(size); }
    std::size_t size() const { return m_bytes.size(); }

    void appendU8(std::uint8_t value) { m_bytes.push_back(value); }

    void appendU16(std::uint16_t value) {
        appendU8(static_cast<std::uint8_t>(value >> 8));
        appendU8(static_cast<std::uint8_t>(value));
    }

    void appendU24(std::uint32_t value) {
        appendU8(static_cast<std::uint8_t>(value >> 16));
        appendU8(static_cast<std::uint8_t>(value >> 8));
        appendU8(static_cast<std::uint8_t>(value));
    }

    void appendU32(std::uint32_t value) {
        appendU16(static_cast<std::uint16_t>(value >> 16));
        appendU16(static_cast<std::uint16_t>(value));
    }

    // A variable-length quantity of exactly four bytes: bits 21-27, 14-20 and 7-13,
    // each with the continuation bit, then bits 0-6. Only values below 2^28 have
    // this form; the caller refuses the others.
    void appendQuantity4(std::uint32_t value) {
        appendU8(static_cast<std::uint8_t>(0x80 | ((value >> 21) & 0x7F)));
        appendU8(static_cast<std::uint8_t>(0x80 | ((value >> 14) & 0x7F)));
        appendU8(static_cast<std::uint8_t>(0x80 | ((value >> 7) & 0x7F)));
        appendU8(static_cast<std::uint8_t>(value & 0x7F));
    }

    // The shortest variable-length quantity of a value: seven bits a byte, high
    // groups first, every byte but the last with the continuation bit.
    void appendQuantity(std::uint64_t value) {
        int shift = 0;
        while (shift + 7 < 64 && (value >> (shift + 7)) != 0) shift += 7;
        for (; shift > 0; shift -= 7) {
            appendU8(static_cast<std::uint8_t>(0x80 | ((value >> shift) & 0x7F)));
        }
        appendU8(static_cast<std::uint8_t>(value & 0x7F));
    }

    void appendText(std::string_view text) {
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
    }

    void appendZeros(std::size_t count) { m_bytes.insert(m_bytes.end(), count, 0); }

    // Overwrites four bytes already written, at offset, with a 32-bit value.
    void putU32At(std::size_t offset, std::uint32_t value) {
        m_bytes.at(offset) = static_cast<std::uint8_t>(value >> 24);
        m_bytes.at(offset + 1) = static_cast<std::uint8_t>(value >> 16);
        m_bytes.at(offset + 2) = static_cast<std::uint8_t>(value >> 8);
        m_bytes.at(offset + 3) = static_cast<std::uint8_t>(value);
    }

    // What is written so far, for a writer that hands its bytes on in pieces and then
    // starts the next piece with clear().
    std::span<const std::uint8_t> view() const { return m_bytes; }
    void clear() { m_bytes.clear(); }

    Bytes take() && { return std::move(m_bytes); }

private:
    Bytes m_bytes;
};

}  // namespace lyrane
