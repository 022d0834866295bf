#include "vmodem/child_relay.h"

#include "vmodem/pending_send.h"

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

} // namespace

int ChildRelay::open(std::string pending) {
    relayEnd_.reset();
    childEnd_.reset();
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) < 0) return -1;
    relayEnd_.reset(fds[0]);
    childEnd_.reset(fds[1]);
    ::fcntl(relayEnd_.get(), F_SETFL, ::fcntl(relayEnd_.get(), F_GETFL) | O_NONBLOCK);
    toChild_ = std::move(pending);
    lineGone_ = false;
    eofSent_ = false;
    return childEnd_.get();
}

bool ChildRelay::wantsLineData() const {
    return relayEnd_.isOpen() && toChild_.size() < holdCap;
}

void ChildRelay::fromLine(std::string_view data) {
    if (relayEnd_.isOpen()) toChild_.append(data);
}

void ChildRelay::flush() {
    if (relayEnd_.isOpen() && sendPending(toChild_, [this](std::string_view bytes) {
                                  return sendSomeToSocket(relayEnd_.get(), bytes);
                              }) == SendState::failed)
        toChild_.clear(); // the program no longer reads
    endInputIfDue();
}

std::string ChildRelay::fromChild(std::size_t max) {
    std::string out;
    char buffer[chunk];
    while (relayEnd_.isOpen() && out.size() < max) {
        std::size_t want = std::min(sizeof buffer, max - out.size());
        // We hold the program's end too, so this never reads an end of stream.
        ssize_t n = ::recv(relayEnd_.get(), buffer, want, MSG_DONTWAIT);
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
    if (!lineGone_ || eofSent_ || !relayEnd_.isOpen() || !toChild_.empty()) return;
    ::shutdown(relayEnd_.get(), SHUT_WR);
    eofSent_ = true;
}

ChildRelay::Leftovers ChildRelay::close() {
    Leftovers left;
    left.fromChild = fromChild(static_cast<std::size_t>(-1));
    // What we handed over and the program did not take still waits at its end.
    char buffer[chunk];
    while (childEnd_.isOpen()) {
        ssize_t n = ::recv(childEnd_.get(), buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        left.forChild.append(buffer, static_cast<std::size_t>(n));
    }
    left.forChild += toChild_;
    relayEnd_.reset();
    childEnd_.reset();
    toChild_.clear();
    return left;
}

} // namespace nrover
