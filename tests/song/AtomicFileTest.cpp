/*
 * Runs the replacing file writer against a real temporary directory and checks what it leaves
 * there: bytes, permissions, owner, inode and number of entries. Many tests make one
 * WriteFileReplacing call; a few hold a ReplacingFile themselves, to look at the directory before
 * a commit or after a drop. Faults come from swapping function pointers in the table behind
 * detail::ReplacingFileOps(), which the fixture restores after each test. An unchanged inode shows
 * that the target was written in place, a changed one that another file took its name.
 */
#include "song/AtomicFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "song/Messages.h"
#include "support/Files.h"

namespace lyrane {
namespace {

namespace fs = std::filesystem;

using test::ReadBytes;
using test::WriteBytes;

// Files in the directory other than the ones named: left-over temporary files.
int EntryCount(const fs::path& dir) {
    // Every entry counts, hidden ones and the target itself included, and a subfolder counts as
    // one. A test with a single target therefore expects 1, and 2 would mean that a temporary file
    // was left.
    return static_cast<int>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

class AtomicFileTest : public ::testing::Test {
protected:
    // The table outlives a test, so a replaced call would go on failing in the tests after it.
    // GoogleTest runs TearDown even when an ASSERT has ended the test body early.
    void TearDown() override { detail::ReplacingFileOps() = detail::DefaultFileOps(); }
    test::TempDir m_tmp{"lyrane-atomic"};
    const fs::path& m_dir = m_tmp.path();
};

TEST_F(AtomicFileTest, CreatesANewFileWithTheUmaskApplied) {
    // The umask belongs to the whole process, so it is put back right after the write, before an
    // ASSERT can leave the test. With 027 a new file's 0666 becomes 0640, the mode checked below.
    const mode_t old = ::umask(027);
    const fs::path target = m_dir / "new.lrn";
    const auto result = WriteFileReplacing(target.string(), std::string_view("abc\r\n"));
    ::umask(old);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(ReadBytes(target), "abc\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(EntryCount(m_dir), 1);
}

TEST_F(AtomicFileTest, ReplacesAnExistingFileAndKeepsItsPermissions) {
    const fs::path target = m_dir / "old.lrn";
    WriteBytes(target, "a much longer old content than the new one");
    // 0604 is not what a common umask such as 022 gives a new file (0644), so finding it
    // afterwards shows that the mode was taken over from the old file.
    ASSERT_EQ(::chmod(target.c_str(), 0604), 0);
    const std::uint8_t bytes[] = {0x00, 0x0D, 0x0A, 0xFF};
    ASSERT_TRUE(WriteFileReplacing(target.string(), std::span(bytes)).has_value());
    // The length is spelled out because the literal starts with a NUL byte; built without it, the
    // expected string would be empty.
    EXPECT_EQ(ReadBytes(target), std::string("\x00\x0D\x0A\xFF", 4));
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(EntryCount(m_dir), 1);
}

TEST_F(AtomicFileTest, WritesAnEmptyFile) {
    const fs::path target = m_dir / "empty";
    WriteBytes(target, "old");
    // A default string_view has a null data pointer as well as size 0, and the write must still
    // leave an empty file in place of the three old bytes.
    ASSERT_TRUE(WriteFileReplacing(target.string(), std::string_view()).has_value());
    EXPECT_EQ(fs::file_size(target), 0u);
}

TEST_F(AtomicFileTest, NothingShowsBesideTheTargetWhileItIsWritten) {
    // The new file has no name until it is whole, so a process killed during a write
    // leaves nothing behind; dropped without a commit, the target is as it was.
    const fs::path target = m_dir / "kept.mid";
    WriteBytes(target, "the earlier export");
    {
        auto file = ReplacingFile::create(target.string());
        ASSERT_TRUE(file.has_value());
        EXPECT_FALSE(file->inPlace());
        ASSERT_TRUE(file->append(std::span(reinterpret_cast<const std::uint8_t*>("MThd"), 4)));
        // Four bytes have been appended, yet the target is still the single entry. This needs a
        // file system with unnamed files under the temporary directory; a hidden file beside the
        // target would make the count 2.
        EXPECT_EQ(EntryCount(m_dir), 1);
    }
    EXPECT_EQ(ReadBytes(target), "the earlier export");
    EXPECT_EQ(EntryCount(m_dir), 1);
}

TEST_F(AtomicFileTest, BytesStreamedThroughTheDescriptorArePutInPlaceByCommit) {
    const fs::path target = m_dir / "song.wav";
    WriteBytes(target, "the earlier render");
    auto file = ReplacingFile::create(target.string());
    ASSERT_TRUE(file.has_value());
    for (const char* piece : {"RIFF", "....", "WAVE"}) {
        ASSERT_EQ(::write(file->descriptor(), piece, 4), 4);
    }
    EXPECT_EQ(ReadBytes(target), "the earlier render");  // nothing shows before the commit
    ASSERT_TRUE(file->commit().has_value());
    EXPECT_EQ(ReadBytes(target), "RIFF....WAVE");
    EXPECT_EQ(EntryCount(m_dir), 1);
    // Committed once: a second commit is refused and changes nothing.
    EXPECT_FALSE(file->commit().has_value());
    EXPECT_EQ(ReadBytes(target), "RIFF....WAVE");
}

ino_t Inode(const fs::path& path) {
    struct stat st {};
    // lstat looks at the entry itself and does not follow a link. 0 stands for failure, so
    // comparing two results means something only when the paths exist.
    return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST_F(AtomicFileTest, AFileWithSeveralNamesIsWrittenInPlaceAndKeepsThemAll) {
    const fs::path target = m_dir / "song.lrn";
    const fs::path other = m_dir / "other-name.lrn";
    WriteBytes(target, "a much longer old song than the new one");
    // Renaming a new file over one name would leave the other name on the old content. That is why
    // the writer has to reuse the inode here, and why the checks read through both names.
    fs::create_hard_link(target, other);
    const ino_t inode = Inode(target);
    {
        // Dropped unwritten, a file written in place is not emptied.
        auto dropped = ReplacingFile::create(target.string());
        ASSERT_TRUE(dropped.has_value());
        EXPECT_TRUE(dropped->inPlace());
    }
    EXPECT_EQ(ReadBytes(other), "a much longer old song than the new one");
    ASSERT_TRUE(WriteFileReplacing(target.string(), std::string_view("new")).has_value());
    EXPECT_EQ(ReadBytes(target), "new");
    EXPECT_EQ(ReadBytes(other), "new");
    EXPECT_EQ(Inode(target), inode);
    EXPECT_EQ(fs::hard_link_count(target), 2u);
    EXPECT_EQ(EntryCount(m_dir), 2);
}

constexpr uid_t kNobody = 65534;

TEST_F(AtomicFileTest, AFileOfAnotherOwnerIsWrittenInPlaceAndKeepsItsOwner) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
    const fs::path target = m_dir / "theirs.mid";
    WriteBytes(target, "their old export");
    ASSERT_EQ(::chown(target.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
    const ino_t inode = Inode(target);
    // A replacement made by root would belong to root. The unchanged inode below shows that the
    // old file was written into, which is what keeps its owner and group.
    ASSERT_TRUE(WriteFileReplacing(target.string(), std::string_view("MThd")).has_value());
    EXPECT_EQ(ReadBytes(target), "MThd");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kNobody);
    EXPECT_EQ(st.st_gid, kNobody);
    EXPECT_EQ(st.st_mode & 07777, 0666u);
    EXPECT_EQ(st.st_ino, inode);
}

// --- symbolic links, followed hop by hop

struct LinkCase {
    const char* name;
    // Links to make in the folder: {link, where it points}, and the path written.
    std::vector<std::pair<std::string, std::string>> links;
    std::string written;
    std::string madeFile;  // the file that gets the bytes; empty: the write fails (ELOOP)
};

class AtomicFileLinks : public AtomicFileTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(AtomicFileLinks, AreFollowedAndStayLinks) {
    const LinkCase& c = GetParam();
    // Made for every case, whether its links use it or not, so it is the 1 added to the number of
    // links in the failure branch. For ALoop that gives 2 + 1 = 3 entries, and a stray file would
    // make it 4.
    fs::create_directory(m_dir / "sub");
    for (const auto& [link, to] : c.links) fs::create_symlink(to, m_dir / link);
    const auto result = WriteFileReplacing((m_dir / c.written).string(), std::string_view("new"));
    for (const auto& [link, to] : c.links) {
        EXPECT_TRUE(fs::is_symlink(m_dir / link)) << link;
        EXPECT_EQ(fs::read_symlink(m_dir / link), to) << link;
    }
    if (c.madeFile.empty()) {
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), WriteFailure::Open);
        EXPECT_EQ(errno, ELOOP);
        EXPECT_EQ(EntryCount(m_dir), static_cast<int>(c.links.size()) + 1);
    } else {
        ASSERT_TRUE(result.has_value()) << std::strerror(errno);
        EXPECT_EQ(ReadBytes(m_dir / c.madeFile), "new");
        // symlink_status does not follow links, so this shows that the bytes ended in a real file
        // and not behind one more link.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(m_dir / c.madeFile)));
    }
}

// A chain of count links, l1 -> l2 -> ... -> l<count> -> file.
std::vector<std::pair<std::string, std::string>> Chain(int count) {
    std::vector<std::pair<std::string, std::string>> links;
    for (int i = 1; i <= count; ++i) {
        // Chain(2) gives l1 -> l2 and l2 -> file: the last link alone points at the file, which
        // does not exist yet. A chain of count links takes count hops from l1.
        links.emplace_back("l" + std::to_string(i),
                           i == count ? "file" : "l" + std::to_string(i + 1));
    }
    return links;
}

// The limit is inclusive: a chain of exactly kMaxLinkHops links is written, and one more fails as
// a loop does. GoogleTest needs the names of the cases to be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, AtomicFileLinks,
    ::testing::Values(
        LinkCase{"DanglingLinkGetsItsFile", {{"song.mid", "made.mid"}}, "song.mid", "made.mid"},
        LinkCase{
            "DanglingLinkIntoAFolder", {{"song.mid", "sub/made.mid"}}, "song.mid", "sub/made.mid"},
        // A relative target counts from the link's own folder, not from here.
        LinkCase{"RelativeToTheLinksFolder",
                 {{"sub/song.mid", "../made.mid"}},
                 "sub/song.mid",
                 "made.mid"},
        LinkCase{"LinkToALink", {{"a", "b"}, {"b", "sub/c"}}, "a", "sub/c"},
        LinkCase{"AsManyHopsAsAllowed", Chain(kMaxLinkHops), "l1", "file"},
        LinkCase{"OneHopTooMany", Chain(kMaxLinkHops + 1), "l1", ""},
        LinkCase{"ALoop", {{"a", "b"}, {"b", "a"}}, "a", ""},
        LinkCase{"ALinkToItself", {{"a", "a"}}, "a", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AtomicFileTest, ALinkToAnExistingFileStaysAndItsFileIsReplaced) {
    const fs::path real = m_dir / "real.lrn";
    const fs::path link = m_dir / "link.lrn";
    WriteBytes(real, "old");
    ASSERT_EQ(::chmod(real.c_str(), 0604), 0);
    fs::create_symlink(real, link);
    ASSERT_TRUE(WriteFileReplacing(link.string(), std::string_view("new")).has_value());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadBytes(real), "new");
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(EntryCount(m_dir), 2);
}

// In a sticky folder anyone may write, a link is followed only when it is the writer's
// or the folder owner's.
struct SharedFolderCase {
    const char* name;
    // The ownership rule applies when the folder has both the sticky bit (01000) and write
    // permission for others (0002): 01777 has both, 0777 lacks the first and 01775 the second.
    mode_t folderMode;
    uid_t folderOwner;
    uid_t linkOwner;
    bool followed;
};

class AtomicFileSharedFolder : public AtomicFileTest,
                               public ::testing::WithParamInterface<SharedFolderCase> {};

TEST_P(AtomicFileSharedFolder, FollowsOnlyLinksItMayTrust) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give links and folders to another user";
    const SharedFolderCase& c = GetParam();
    const fs::path shared = m_dir / "tmp";
    fs::create_directory(shared);
    ASSERT_EQ(::chown(shared.c_str(), c.folderOwner, c.folderOwner), 0);
    ASSERT_EQ(::chmod(shared.c_str(), c.folderMode), 0);
    const fs::path victim = m_dir / "victim";
    WriteBytes(victim, "root's own file");
    const fs::path link = shared / "song.mid";
    fs::create_symlink(victim, link);
    // lchown changes the link itself; chown would follow it and give away the victim, leaving the
    // link owned by root.
    ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);

