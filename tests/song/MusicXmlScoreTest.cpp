#include "song/MusicXmlScore.h"

#include <gtest/gtest.h>

#include <string>

namespace lyrane {
namespace {

// A C sharp a dotted half long, then a D over the bar line: the whole document as the
// MusicXML 3.1 elements of a one-part score give it, in their order (a note's pitch,
// duration, ties, voice, type, dot, accidental, time modification, notations).
TEST(MusicXmlScore, WholeDocumentOfASmallSong) {
    const auto xml = BuildMusicXml(Song{{"Small ", "song"}, "73", "90", {"C5288 d5192"}});
    ASSERT_TRUE(xml);
    EXPECT_EQ(*xml, R"(<?xml version="1.0" encoding="UTF-8" standalone="no"?>
<!DOCTYPE score-partwise PUBLIC "-//Recordare//DTD MusicXML 3.1 Partwise//EN" "http://www.musicxml.org/dtds/partwise.dtd">
<score-partwise version="3.1">
  <work>
    <work-title>Small song</work-title>
  </work>
  <identification>
    <encoding>
      <software>Lyrane Win</software>
    </encoding>
  </identification>
  <part-list>
    <score-part id="P1">
      <part-name>Flute</part-name>
      <score-instrument id="P1-I1">
        <instrument-name>Flute</instrument-name>
      </score-instrument>
      <midi-instrument id="P1-I1">
        <midi-channel>1</midi-channel>
        <midi-program>74</midi-program>
      </midi-instrument>
    </score-part>
  </part-list>
  <part id="P1">
    <measure number="1">
      <attributes>
        <divisions>96</divisions>
        <key>
          <fifths>0</fifths>
        </key>
        <time>
          <beats>4</beats>
          <beat-type>4</beat-type>
        </time>
        <clef>
          <sign>G</sign>
          <line>2</line>
        </clef>
      </attributes>
      <direction placement="above">
        <direction-type>
          <metronome>
            <beat-unit>quarter</beat-unit>
            <per-minute>90</per-minute>
          </metronome>
        </direction-type>
        <sound tempo="90"/>
      </direction>
      <note>
        <pitch>
          <step>C</step>
          <alter>1</alter>
          <octave>4</octave>
        </pitch>
        <duration>288</duration>
        <voice>1</voice>
        <type>half</type>
        <dot/>
        <accidental>sharp</accidental>
      </note>
      <note>
        <pitch>
          <step>D</step>
          <octave>4</octave>
        </pitch>
        <duration>96</duration>
        <tie type="start"/>
        <voice>1</voice>
        <type>quarter</type>
        <notations>
          <tied type="start"/>
        </notations>
      </note>
    </measure>
    <measure number="2">
      <note>
        <pitch>
          <step>D</step>
          <octave>4</octave>
        </pitch>
        <duration>96</duration>
        <tie type="stop"/>
        <voice>1</voice>
        <type>quarter</type>
        <notations>
          <tied type="stop"/>
        </notations>
      </note>
      <note>
        <rest/>
        <duration>288</duration>
        <voice>1</voice>
        <type>half</type>
        <dot/>
      </note>
      <barline location="right">
        <bar-style>light-heavy</bar-style>
      </barline>
    </measure>
  </part>
</score-partwise>
)");
}

// Finds the text of every element named name, in order.
std::vector<std::string> Elements(const std::string& xml, const std::string& name) {
    std::vector<std::string> found;
    const std::string open = "<" + name + ">", close = "</" + name + ">";
    for (std::size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1)) {
        const std::size_t from = at + open.size();
        found.push_back(xml.substr(from, xml.find(close, from) - from));
    }
    return found;
}

TEST(MusicXmlScore, AccidentalsHoldToTheEndOfTheBar) {
    // C#, C, C#, D in one bar; C# again in the next; C# and C an octave apart.
    const auto xml = BuildMusicXml(Song{{}, "0", "120", {"C596 c596 C596 d596", "C596 c696 C596"}});
    ASSERT_TRUE(xml);
    EXPECT_EQ(Elements(*xml, "accidental"),
              (std::vector<std::string>{"sharp", "natural", "sharp", "sharp"}));
}

TEST(MusicXmlScore, TripletsTitleTextAndLowNotes) {
    const auto xml = BuildMusicXml(
        Song{{"A < B & \x82\xb3\x82\xad\x82\xe7\x01"}, "0", "120", {"g532 a532 b532", "C0384"}});
    ASSERT_TRUE(xml);
    // Markup characters as references, Shift-JIS as UTF-8, control bytes left out.
    EXPECT_EQ(Elements(*xml, "work-title"),
              std::vector<std::string>{"A &lt; B &amp; \xe3\x81\x95\xe3\x81\x8f\xe3\x82\x89"});
    EXPECT_EQ(Elements(*xml, "actual-notes").size(), 3u);
    EXPECT_NE(xml->find("<tuplet type=\"start\" bracket=\"yes\"/>"), std::string::npos);
    EXPECT_NE(xml->find("<tuplet type=\"stop\"/>"), std::string::npos);
    // MIDI 1 has no octave of its own in the format: its bar is written an octave up
    // and sounds an octave down.
    EXPECT_EQ(Elements(*xml, "octave-change"), std::vector<std::string>{"-1"});
    EXPECT_EQ(Elements(*xml, "octave").back(), "0");
    // No title: no work element.
    EXPECT_EQ(BuildMusicXml(Song{})->find("<work>"), std::string::npos);
}

TEST(MusicXmlScore, FailsAsTheMidiImageDoes) {
    EXPECT_EQ(BuildMusicXml(Song{{}, "-1", "120", {}}).error(), ScoreFailure::ToneOutOfRange);
    EXPECT_EQ(BuildMusicXml(Song{{}, "0", "120", {"E4"}}).error(), ScoreFailure::BadNoteName);
}

}  // namespace
}  // namespace lyrane
