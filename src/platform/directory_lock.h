#pragma once
// One run per directory. A second run in the same directory would dial the
// same boards and rewrite the same files, so each run holds an advisory lock
// on a hidden file there for as long as this object lives. The operating
// system drops the lock however the process ends, kill -9 included, so a
// stale lock never keeps the next run out; the file's content means nothing.
// The holder removes the file as it lets go, so only a killed run leaves it.
// Programs the run starts (the transfer commands) do not inherit the lock.
#include <string>

namespace nrover {

// Hidden, so it never counts as one of the user's files.
inline constexpr const char* lockFileName = ".nrover.lock";

class DirectoryLock {
public:
    enum class State {
        held,   // this run has the directory
        busy,   // another run holds the lock
        failed, // the lock file could not be opened
    };

    // Tries to take the lock on fileName (in the current directory) without
    // waiting. The file is created when missing, and removed by the holder.
    explicit DirectoryLock(std::string fileName = lockFileName);
    ~DirectoryLock();
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

    State state() const { return state_; }
    // Why the lock is not held, naming the lock file; empty when it is.
    const std::string& problem() const { return problem_; }

private:
    std::string fileName_;
    int fd_ = -1;
    State state_ = State::failed;
    std::string problem_;
};

} // namespace nrover