    const auto result = WriteFileReplacing(link.string(), std::string_view("MThd"));
    EXPECT_TRUE(fs::is_symlink(link));
    if (c.followed) {
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(ReadBytes(victim), "MThd");
    } else {
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), WriteFailure::Open);
        EXPECT_EQ(errno, EACCES);
        EXPECT_EQ(ReadBytes(victim), "root's own file");
    }
    EXPECT_EQ(EntryCount(shared), 1);
}

// The writer is root, user 0. In the first case the link belongs to neither the writer nor the
// folder's owner, so it is refused; in the third its owner is the folder's owner, which is enough.
INSTANTIATE_TEST_SUITE_P(
    Cases, AtomicFileSharedFolder,
    ::testing::Values(SharedFolderCase{"PlantedByAnotherUser", 01777, 0, kNobody, false},
                      SharedFolderCase{"TheWritersOwnLink", 01777, 0, 0, true},
                      SharedFolderCase{"TheFolderOwnersLink", 01777, kNobody, kNobody, true},
                      SharedFolderCase{"FolderNotSticky", 0777, 0, kNobody, true},
                      SharedFolderCase{"FolderNotWritableByAll", 01775, 0, kNobody, true}),
    [](const auto& info) { return std::string(info.param.name); });

// --- long names: the hidden name fits the file system's limit

