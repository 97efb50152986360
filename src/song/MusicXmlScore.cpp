/*
 * Writes a song as MusicXML text in one pass from top to bottom. LayOutScore first turns the song
 * into bars of notes already split, tied and grouped in triplets; BuildMusicXml then writes the
 * heading, the single part and its bars, all into one Xml buffer. Two pieces of state steer the
 * bars: whether the bar before was written an octave up, and which accidentals the current bar has
 * shown. The MusicXML schema fixes the order of elements, so lines cannot be swapped freely.
 */
#include "song/MusicXmlScore.h"

#include <array>
#include <map>
#include <string_view>

#include "song/GeneralMidi.h"
#include "song/ScoreLayout.h"
#include "song/TextEncoding.h"

namespace lyrane {

namespace {

// Indexed by a note's value cast to a number, so the names must stay in the order of NoteValue's
// enumerators, and a new value needs its name here.
constexpr std::array<std::string_view, 9> kTypes = {
    "whole", "half", "quarter", "eighth", "16th", "32nd", "64th", "128th", "256th",
};

// Text for XML character data: markup characters as references, control characters
// (which XML 1.0 does not allow) left out.
std::string XmlText(std::string_view utf8) {
    std::string out;
    for (const char c : utf8) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                // The cast keeps UTF-8 intact: bytes from 0x80 up are negative where char is
                // signed and would be dropped as control characters. Line breaks are dropped too,
                // tabs stay.
                if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out += c;
        }
    }
    return out;
}

class Xml {
public:
    void line(int depth, std::string_view text) {
        m_text.append(static_cast<std::size_t>(2 * depth), ' ');
        m_text += text;
        m_text += '\n';
    }
    // The value goes in as it stands, so text that may hold markup characters must pass through
    // XmlText first, as the title does.
    void element(int depth, std::string_view name, std::string_view value) {
        std::string text = "<";
        text += name;
        text += '>';
        text += value;
        text += "</";
        text += name;
        text += '>';
        line(depth, text);
    }
    std::string take() && { return std::move(m_text); }

private:
    std::string m_text;
};

// The accidentals a bar has shown so far, by step and octave; none in C major.
using ShownAccidentals = std::map<std::pair<char, int>, bool>;

// A bar with notes below MIDI 12, whose octave the format cannot write, is written an
// octave higher, with a transposition that sounds it an octave lower. (A bar that also
// reaches above MIDI 115 would then leave MIDI's range: its lowest notes keep octave -1.)
bool ShiftedBar(const ScoreMeasure& measure) {
    bool low = false, high = false;
    for (const ScoreNote& n : measure.notes) {
        // Rests, with note 0, do not count as low. The limit comes from 115 + 12 = 127, the last
        // MIDI note; a bar with 5 and 116 is left unshifted, since 116 would become 128.
        low = low || (n.note > 0 && n.note < 12);
        high = high || n.note > 115;
    }
    return low && !high;
}

void WriteTranspose(Xml& xml, bool shifted) {
    xml.line(4, "<transpose>");
    xml.element(5, "diatonic", "0");
    xml.element(5, "chromatic", "0");
    if (shifted) xml.element(5, "octave-change", "-1");
    xml.line(4, "</transpose>");
}

void WriteNote(Xml& xml, const ScoreNote& n, int written, ShownAccidentals& shown) {
    xml.line(3, "<note>");
    // Rests are told by n.note, not by written: in a shifted bar a rest arrives with 12 as its
    // written pitch.
    if (n.note == 0) {
        xml.line(4, "<rest/>");
    } else {
        const PitchSpelling spelling = SpellPitch(written);
        const int octave = written / 12 - 1;
        xml.line(4, "<pitch>");
        xml.element(5, "step", std::string(1, spelling.step));
        if (spelling.sharp) xml.element(5, "alter", "1");
        xml.element(5, "octave", std::to_string(octave));
        xml.line(4, "</pitch>");
    }
    xml.element(4, "duration", std::to_string(n.ticks));
    // The tie elements concern the sound; the tied ones under notations draw the curve. A note in
    // the middle of a chain has both a stop and a start.
    if (n.tiedFromPrevious) xml.line(4, "<tie type=\"stop\"/>");
    if (n.tiedToNext) xml.line(4, "<tie type=\"start\"/>");
    xml.element(4, "voice", "1");
    xml.element(4, "type", kTypes[static_cast<std::size_t>(n.value)]);
    if (n.dotted) xml.line(4, "<dot/>");
    if (n.note != 0) {
        // Shown where the bar has not shown this alteration on this line of the staff;
        // the continuation of a tied note carries the accidental of its start.
        const PitchSpelling spelling = SpellPitch(written);
        const auto key = std::pair(spelling.step, written / 12);
        const auto it = shown.find(key);
        // A pitch not in the map counts as natural, so F sharp, F sharp, F in one bar print a
        // sharp, nothing, then a natural. A tied continuation leaves the map alone: an untied F
        // sharp after one carried over the bar line still gets its sign.
        const bool current = it != shown.end() && it->second;
        if (!n.tiedFromPrevious && current != spelling.sharp) {
            xml.element(4, "accidental", spelling.sharp ? "sharp" : "natural");
            shown[key] = spelling.sharp;
        }
    }
    // The duration is already the shortened one: a triplet eighth has 32 ticks, where a plain one
    // has 48.
    if (n.triplet) {
        xml.line(4, "<time-modification>");
        xml.element(5, "actual-notes", "3");
        xml.element(5, "normal-notes", "2");
        xml.line(4, "</time-modification>");
    }
    if (n.tiedFromPrevious || n.tiedToNext || n.tupletStart || n.tupletStop) {
        xml.line(4, "<notations>");
        if (n.tiedFromPrevious) xml.line(5, "<tied type=\"stop\"/>");
        if (n.tiedToNext) xml.line(5, "<tied type=\"start\"/>");
        if (n.tupletStart) xml.line(5, "<tuplet type=\"start\" bracket=\"yes\"/>");
        if (n.tupletStop) xml.line(5, "<tuplet type=\"stop\"/>");
        xml.line(4, "</notations>");
    }
    xml.line(3, "</note>");
}

}  // namespace

