#include "platform/child_relay.h"

#include "platform/pending_send.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace nrover {

namespace {

// What is held for the program before the line is no longer read.
constexpr std::size_t holdCap = 64 * 1024;
constexpr std::size_t chunk = 4096;

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

} // namespace

ChildRelay::~ChildRelay() {
    closeFd(relayEnd_);
    closeFd(childEnd_);
}

int ChildRelay::open(std::string pending) {
    closeFd(relayEnd_);
    closeFd(childEnd_);
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) < 0) return -1;
    relayEnd_ = fds[0];
    childEnd_ = fds[1];
    ::fcntl(relayEnd_, F_SETFL, ::fcntl(relayEnd_, F_GETFL) | O_NONBLOCK);
    toChild_ = std::move(pending);
    lineGone_ = false;
    eofSent_ = false;
    return childEnd_;
}

bool ChildRelay::wantsLineData() const {
    return relayEnd_ >= 0 && toChild_.size() < holdCap;
}

void ChildRelay::fromLine(std::string_view data) {
    if (relayEnd_ >= 0) toChild_.append(data);
}

void ChildRelay::flush() {
    if (relayEnd_ >= 0 && sendPending(toChild_, [this](std::string_view bytes) {
                              return sendSomeToSocket(relayEnd_, bytes);
                          }) == SendState::failed)
        toChild_.clear(); // the program no longer reads
    endInputIfDue();
}

std::string ChildRelay::fromChild(std::size_t max) {
    std::string out;
    char buffer[chunk];
    while (relayEnd_ >= 0 && out.size() < max) {
        std::size_t want = std::min(sizeof buffer, max - out.size());
        // We hold the program's end too, so this never reads an end of stream.
        ssize_t n = ::recv(relayEnd_, buffer, want, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
}

void ChildRelay::lineGone() {
    lineGone_ = true;
    endInputIfDue();
}

void ChildRelay::endInputIfDue() {
    if (!lineGone_ || eofSent_ || relayEnd_ < 0 || !toChild_.empty()) return;
    ::shutdown(relayEnd_, SHUT_WR);
    eofSent_ = true;
}

ChildRelay::Leftovers ChildRelay::close() {
    Leftovers left;
    left.fromChild = fromChild(static_cast<std::size_t>(-1));
    // What we handed over and the program did not take still waits at its end.
    char buffer[chunk];
    while (childEnd_ >= 0) {
        ssize_t n = ::recv(childEnd_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        left.forChild.append(buffer, static_cast<std::size_t>(n));
    }
    left.forChild += toChild_;
    closeFd(relayEnd_);
    closeFd(childEnd_);
    toChild_.clear();
    return left;
}

} // namespace nrover
