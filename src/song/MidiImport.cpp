#include "song/MidiImport.h"

#include <algorithm>
#include <array>
#include <queue>
#include <tuple>

#include "song/Messages.h"
#include "song/NoteNames.h"
#include "song/SongFile.h"
#include "song/TextEncoding.h"

namespace lyrane {

namespace {

constexpr int kDrumChannel = 9;  // channel 10
// The longest length a token can say: the MIDI image holds 28 bits.
constexpr std::int64_t kLongestLength = (std::int64_t{1} << 28) - 1;
constexpr std::int64_t kTicksPerQuarter = 96;

// A tick of the file in ticks of the notation, rounded to the nearest, halves up. The
// whole quarters and the rest are scaled apart, so nothing overflows.
std::int64_t Rescale(std::int64_t tick, int division) {
    const std::int64_t whole = tick / division, part = tick % division;
    return whole * kTicksPerQuarter + (part * 2 * kTicksPerQuarter + division) / (2 * division);
}

struct Chosen {
    std::int64_t start = 0;
    std::int64_t end = 0;
    int key = 0;
};

// A stretch of the one voice: part or all of a chosen note.
struct Piece {
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::size_t note = 0;  // index into the chosen notes
};

// Which of two notes sounding at once is heard: the higher one; of one key, the one
// struck last, then the longer one, then the one read first.
bool HeardBefore(const Chosen& a, std::size_t ia, const Chosen& b, std::size_t ib) {
    return std::tuple(a.key, a.start, a.end, ib) > std::tuple(b.key, b.start, b.end, ia);
}

// The highest sounding note at every tick, as pieces in time order. Counts the notes
// that are not heard whole.
std::vector<Piece> OneVoice(const std::vector<Chosen>& notes, int& overlapped) {
    std::vector<std::int64_t> points;
    points.reserve(2 * notes.size());
    for (const Chosen& n : notes) {
        points.push_back(n.start);
        points.push_back(n.end);
    }
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());

    const auto lower = [&](std::size_t a, std::size_t b) {
        return HeardBefore(notes[b], b, notes[a], a);
    };
    std::priority_queue<std::size_t, std::vector<std::size_t>, decltype(lower)> sounding(lower);
    std::vector<std::int64_t> heard(notes.size(), 0);
    std::vector<Piece> pieces;
    std::size_t next = 0;  // notes are ordered by start
    for (std::size_t p = 0; p + 1 < points.size(); ++p) {
        const std::int64_t from = points[p], to = points[p + 1];
        while (next < notes.size() && notes[next].start <= from) sounding.push(next++);
        while (!sounding.empty() && notes[sounding.top()].end <= from) sounding.pop();
        if (sounding.empty()) continue;
        const std::size_t winner = sounding.top();
        heard[winner] += to - from;
        if (!pieces.empty() && pieces.back().note == winner && pieces.back().end == from) {
            pieces.back().end = to;
        } else {
            pieces.push_back(Piece{from, to, winner});
        }
    }
    for (std::size_t i = 0; i < notes.size(); ++i)
        overlapped += heard[i] < notes[i].end - notes[i].start ? 1 : 0;
    return pieces;
}

// A token of the result: a note (key 1..119, not 12) or a rest (key 0).
struct Token {
    std::int64_t start = 0;
    std::int64_t length = 0;
    int key = 0;
};

// Counts one happening of a notice, remembering the first token it concerns.
struct Tally {
    int count = 0;
    std::size_t firstToken = static_cast<std::size_t>(-1);
    void add(std::size_t token) {
        if (count++ == 0) firstToken = token;
    }
};

// The tokens of the voice, placed on the notation's time. A silence longer than a
// token can say is shortened to that length, which moves everything after it earlier.
class TokenList {
public:
    std::vector<Token> tokens;
    Tally moved, cut, shortened;

