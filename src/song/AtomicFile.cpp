#include "song/AtomicFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "song/Messages.h"

namespace lyrane {

namespace detail {

FileOps DefaultFileOps() {
    return FileOps{
        .open = [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
        .mkostemp = [](char* pattern, int flags) { return ::mkostemp(pattern, flags); },
        .fchmod = [](int fd, mode_t mode) { return ::fchmod(fd, mode); },
        .ftruncate = [](int fd, off_t length) { return ::ftruncate(fd, length); },
        .write = [](int fd, const void* data, std::size_t size) { return ::write(fd, data, size); },
        .fsync = [](int fd) { return ::fsync(fd); },
        .linkat = [](int fromDirectory, const char* from, int toDirectory, const char* to,
                     int flags) { return ::linkat(fromDirectory, from, toDirectory, to, flags); },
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

std::string InDirectory(const std::string& directory, std::string_view name) {
    std::string path = directory == "/" ? std::string() : directory;
    path += '/';
    path += name;
    return path;
}

// The file a path leads to once its symbolic links are followed, and what is there.
struct Target {
    std::string path;
    std::optional<struct stat> status;  // nothing when no file is there yet
};

// The kernel's rule for links in shared folders (fs.protected_symlinks), applied here
// because the links are followed here: in a sticky folder that anyone may write, only a
// link of the writer's own or of the folder's owner is followed.
bool MayFollow(const std::string& link, const struct stat& linkStatus) {
    struct stat folder {};
    if (::stat(DirectoryOf(link).c_str(), &folder) != 0) return false;
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return !shared || linkStatus.st_uid == ::geteuid() || linkStatus.st_uid == folder.st_uid;
}

std::optional<std::string> ReadLink(const std::string& link) {
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        const ssize_t n = ::readlink(link.c_str(), buffer.data(), buffer.size());
        if (n < 0) return std::nullopt;
        if (static_cast<std::size_t>(n) < buffer.size()) {
            return std::string(buffer.data(), static_cast<std::size_t>(n));
        }
        buffer.resize(buffer.size() * 2);
    }
}

// Follows the links at the end of path one hop at a time. The folders on the way are
// the kernel's to resolve. Fails with errno set.
std::optional<Target> FollowLinks(const std::string& path) {
    std::string current = path;
    for (int hops = 0;; ++hops) {
        struct stat status {};
        if (::lstat(current.c_str(), &status) != 0) {
            if (errno == ENOENT) return Target{current, std::nullopt};
            return std::nullopt;
        }
        if (!S_ISLNK(status.st_mode)) return Target{current, status};
        if (hops == kMaxLinkHops) {
            errno = ELOOP;
            return std::nullopt;
        }
        if (!MayFollow(current, status)) {
            errno = EACCES;
            return std::nullopt;
        }
        const std::optional<std::string> next = ReadLink(current);
        if (!next) return std::nullopt;
        if (next->empty()) {
            errno = ENOENT;
            return std::nullopt;
        }
        current = next->front() == '/' ? *next : InDirectory(DirectoryOf(current), *next);
    }
}

// "." + the target's name + "." + six more bytes: a hidden name beside the target. A
// long name is cut so that the whole fits the folder's name limit.
std::string HiddenName(const std::string& directory, const std::string& base,
                       std::string_view suffix) {
    long limit = ::pathconf(directory.c_str(), _PC_NAME_MAX);
    if (limit <= 0) limit = NAME_MAX;
    const std::size_t room = static_cast<std::size_t>(limit) - 2 - suffix.size();
    std::string name = ".";
    name += std::string_view(base).substr(0, room);
    name += '.';
    name += suffix;
    return InDirectory(directory, name);
}

std::string RandomSuffix() {
    static constexpr std::string_view kLetters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[6] = {};
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        // Without the system's randomness the name only needs to differ between tries.
        static unsigned counter = 0;
        const unsigned seed = static_cast<unsigned>(::getpid()) * 2654435761u + ++counter;
        for (std::size_t i = 0; i < sizeof random; ++i)
            random[i] = static_cast<unsigned char>(seed >> (i * 5));
    }
    std::string suffix;
    for (unsigned char byte : random) suffix += kLetters[byte % kLetters.size()];
    return suffix;
}

// The folder refuses new files to this user: the file can still be written in place.
bool Refused(int error) {
    return error == EACCES || error == EPERM;
}

// The file system has no unnamed files (or the kernel does not know them).
bool NoUnnamedFiles(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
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
    const detail::FileOps& ops = detail::ReplacingFileOps();
    const auto failed = [] { return std::unexpected(WriteFailure::Open); };

    const std::optional<Target> found = FollowLinks(path);
    if (!found) return failed();
    const std::string& target = found->path;
    const std::string directory = DirectoryOf(target);
    const std::string base = BaseOf(target);
    if (base.empty() || base == "." || base == "..") {
        errno = EISDIR;  // a path that names a folder, as open() says of "folder/"
        return failed();
    }

    // A file written where it is: a regular one for reading and writing where allowed
    // (a library streaming into it may read back), a device for writing.
    const auto openInPlace = [&](Kind kind) -> std::expected<ReplacingFile, WriteFailure> {
        // O_NOFOLLOW: the file was found to be no link; one put there since is refused.
        const int common = O_NOCTTY | O_NOFOLLOW | O_CLOEXEC;
        int fd = -1;
        if (kind == Kind::InPlace) fd = ops.open(target.c_str(), O_RDWR | common, 0);
        if (kind == Kind::Device || (fd < 0 && errno == EACCES)) {
            fd = ops.open(target.c_str(), O_WRONLY | common, 0);
        }
        if (fd < 0) return failed();
        return ReplacingFile(fd, kind, target);
    };

    if (const auto& existing = found->status) {
        // A directory cannot be replaced by a file, and a file the user may not write
        // is not replaced behind its back either.
        if (S_ISDIR(existing->st_mode)) {
            errno = EISDIR;
            return failed();
        }
        if (::access(target.c_str(), W_OK) != 0) return failed();
        // A device, a pipe or a socket is written into where it is: renaming a file over
        // it would put a plain file in place of /dev/null or of a FIFO a reader waits on.
        if (!S_ISREG(existing->st_mode)) return openInPlace(Kind::Device);
        // A new file would drop the other names of the file, or its owner.
        if (existing->st_nlink > 1 || existing->st_uid != ::geteuid()) {
            return openInPlace(Kind::InPlace);
        }
    }

    // The new file takes the old one's permissions, or the usual ones for a new file.
    const std::optional<struct stat>& existing = found->status;
    const mode_t mode = existing ? existing->st_mode & 07777 : 0666 & ~CurrentUmask();
    auto finish = [&](ReplacingFile file) -> std::expected<ReplacingFile, WriteFailure> {
        if (existing) {
            // The group, where the system lets us; the owner is ours already.
            if (::fchown(file.m_fd, existing->st_uid, existing->st_gid) != 0) {
                // Not a group of ours: the file gets our group, as a new file would.
            }
        }
        if (ops.fchmod(file.m_fd, mode) != 0) return failed();  // the file removes itself
        return file;
    };

    int fd = ops.open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (fd >= 0) return finish(ReplacingFile(fd, Kind::Unnamed, target));
    if (NoUnnamedFiles(errno)) {
        std::string name = HiddenName(directory, base, "XXXXXX");
        fd = ops.mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0) return finish(ReplacingFile(fd, Kind::Named, target, name));
    }
    if (existing && Refused(errno)) return openInPlace(Kind::InPlace);
    return failed();
}

ReplacingFile::ReplacingFile(int fd, Kind kind, std::string target, std::string temporary)
    : m_fd(fd), m_kind(kind), m_target(std::move(target)), m_temporary(std::move(temporary)) {}

ReplacingFile::ReplacingFile(ReplacingFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)),
      m_kind(other.m_kind),
      m_target(std::move(other.m_target)),
      m_temporary(std::exchange(other.m_temporary, std::string())),
      m_prepared(other.m_prepared),
      m_prepareError(other.m_prepareError) {}

ReplacingFile::~ReplacingFile() {
    discard();
}

void ReplacingFile::discard() {
    const int error = errno;
    if (m_fd >= 0) detail::ReplacingFileOps().close(std::exchange(m_fd, -1));
    if (!m_temporary.empty()) ::unlink(std::exchange(m_temporary, std::string()).c_str());
    errno = error;
}

std::expected<void, WriteFailure> ReplacingFile::fail(WriteFailure failure) {
    discard();
    return std::unexpected(failure);
}

bool ReplacingFile::prepare() const {
    if (!m_prepared && m_kind == Kind::InPlace &&
        detail::ReplacingFileOps().ftruncate(m_fd, 0) != 0) {
        m_prepareError = errno;
    }
    m_prepared = true;
    if (m_prepareError != 0) {
        errno = m_prepareError;
        return false;
    }
    return true;
}

int ReplacingFile::descriptor() const {
    prepare();  // a failure to empty the file is reported by commit()
    return m_fd;
}

std::expected<void, WriteFailure> ReplacingFile::append(std::span<const std::uint8_t> bytes) {
    const detail::FileOps& ops = detail::ReplacingFileOps();
    if (m_fd < 0) {
        errno = EBADF;
        return fail(WriteFailure::Write);  // committed or failed before
    }
    if (!prepare()) return fail(WriteFailure::Write);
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
    return {};
}

std::expected<void, WriteFailure> ReplacingFile::commit(std::span<const std::uint8_t> bytes) {
    if (auto written = append(bytes); !written) return written;
    return commit();
}

std::expected<void, WriteFailure> ReplacingFile::commit() {
    const detail::FileOps& ops = detail::ReplacingFileOps();
    if (m_fd < 0) {
        errno = EBADF;
        return fail(WriteFailure::Write);  // committed once
    }
    if (!prepare()) return fail(WriteFailure::Write);
    if (m_kind == Kind::Device) {
        // Nothing to flush or rename: a pipe or a device has taken the bytes already.
        if (ops.close(std::exchange(m_fd, -1)) != 0) return fail(WriteFailure::Close);
        return {};
    }
    if (ops.fsync(m_fd) != 0) return fail(WriteFailure::Write);
    if (m_kind == Kind::Unnamed) {
        // The whole file gets its hidden name only now, just before the rename; the
        // name is taken through /proc, or by the descriptor itself where /proc is
        // missing (which needs a privilege).
        const std::string proc = "/proc/self/fd/" + std::to_string(m_fd);
        const std::string directory = DirectoryOf(m_target);
        const std::string base = BaseOf(m_target);
        for (int attempt = 0; m_temporary.empty(); ++attempt) {
            std::string name = HiddenName(directory, base, RandomSuffix());
            int linked =
                ops.linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
            if (linked != 0 && errno == ENOENT) {
                linked = ops.linkat(m_fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
            }
            if (linked == 0) {
                m_temporary = std::move(name);
            } else if (errno != EEXIST || attempt == 100) {
                return fail(WriteFailure::Write);
            }
        }
    }
    // The descriptor is gone after close whatever it returns: never close it twice.
    if (ops.close(std::exchange(m_fd, -1)) != 0) return fail(WriteFailure::Close);
    if (m_kind == Kind::InPlace) return {};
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
