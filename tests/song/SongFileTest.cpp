/*
 * Tests how a song file is read into the title, tone, tempo and event editors of a window and how
 * it is written from them. Reading tests pass bytes through an in-memory stream to ReadSongFile,
 * then compare the editors, flags, messages and focus with what the case expects. Writing tests
 * run WriteSongFile on a path in a temporary directory and compare the bytes on disk. Besides the
 * in-memory window there is one whose editors wrap at 8 bytes and one that logs flag changes,
 * focus and file naming to a shared log. That log must be cleared before the call under test, and
 * file operations replaced by a failure case must be put back afterwards.
 */
#include "song/SongFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "song/AtomicFile.h"
#include "song/MemoryEditor.h"
#include "song/Messages.h"
#include "support/Files.h"

namespace lyrane {
namespace {

namespace fs = std::filesystem;

// A marker line is 3 bytes and these 57 hyphens, so 60 bytes, or 62 with CR LF. File reads these
// constants when kSplitLine and kFull are initialised further down, so they must stay defined
// above those two.
const std::string kHyphens(57, '-');
const std::string kHeader = "LYRANE Ver. 1.00 DATA";
const std::string kTr = ")TR" + kHyphens;
const std::string kTn = ")TN" + kHyphens;
const std::string kTp = ")TP" + kHyphens;
const std::string kEv = ")EV" + kHyphens;

// Lines joined, each followed by CR LF.
std::string Crlf(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) out += line + "\r\n";
    return out;
}

// A complete file of the given parts.
std::string File(const std::vector<std::string>& titles, const std::string& tone,
                 const std::string& tempo, const std::vector<std::string>& events) {
    // Titles and events may be no lines at all, but tone and tempo each take one line even when
    // empty. With no titles the tone marker directly follows the title marker.
    std::vector<std::string> lines{kHeader, kTr};
    lines.insert(lines.end(), titles.begin(), titles.end());
    lines.insert(lines.end(), {kTn, tone, kTp, tempo, kEv});
    lines.insert(lines.end(), events.begin(), events.end());
    return Crlf(lines);
}

// Gives lines that all differ, such as t0, t1, t2, so a lost, doubled or misplaced line shows up
// in a comparison and not only a wrong count.
std::vector<std::string> Numbered(const std::string& stem, int count) {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) lines.push_back(stem + std::to_string(i));
    return lines;
}

int Read(SongWindow& window, const std::string& bytes) {
    // The const_cast is needed because fmemopen takes a plain void pointer; mode "rb" keeps the
    // stream from writing to the bytes. The buffer belongs to the caller's string, which outlives
    // the call. If no stream can be made the whole test program stops, since a null stream would
    // test nothing.
    std::FILE* stream = ::fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
    if (stream == nullptr) std::abort();
    return ReadSongFile(window, stream);
}

// Its parts differ from those of the failing files below, so each editor's content tells whether
// it still holds the old part or already the file's.
const Song kOld{{"Old title"}, "5", "60", {"g496", "a496"}};

// A window that already holds a song, every flag set, as the reader finds it.
struct FilledWindow : MemorySongWindow {
    FilledWindow() {
        setSong(kOld);
        setSongFile("/songs/old.lrn");
        // The flags are raised after the song is set, so they are up whatever setSong does to
        // them. A test that later finds them down knows the reader or writer cleared them. The two
        // loops are separate because the editors have different base types.
        for (SingleLineEditor* e : {&tone(), &tempo()}) e->setModified(true);
        for (MultiLineEditor* e : {&trackName(), &memo1()}) e->setModified(true);
    }
};

// --- the writer's bytes

TEST(SongFileText, TheTenLineExampleByteForByte) {
    const Song song{{"Sample"}, "0", "120", {"c496 d496", "e496"}};
    // Spelled out in full instead of built with File, so a mistake in the helpers or in the marker
    // constants cannot cancel itself out here.
    const std::string expected =
        "LYRANE Ver. 1.00 DATA\r\n"
        ")TR---------------------------------------------------------\r\n"
        "Sample\r\n"
        ")TN---------------------------------------------------------\r\n"
        "0\r\n"
        ")TP---------------------------------------------------------\r\n"
        "120\r\n"
        ")EV---------------------------------------------------------\r\n"
        "c496 d496\r\n"
        "e496\r\n";
    EXPECT_EQ(SongFileText(song), expected);
}

