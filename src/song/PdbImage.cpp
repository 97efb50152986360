#include "song/PdbImage.h"

#include <algorithm>
#include <cstdint>

#include "song/ByteWriter.h"
#include "song/NumberRule.h"

namespace lyrane {

namespace {

constexpr std::size_t kNameField = 32;
constexpr std::size_t kHeaderSize = 118;  // header, record list, gap and records 0 to 2

// Every date field holds the same fixed stamp; the clock is never read.
constexpr std::uint32_t kDate = 0x3AD29D24;

constexpr std::uint8_t kDirty = 0x40;  // record attributes: dirty, category 0

}  // namespace

std::size_t PdbEventTextSize(const Song& song) {
    // Each line and its LF, the last LF becoming the NUL. An empty event list still
    // gets its NUL, so record 2 (the text length less one) is 0 and never 0 - 1.
    std::size_t size = 0;
    for (const std::string& line : song.eventLines) size += line.size() + 1;
    return std::max<std::size_t>(size, 1);
}

Bytes BuildPdbImage(const Song& song, std::string_view fileName) {
    const std::size_t textSize = PdbEventTextSize(song);
    ByteWriter out;
    out.reserve(kHeaderSize + textSize);

    // Database name: the file name less its four-byte extension, cut to 32 bytes,
    // NUL-filled. A name of four bytes or fewer leaves the field all NUL.
    const std::string_view base =
        fileName.size() > 4 ? fileName.substr(0, fileName.size() - 4) : std::string_view{};
    const std::string_view name = base.substr(0, std::min(base.size(), kNameField));
    out.appendText(name);
    out.appendZeros(kNameField - name.size());

    out.appendU16(0x0000);   // attributes
    out.appendU16(0x0001);   // version
    out.appendU32(kDate);    // creation
    out.appendU32(kDate);    // modification
    out.appendU32(kDate);    // last backup
    out.appendU32(0);        // modification number
    out.appendU32(0);        // application info block: none
    out.appendU32(0);        // sort info block: none
    out.appendText("LRNs");  // type
    out.appendText("LRNe");  // creator
    out.appendU32(0);        // unique ID seed
    out.appendU32(0);        // next record list
    out.appendU16(4);        // records

    // Record entries: offset, attributes, three-byte unique ID 0. Records 0 to 2 are
    // two bytes each, so the offsets never change.
    for (std::uint32_t offset : {112u, 114u, 116u, 118u}) {
        out.appendU32(offset);
        out.appendU8(kDirty);
        out.appendU24(0);
    }
    out.appendU16(0);  // gap after the record list

    // Tone and tempo, their low 16 bits, with no range test.
    out.appendU16(static_cast<std::uint16_t>(ReadNumber(song.tone)));
    out.appendU16(static_cast<std::uint16_t>(ReadNumber(song.tempo)));
    out.appendU16(static_cast<std::uint16_t>(textSize - 1));

    // The event text: every line as it stands, LF between lines, NUL at the end.
    for (std::size_t i = 0; i < song.eventLines.size(); ++i) {
        if (i > 0) out.appendU8(0x0A);
        out.appendText(song.eventLines[i]);
    }
    out.appendU8(0x00);
    return std::move(out).take();
}

}  // namespace lyrane