    // Silence over from..to of the file's time: a rest to the end of the bar it starts
    // in, the whole bars after that as one rest, then the silence left before the next
    // note, so that a rest never crosses the bar line where a line of its own begins.
    void rest(std::int64_t from, std::int64_t to) {
        std::int64_t length = to - from;
        if (length <= 0) return;
        std::int64_t at = from - m_removed;
        if (length > kLongestLength) {
            shortened.add(tokens.size());
            m_removed += length - kLongestLength;
            length = kLongestLength;
        }
        const std::int64_t end = at + length;
        if (at % kTicksPerBar != 0) {
            const std::int64_t barEnd = std::min(end, (at / kTicksPerBar + 1) * kTicksPerBar);
            tokens.push_back(Token{at, barEnd - at, 0});
            at = barEnd;
        }
        const std::int64_t wholeBarsEnd = end / kTicksPerBar * kTicksPerBar;
        if (wholeBarsEnd > at) {
            tokens.push_back(Token{at, wholeBarsEnd - at, 0});
            at = wholeBarsEnd;
        }
        if (end > at) tokens.push_back(Token{at, end - at, 0});
    }

    // A note over from..to of the file's time; returns the tick of the file at which
    // what it wrote ends: before to when the note had to be cut, the time left being
    // silence, which the caller joins to the silence after the note.
    std::int64_t note(std::int64_t from, std::int64_t to, int key) {
        if (!IsWritableNote(key)) {
            // 0 and 12 (which would read as a rest) go up to C2, 120 and above an octave down.
            key = key <= 12 ? 2 * kSemitonesPerOctave : key - kSemitonesPerOctave;
            moved.add(tokens.size());
        }
        const std::int64_t at = from - m_removed;
        if (to - from > kLongestLength) {
            cut.add(tokens.size());
            to = from + kLongestLength;
        }
        tokens.push_back(Token{at, to - from, key});
        return to;
    }

private:
    std::int64_t m_removed = 0;  // silence taken out so far
};

std::string TokenText(const Token& token) {
    std::string text = token.key == 0 ? std::string("P0") : EncodeNoteName(token.key);
    text += std::to_string(token.length);
    return text;
}

struct Place {
    int line = -1;
    std::size_t column = 0;
};

// One line per group of barsPerLine bars, tokens apart by a blank.
std::vector<std::string> Lines(const std::vector<Token>& tokens, std::int64_t barsPerLine,
                               std::vector<Place>& places) {
    std::vector<std::string> lines;
    places.assign(tokens.size(), Place{});
    std::int64_t group = -1;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::int64_t g = tokens[i].start / kTicksPerBar / barsPerLine;
        if (g != group) {
            lines.emplace_back();
            group = g;
        } else {
            lines.back() += ' ';
        }
        places[i] = Place{static_cast<int>(lines.size() - 1), lines.back().size()};
        lines.back() += TokenText(tokens[i]);
    }
    return lines;
}

std::size_t LineCount(const std::vector<Token>& tokens, std::int64_t barsPerLine) {
    std::size_t count = 0;
    std::int64_t group = -1;
    for (const Token& t : tokens) {
        const std::int64_t g = t.start / kTicksPerBar / barsPerLine;
        count += g != group ? 1 : 0;
        group = g;
    }
    return count;
}

// The title lines of a track name (see ImportMidi).
std::vector<std::string> TitleLines(std::string_view name, bool& cut) {
    std::string text;
    for (const char c : name) {
        const auto b = static_cast<unsigned char>(c);
        if (b == '\r' || b == '\n' || b == '\t') {
            text += ' ';
        } else if (b >= 0x20 && b != 0x7F) {
            text += c;
        }
    }
    // A title line that begins with ")TN" would end the title of the song file early.
    if (text.starts_with(")TN")) text.insert(text.begin(), ' ');

    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size() && lines.size() < kImportTitleLines) {
        // Character boundaries up to the width of a line; a double-byte character
        // stays whole.
        std::size_t end = at, afterBlank = 0, lastFit = at, lastCharAt = at;
        while (end < text.size()) {
            const std::size_t size =
                IsShiftJisLeadByte(static_cast<unsigned char>(text[end])) && end + 1 < text.size()
                    ? 2
                    : 1;
            if (end + size - at > kImportTitleLineBytes) break;
            lastCharAt = end;
            end += size;
            lastFit = end;
            if (text[end - 1] == ' ') afterBlank = end;
        }
        // After the last blank that fits, else as much as fits, else a character less:
        // the first of them that does not start the next line with ")TN" (two of them
        // in a row cannot both).
        const auto startsMarker = [&](std::size_t b) {
            return std::string_view(text).substr(b).starts_with(")TN");
        };
        std::size_t breakAt = lastFit;
        if (lastFit < text.size()) {
            if (afterBlank > at && !startsMarker(afterBlank)) {
                breakAt = afterBlank;
            } else if (startsMarker(lastFit)) {
                breakAt = lastCharAt;
            }
        }
        lines.push_back(text.substr(at, breakAt - at));
        at = breakAt;
    }
    cut = at < text.size();
    return lines;
}