TEST(SongFileText, EmptyPartsAndDefaults) {
    // An empty title puts the tone marker right after the title marker; the file ends
    // with the event marker; empty tone and tempo become "0" and "120"; blanks stay.
    EXPECT_EQ(SongFileText(Song{}), Crlf({kHeader, kTr, kTn, "0", kTp, "120", kEv}));
    EXPECT_EQ(SongFileText(Song{{}, " ", "  ", {}}),
              Crlf({kHeader, kTr, kTn, " ", kTp, "  ", kEv}));
}

// --- reading

TEST(ReadSongFile, TheTenLineExampleFillsTheEditors) {
    FilledWindow window;
    // Scroll and caret are moved away from the start first; otherwise the checks for 0 at the end
    // would pass even if the reader never reset them.
    window.trackNameEditor().scrollLines(1);
    window.memo1Editor().setCaret(4);
    ASSERT_EQ(Read(window, File({"Sample"}, "0", "120", {"c496 d496", "e496"})), 0);
    EXPECT_EQ(SongFromEditors(window), (Song{{"Sample"}, "0", "120", {"c496 d496", "e496"}}));
    // Each line was placed with its CR LF, leaving an empty last line behind.
    EXPECT_EQ(window.trackNameEditor().text(), "Sample\r\n");
    EXPECT_EQ(window.memo1Editor().text(), "c496 d496\r\ne496\r\n");
    EXPECT_TRUE(window.shown().empty());
    EXPECT_FALSE(window.anyModified());
    EXPECT_EQ(window.playFocused(), 1);
    EXPECT_EQ(window.trackNameEditor().topLine(), 0);
    EXPECT_EQ(window.memo1Editor().caret(), 0);
    // The caller changes the song file name and caption, not the reader.
    EXPECT_EQ(window.songFileName(), "/songs/old.lrn");
}

// One file that must load without a message. The name also becomes part of the test's name, so it
// may hold only letters, digits and underscores and must be unique in its table.
struct LoadCase {
    const char* name;
    std::string bytes;
    Song song;
    std::string memo1Text;  // the event editor's whole text afterwards
};

class ReadLoads : public ::testing::TestWithParam<LoadCase> {};

// The window starts with another song in it, so a part that the reader failed to clear or replace
// would remain and break the comparison.
TEST_P(ReadLoads, GivesTheSong) {
    FilledWindow window;
    ASSERT_EQ(Read(window, GetParam().bytes), 0);
    EXPECT_TRUE(window.shown().empty());
    EXPECT_EQ(SongFromEditors(window), GetParam().song);
    // The list of lines cannot show whether the last one had a line end: "c496\r\nd496" and
    // "c496\r\nd496\r\n" give the same song. The raw text tells them apart.
    EXPECT_EQ(window.memo1Editor().text(), GetParam().memo1Text);
    EXPECT_FALSE(window.anyModified());
}

// The note stands after 1000 filler bytes, so a reader that cut the line or broke it into pieces
// would lose or move it.
const std::string kLongLine = std::string(1000, 'x') + "c496";

// An event line whose CR is the last byte of the reader's first 64 KiB and whose LF is
// the first of the next.
const std::string kSplitLine = std::string(65535 - File({}, "0", "120", {}).size(), 'x');