class AtomicFileLongNames : public AtomicFileTest, public ::testing::WithParamInterface<int> {};

TEST_P(AtomicFileLongNames, AreWritten) {
    // The parameter is the length of the whole name: 255 gives 251 letters and the four bytes of
    // .mid. 255 bytes is the usual limit for one name on Linux, so a hidden name made by adding to
    // the target's would no longer fit.
    const fs::path target =
        m_dir / (std::string(static_cast<std::size_t>(GetParam()) - 4, 'n') + ".mid");
    for (bool unnamedFiles : {true, false}) {
        if (!unnamedFiles) {
            // The second round forces the way through a named hidden file, by answering an open
            // for an unnamed one as a file system without them does. It writes over the first
            // round's file, hence the different bytes.
            detail::ReplacingFileOps().open = [](const char* path, int flags, mode_t mode) {
                if ((flags & O_TMPFILE) == O_TMPFILE) {
                    errno = EOPNOTSUPP;
                    return -1;
                }
                return ::open(path, flags, mode);
            };
        }
        const std::string bytes = unnamedFiles ? "first" : "second";
        const auto result = WriteFileReplacing(target.string(), bytes);
        ASSERT_TRUE(result.has_value()) << std::strerror(errno);
        EXPECT_EQ(ReadBytes(target), bytes);
        EXPECT_EQ(EntryCount(m_dir), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, AtomicFileLongNames, ::testing::Values(247, 248, 251, 255));

TEST_F(AtomicFileTest, AMissingDirectoryIsAnOpenFailure) {
    const auto result =
        WriteFileReplacing((m_dir / "missing" / "x.lrn").string(), std::string_view("abc"));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), WriteFailure::Open);
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(AtomicFileTest, ADirectoryAsTargetIsAnOpenFailureAndStays) {
    const fs::path target = m_dir / "dir";
    fs::create_directory(target);
    // The same refusal is expected for the plain path, for one ending in a slash and for one
    // ending in /., which has no file name of its own to replace.
    for (const std::string& path :
         {target.string(), target.string() + "/", m_dir.string() + "/."}) {
        const auto result = WriteFileReplacing(path, std::string_view("abc"));
        ASSERT_FALSE(result.has_value()) << path;
        EXPECT_EQ(result.error(), WriteFailure::Open);
        EXPECT_EQ(errno, EISDIR) << path;
    }
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_EQ(EntryCount(m_dir), 1);
}

TEST_F(AtomicFileTest, APipeIsWrittenIntoAndStaysAPipe) {
    // A FIFO (like /dev/null or /dev/stdout on a pipe) cannot be replaced by a file: the
    // bytes go to whoever reads it.
    const fs::path fifo = m_dir / "out.mid";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The reader has to be there first: opening a FIFO for writing normally blocks until someone
    // reads it, and this test has one thread. O_NONBLOCK lets the reader open without waiting for
    // a writer in turn.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(WriteFileReplacing(fifo.string(), std::string_view("MThd")).has_value());
    char got[8] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 4);
    ::close(reader);
    EXPECT_EQ(std::string(got, 4), "MThd");
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(EntryCount(m_dir), 1);
}

