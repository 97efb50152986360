/*
 * Checks a multi-line editor whose lines break only at CR LF, then a song window with several
 * editors. The editor tests change text by line index and compare the whole text, so a lost or
 * doubled line end shows. The window tests build songs from the editors' texts and check message
 * boxes recorded and answered from a script.
 */
#include "song/MemoryEditor.h"

#include <gtest/gtest.h>

namespace lyrane {
namespace {

struct CountCase {
    const char* text;
    int lines;
};

class MemoryEditorCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(MemoryEditorCount, AnEmptyLastLineIsNotCounted) {
    MemoryMultiLineEditor editor;
    editor.setText(GetParam().text);
    EXPECT_EQ(editor.lineCount(), GetParam().lines);
    EXPECT_EQ(editor.text(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Table, MemoryEditorCount,
                         ::testing::Values(CountCase{"", 0}, CountCase{"a", 1},
                                           CountCase{"a\r\n", 1}, CountCase{"a\r\nb", 2},
                                           CountCase{"\r\n", 1}, CountCase{"\r\n\r\n", 2},
                                           // Only CR LF breaks a line.
                                           CountCase{"a\nb\rc", 1}));

TEST(MemoryEditor, ReplaceLineKeepsTheLineEndAndSplitsAtCrLf) {
    MemoryMultiLineEditor editor;
    editor.setText("a\r\nx\r\nb");
    editor.replaceLine(1, "y\r\nz");
    EXPECT_EQ(editor.text(), "a\r\ny\r\nz\r\nb");
    EXPECT_EQ(editor.line(2), "z");
    editor.replaceLine(4, "beyond");  // no line 4: nothing changes
    editor.replaceLine(-1, "before");
    EXPECT_EQ(editor.text(), "a\r\ny\r\nz\r\nb");
}

TEST(MemoryEditor, PlacingIntoTheEmptyLastLine) {
    MemoryMultiLineEditor editor;
    editor.setText("old");
    editor.clear();
    EXPECT_EQ(editor.lineCount(), 0);
    // An empty last line is not counted but can be written to, at index lineCount(). A text ending
    // in CR LF leaves a new one behind, so the index goes 0, 1, 2; "three" has no line end and is
    // itself counted.
    editor.replaceLine(editor.lineCount(), "one\r\n");
    editor.replaceLine(editor.lineCount(), "two\r\n");
    EXPECT_EQ(editor.lineCount(), 2);
    EXPECT_EQ(editor.text(), "one\r\ntwo\r\n");
    editor.replaceLine(editor.lineCount(), "three");
    EXPECT_EQ(editor.lineCount(), 3);
    EXPECT_EQ(editor.text(), "one\r\ntwo\r\nthree");
}

TEST(MemoryEditor, ScrollAndCaretStayInRange) {
    MemoryMultiLineEditor editor;
    editor.setText("a\r\nb\r\nc\r\n");
    editor.scrollLines(10);
    // Three lines are counted and index 3 is the empty one after the last CR LF, so a scroll by 10
    // stops there.
    EXPECT_EQ(editor.topLine(), 3);
    editor.scrollLines(-editor.lineCount());
    EXPECT_EQ(editor.topLine(), 0);
    editor.setCaret(5);
    EXPECT_EQ(editor.caret(), 5);
}

TEST(MemorySongWindow, TakeSongGivesWhatSongFromEditorsGives) {
    for (const char* events : {"c496\r\nd496\r\n", "c496\r\nd496", "", "\r\n", "\r\n\r\nx"}) {
        MemorySongWindow window;
        window.trackNameEditor().setText("T\r\n");
        window.toneEditor().setText("1");
        window.tempoEditor().setText("2");
        window.memo1Editor().setText(events);
        // Must be read before takeSong(), which leaves the editors giving an empty Song.
        const Song expected = SongFromEditors(window);
        EXPECT_EQ(window.takeSong(), expected) << events;
        EXPECT_EQ(SongFromEditors(window), Song{});
    }
}

TEST(MemorySongWindow, RecordsBoxesAndAnswersFromItsScript) {
    MemorySongWindow window;
    window.recorder().answers = {MessageAnswer::Cancel};
    EXPECT_EQ(window.messages().show("q", MessageCaption::Lyrane, MessageIcon::Warning,
                                     MessageButtons::YesNoCancel),
              MessageAnswer::Cancel);
    // The script held one answer, used by the first box; with none left, this Yes/No box gets Yes.
    EXPECT_EQ(window.messages().show("r", MessageCaption::None, MessageIcon::Warning,
                                     MessageButtons::YesNo),
              MessageAnswer::Yes);
    window.messages().information("i");
    ASSERT_EQ(window.shown().size(), 3u);
    EXPECT_EQ(window.shown()[2], (ShownMessage{"i", MessageCaption::Lyrane,
                                               MessageIcon::Information, MessageButtons::Ok}));
    window.setSongFile("/x.lrn");
    EXPECT_EQ(window.caption(), "Lyrane /x.lrn");
}

}  // namespace
}  // namespace lyrane