// The empty file with tone "0" and tempo "120" is 279 bytes: 23 of header, four markers of 62,
// then 3 and 5. kSplitLine is therefore 65256 bytes long and its CR falls at offset 65535. The 23
// in substr is the header line with its CR LF, cut off to put another version in front. The counts
// 102 and 652 are the largest that load without a warning. A string holding a NUL is built with
// its length, as a plain literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadLoads,
    ::testing::Values(
        LoadCase{"EmptyTitleAndEvents", File({}, "0", "120", {}), Song{{}, "0", "120", {}}, ""},
        LoadCase{"AnotherVersion",
                 "LYRANE Ver. 2.00 DATA\r\n" + File({"T"}, "1", "2", {"c4"}).substr(23),
                 Song{{"T"}, "1", "2", {"c4"}}, "c4\r\n"},
        LoadCase{"HeaderAndMarkersComparedByTheirFirstBytesOnly",
                 Crlf({"LYRANE Ver.", ")TRxyz", "A", ")TN", "3", ")TP", "90", ")EV"}),
                 Song{{"A"}, "3", "90", {}}, ""},
        LoadCase{"EmptyToneAndTempoLines", File({}, "", "", {}), Song{{}, "", "", {}}, ""},
        LoadCase{"LongToneLinePlacedWhole", File({}, "12345", "120.5", {}),
                 Song{{}, "12345", "120.5", {}}, ""},
        LoadCase{"EmptyEventLinesKept", File({"", "T"}, "0", "120", {"", "c496", ""}),
                 Song{{"", "T"}, "0", "120", {"", "c496", ""}}, "\r\nc496\r\n\r\n"},
        LoadCase{"LinesEndedByLfAlone",
                 kHeader + "\n" + kTr + "\nT\n" + kTn + "\n7\n" + kTp + "\n99\n" + kEv +
                     "\nc496\nd496\n",
                 Song{{"T"}, "7", "99", {"c496", "d496"}}, "c496\r\nd496\r\n"},
        LoadCase{"LastEventLineWithoutLineEnd", File({"T"}, "0", "120", {"c496"}) + "d496",
                 Song{{"T"}, "0", "120", {"c496", "d496"}}, "c496\r\nd496"},
        LoadCase{"OnlyTheCrBeforeTheLfIsDropped",
                 File({"a\rb", "c\r"}, "1\r", "2", {"x\ry", "z\r"}),
                 Song{{"a\rb", "c\r"}, "1\r", "2", {"x\ry", "z\r"}}, "x\ry\r\nz\r\r\n"},
        LoadCase{"NulBytesAreBytes", File({std::string("a\0b", 3)}, "0", "120", {}),
                 Song{{std::string("a\0b", 3)}, "0", "120", {}}, ""},
        LoadCase{"ALongLineIsReadWhole", File({kLongLine}, "0", "120", {kLongLine, "e4"}),
                 Song{{kLongLine}, "0", "120", {kLongLine, "e4"}}, kLongLine + "\r\ne4\r\n"},
        LoadCase{"ALineEndSplitByTheReadAhead", File({}, "0", "120", {kSplitLine, "e4"}),
                 Song{{}, "0", "120", {kSplitLine, "e4"}}, kSplitLine + "\r\ne4\r\n"},
        LoadCase{"ShiftJisBytes", File({"\x82\xa9\x82\xa6\x82\xe9"}, "0", "120", {"c496"}),
                 Song{{"\x82\xa9\x82\xa6\x82\xe9"}, "0", "120", {"c496"}}, "c496\r\n"},
        LoadCase{"HundredAndTwoTitleLines", File(Numbered("t", 102), "0", "120", {}),
                 Song{Numbered("t", 102), "0", "120", {}}, ""},
        LoadCase{"SixHundredAndFiftyTwoEventLines", File({}, "0", "120", Numbered("c4", 652)),
                 Song{{}, "0", "120", Numbered("c4", 652)}, Crlf(Numbered("c4", 652))}),
    [](const auto& info) { return std::string(info.param.name); });

// What each editor holds after a failure: the old song's part or the file's.
enum class Editors { AllOld, TitleNew, TitleToneNew, TitleToneTempoNew, AllNew };

// One file that must be refused. Only the parts of fileSong that the editors value covers are
// compared; the others are left empty in the table and play no role.
struct FailCase {
    const char* name;
    std::string bytes;
    std::string_view message;
    Editors editors;
    Song fileSong;  // the parts of the file that were read
};

class ReadFails : public ::testing::TestWithParam<FailCase> {};

// A refused file does not bring the old song back: parts are placed as they are read, so the
// editors end up with the file's parts up to the point of failure and the old ones after it.
TEST_P(ReadFails, ShowsOneWarningAndKeepsTheRest) {
    const FailCase& c = GetParam();
    FilledWindow window;
    EXPECT_EQ(Read(window, c.bytes), -1);
    // Exactly one message is required before it is indexed, as ASSERT ends the test here if there
    // is none.
    ASSERT_EQ(window.shown().size(), 1u);
    EXPECT_EQ(window.shown()[0], (ShownMessage{std::string(c.message), MessageCaption::None,
                                               MessageIcon::Warning, MessageButtons::Ok}));
    // Clearing the flags belongs to a successful read, so they stay up even for editors whose text
    // has already been replaced.
    EXPECT_TRUE(window.trackName().modified() && window.tone().modified() &&
                window.tempo().modified() && window.memo1().modified());
    EXPECT_EQ(window.playFocused(), 0);
    EXPECT_EQ(window.songFileName(), "/songs/old.lrn");
    EXPECT_EQ(window.caption(), "Lyrane /songs/old.lrn");

    // The enumerators are in file order, so their value is the number of parts taken from the
    // file. TitleToneNew is 2: title and tone come from the file, while the tempo stays "60" and
    // the events stay those of kOld. Reordering the enum would break these comparisons.
    const int stage = static_cast<int>(c.editors);
    Song expected = kOld;
    if (stage >= 1) expected.titleLines = c.fileSong.titleLines;
    if (stage >= 2) expected.tone = c.fileSong.tone;
    if (stage >= 3) expected.tempo = c.fileSong.tempo;
    if (stage >= 4) expected.eventLines = c.fileSong.eventLines;
    EXPECT_EQ(SongFromEditors(window), expected);
}

