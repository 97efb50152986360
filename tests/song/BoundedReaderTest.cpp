/*
 * Checks reading under a byte limit: input that fits comes back whole, and longer input fails
 * without being read more than one byte past the limit. The first suite feeds BoundedReader from
 * memory in pieces of several sizes; the fixture after it gives ReadWholeFile real files, a folder
 * and a device. A failure is a ReadFailure, with the cause left in errno.
 */
#include "song/BoundedReader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include <sys/stat.h>

#include "song/Bytes.h"
#include "support/Files.h"

namespace lyrane {
namespace {

namespace fs = std::filesystem;

// Reads the stream in pieces of the given size until it ends or fails.
std::expected<std::string, ReadFailure> ReadAll(std::FILE* stream, std::size_t limit,
                                                std::size_t piece) {
    BoundedReader reader(stream, limit);
    std::string all;
    std::string buffer(piece, '\0');
    for (;;) {
        const auto n = reader.read(buffer.data(), buffer.size());
        if (!n) return std::unexpected(n.error());
        if (*n == 0) return all;
        // A read may fill less than the buffer, so only the n bytes it reports are taken; 0 is the
        // end and not an error.
        all.append(buffer, 0, *n);
    }
}

struct StreamCase {
    std::size_t size;
    std::size_t limit;
    std::size_t piece;
    bool fits;
};

class BoundedReaderStreams : public ::testing::TestWithParam<StreamCase> {};

TEST_P(BoundedReaderStreams, StopOneByteBeyondTheLimit) {
    const StreamCase& c = GetParam();
    std::string bytes(c.size, 'b');
    std::FILE* stream = ::fmemopen(bytes.data(), bytes.size(), "rb");
    ASSERT_NE(stream, nullptr);
    const auto read = ReadAll(stream, c.limit, c.piece);
    if (c.fits) {
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, bytes);
    } else {
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(read.error(), ReadFailure::TooLarge);
        EXPECT_EQ(errno, EFBIG);
        // The one extra byte is what tells an input of exactly the limit from a longer one. With
        // 1000 bytes, limit 10 and pieces of 3 the position ends at 11, though stdio itself may
        // have buffered more.
        EXPECT_EQ(std::ftell(stream), static_cast<long>(c.limit + 1));  // not a byte more
    }
    std::fclose(stream);
}

INSTANTIATE_TEST_SUITE_P(Cases, BoundedReaderStreams,
                         ::testing::Values(StreamCase{10, 10, 4, true},
                                           StreamCase{11, 10, 4, false},
                                           StreamCase{11, 10, 1, false},
                                           StreamCase{11, 10, 100, false},
                                           StreamCase{0, 0, 8, true}, StreamCase{1, 0, 8, false},
                                           StreamCase{1000, 10, 3, false}));

class ReadWholeFileTest : public ::testing::Test {
protected:
    test::TempDir m_tmp{"lyrane-read"};
};

TEST_F(ReadWholeFileTest, ReadsFilesWithinTheLimit) {
    const fs::path exact = m_tmp.write("exact", "0123456789");
    const auto text = ReadWholeFile<std::string>(exact.string(), 10);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, "0123456789");
    // An empty file is a success with nothing in it, not a failure.
    const auto bytes = ReadWholeFile<Bytes>(m_tmp.write("empty", "").string(), 10);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_TRUE(bytes->empty());
}

struct FailCase {
    const char* name;
    ReadFailure failure;
    int error;
};

TEST_F(ReadWholeFileTest, RefusesWhatIsNoFileOrTooLarge) {
    const fs::path over = m_tmp.write("over", "0123456789A");
    // Linux lets a folder be opened for reading and fails only the read itself, yet the table
    // below expects Open for it.
    const fs::path folder = m_tmp / "folder";
    fs::create_directory(folder);
    const std::pair<fs::path, FailCase> cases[] = {
        {over, {"one byte over", ReadFailure::TooLarge, EFBIG}},
        {folder, {"a folder", ReadFailure::Open, EISDIR}},
        {m_tmp / "missing", {"missing", ReadFailure::Open, ENOENT}},
        // A device that never ends stops at the limit.
        {"/dev/urandom", {"endless device", ReadFailure::TooLarge, EFBIG}},
    };
    for (const auto& [path, c] : cases) {
        const auto read = ReadWholeFile<Bytes>(path.string(), 10);
        ASSERT_FALSE(read.has_value()) << c.name;
        EXPECT_EQ(read.error(), c.failure) << c.name;
        EXPECT_EQ(errno, c.error) << c.name;
    }
}

}  // namespace
}  // namespace lyrane
