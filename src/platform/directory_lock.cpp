#include "platform/directory_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace nrover {

namespace {
constexpr const char* busyText = "another run is using this directory (it holds ";
constexpr const char* failedText = "cannot lock this directory: ";

// A lock file left by another user may not be writable by us; a lock on a
// descriptor opened for reading is just as good. When there is none to read
// either, the first refusal is the one that says why (a read-only file
// system, not the missing file the retry found).
int openLockFile(const std::string& name) {
    for (;;) {
        int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0 && (errno == EACCES || errno == EROFS)) {
            const int refused = errno;
            fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            if (fd < 0 && errno == ENOENT) errno = refused;
        }
        if (fd >= 0 || errno != EINTR) return fd;
    }
}
} // namespace

DirectoryLock::DirectoryLock(std::string fileName) {
    fd_ = openLockFile(fileName);
    if (fd_ < 0) {
        problem_ = failedText + fileName + ": " + std::strerror(errno);
        return;
    }
    int got;
    while ((got = ::flock(fd_, LOCK_EX | LOCK_NB)) < 0 && errno == EINTR) {}
    if (got == 0) {
        state_ = State::held;
        return;
    }
    const int err = errno;
    ::close(fd_);
    fd_ = -1;
    if (err == EWOULDBLOCK) {
        state_ = State::busy;
        problem_ = busyText + fileName + ")";
    } else {
        problem_ = failedText + fileName + ": " + std::strerror(err);
    }
}

DirectoryLock::~DirectoryLock() {
    // Closing releases the lock. The file stays: removing it would let a run
    // that has just opened the old one and a run that creates a new one both
    // believe they hold the directory.
    if (fd_ >= 0) ::close(fd_);
}

} // namespace nrover