// --- every failing call of the file system, through the seam, in one table

enum class Arrange { Plain, HardLinked };  // a hard link makes the writer work in place

struct FaultCase {
    const char* name;
    void (*fault)(detail::FileOps& ops);
    Arrange arrange;
    std::optional<WriteFailure> expected;  // nothing: the write succeeds all the same
    const char* afterwards;                // the target's bytes after the write
    bool inPlace;                          // the target is the same file afterwards
};

class AtomicFileFaultTest : public AtomicFileTest,
                            public ::testing::WithParamInterface<FaultCase> {};

constexpr const char* kOld = "the old song";
constexpr const char* kNew = "the new song";

TEST_P(AtomicFileFaultTest, EndsAsTheTableSays) {
    const FaultCase& c = GetParam();
    const fs::path target = m_dir / "song.lrn";
    WriteBytes(target, kOld);
    if (c.arrange == Arrange::HardLinked) fs::create_hard_link(target, m_dir / "other-name");
    const ino_t inode = Inode(target);
    // Installed after the set-up, so that it hits the writer alone, with the target and its inode
    // already known.
    c.fault(detail::ReplacingFileOps());
    const auto result = WriteFileReplacing(target.string(), std::string_view(kNew));
    // Taken at once, because later calls, even successful ones, may change errno.
    const int error = errno;
    detail::ReplacingFileOps() = detail::DefaultFileOps();
    if (c.expected) {
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), *c.expected);
        EXPECT_NE(error, 0);
    } else {
        EXPECT_TRUE(result.has_value()) << std::strerror(error);
    }
    EXPECT_EQ(ReadBytes(target), c.afterwards);
    EXPECT_EQ(Inode(target) == inode, c.inPlace);
    EXPECT_EQ(EntryCount(m_dir), c.arrange == Arrange::HardLinked ? 2 : 1);
}

