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
    Open,   // the new file could not be made (missing directory, no permission, a directory,
            // a loop of links, a link planted by another user)
    Write,  // a write, the flush to the disk or putting the file in place failed
    Close,  // closing the new file failed
};

// The most symbolic links followed from a path to its file; one more is a loop (ELOOP).
inline constexpr int kMaxLinkHops = 40;

// Writes bytes to path so that, wherever the file system allows it, path either keeps
// its old contents or gets all the new ones.
//
// Links. A symbolic link at path is followed hop by hop to the file it names, which is
// written; the link stays a link, and a dangling one gets its file made. More than
// kMaxLinkHops links is an open failure (ELOOP). A link in a sticky folder that anyone
// may write (/tmp) is followed only when it belongs to the writer or to the folder's
// owner: a link planted there by another user is an open failure (EACCES), so that
// nobody can steer a write onto a file of the writer's elsewhere.
//
// Replacing. The bytes go to an unnamed file in the file's folder (O_TMPFILE), are
// flushed to the disk, and only then get a name beside the file and are renamed over
// it: a process killed during the write leaves nothing behind. Where the file system
// has no unnamed files, a hidden file named after the target (cut to the file
// system's name limit) takes their place. A new file gets mode 0666 less the umask; a
// replaced one keeps its permissions and group.
//
// In place. These are emptied and written where they are, keeping what replacing would
// lose: a file with several names (hard links), a file the writer may write but does
// not own (it keeps its owner), and a file whose folder refuses new files to the
// writer. A failure during such a write can leave the file partly written. A device, a
// pipe or a socket (/dev/null, a FIFO) is written into as it is, never emptied.
//
// On any failure the new file is dropped and path is untouched (apart from a file
// written in place, as said above).
std::expected<void, WriteFailure> WriteFileReplacing(const std::string& path,
                                                     std::span<const std::uint8_t> bytes);
std::expected<void, WriteFailure> WriteFileReplacing(const std::string& path,
                                                     std::string_view bytes);

// The same in two steps, for a caller that must know whether the file can be made
// before it knows what goes into it: create() makes the new file (or opens the one
// written in place), commit() writes, flushes, closes and puts it in place. Dropped
// without a commit, the new file is removed and path stays as it was, a file to be
// written in place included (it is emptied only when the first bytes go to it).
class ReplacingFile {
public:
    static std::expected<ReplacingFile, WriteFailure> create(const std::string& path);
    // Writes bytes and then commits, as commit() below.
    std::expected<void, WriteFailure> commit(std::span<const std::uint8_t> bytes);
    // Writes all of bytes, resuming short and interrupted writes; on a failure the new
    // file is dropped. For a caller that hands over its bytes in pieces.
    std::expected<void, WriteFailure> append(std::span<const std::uint8_t> bytes);
    // For a caller that streams its bytes itself (a sound file written by a library):
    // the open descriptor of the new file, or of the target when it is written in
    // place (then emptied first). Write through it, then commit(); never close it.
    int descriptor() const;
    // Flushes, closes and puts in place what was written through descriptor() or
    // append().
    std::expected<void, WriteFailure> commit();

    // The file is written where it is (see above), not replaced.
    bool inPlace() const { return m_kind == Kind::InPlace || m_kind == Kind::Device; }

    ReplacingFile(ReplacingFile&& other) noexcept;
    ReplacingFile& operator=(ReplacingFile&&) = delete;
    ~ReplacingFile();

private:
    enum class Kind : std::uint8_t {
        Unnamed,  // m_fd is an O_TMPFILE file, named only by commit()
        Named,    // m_fd is the hidden file m_temporary beside the target
        InPlace,  // m_fd is the target itself, a regular file
        Device,   // m_fd is the target itself, a device, a pipe or a socket
    };
    ReplacingFile(int fd, Kind kind, std::string target, std::string temporary = {});
    // Empties a file written in place before its first bytes; false with errno set
    // when it cannot be emptied.
    bool prepare() const;
    std::expected<void, WriteFailure> fail(WriteFailure failure);
    void discard();

    int m_fd = -1;  // open until commit() closes it
    Kind m_kind = Kind::Named;
    std::string m_target;
    std::string m_temporary;  // the hidden file's name; empty once renamed or removed
    mutable bool m_prepared = false;
    mutable int m_prepareError = 0;
};

// The message the program shows for a failure: "ファイルオープンに失敗しました",
// "ファイルの書き込みに失敗しました" or "ファイルクローズに失敗しました".
std::string_view MessageFor(WriteFailure failure);

namespace detail {

// The system calls the writer makes on the files it writes. Tests swap them to make a
// device or a file system fail; everything else leaves them alone.
struct FileOps {
    int (*open)(const char* path, int flags, mode_t mode);  // O_TMPFILE and in place
    int (*mkostemp)(char* pattern, int flags);              // the hidden file
    int (*fchmod)(int fd, mode_t mode);
    int (*ftruncate)(int fd, off_t length);
    ssize_t (*write)(int fd, const void* data, std::size_t size);
    int (*fsync)(int fd);
    int (*linkat)(int fromDirectory, const char* from, int toDirectory, const char* to,
                  int flags);  // naming the unnamed file
    int (*close)(int fd);
    int (*rename)(const char* from, const char* to);
};

FileOps& ReplacingFileOps();
FileOps DefaultFileOps();

}  // namespace detail

}  // namespace lyrane
