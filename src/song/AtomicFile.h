#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace lyrane {

// Why a file could not be replaced. errno still tells the system's reason after a
// failure is returned.
enum class WriteFailure {
    Open,   // the new file could not be made (missing directory, no permission, a directory)
    Write,  // a write, the flush to the disk or the final rename failed
    Close,  // closing the new file failed
};

// Writes bytes to path so that path either keeps its old contents or gets all the new
// ones: the bytes go to a new file beside path (an unpredictable name in the same
// directory), are flushed to the disk and closed, and only then is the new file renamed
// over path. A new file gets mode 0666 less the umask; an existing one keeps its
// permissions (and, where the system allows, its owner). A symbolic link at path is
// followed, so the file it names is replaced and the link stays. On any failure the new
// file is removed and path is untouched. A path that names no regular file but a device,
// a pipe or a socket (/dev/null, a FIFO) cannot be replaced: it is opened and written as
// it is, so that it stays what it was.
std::expected<void, WriteFailure> WriteFileReplacing(const std::string& path,
                                                     std::span<const std::uint8_t> bytes);
std::expected<void, WriteFailure> WriteFileReplacing(const std::string& path,
                                                     std::string_view bytes);

// The same in two steps, for a caller that must know whether the file can be made
// before it knows what goes into it: create() makes the new file beside path, commit()
// writes, flushes, closes and renames it over path. Dropped without a commit, the new
// file is removed and path stays as it was.
class ReplacingFile {
public:
    static std::expected<ReplacingFile, WriteFailure> create(const std::string& path);
    std::expected<void, WriteFailure> commit(std::span<const std::uint8_t> bytes);
    // For a writer that streams: it writes through descriptor() itself (and may seek in
    // it), then commit() flushes, closes and renames the file into place as above.
    int descriptor() const { return m_fd; }
    std::expected<void, WriteFailure> commit();

    ReplacingFile(ReplacingFile&& other) noexcept;
    ReplacingFile& operator=(ReplacingFile&&) = delete;
    ~ReplacingFile();

private:
    ReplacingFile(int fd, std::string temporary, std::string target, bool inPlace = false);
    void discard();

    int m_fd = -1;            // open until commit() closes it
    std::string m_temporary;  // the new file; empty once renamed or removed
    std::string m_target;
    bool m_inPlace = false;  // m_fd is the target itself (a device or a pipe), not a new file
};

// The message the program shows for a failure: "ファイルオープンに失敗しました",
// "ファイルの書き込みに失敗しました" or "ファイルクローズに失敗しました".
std::string_view MessageFor(WriteFailure failure);

namespace detail {

// The system calls WriteFileReplacing makes on the new file. Tests swap them to make a
// device fail; everything else leaves them alone.
struct FileOps {
    ssize_t (*write)(int fd, const void* data, std::size_t size);
    int (*fsync)(int fd);
    int (*close)(int fd);
    int (*rename)(const char* from, const char* to);
};

FileOps& ReplacingFileOps();
FileOps DefaultFileOps();

}  // namespace detail

}  // namespace lyrane