// Fails every call with Error.
template <int Error, class Result = int>
Result Fails(auto...) {
    // The unnamed parameter pack takes any arguments, so this one template fits each entry of the
    // table it is assigned to. Result has to match the entry's return type: ssize_t for write, int
    // for the others used here.
    errno = Error;
    return -1;
}

// Closes the descriptor, as Linux does, and reports an error.
int CloseThenFail(int fd) {
    ::close(fd);
    return Fails<EIO>();
}

bool IsUnnamed(int flags) {
    // O_TMPFILE contains the O_DIRECTORY bit, so a plain test for a nonzero result would also
    // catch an ordinary open of a directory. All its bits have to be set.
    return (flags & O_TMPFILE) == O_TMPFILE;
}

// A device that takes half and then is full.
ssize_t HalfThenFull(int fd, const void* data, std::size_t size) {
    // The counter lives as long as the process. A write that gives up at the first error uses two
    // calls, which leaves the count even for the next. Of the 12 bytes of kNew the first call
    // takes 6, and the second fails.
    static int calls = 0;
    if (calls++ % 2 == 0) return ::write(fd, data, size / 2);
    errno = ENOSPC;
    return -1;
}

void NoUnnamedFiles(detail::FileOps& o) {
    o.open = [](const char* path, int flags, mode_t mode) {
        if (IsUnnamed(flags)) return Fails<EOPNOTSUPP>();
        return ::open(path, flags, mode);
    };
}

