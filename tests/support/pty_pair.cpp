/*
 * Opens a pseudo-terminal and collects what the program side writes to it. A background thread,
 * started by the first output() call, appends to received_ under the mutex, and output() returns
 * the part not yet handed out. The thread is stopped and joined before the master descriptor is
 * closed, since it uses that descriptor without the lock.
 */
#include "support/pty_pair.h"

#include <chrono>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <unistd.h>

namespace nrover::test {

PtyPair::PtyPair(int rows, int cols) {
    if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) < 0) {
        throw std::runtime_error("openpty failed");
    }
    resize(rows, cols);
    // Each stream gets its own duplicate, because fclose closes the descriptor under it and slave_
    // is closed separately.
    out_ = ::fdopen(::dup(slave_), "w");
    in_ = ::fdopen(::dup(slave_), "r");
}

PtyPair::~PtyPair() {
    {
        // The lock must be released before the join: readLoop takes the same mutex to see stop_.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    if (reader_.joinable()) reader_.join();
    if (out_ != nullptr) std::fclose(out_);
    if (in_ != nullptr) std::fclose(in_);
    ::close(slave_);
    if (master_ >= 0) ::close(master_);
}

void PtyPair::resize(int rows, int cols) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    ::ioctl(master_, TIOCSWINSZ, &size);
}

void PtyPair::type(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(master_, bytes.data(), bytes.size());
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void PtyPair::hangUp() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    if (reader_.joinable()) reader_.join();
    ::close(master_);
    master_ = -1;
}

void PtyPair::readLoop() {
    char buffer[4096];
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stop_) return;
        }
        pollfd ready{master_, POLLIN, 0};
        // The 10 ms limit brings the loop back to check stop_ even when nothing arrives.
        if (::poll(&ready, 1, 10) <= 0) continue;
        ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) return;
        std::lock_guard lock(mutex_);
        received_.append(buffer, static_cast<std::size_t>(n));
    }
}

std::string PtyPair::output() {
    if (!reader_.joinable() && master_ >= 0) reader_ = std::thread([this] { readLoop(); });
    // Quiet for 100 ms: the writes of one present() are long done by then.
    std::size_t seen = std::string::npos;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::lock_guard lock(mutex_);
        if (received_.size() == seen) break;
        seen = received_.size();
    }
    // Text and mark are taken under one lock, so bytes arriving meanwhile are neither lost nor
    // returned twice. If 12 bytes were taken and 20 have come, this returns the last 8.
    std::lock_guard lock(mutex_);
    std::string fresh = received_.substr(taken_);
    taken_ = received_.size();
    return fresh;
}

} // namespace nrover::test
