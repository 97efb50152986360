#include "song/ScoreLayout.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "song/Messages.h"
#include "song/NumberRule.h"
#include "song/SmfImage.h"
#include "song/Timeline.h"

namespace lyrane {

namespace {

constexpr int kBar = 384;
constexpr int kBeat = 96;

// A note value and whether it is dotted, with the ticks it takes.
struct Written {
    int ticks = 0;
    NoteValue value = NoteValue::Quarter;
    bool dotted = false;
};

// The values a stretch is written with, longest first. In plain time each takes its
// ticks (a dot adds half); only multiples of 3 ticks are written.
constexpr std::array<Written, 14> kPlain = {{
    {384, NoteValue::Whole, false},
    {288, NoteValue::Half, true},
    {192, NoteValue::Half, false},
    {144, NoteValue::Quarter, true},
    {96, NoteValue::Quarter, false},
    {72, NoteValue::Eighth, true},
    {48, NoteValue::Eighth, false},
    {36, NoteValue::Sixteenth, true},
    {24, NoteValue::Sixteenth, false},
    {18, NoteValue::ThirtySecond, true},
    {12, NoteValue::ThirtySecond, false},
    {9, NoteValue::SixtyFourth, true},
    {6, NoteValue::SixtyFourth, false},
    {3, NoteValue::HundredTwentyEighth, false},
}};

// In triplets each value takes two thirds of its ticks, which writes every length: the
// triplet 256th is one tick. Within a beat, nothing is longer than a triplet quarter.
constexpr std::array<Written, 12> kTriplet = {{
    {64, NoteValue::Quarter, false},
    {48, NoteValue::Eighth, true},
    {32, NoteValue::Eighth, false},
    {24, NoteValue::Sixteenth, true},
    {16, NoteValue::Sixteenth, false},
    {12, NoteValue::ThirtySecond, true},
    {8, NoteValue::ThirtySecond, false},
    {6, NoteValue::SixtyFourth, true},
    {4, NoteValue::SixtyFourth, false},
    {3, NoteValue::HundredTwentyEighth, true},
    {2, NoteValue::HundredTwentyEighth, false},
    {1, NoteValue::TwoHundredFiftySixth, false},
}};

// A note or rest of the song on the timeline, rests side by side joined.
struct Event {
    std::int64_t start = 0;
    std::int64_t end = 0;
    int note = 0;  // 0 a rest
};

std::vector<Event> Events(const Timeline& timeline, std::int64_t& total) {
    std::vector<Event> events;
    for (const TimelineToken& t : timeline.tokens()) {
        if (t.length == 0) continue;
        const int note = t.isRest() ? 0 : t.note;
        if (note == 0 && !events.empty() && events.back().note == 0) {
            events.back().end = t.end();
        } else {
            events.push_back(Event{t.start, t.end(), note});
        }
    }
    total = timeline.totalTicks();
    return events;
}

// Appends the written notes of one stretch of an event within a bar.
template <std::size_t N>
void Write(const std::array<Written, N>& values, int ticks, int note, bool triplet,
           std::vector<ScoreNote>& out) {
    for (const Written& w : values) {
        while (ticks >= w.ticks) {
            ScoreNote n;
            n.note = note;
            n.ticks = w.ticks;
            n.value = w.value;
            n.dotted = w.dotted;
            n.triplet = triplet;
            out.push_back(n);
            ticks -= w.ticks;
        }
    }
}

ScoreMeasure LayOutMeasure(const std::vector<Event>& events, std::size_t& next,
                           std::int64_t barStart) {
    const std::int64_t barEnd = barStart + kBar;
    // The stretches of the events within this bar, relative to its start.
    struct Stretch {
        int from = 0, to = 0, note = 0;
        bool tiedIn = false, tiedOut = false;
    };
    std::vector<Stretch> stretches;
    for (std::size_t i = next; i < events.size() && events[i].start < barEnd; ++i) {
        const Event& e = events[i];
        if (e.end <= barStart) continue;
        Stretch s;
        s.from = static_cast<int>(std::max(e.start, barStart) - barStart);
        s.to = static_cast<int>(std::min(e.end, barEnd) - barStart);
        s.note = e.note;
        s.tiedIn = e.note != 0 && e.start < barStart;
        s.tiedOut = e.note != 0 && e.end > barEnd;
        stretches.push_back(s);
    }
    while (next < events.size() && events[next].end <= barEnd) ++next;
    // The silence after the song's last event fills the bar, as part of a rest there.
    if (stretches.empty() || stretches.back().note != 0) {
        const int filled = stretches.empty() ? 0 : stretches.back().to;
        if (filled < kBar) stretches.push_back(Stretch{filled, kBar, 0, false, false});
    } else {
        stretches.back().to = kBar;
    }

    // A beat is written in triplets when something starts inside it off the 128th grid.
    std::array<bool, kBar / kBeat> tripletBeat{};
    for (const Stretch& s : stretches)
        if (s.from % 3 != 0) tripletBeat[static_cast<std::size_t>(s.from / kBeat)] = true;

    ScoreMeasure measure;
    for (const Stretch& s : stretches) {
        const std::size_t first = measure.notes.size();
        int at = s.from;
        while (at < s.to) {
            // Up to the next edge of a triplet beat, or to the stretch's end.
            const int beat = at / kBeat;
            const bool triplet = tripletBeat[static_cast<std::size_t>(beat)];
            int end = s.to;
            if (triplet) {
                end = std::min(end, (beat + 1) * kBeat);
            } else if (s.note == 0 && at % kBeat != 0) {
                // A rest starting off the beat first fills its beat, so the beats show.
                end = std::min(end, (beat + 1) * kBeat);
            } else {
                for (int b = beat + 1; b * kBeat < end; ++b)
                    if (tripletBeat[static_cast<std::size_t>(b)]) end = b * kBeat;
            }
            if (triplet) {
                Write(kTriplet, end - at, s.note, true, measure.notes);
            } else {
                Write(kPlain, end - at, s.note, false, measure.notes);
            }
            at = end;
        }
        if (s.note != 0) {
            for (std::size_t i = first; i < measure.notes.size(); ++i) {
                measure.notes[i].tiedFromPrevious = i > first || s.tiedIn;
                measure.notes[i].tiedToNext = i + 1 < measure.notes.size() || s.tiedOut;
            }
        }
    }

    // Mark where each triplet beat's notes begin and end.
    int tick = 0;
    for (std::size_t i = 0; i < measure.notes.size(); ++i) {
        ScoreNote& n = measure.notes[i];
        const int beat = tick / kBeat;
        n.tupletStart = n.triplet && tick % kBeat == 0;
        tick += n.ticks;
        n.tupletStop = n.triplet && tick == (beat + 1) * kBeat;
    }
    return measure;
}

}  // namespace

std::string_view ScoreFailureMessage(ScoreFailure failure) {
    switch (failure) {
        case ScoreFailure::ToneOutOfRange:
            return msg::kToneOutOfRange;
        case ScoreFailure::BadNoteName:
            return msg::kDataError;
        case ScoreFailure::TooLong:
            return msg::kScoreTooLong;
    }
    return msg::kDataError;
}

std::expected<Score, ScoreFailure> LayOutScore(const Song& song) {
    const std::int32_t tone = ReadNumber(song.tone);
    if (tone < 0 || tone > 127) return std::unexpected(ScoreFailure::ToneOutOfRange);
    const Timeline timeline(song);
    if (!timeline.problems().empty()) return std::unexpected(ScoreFailure::BadNoteName);
    if (timeline.totalTicks() >= kMaxScoreBars * kBar)
        return std::unexpected(ScoreFailure::TooLong);

    Score score;
    for (const std::string& line : song.titleLines) score.title += line;
    score.program = tone;
    const std::uint32_t value = SmfTempoValue(song.tempo);
    score.tempo = static_cast<int>((60'000'000 + value / 2) / value);

    std::int64_t total = 0;
    const std::vector<Event> events = Events(timeline, total);
    std::int64_t pitchSum = 0, notes = 0;
    for (const Event& e : events) {
        if (e.note == 0) continue;
        pitchSum += e.note;
        ++notes;
    }
    score.bassClef = notes > 0 && pitchSum < 60 * notes;

    const std::int64_t bars = std::max<std::int64_t>(1, (total + kBar - 1) / kBar);
    score.measures.reserve(static_cast<std::size_t>(bars));
    std::size_t next = 0;
    for (std::int64_t b = 0; b < bars; ++b)
        score.measures.push_back(LayOutMeasure(events, next, b * kBar));
    return score;
}

}  // namespace lyrane
