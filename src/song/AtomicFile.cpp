#include "song/AtomicFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "song/Messages.h"

namespace lyrane {

namespace detail {

FileOps DefaultFileOps() {
    return FileOps{
        .write = [](int fd, const void* data, std::size_t size) { return ::write(fd, data, size); },
        .fsync = [](int fd) { return ::fsync(fd); },
        .close = [](int fd) { return ::close(fd); },
        .rename = [](const char* from, const char* to) { return std::rename(from, to); },
    };
}

FileOps& ReplacingFileOps() {
    static FileOps ops = DefaultFileOps();
    return ops;
}

}  // namespace detail

namespace {

// The process's umask, read without changing it (umask() can only be read by setting
// it, which would race with other threads creating files).
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
        }
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// The file that is really replaced: the target of a symbolic link, else path itself.
std::string ResolveTarget(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            std::string resolved(real);
            std::free(real);
            return resolved;
        }
    }
    return path;
}

std::string DirectoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Flushes the directory entry of the rename; a failure here changes nothing for the
// caller, the file is already in place.
void SyncDirectory(const std::string& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

std::expected<ReplacingFile, WriteFailure> ReplacingFile::create(const std::string& path) {
    const std::string target = ResolveTarget(path);

    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists) {
        // A directory cannot be replaced by a file, and a file the user may not write
        // is not replaced behind its back either.
        if (S_ISDIR(existing.st_mode)) {
            errno = EISDIR;
            return std::unexpected(WriteFailure::Open);
        }
        if (::access(target.c_str(), W_OK) != 0) return std::unexpected(WriteFailure::Open);
        // A device, a pipe or a socket is written into where it is: renaming a file over
        // it would put a plain file in place of /dev/null or of a FIFO a reader waits on.
        if (!S_ISREG(existing.st_mode)) {
            const int fd = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
            if (fd < 0) return std::unexpected(WriteFailure::Open);
            return ReplacingFile(fd, std::string(), target, true);
        }
    }

    const std::string directory = DirectoryOf(target);
    std::string name =
        (directory == "/" ? std::string("/") : directory + "/") + "." + BaseOf(target) + ".XXXXXX";
    std::vector<char> pattern(name.begin(), name.end());
    pattern.push_back('\0');
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return std::unexpected(WriteFailure::Open);
    ReplacingFile file(fd, std::string(pattern.data()), target);

    int modeSet = 0;
    if (exists) {
        // Keep the owner where the system lets us (root saving a user's file); the
        // permissions in any case.
        if (::fchown(fd, existing.st_uid, existing.st_gid) != 0) {
            // Not the owner's to give away: the file becomes ours, as a new one would.
        }
        modeSet = ::fchmod(fd, existing.st_mode & 07777);
    } else {
        modeSet = ::fchmod(fd, 0666 & ~CurrentUmask());
    }
    if (modeSet != 0) return std::unexpected(WriteFailure::Open);  // file removes itself
    return file;
}

ReplacingFile::ReplacingFile(int fd, std::string temporary, std::string target, bool inPlace)
    : m_fd(fd),
      m_temporary(std::move(temporary)),
      m_target(std::move(target)),
      m_inPlace(inPlace) {}

ReplacingFile::ReplacingFile(ReplacingFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)),
      m_temporary(std::exchange(other.m_temporary, std::string())),
      m_target(std::move(other.m_target)),
      m_inPlace(other.m_inPlace) {}

ReplacingFile::~ReplacingFile() {
    discard();
}

void ReplacingFile::discard() {
    const int error = errno;
    if (m_fd >= 0) detail::ReplacingFileOps().close(std::exchange(m_fd, -1));
    if (!m_temporary.empty()) ::unlink(std::exchange(m_temporary, std::string()).c_str());
    errno = error;
}

std::expected<void, WriteFailure> ReplacingFile::commit(std::span<const std::uint8_t> bytes) {
    const detail::FileOps& ops = detail::ReplacingFileOps();
    auto fail = [&](WriteFailure failure) {
        discard();
        return std::unexpected(failure);
    };
    if (m_fd < 0 || (!m_inPlace && m_temporary.empty())) {
        return fail(WriteFailure::Write);  // committed once
    }

    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ops.write(m_fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(WriteFailure::Write);
        }
        if (n == 0) {
            errno = EIO;
            return fail(WriteFailure::Write);
        }
        done += static_cast<std::size_t>(n);
    }
    return commit();
}

std::expected<void, WriteFailure> ReplacingFile::commit() {
    const detail::FileOps& ops = detail::ReplacingFileOps();
    auto fail = [&](WriteFailure failure) {
        discard();
        return std::unexpected(failure);
    };
    if (m_fd < 0 || (!m_inPlace && m_temporary.empty())) {
        return fail(WriteFailure::Write);  // committed once
    }
    if (m_inPlace) {
        // Nothing to flush or rename: a pipe or a device has taken the bytes already.
        if (ops.close(std::exchange(m_fd, -1)) != 0) return fail(WriteFailure::Close);
        return {};
    }
    if (ops.fsync(m_fd) != 0) return fail(WriteFailure::Write);
    // The descriptor is gone after close whatever it returns: never close it twice.
    if (ops.close(std::exchange(m_fd, -1)) != 0) return fail(WriteFailure::Close);
    if (ops.rename(m_temporary.c_str(), m_target.c_str()) != 0) return fail(WriteFailure::Write);
    m_temporary.clear();
    SyncDirectory(DirectoryOf(m_target));
    return {};
}

std::expected<void, WriteFailure> WriteFileReplacing(const std::string& path,
                                                     std::span<const std::uint8_t> bytes) {
    auto file = ReplacingFile::create(path);
    if (!file) return std::unexpected(file.error());
    return file->commit(bytes);
}

std::expected<void, WriteFailure> WriteFileReplacing(const std::string& path,
                                                     std::string_view bytes) {
    return WriteFileReplacing(
        path, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::string_view MessageFor(WriteFailure failure) {
    switch (failure) {
        case WriteFailure::Open:
            return msg::kOpenFailed;
        case WriteFailure::Write:
            return msg::kWriteFailed;
        case WriteFailure::Close:
            return msg::kCloseFailed;
    }
    return msg::kWriteFailed;
}

}  // namespace lyrane
