#pragma once

// Makes the writer's next writes fail at a given step, through its fault-injection seam,
// for as long as the object lives.
#include <unistd.h>

#include <cerrno>

#include "song/AtomicFile.h"

namespace lyrane::test {

class FailingFileOps {
public:
    explicit FailingFileOps(WriteFailure failure) : m_saved(detail::ReplacingFileOps()) {
        auto& ops = detail::ReplacingFileOps();
        if (failure == WriteFailure::Write)
            ops.write = [](int, const void*, std::size_t) -> ssize_t {
                errno = ENOSPC;
                return -1;
            };
        if (failure == WriteFailure::Close)
            ops.close = [](int fd) {
                ::close(fd);
                errno = EIO;
                return -1;
            };
    }
    ~FailingFileOps() { detail::ReplacingFileOps() = m_saved; }
    FailingFileOps(const FailingFileOps&) = delete;
    FailingFileOps& operator=(const FailingFileOps&) = delete;

private:
    detail::FileOps m_saved;
};

}  // namespace lyrane::test