std::expected<std::string, ScoreFailure> BuildMusicXml(const Song& song) {
    const auto score = LayOutScore(song);
    if (!score) return std::unexpected(score.error());

    Xml xml;
    xml.line(0, R"(<?xml version="1.0" encoding="UTF-8" standalone="no"?>)");
    xml.line(0, R"(<!DOCTYPE score-partwise PUBLIC "-//Recordare//DTD MusicXML 3.1 Partwise//EN" )"
                R"("http://www.musicxml.org/dtds/partwise.dtd">)");
    xml.line(0, R"(<score-partwise version="3.1">)");
    const std::string title = XmlText(ShiftJisToUtf8(score->title));
    if (!title.empty()) {
        xml.line(1, "<work>");
        xml.element(2, "work-title", title);
        xml.line(1, "</work>");
    }
    xml.line(1, "<identification>");
    xml.line(2, "<encoding>");
    xml.element(3, "software", "Lyrane Win");
    xml.line(2, "</encoding>");
    xml.line(1, "</identification>");

    const std::string instrument(GeneralMidiProgramName(score->program));
    xml.line(1, "<part-list>");
    xml.line(2, R"(<score-part id="P1">)");
    xml.element(3, "part-name", instrument);
    xml.line(3, R"(<score-instrument id="P1-I1">)");
    xml.element(4, "instrument-name", instrument);
    xml.line(3, "</score-instrument>");
    xml.line(3, R"(<midi-instrument id="P1-I1">)");
    xml.element(4, "midi-channel", "1");
    xml.element(4, "midi-program", std::to_string(score->program + 1));  // counted from 1
    xml.line(3, "</midi-instrument>");
    xml.line(2, "</score-part>");
    xml.line(1, "</part-list>");

    xml.line(1, R"(<part id="P1">)");
    bool shifted = false;
    // LayOutScore gives at least one bar, a full rest for an empty song, so the first bar's
    // attributes and the closing bar line are always written.
    for (std::size_t m = 0; m < score->measures.size(); ++m) {
        const ScoreMeasure& measure = score->measures[m];
        const bool shift = ShiftedBar(measure);
        xml.line(2, "<measure number=\"" + std::to_string(m + 1) + "\">");
        // A transposition stays in force until the next one, so only a change is written: if bars
        // 2 and 3 alone are shifted, bar 2 gets the octave change and bar 4 a transposition of
        // zero that ends it. Bar 1 puts its own among its attributes below.
        if (m > 0 && shift != shifted) {
            xml.line(3, "<attributes>");
            WriteTranspose(xml, shift);
            xml.line(3, "</attributes>");
        }
        if (m == 0) {
            xml.line(3, "<attributes>");
            // One division is one tick, so ticks serve as durations unchanged; a full bar is 384.
            xml.element(4, "divisions", "96");
            xml.line(4, "<key>");
            xml.element(5, "fifths", "0");
            xml.line(4, "</key>");
            xml.line(4, "<time>");
            xml.element(5, "beats", "4");
            xml.element(5, "beat-type", "4");
            xml.line(4, "</time>");
            xml.line(4, "<clef>");
            xml.element(5, "sign", score->bassClef ? "F" : "G");
            xml.element(5, "line", score->bassClef ? "4" : "2");
            xml.line(4, "</clef>");
            if (shift) WriteTranspose(xml, true);
            xml.line(3, "</attributes>");
            const std::string tempo = std::to_string(score->tempo);
            xml.line(3, R"(<direction placement="above">)");
            xml.line(4, "<direction-type>");
            xml.line(5, "<metronome>");
            xml.element(6, "beat-unit", "quarter");
            xml.element(6, "per-minute", tempo);
            xml.line(5, "</metronome>");
            xml.line(4, "</direction-type>");
            xml.line(4, "<sound tempo=\"" + tempo + "\"/>");
            xml.line(3, "</direction>");
        }
        shifted = shift;
        // Fresh for each bar, since accidentals lapse at the bar line.
        ShownAccidentals shown;
        for (const ScoreNote& n : measure.notes)
            WriteNote(xml, n, n.note + (shift ? 12 : 0), shown);
        if (m + 1 == score->measures.size()) {
            xml.line(3, "<barline location=\"right\">");
            xml.element(4, "bar-style", "light-heavy");
            xml.line(3, "</barline>");
        }
        xml.line(2, "</measure>");
    }
    xml.line(1, "</part>");
    xml.line(0, "</score-partwise>");
    return std::move(xml).take();
}

}  // namespace lyrane