void FolderRefusesNewFiles(detail::FileOps& o) {
    // EACCES instead of EOPNOTSUPP changes the outcome: the folder itself is closed to new files,
    // so the writer opens the target and writes there, and the inode stays.
    o.open = [](const char* path, int flags, mode_t mode) {
        if (IsUnnamed(flags)) return Fails<EACCES>();
        return ::open(path, flags, mode);
    };
}

// Until the rename the target is not touched, so the failing cases that replace it expect kOld;
// CloseFails is one of them, which means the close comes before the rename. In place, the file is
// emptied and then written: a failed ftruncate leaves kOld, a failed write leaves nothing, and a
// failed flush or close comes when kNew is already in.
INSTANTIATE_TEST_SUITE_P(
    Faults, AtomicFileFaultTest,
    ::testing::Values(
        // Replacing through an unnamed file.
        FaultCase{"WriteFails", [](auto& o) { o.write = Fails<EIO, ssize_t>; }, Arrange::Plain,
                  WriteFailure::Write, kOld, true},
        FaultCase{"WriteStopsHalfway", [](auto& o) { o.write = HalfThenFull; }, Arrange::Plain,
                  WriteFailure::Write, kOld, true},
        FaultCase{
            "WriteTakesNothing",
            [](auto& o) { o.write = [](int, const void*, std::size_t) -> ssize_t { return 0; }; },
            Arrange::Plain, WriteFailure::Write, kOld, true},
        FaultCase{"FlushFails", [](auto& o) { o.fsync = Fails<EIO>; }, Arrange::Plain,
                  WriteFailure::Write, kOld, true},
        FaultCase{"PermissionsCannotBeSet", [](auto& o) { o.fchmod = Fails<EPERM>; },
                  Arrange::Plain, WriteFailure::Open, kOld, true},
        FaultCase{"NamingFails", [](auto& o) { o.linkat = Fails<EIO>; }, Arrange::Plain,
                  WriteFailure::Write, kOld, true},
        // Without /proc the descriptor names the file itself.
        FaultCase{"NoProc",
                  [](auto& o) {
                      o.linkat = [](int fromDir, const char* from, int toDir, const char* to,
                                    int flags) {
                          // Refuses just the source paths under /proc/. A linkat that names the
                          // file by its descriptor still reaches the kernel, and the case expects
                          // it to succeed.
                          if (std::string_view(from).starts_with("/proc/")) return Fails<ENOENT>();
                          return ::linkat(fromDir, from, toDir, to, flags);
                      };
                  },
                  Arrange::Plain, std::nullopt, kNew, false},
        FaultCase{"CloseFails", [](auto& o) { o.close = CloseThenFail; }, Arrange::Plain,
                  WriteFailure::Close, kOld, true},
        FaultCase{"RenameFails", [](auto& o) { o.rename = Fails<EXDEV>; }, Arrange::Plain,
                  WriteFailure::Write, kOld, true},
        // A file system without unnamed files: a hidden file beside the target.
        FaultCase{"NoUnnamedFiles", NoUnnamedFiles, Arrange::Plain, std::nullopt, kNew, false},
        FaultCase{"NoUnnamedFilesAndNoRoom",
                  [](auto& o) {
                      NoUnnamedFiles(o);
                      // ENOSPC ends the write as an Open failure with the old song kept. EACCES
                      // from the same call, in FolderRefusesHiddenFiles, makes the writer go on in
                      // place.
                      o.mkostemp = Fails<ENOSPC>;
                  },
                  Arrange::Plain, WriteFailure::Open, kOld, true},
        FaultCase{"NoUnnamedFilesAndWriteFails",
                  [](auto& o) {
                      NoUnnamedFiles(o);
                      // Unlike an unnamed file, the hidden one has a directory entry, so the
                      // writer must remove it after the failure; the expected count of 1 entry
                      // checks that.
                      o.write = Fails<ENOSPC, ssize_t>;
                  },
                  Arrange::Plain, WriteFailure::Write, kOld, true},
        FaultCase{"NoUnnamedFilesAndRenameFails",
                  [](auto& o) {
                      NoUnnamedFiles(o);
                      o.rename = Fails<EIO>;
                  },
                  Arrange::Plain, WriteFailure::Write, kOld, true},
        // A folder the user may not write: the file is written in place.
        FaultCase{"FolderRefusesNewFiles", FolderRefusesNewFiles, Arrange::Plain, std::nullopt,
                  kNew, true},
        FaultCase{"FolderRefusesHiddenFiles",
                  [](auto& o) {
                      o.open = [](const char* path, int flags, mode_t mode) {
                          if (IsUnnamed(flags)) return Fails<EISDIR>();  // a kernel without them
                          return ::open(path, flags, mode);
                      };
                      o.mkostemp = Fails<EACCES>;
                  },
                  Arrange::Plain, std::nullopt, kNew, true},
        FaultCase{"FolderRefusesAndTheFileTooLater", [](auto& o) { o.open = Fails<EACCES>; },
                  Arrange::Plain, WriteFailure::Open, kOld, true},
        FaultCase{"FolderRefusesAndTheWriteFails",
                  [](auto& o) {
                      FolderRefusesNewFiles(o);
                      o.write = Fails<ENOSPC, ssize_t>;
                  },
                  Arrange::Plain, WriteFailure::Write, "", true},
        // In place: what is lost is lost where it is.
        FaultCase{"InPlaceCannotBeEmptied", [](auto& o) { o.ftruncate = Fails<EIO>; },
                  Arrange::HardLinked, WriteFailure::Write, kOld, true},
        FaultCase{"InPlaceWriteFails", [](auto& o) { o.write = Fails<ENOSPC, ssize_t>; },
                  Arrange::HardLinked, WriteFailure::Write, "", true},
        FaultCase{"InPlaceFlushFails", [](auto& o) { o.fsync = Fails<EIO>; }, Arrange::HardLinked,
                  WriteFailure::Write, kNew, true},
        FaultCase{"InPlaceCloseFails", [](auto& o) { o.close = CloseThenFail; },
                  Arrange::HardLinked, WriteFailure::Close, kNew, true},
        FaultCase{"InPlaceOpenFails", [](auto& o) { o.open = Fails<EIO>; }, Arrange::HardLinked,
                  WriteFailure::Open, kOld, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A device that takes one byte at a time, and is interrupted before every byte.
ssize_t Trickle(int fd, const void* data, std::size_t) {
    // Flips on each call: the first is interrupted, the second writes a byte. The 8 bytes of the
    // test take 16 calls, which leaves the flag false again.
    static bool interrupted = false;
    interrupted = !interrupted;
    if (interrupted) {
        errno = EINTR;
        return -1;
    }
    return ::write(fd, data, 1);
}

TEST_F(AtomicFileTest, ShortAndInterruptedWritesAreResumed) {
    const fs::path target = m_dir / "song.lrn";
    detail::ReplacingFileOps().write = Trickle;
    // Passes only if the writer repeats after EINTR and goes on from the byte after the last one
    // taken; starting over would write the L again.
    ASSERT_TRUE(WriteFileReplacing(target.string(), std::string_view("LYRANE\r\n")).has_value());
    EXPECT_EQ(ReadBytes(target), "LYRANE\r\n");
}

// Comparing with the constants keeps this independent of the wording of the messages.
TEST(AtomicFileMessages, EachFailureHasItsMessage) {
    EXPECT_EQ(MessageFor(WriteFailure::Open), msg::kOpenFailed);
    EXPECT_EQ(MessageFor(WriteFailure::Write), msg::kWriteFailed);
    EXPECT_EQ(MessageFor(WriteFailure::Close), msg::kCloseFailed);
}

}  // namespace
}  // namespace lyrane
