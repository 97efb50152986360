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
        // The last four bytes go whatever they are.
        PathCase{"/songs/tune.txt", "/songs/tune", "/songs/tune.mid", "/songs/tune.PDB",
                 "tune.txt"},
        PathCase{"/songs/tune", "/songs/", "/songs/.mid", "/songs/.PDB", "tune"},
        // Four bytes or fewer: an empty base, export paths relative to the directory.
        PathCase{"ab", "", ".mid", ".PDB", "ab"}, PathCase{".lrn", "", ".mid", ".PDB", ".lrn"},
        PathCase{"", "", ".mid", ".PDB", ""}, PathCase{"a.lrn", "a", "a.mid", "a.PDB", "a.lrn"},
        PathCase{"d/x", "", ".mid", ".PDB", "x"},
        PathCase{"/songs/", "/so", "/so.mid", "/so.PDB", ""},
        // A backslash or colon is an ordinary byte of a name here.
        PathCase{"C:\\songs\\tune.lrn", "C:\\songs\\tune", "C:\\songs\\tune.mid",
                 "C:\\songs\\tune.PDB", "C:\\songs\\tune.lrn"},
        PathCase{"/\x82\xa9\x82\xa6.lrn", "/\x82\xa9\x82\xa6", "/\x82\xa9\x82\xa6.mid",
                 "/\x82\xa9\x82\xa6.PDB", "\x82\xa9\x82\xa6.lrn"}));

}  // namespace
}  // namespace lyrane
