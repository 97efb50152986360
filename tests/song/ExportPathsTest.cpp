#include "song/ExportPaths.h"

#include <gtest/gtest.h>

namespace lyrane {
namespace {

struct PathCase {
    const char* songFile;
    const char* base;
    const char* smf;
    const char* pdb;
    const char* fileName;
};

class ExportPathsTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(ExportPathsTest, DerivesEveryPath) {
    const PathCase& c = GetParam();
    EXPECT_EQ(ExportBase(c.songFile), c.base);
    EXPECT_EQ(SmfPath(c.songFile), c.smf);
    EXPECT_EQ(PdbPath(c.songFile), c.pdb);
    EXPECT_EQ(FileNamePart(c.songFile), c.fileName);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExportPathsTest,
    ::testing::Values(
        PathCase{"/songs/tune.lrn", "/songs/tune", "/songs/tune.mid", "/songs/tune.PDB",
                 "tune.lrn"},
        // The four bytes of an extension go whatever they are.
        PathCase{"/songs/tune.txt", "/songs/tune", "/songs/tune.mid", "/songs/tune.PDB",
                 "tune.txt"},
        PathCase{"a.lrn", "a", "a.mid", "a.PDB", "a.lrn"},
        PathCase{"t.x.lrn", "t.x", "t.x.mid", "t.x.PDB", "t.x.lrn"},
        // A name without such an extension keeps all of it, however short.
        PathCase{"/songs/tune", "/songs/tune", "/songs/tune.mid", "/songs/tune.PDB", "tune"},
        PathCase{"/songs/tunes", "/songs/tunes", "/songs/tunes.mid", "/songs/tunes.PDB", "tunes"},
        PathCase{"tune.ab", "tune.ab", "tune.ab.mid", "tune.ab.PDB", "tune.ab"},
        PathCase{"ab", "ab", "ab.mid", "ab.PDB", "ab"},
        PathCase{".lrn", ".lrn", ".lrn.mid", ".lrn.PDB", ".lrn"},
        // Only the name is cut: the export stays in the song's folder.
        PathCase{"sub/ab", "sub/ab", "sub/ab.mid", "sub/ab.PDB", "ab"},
        PathCase{"d/x", "d/x", "d/x.mid", "d/x.PDB", "x"},
        PathCase{"/songs/", "/songs/", "/songs/.mid", "/songs/.PDB", ""},
        PathCase{"", "", ".mid", ".PDB", ""},
        // Never the song file itself, whatever the case of its extension.
        PathCase{"x.mid", "x", "x.mid.mid", "x.PDB", "x.mid"},
        PathCase{"/songs/X.MID", "/songs/X", "/songs/X.MID.mid", "/songs/X.PDB", "X.MID"},
        PathCase{"x.pdb", "x", "x.mid", "x.pdb.PDB", "x.pdb"},
        // A backslash or colon is an ordinary byte of a name here.
        PathCase{"C:\\songs\\tune.lrn", "C:\\songs\\tune", "C:\\songs\\tune.mid",
                 "C:\\songs\\tune.PDB", "C:\\songs\\tune.lrn"},
        PathCase{"/\x82\xa9\x82\xa6.lrn", "/\x82\xa9\x82\xa6", "/\x82\xa9\x82\xa6.mid",
                 "/\x82\xa9\x82\xa6.PDB", "\x82\xa9\x82\xa6.lrn"}));

TEST(ExportPath, TakesAnyExtension) {
    EXPECT_EQ(ExportPath("/songs/tune.lrn", ".wav"), "/songs/tune.wav");
    EXPECT_EQ(ExportPath("/songs/tune.wav", ".wav"), "/songs/tune.wav.wav");
}

TEST(ExportPath, OfTheScoresByTheSameRule) {
    EXPECT_EQ(MusicXmlPath("/songs/tune.lrn"), "/songs/tune.musicxml");
    EXPECT_EQ(AbcPath("/songs/tune.lrn"), "/songs/tune.abc");
    EXPECT_EQ(AbcPath("sub/ab"), "sub/ab.abc");
    EXPECT_EQ(AbcPath("x.abc"), "x.abc.abc");  // never the song itself
    EXPECT_EQ(AbcPath("x.ABC"), "x.ABC.abc");
}

}  // namespace
}  // namespace lyrane