const std::string kNotLyrane(msg::kNotLyraneData);

// Used to end a file right after a chosen line, with that line's CR LF kept.
std::string Without(std::string file, std::size_t lines) {
    // The file's first `lines` lines.
    std::size_t end = 0;
    // Moves to the byte after the next LF. The file must hold at least this many line ends,
    // because find returning npos would make the offset wrap round to 0.
    for (std::size_t i = 0; i < lines; ++i) end = file.find('\n', end) + 1;
    return file.substr(0, end);
}

// Ten lines, which the counts given to Without refer to: 1 header, 2 title marker, 3 and 4 titles,
// 5 tone marker, 6 tone, 7 tempo marker, 8 tempo, 9 event marker, 10 event. Adding a line here
// shifts those counts.
const std::string kFull = File({"T1", "T2"}, "9", "100", {"c496"});

// Together with the loading cases this pins how much of the header counts: "LYRANE Ver." is
// accepted, while "LYRANE Ver" without the dot and "LYRANE ver." in another case are refused. With
// a bad title marker the old title survives, so the title editor is not emptied before that marker
// has matched. A file that ends inside the titles still leaves the titles read so far in the
// editor.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadFails,
    ::testing::Values(
        FailCase{"EmptyFile", "", msg::kNotLyraneData, Editors::AllOld, {}},
        FailCase{"BadHeader",
                 "LYRANE ver. 1.00 DATA\r\n" + kFull.substr(23),
                 msg::kNotLyraneData,
                 Editors::AllOld,
                 {}},
        FailCase{"ShortHeader", Crlf({"LYRANE Ver"}), msg::kNotLyraneData, Editors::AllOld, {}},
        FailCase{"BadTitleMarker",
                 Crlf({kHeader, ")TX", kTn, "0", kTp, "120", kEv}),
                 msg::kNotLyraneData,
                 Editors::AllOld,
                 {}},
        FailCase{"NoTempoMarker", Crlf({kHeader, kTr, "T", kTn, "9", "X", "100", kEv}),
                 msg::kNotLyraneData, Editors::TitleToneNew, Song{{"T"}, "9", "", {}}},
        FailCase{"NoEventMarker", Crlf({kHeader, kTr, "T", kTn, "9", kTp, "100", "c496"}),
                 msg::kNotLyraneData, Editors::TitleToneTempoNew, Song{{"T"}, "9", "100", {}}},
        // A title line that begins with ")TN" ends the title early: the real tone
        // marker is then the tone line, and "0" is no tempo marker.
        FailCase{"TitleLineBeginningWithTheToneMarker", File({")TN title"}, "0", "120", {}),
                 msg::kNotLyraneData, Editors::TitleToneNew, Song{{}, kTn, "", {}}},
        // The file ends where a line is needed.
        FailCase{"EndsAfterTheHeader", Without(kFull, 1), msg::kNotLyraneData, Editors::AllOld, {}},
        FailCase{"EndsInTheTitleSection", Without(kFull, 4), msg::kNotLyraneData, Editors::TitleNew,
                 Song{{"T1", "T2"}, "", "", {}}},
        FailCase{"EndsInTheTitleSectionWithoutLineEnd", Without(kFull, 3) + "T2",
                 msg::kNotLyraneData, Editors::TitleNew, Song{{"T1", "T2"}, "", "", {}}},
        FailCase{"EndsAfterTheToneMarker", Without(kFull, 5), msg::kNotLyraneData,
                 Editors::TitleNew, Song{{"T1", "T2"}, "", "", {}}},
        FailCase{"EndsAfterTheToneLine", Without(kFull, 6), msg::kNotLyraneData,
                 Editors::TitleToneNew, Song{{"T1", "T2"}, "9", "", {}}},
        FailCase{"EndsAfterTheTempoMarker", Without(kFull, 7), msg::kNotLyraneData,
                 Editors::TitleToneNew, Song{{"T1", "T2"}, "9", "", {}}},
        FailCase{"EndsAfterTheTempoLine", Without(kFull, 8), msg::kNotLyraneData,
                 Editors::TitleToneTempoNew, Song{{"T1", "T2"}, "9", "100", {}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Holds line counts instead of bytes; the test builds the file and the expected song from the same
// numbers.
struct BeyondCase {
    const char* name;
    int titleLines;
    int eventLines;
    std::vector<std::string_view> warnings;
};

class ReadBeyondTheLimits : public ::testing::TestWithParam<BeyondCase> {};

// Going past a limit only warns. Unlike a refused file, the read returns 0, keeps every line,
// clears the flags and moves the focus to Play.
TEST_P(ReadBeyondTheLimits, WarnsOnceForEachAndReadsTheSongWhole) {
    const BeyondCase& c = GetParam();
    const Song song{Numbered("t", c.titleLines), "9", "100", Numbered("c4", c.eventLines)};
    FilledWindow window;
    ASSERT_EQ(Read(window, File(song.titleLines, "9", "100", song.eventLines)), 0);
    std::vector<ShownMessage> expected;
    // Icon, caption and button are the same as for a refused file, so only the text and the return
    // value distinguish the two. The order matters as well: the title warning comes before the one
    // about events.
    for (std::string_view w : c.warnings)
        expected.push_back(
            {std::string(w), MessageCaption::None, MessageIcon::Warning, MessageButtons::Ok});
    EXPECT_EQ(window.shown(), expected);
    EXPECT_EQ(SongFromEditors(window), song);
    EXPECT_FALSE(window.anyModified());
    EXPECT_EQ(window.playFocused(), 1);
}

// 103 and 653 are one more than the largest counts that load silently. The case with 6500 lines
// shows that the warning is given once and not for each line beyond the limit.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadBeyondTheLimits,
    ::testing::Values(BeyondCase{"HundredAndThreeTitleLines", 103, 1, {msg::kTitleTooLong}},
                      BeyondCase{"SixHundredAndFiftyThreeEventLines", 1, 653, {msg::kTooManySteps}},
                      // What the window writes of 650 lines it shows on ten lines each.
                      BeyondCase{"SixThousandFiveHundredEventLines", 1, 6500, {msg::kTooManySteps}},
                      BeyondCase{"Both", 500, 700, {msg::kTitleTooLong, msg::kTooManySteps}}),
    [](const auto& info) { return std::string(info.param.name); });

// Nine lines of kFull end with the event marker. With eight lines the marker itself is missing and
// the read fails, whereas here the old events are simply cleared.
TEST(ReadSongFile, EndingRightAfterTheEventMarkerIsASongWithoutEvents) {
    FilledWindow window;
    ASSERT_EQ(Read(window, Without(kFull, 9)), 0);
    EXPECT_EQ(SongFromEditors(window), (Song{{"T1", "T2"}, "9", "100", {}}));
    EXPECT_EQ(window.memo1Editor().text(), "");
}

// --- an editor that wraps

// Shows each line of its text in pieces of at most `width` bytes, as the window's
// editors wrap; counts, reads and replaces the pieces.
class WrappingEditor : public MultiLineEditor {
public:
    // The width must be greater than 0, or Pieces would never advance through a line that is not
    // empty.
    explicit WrappingEditor(std::size_t width) : m_width(width) {}

    int lineCount() const override {
        const auto pieces = Pieces();
        // An empty last piece is not counted: "c496\r\n" has the pieces (0,4) and (6,0) but counts
        // as one line, and an empty text counts as none. Calling back() is fine because Pieces
        // gives at least one piece for any text.
        return static_cast<int>(pieces.size()) - (pieces.back().second == 0 ? 1 : 0);
    }
    std::string line(int n) const override {
        const auto pieces = Pieces();
        // The range goes by pieces, not by lineCount, so the empty piece after a final line end
        // can be asked for too. An index outside the range gives an empty string.
        if (n < 0 || n >= static_cast<int>(pieces.size())) return {};
        return m_text.substr(pieces[n].first, pieces[n].second);
    }
    void replaceLine(int n, std::string_view text) override {
        const auto pieces = Pieces();
        if (n < 0 || n >= static_cast<int>(pieces.size())) return;
        m_text.replace(pieces[n].first, pieces[n].second, text);
    }
    void clear() override { m_text.clear(); }
    void scrollLines(int) override {}
    void setCaret(int) override {}
    bool modified() const override { return m_modified; }
    void setModified(bool modified) override { m_modified = modified; }
    const std::string& text() const { return m_text; }

private:
    // (offset, length) of each displayed line.
    std::vector<std::pair<std::size_t, std::size_t>> Pieces() const {
        std::vector<std::pair<std::size_t, std::size_t>> pieces;
        std::size_t start = 0;
        for (;;) {
            const auto end = m_text.find("\r\n", start);
            const std::size_t stop = end == std::string::npos ? m_text.size() : end;
            std::size_t at = start;
            // The body runs at least once, so an empty line still yields a piece of length 0. With
            // width 8, a line of 20 bytes starting at 0 gives (0,8), (8,8) and (16,4), and a line
            // of exactly 8 bytes gives one piece with no empty one after it.
            do {
                const std::size_t length = std::min(m_width, stop - at);
                pieces.emplace_back(at, length);
                at += length;
            } while (at < stop);
            // Stops only after the stretch behind the last CR LF has been added, which is why a
            // text ending in a line end has an empty last piece.
            if (end == std::string::npos) break;
            start = end + 2;
        }
        return pieces;
    }

    std::size_t m_width;
    std::string m_text;
    bool m_modified = false;
};

// Both multi-line editors wrap at 8 bytes. Focus and file name are ignored, so tests with this
// window can look only at texts, flags and messages.
struct WrappingWindow : SongWindow {
    WrappingEditor title{8};
    WrappingEditor events{8};
    MemorySingleLineEditor toneEditor, tempoEditor;
    RecordingMessageBoxes boxes;
    MultiLineEditor& trackName() override { return title; }
    SingleLineEditor& tone() override { return toneEditor; }
    SingleLineEditor& tempo() override { return tempoEditor; }
    MultiLineEditor& memo1() override { return events; }
    MessageBoxes& messages() override { return boxes; }
    void focusPlay() override {}
    void setSongFile(const std::string&) override {}
};

TEST(ReadSongFile, AWrappedLineIsNotOverwrittenByTheNextOne) {
    WrappingWindow window;
    const std::string wide = "0123456789ABCDEFGHIJ";  // three displayed lines of 8 bytes
    // After the wide title, the editor shows pieces 0 to 2 and an empty one at 3. The next title
    // has to go to 3; placed at 1, the index of its file line, it would overwrite "89ABCDEF".
    ASSERT_EQ(Read(window, File({wide, "next"}, "0", "120", {"c496", wide, "e496"})), 0);
    EXPECT_EQ(window.title.text(), wide + "\r\nnext\r\n");
    EXPECT_EQ(window.events.text(), "c496\r\n" + wide + "\r\ne496\r\n");
    // The song is what the editor displays: the wide line is three lines of it.
    EXPECT_EQ(SongFromEditors(window).titleLines,
              (std::vector<std::string>{"01234567", "89ABCDEF", "GHIJ", "next"}));
}

TEST(ReadSongFile, LimitsCountFileLinesNotDisplayedLines) {
    WrappingWindow window;
    // Each title of 20 bytes is shown on three lines, so the editor displays 306 while the file
    // has 102, the most that load without a warning.
    const std::vector<std::string> titles(102, std::string(20, 'w'));
    EXPECT_EQ(Read(window, File(titles, "0", "120", {})), 0);
    EXPECT_TRUE(window.boxes.shown.empty());
}

// --- flag order

// Logs every change of a modified flag.
std::vector<std::string> g_flagLog;

// Records the change and then passes it on to the real editor, so modified() keeps working. The
// name is what tells the editors apart in the log, with "+" for raised and "-" for cleared.
template <class Base>
struct Logging : Base {
    explicit Logging(std::string name) : m_name(std::move(name)) {}
    void setModified(bool modified) override {
        g_flagLog.push_back(m_name + (modified ? "+" : "-"));
        Base::setModified(modified);
    }
    std::string m_name;
};

struct LoggingWindow : SongWindow {
    Logging<MemoryMultiLineEditor> title{"TrackName"}, events{"Memo1"};
    Logging<MemorySingleLineEditor> toneEditor{"Tone"}, tempoEditor{"Tempo"};
    RecordingMessageBoxes boxes;
    std::string file;
    MultiLineEditor& trackName() override { return title; }
    SingleLineEditor& tone() override { return toneEditor; }
    SingleLineEditor& tempo() override { return tempoEditor; }
    MultiLineEditor& memo1() override { return events; }
    MessageBoxes& messages() override { return boxes; }
    // Focus and file naming go into the same log as the flags, so a test can check their order
    // relative to the flags.
    void focusPlay() override { g_flagLog.push_back("focus"); }
    void setSongFile(const std::string& path) override {
        g_flagLog.push_back("file");
        file = path;
    }
};

TEST(ReadSongFile, ClearsTheFlagsInOrderThenFocusesPlay) {
    LoggingWindow window;
    // The log is global, so entries from an earlier test in the same process would otherwise be
    // compared too.
    g_flagLog.clear();
    ASSERT_EQ(Read(window, kFull), 0);
    // Comparing the whole log also shows what must not happen: no flag is raised while the text is
    // being placed, and the reader does not set the file name.
    EXPECT_EQ(g_flagLog,
              (std::vector<std::string>{"Memo1-", "TrackName-", "Tone-", "Tempo-", "focus"}));
}

// --- the writer and its file

class WriteSongFileTest : public ::testing::Test {
protected:
    // The table of file operations is shared by the whole process. Without this reset, a failing
    // operation put in by one test would also make later writes fail.
    void TearDown() override { detail::ReplacingFileOps() = detail::DefaultFileOps(); }
    static std::string Contents(const fs::path& path) { return test::ReadBytes(path); }
    test::TempDir m_tmp{"lyrane-song"};
    // Refers to the path inside m_tmp, so it must be declared after it: members are initialised in
    // the order of declaration.
    const fs::path& m_dir = m_tmp.path();
};

TEST_F(WriteSongFileTest, WritesClearsTheFlagsAndNamesTheFile) {
    LoggingWindow window;
    window.title.setText("Sample\r\n");
    window.toneEditor.setText("");
    window.tempoEditor.setText("");
    window.events.setText("c496 d496\r\ne496\r\n");
    const std::string path = (m_dir / "sample.lrn").string();
    // Drops whatever setting up the editors may have logged, so that only the writer's own steps
    // are compared.
    g_flagLog.clear();
    ASSERT_TRUE(WriteSongFile(window, path));
    EXPECT_EQ(Contents(path), File({"Sample"}, "0", "120", {"c496 d496", "e496"}));
    // Same flag order as after reading, but followed by the file name, and the focus is left
    // alone.
    EXPECT_EQ(g_flagLog,
              (std::vector<std::string>{"Memo1-", "TrackName-", "Tone-", "Tempo-", "file"}));
    EXPECT_EQ(window.file, path);
    EXPECT_TRUE(window.boxes.shown.empty());
}

TEST_F(WriteSongFileTest, SetsTheCaption) {
    MemorySongWindow window;
    const std::string path = (m_dir / "a.lrn").string();
    ASSERT_TRUE(WriteSongFile(window, path));
    EXPECT_EQ(window.songFileName(), path);
    EXPECT_EQ(window.caption(), "Lyrane " + path);
    EXPECT_EQ(Contents(path), File({}, "0", "120", {}));
}

TEST_F(WriteSongFileTest, WrittenAndReadBackIsTheSameSong) {
    // Includes empty parts, a title starting with an empty line, bytes above 0x7F and the largest
    // line counts that load without a warning. All songs go to the same path, so from the second
    // one on an existing file is replaced.
    const std::vector<Song> songs{
        Song{{"Sample"}, "0", "120", {"c496 d496", "e496"}},
        Song{{}, "", "", {}},
        Song{{"", "two", "\x82\xa9\x82\xa6"}, "127", "999", {"/comment", "", "P096 c4 96"}},
        Song{Numbered("t", 102), "1", "2", Numbered("c4", 652)},
    };
    const std::string path = (m_dir / "round.lrn").string();
    for (const Song& song : songs) {
        MemorySongWindow writer;
        writer.setSong(song);
        ASSERT_TRUE(WriteSongFile(writer, path));
        MemorySongWindow reader;
        ASSERT_EQ(ReadSongFile(reader, std::fopen(path.c_str(), "rb")), 0);
        // The writer puts in the defaults for an empty tone or tempo while the reader keeps an
        // empty line as it is, so the song with empty parts comes back with "0" and "120".
        Song expected = song;
        if (expected.tone.empty()) expected.tone = "0";
        if (expected.tempo.empty()) expected.tempo = "120";
        EXPECT_EQ(SongFromEditors(reader), expected);
    }
}

TEST_F(WriteSongFileTest, AnEditorTextEndingInALineBreakGetsNoExtraLine) {
    MemorySongWindow window;
    // The text ends in a line end but holds one line; the file must not gain an empty event line
    // after it.
    window.memo1Editor().setText("c496\r\n");
    ASSERT_TRUE(WriteSongFile(window, (m_dir / "a.lrn").string()));
    EXPECT_EQ(Contents(m_dir / "a.lrn"), File({}, "0", "120", {"c496"}));
}

TEST_F(WriteSongFileTest, AWrappedLineIsWrittenAsItsDisplayedLines) {
    WrappingWindow window;
    // An empty text has one empty piece at index 0, so this call sets the whole text. Its 10 bytes
    // are shown as 8 and 2, and the writer turns that wrap into a real line end.
    window.title.replaceLine(0, "0123456789\r\n");
    ASSERT_TRUE(WriteSongFile(window, (m_dir / "a.lrn").string()));
    EXPECT_EQ(Contents(m_dir / "a.lrn"), File({"01234567", "89"}, "0", "120", {}));
}

// The arrange function runs when the target already exists, just before the write. It is a plain
// function pointer, so its lambdas cannot capture anything and reach the file operations through
// the shared table.
struct WriteFailCase {
    const char* name;
    std::string_view message;
    void (*arrange)(const fs::path& target);
};

// Takes the temporary directory and the reset of the file operations from the fixture, and adds
// the parameter through the separate interface because that fixture has none.
class WriteSongFileFails : public WriteSongFileTest,
                           public ::testing::WithParamInterface<WriteFailCase> {};

TEST_P(WriteSongFileFails, ShowsItsMessageAndChangesNothing) {
    const fs::path target = m_dir / "song.lrn";
    test::WriteBytes(target, "old bytes");
    GetParam().arrange(target);
    // Taken after arrange, since some cases remove the target or turn it into a directory; for
    // those there are no bytes to compare and the last check is skipped.
    const std::string before = fs::is_regular_file(target) ? Contents(target) : "";
    FilledWindow window;
    // Differs from the old bytes, so a partly or wholly replaced target would be noticed. The
    // check for raised flags below also needs setSong to leave them up.
    window.setSong(Song{{"New"}, "1", "2", {"c496"}});
    EXPECT_FALSE(WriteSongFile(window, target.string()));
    detail::ReplacingFileOps() = detail::DefaultFileOps();
    ASSERT_EQ(window.shown().size(), 1u);
    // Failed writes use the Lyrane caption and the information icon, unlike the warnings without a
    // caption that the reader shows.
    EXPECT_EQ(window.shown()[0],
              (ShownMessage{std::string(GetParam().message), MessageCaption::Lyrane,
                            MessageIcon::Information, MessageButtons::Ok}));
    EXPECT_TRUE(window.trackName().modified() && window.tone().modified() &&
                window.tempo().modified() && window.memo1().modified());
    EXPECT_EQ(window.songFileName(), "/songs/old.lrn");
    EXPECT_EQ(window.caption(), "Lyrane /songs/old.lrn");
    if (fs::is_regular_file(target)) {
        EXPECT_EQ(Contents(target), before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, WriteSongFileFails,
    ::testing::Values(
        WriteFailCase{"MissingDirectory", msg::kOpenFailed,
                      [](const fs::path& target) { fs::remove_all(target.parent_path()); }},
        WriteFailCase{"TargetIsADirectory", msg::kOpenFailed,
                      [](const fs::path& target) {
                          // The old file has to go first, because a directory cannot be created
                          // where a regular file has the same name.
                          fs::remove(target);
                          fs::create_directory(target);
                      }},
        WriteFailCase{"WriteFails", msg::kWriteFailed,
                      [](const fs::path&) {
                          detail::ReplacingFileOps().write = [](int, const void*,
                                                                std::size_t) -> ssize_t {
                              errno = ENOSPC;
                              return -1;
                          };
                      }},
        WriteFailCase{"FlushFails", msg::kWriteFailed,
                      [](const fs::path&) {
                          detail::ReplacingFileOps().fsync = [](int) {
                              errno = EIO;
                              return -1;
                          };
                      }},
        WriteFailCase{"RenameFails", msg::kWriteFailed,
                      [](const fs::path&) {
                          detail::ReplacingFileOps().rename = [](const char*, const char*) {
                              errno = EIO;
                              return -1;
                          };
                      }},
        WriteFailCase{"CloseFails", msg::kCloseFailed,
                      [](const fs::path&) {
                          // The descriptor is really closed, so the test does not leak it; only
                          // the reported result is a failure. This is the one replaced operation
                          // that leads to kCloseFailed rather than kWriteFailed, and the old bytes
                          // must survive it too.
                          detail::ReplacingFileOps().close = [](int fd) {
                              ::close(fd);
                              errno = EIO;
                              return -1;
                          };
                      }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lyrane