std::unexpected<MidiImportError> Fail(MidiFailure failure) {
    return std::unexpected(MidiImportError{failure, 0});
}

}  // namespace

std::string_view ImportNoticeMessage(ImportNotice::Kind kind) {
    switch (kind) {
        case ImportNotice::Kind::OctaveMoved:
            return msg::kImportOctaveMoved;
        case ImportNotice::Kind::NoteCut:
            return msg::kImportNoteCut;
        case ImportNotice::Kind::SilenceCut:
            return msg::kImportSilenceCut;
        case ImportNotice::Kind::TooShort:
            return msg::kImportTooShort;
        case ImportNotice::Kind::Overlapped:
            return msg::kImportOverlapped;
        case ImportNotice::Kind::TempoChanges:
            return msg::kImportTempoChanges;
        case ImportNotice::Kind::TitleCut:
            return msg::kImportTitleCut;
    }
    return {};
}

std::expected<ImportedSong, MidiImportError> ImportMidi(std::span<const std::uint8_t> image,
                                                        const MidiImportOptions& options) {
    const auto sequence = ReadSmfImage(image);
    if (!sequence)
        return std::unexpected(MidiImportError{sequence.error().failure, sequence.error().offset});
    return ImportMidi(*sequence, options);
}

std::expected<ImportedSong, MidiImportError> ImportMidi(const SmfSequence& sequence,
                                                        const MidiImportOptions& options) {
    const auto& tracks = sequence.tracks;
    std::size_t firstTrack = 0, lastTrack = tracks.size();
    if (options.track) {
        if (*options.track < 1 || static_cast<std::size_t>(*options.track) > tracks.size())
            return Fail(MidiFailure::NoSuchTrack);
        firstTrack = static_cast<std::size_t>(*options.track - 1);
        lastTrack = firstTrack + 1;
    }
    if (options.channel && (*options.channel < 1 || *options.channel > 16))
        return Fail(MidiFailure::BadChannel);

    // The channel: the one asked for, else the lowest with notes, the drums last.
    std::array<std::size_t, 16> perChannel{};
    for (std::size_t t = firstTrack; t < lastTrack; ++t)
        for (const SmfNote& n : tracks[t].notes) ++perChannel[n.channel];
    int channel = -1;
    if (options.channel) {
        channel = *options.channel - 1;
    } else {
        for (int c = 0; c < 16 && channel < 0; ++c)
            if (c != kDrumChannel && perChannel[static_cast<std::size_t>(c)] > 0) channel = c;
        if (channel < 0 && perChannel[kDrumChannel] > 0) channel = kDrumChannel;
    }
    if (channel < 0 || perChannel[static_cast<std::size_t>(channel)] == 0)
        return Fail(MidiFailure::NoNotes);

    ImportedSong result;
    result.channel = channel + 1;
    result.track = options.track;
    result.notesRead = perChannel[static_cast<std::size_t>(channel)];

    // The chosen notes on the notation's ticks, ordered by start.
    const int division = sequence.division;
    std::vector<Chosen> notes;
    notes.reserve(result.notesRead);
    std::optional<std::size_t> notesTrack;
    int tooShort = 0;
    for (std::size_t t = firstTrack; t < lastTrack; ++t) {
        for (const SmfNote& n : tracks[t].notes) {
            if (n.channel != channel) continue;
            if (!notesTrack) notesTrack = t;
            const Chosen c{Rescale(n.start, division), Rescale(n.end, division), n.key};
            if (c.end > c.start) {
                notes.push_back(c);
            } else {
                ++tooShort;
            }
        }
    }
    if (notes.empty()) return Fail(MidiFailure::NoNotes);
    std::stable_sort(notes.begin(), notes.end(),
                     [](const Chosen& a, const Chosen& b) { return a.start < b.start; });

    int overlapped = 0;
    const std::vector<Piece> pieces = OneVoice(notes, overlapped);

    // The song lasts as long as its longest track.
    std::int64_t songEnd = 0;
    for (const SmfTrack& track : tracks) songEnd = std::max(songEnd, Rescale(track.end, division));

    TokenList list;
    std::int64_t tick = 0;
    for (const Piece& piece : pieces) {
        list.rest(tick, piece.start);
        tick = list.note(piece.start, piece.end, notes[piece.note].key);
    }
    list.rest(tick, songEnd);

    // One bar a line, or as many bars a line as keep the lines within a song file.
    std::int64_t barsPerLine = 1;
    const std::int64_t bars = list.tokens.back().start / kTicksPerBar + 1;
    while (barsPerLine < bars &&
           LineCount(list.tokens, barsPerLine) > static_cast<std::size_t>(kMaxEventLines))
        barsPerLine *= 2;
    std::vector<Place> places;
    result.song.eventLines = Lines(list.tokens, barsPerLine, places);

    // Tone and tempo: the first of each in time, the earlier track first at one tick.
    std::optional<std::tuple<std::int64_t, std::size_t, std::size_t>> toneAt, tempoAt;
    int tone = 0;
    std::uint32_t tempo = 0;
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        for (std::size_t i = 0; i < tracks[t].programs.size(); ++i) {
            const SmfProgram& p = tracks[t].programs[i];
            if (p.channel != channel) continue;
            const auto at = std::tuple(p.tick, t, i);
            if (!toneAt || at < *toneAt) toneAt = at, tone = p.program;
        }
        for (std::size_t i = 0; i < tracks[t].tempos.size(); ++i) {
            const SmfTempo& p = tracks[t].tempos[i];
            if (p.microseconds == 0) continue;  // no time a quarter note: not a tempo
            const auto at = std::tuple(p.tick, t, i);
            if (!tempoAt || at < *tempoAt) tempoAt = at, tempo = p.microseconds;
        }
    }
    int tempoChanges = 0;
    for (const SmfTrack& track : tracks)
        for (const SmfTempo& p : track.tempos)
            tempoChanges += p.microseconds != 0 && p.microseconds != tempo ? 1 : 0;
    result.song.tone = std::to_string(tone);
    result.song.tempo =
        tempo == 0 ? std::string("120") : std::to_string((60'000'000 + tempo / 2) / tempo);

    // Title: the track asked for, the first track, the track of the first note.
    const auto named = [&](std::size_t t) -> const std::string* {
        return t < tracks.size() && tracks[t].name && !tracks[t].name->empty() ? &*tracks[t].name
                                                                               : nullptr;
    };
    const std::string* name = options.track ? named(firstTrack) : nullptr;
    if (!name) name = named(0);
    if (!name && notesTrack) name = named(*notesTrack);
    bool titleCut = false;
    if (name) result.song.titleLines = TitleLines(*name, titleCut);

    const auto notice = [&](ImportNotice::Kind kind, int count, std::size_t token) {
        if (count == 0) return;
        ImportNotice n{kind, count, -1, 0};
        if (token < places.size()) n.line = places[token].line, n.column = places[token].column;
        result.notices.push_back(n);
    };
    constexpr std::size_t kNoToken = static_cast<std::size_t>(-1);
    notice(ImportNotice::Kind::OctaveMoved, list.moved.count, list.moved.firstToken);
    notice(ImportNotice::Kind::NoteCut, list.cut.count, list.cut.firstToken);
    notice(ImportNotice::Kind::SilenceCut, list.shortened.count, list.shortened.firstToken);
    notice(ImportNotice::Kind::TooShort, tooShort, kNoToken);
    notice(ImportNotice::Kind::Overlapped, overlapped, kNoToken);
    notice(ImportNotice::Kind::TempoChanges, tempoChanges, kNoToken);
    notice(ImportNotice::Kind::TitleCut, titleCut ? 1 : 0, kNoToken);
    return result;
}

}  // namespace lyrane
