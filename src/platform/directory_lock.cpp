#include "platform/directory_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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

// True when fd is still the file that goes by name: the run that held it may
// have removed it between our open and our lock.
bool stillNamed(int fd, const std::string& name) {
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::lstat(name.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}
} // namespace

DirectoryLock::DirectoryLock(std::string fileName) : fileName_(std::move(fileName)) {
    int got = -1;
    for (;;) {
        fd_ = openLockFile(fileName_);
        if (fd_ < 0) {
            problem_ = failedText + fileName_ + ": " + std::strerror(errno);
            return;
        }
        while ((got = ::flock(fd_, LOCK_EX | LOCK_NB)) < 0 && errno == EINTR) {}
        if (got != 0 || stillNamed(fd_, fileName_)) break;
        ::close(fd_); // a lock on a file nobody can find any more keeps nobody out
    }
    if (got == 0) {
        state_ = State::held;
        return;
    }
    const int err = errno;
    ::close(fd_);
    fd_ = -1;
    if (err == EWOULDBLOCK) {
        state_ = State::busy;
        problem_ = busyText + fileName_ + ")";
    } else {
        problem_ = failedText + fileName_ + ": " + std::strerror(err);
    }
}

DirectoryLock::~DirectoryLock() {
    if (fd_ < 0) return;
    // Removed while still held, so the folder is left as it was found; a run
    // that opened this file meanwhile sees it gone once it gets the lock and
    // starts again with a new one.
    ::unlink(fileName_.c_str());
    ::close(fd_);
}

} // namespace nrover
