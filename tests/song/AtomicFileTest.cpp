#include "song/AtomicFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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
    return static_cast<int>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

class AtomicFileTest : public ::testing::Test {
protected:
    void TearDown() override { detail::ReplacingFileOps() = detail::DefaultFileOps(); }
    test::TempDir m_tmp{"lyrane-atomic"};
    const fs::path& m_dir = m_tmp.path();
};

TEST_F(AtomicFileTest, CreatesANewFileWithTheUmaskApplied) {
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
    ASSERT_EQ(::chmod(target.c_str(), 0604), 0);
    const std::uint8_t bytes[] = {0x00, 0x0D, 0x0A, 0xFF};
    ASSERT_TRUE(WriteFileReplacing(target.string(), std::span(bytes)).has_value());
    EXPECT_EQ(ReadBytes(target), std::string("\x00\x0D\x0A\xFF", 4));
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(EntryCount(m_dir), 1);
}

TEST_F(AtomicFileTest, WritesAnEmptyFile) {
    const fs::path target = m_dir / "empty";
    WriteBytes(target, "old");
    ASSERT_TRUE(WriteFileReplacing(target.string(), std::string_view()).has_value());
    EXPECT_EQ(fs::file_size(target), 0u);
}

TEST_F(AtomicFileTest, ASymbolicLinkStaysAndItsFileIsReplaced) {
    const fs::path real = m_dir / "real.lrn";
    const fs::path link = m_dir / "link.lrn";
    WriteBytes(real, "old");
    fs::create_symlink(real, link);
    ASSERT_TRUE(WriteFileReplacing(link.string(), std::string_view("new")).has_value());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadBytes(real), "new");
}

TEST_F(AtomicFileTest, AFileDroppedWithoutCommitLeavesTheTargetAsItWas) {
    const fs::path target = m_dir / "kept.mid";
    WriteBytes(target, "the earlier export");
    {
        auto file = ReplacingFile::create(target.string());
        ASSERT_TRUE(file.has_value());
        EXPECT_EQ(EntryCount(m_dir), 2);  // the new file waits beside the target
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
    const auto result = WriteFileReplacing(target.string(), std::string_view("abc"));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), WriteFailure::Open);
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_EQ(EntryCount(m_dir), 1);
}

TEST_F(AtomicFileTest, APipeIsWrittenIntoAndStaysAPipe) {
    // A FIFO (like /dev/null or /dev/stdout on a pipe) cannot be replaced by a file: the
    // bytes go to whoever reads it.
    const fs::path fifo = m_dir / "out.mid";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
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

// Each failing call of the new file's device leaves the old file as it was and no
// temporary file behind.
struct FaultCase {
    const char* name;
    detail::FileOps ops;
    WriteFailure expected;
};

class AtomicFileFaultTest : public AtomicFileTest,
                            public ::testing::WithParamInterface<FaultCase> {};

TEST_P(AtomicFileFaultTest, LeavesTheTargetUntouched) {
    const fs::path target = m_dir / "song.lrn";
    WriteBytes(target, "the old song");
    detail::ReplacingFileOps() = GetParam().ops;
    const auto result = WriteFileReplacing(target.string(), std::string_view("the new song"));
    detail::ReplacingFileOps() = detail::DefaultFileOps();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), GetParam().expected);
    EXPECT_EQ(ReadBytes(target), "the old song");
    EXPECT_EQ(EntryCount(m_dir), 1);
}

detail::FileOps With(auto change) {
    detail::FileOps ops = detail::DefaultFileOps();
    change(ops);
    return ops;
}

// A device that takes one byte at a time, and is interrupted before every byte.
ssize_t Trickle(int fd, const void* data, std::size_t) {
    static bool interrupted = false;
    interrupted = !interrupted;
    if (interrupted) {
        errno = EINTR;
        return -1;
    }
    return ::write(fd, data, 1);
}

// A device that takes half and then is full.
ssize_t HalfThenFull(int fd, const void* data, std::size_t size) {
    static int calls = 0;
    if (calls++ % 2 == 0) return ::write(fd, data, size / 2);
    errno = ENOSPC;
    return -1;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, AtomicFileFaultTest,
    ::testing::Values(FaultCase{"WriteFails", With([](detail::FileOps& o) {
                                    o.write = [](int, const void*, std::size_t) -> ssize_t {
                                        errno = EIO;
                                        return -1;
                                    };
                                }),
                                WriteFailure::Write},
                      FaultCase{"WriteStopsHalfway",
                                With([](detail::FileOps& o) { o.write = HalfThenFull; }),
                                WriteFailure::Write},
                      FaultCase{"WriteTakesNothing", With([](detail::FileOps& o) {
                                    o.write = [](int, const void*, std::size_t) -> ssize_t {
                                        return 0;
                                    };
                                }),
                                WriteFailure::Write},
                      FaultCase{"FlushFails", With([](detail::FileOps& o) {
                                    o.fsync = [](int) {
                                        errno = EIO;
                                        return -1;
                                    };
                                }),
                                WriteFailure::Write},
                      FaultCase{"CloseFails", With([](detail::FileOps& o) {
                                    // The descriptor is closed, as Linux does, and the error
                                    // reported.
                                    o.close = [](int fd) {
                                        ::close(fd);
                                        errno = EIO;
                                        return -1;
                                    };
                                }),
                                WriteFailure::Close},
                      FaultCase{"RenameFails", With([](detail::FileOps& o) {
                                    o.rename = [](const char*, const char*) {
                                        errno = EXDEV;
                                        return -1;
                                    };
                                }),
                                WriteFailure::Write}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AtomicFileTest, ShortAndInterruptedWritesAreResumed) {
    const fs::path target = m_dir / "song.lrn";
    detail::ReplacingFileOps().write = Trickle;
    ASSERT_TRUE(WriteFileReplacing(target.string(), std::string_view("LYRANE\r\n")).has_value());
    EXPECT_EQ(ReadBytes(target), "LYRANE\r\n");
}

TEST(AtomicFileMessages, EachFailureHasItsMessage) {
    EXPECT_EQ(MessageFor(WriteFailure::Open), msg::kOpenFailed);
    EXPECT_EQ(MessageFor(WriteFailure::Write), msg::kWriteFailed);
    EXPECT_EQ(MessageFor(WriteFailure::Close), msg::kCloseFailed);
}

}  // namespace
}  // namespace lyrane
