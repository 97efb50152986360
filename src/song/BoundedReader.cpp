#include "song/BoundedReader.h"

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

#include "song/Bytes.h"

namespace lyrane {

namespace {

// A folder opens for reading but reading it fails: it is no file.
std::FILE* RefuseFolder(std::FILE* stream) {
    struct stat status {};
    if (stream != nullptr && ::fstat(::fileno(stream), &status) == 0 && S_ISDIR(status.st_mode)) {
        std::fclose(stream);
        errno = EISDIR;
        return nullptr;
    }
    return stream;
}

}  // namespace

std::expected<std::size_t, ReadFailure> BoundedReader::read(char* buffer, std::size_t size) {
    if (m_consumed > m_limit) {
        errno = EFBIG;
        return std::unexpected(ReadFailure::TooLarge);
    }
    // One byte more than the limit allows tells a stream of exactly the limit from a
    // longer one.
    const std::size_t wanted = std::min(size, m_limit - m_consumed + 1);
    const std::size_t n = std::fread(buffer, 1, wanted, m_stream);
    m_consumed += n;
    if (m_consumed > m_limit) {
        errno = EFBIG;
        return std::unexpected(ReadFailure::TooLarge);
    }
    if (n < wanted && std::ferror(m_stream)) return std::unexpected(ReadFailure::Read);
    return n;
}

std::FILE* OpenForReading(const std::string& path) {
    return RefuseFolder(std::fopen(path.c_str(), "rb"));
}

std::FILE* OpenStandardInput() {
    const int fd = ::dup(STDIN_FILENO);
    if (fd < 0) return nullptr;
    std::FILE* stream = ::fdopen(fd, "rb");
    if (stream == nullptr) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return nullptr;
    }
    return RefuseFolder(stream);
}

template <typename Buffer>
std::expected<Buffer, ReadFailure> ReadWholeFile(const std::string& path, std::size_t limit) {
    std::FILE* stream = OpenForReading(path);
    if (stream == nullptr) return std::unexpected(ReadFailure::Open);
    return ReadWholeStream<Buffer>(stream, limit);
}

template <typename Buffer>
std::expected<Buffer, ReadFailure> ReadWholeStream(std::FILE* stream, std::size_t limit) {
    Buffer bytes;
    // A regular file says its size: one too large is refused unread, one that fits is
    // read into a buffer of its size. Devices and pipes grow the buffer as they go.
    struct stat status {};
    if (::fstat(::fileno(stream), &status) == 0 && S_ISREG(status.st_mode)) {
        const auto size = static_cast<std::size_t>(status.st_size);
        if (size > limit) {
            std::fclose(stream);
            errno = EFBIG;
            return std::unexpected(ReadFailure::TooLarge);
        }
        bytes.reserve(size);
    }
    BoundedReader reader(stream, limit);
    char piece[65536];
    for (;;) {
        const auto n = reader.read(piece, sizeof piece);
        if (!n) {
            const int error = errno;
            std::fclose(stream);
            errno = error;
            return std::unexpected(n.error());
        }
        if (*n == 0) break;
        bytes.insert(bytes.end(), piece, piece + *n);
    }
    std::fclose(stream);
    return bytes;
}

template std::expected<std::string, ReadFailure> ReadWholeFile(const std::string&, std::size_t);
template std::expected<Bytes, ReadFailure> ReadWholeFile(const std::string&, std::size_t);
template std::expected<std::string, ReadFailure> ReadWholeStream(std::FILE*, std::size_t);
template std::expected<Bytes, ReadFailure> ReadWholeStream(std::FILE*, std::size_t);

}  // namespace lyrane
