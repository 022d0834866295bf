/*
 * Moves bytes between a non-blocking descriptor and in-memory strings, with an optional telnet
 * layer between them. Input is read, passed through the link if there is one, and returned;
 * output, including the link's own answers, gathers in out_ until flush() writes it. Since
 * receive() and send() only queue output, the owner has to poll for writability and flush. End of
 * stream, errors and a wanted drop all lead through hangUp(), after which reads, sends and flushes
 * do nothing.
 */
#include "sim/caller_line.h"

#include "vmodem/telnet_link.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace nrover::sim {

namespace {
constexpr std::size_t outCap = 1024 * 1024;

// What the board's end performs, and what it lets the caller's terminal do.
TelnetLink::Agreement boardAgreement() {
    using T = TelnetLink;
    return T::Agreement::of({T::optBinary, T::optSga, T::optEcho},
                            {T::optBinary, T::optSga, T::optTtype, T::optNaws});
}
} // namespace

CallerLine::CallerLine(int fd, bool telnet) : fd_(fd) {
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    struct stat st {};
    // MSG_NOSIGNAL works only with ::send, which needs a socket, so flush() uses plain ::write on
    // a pty master.
    socket_ = ::fstat(fd_, &st) == 0 && S_ISSOCK(st.st_mode);
    if (telnet) {
        link_ = std::make_unique<TelnetLink>(boardAgreement());
        link_->start();
        out_ = link_->takeOutgoing();
    }
}

CallerLine::~CallerLine() {
    hangUp();
}

short CallerLine::pollEvents(bool wantInput) const {
    short events = 0;
    if (wantInput) events |= POLLIN;
    if (queued() != 0) events |= POLLOUT;
    return events;
}

std::size_t CallerLine::queued() const {
    // Bytes still inside the link count as well, or pollEvents() would not ask for POLLOUT on
    // their account.
    return out_.size() + (link_ ? link_->outgoingSize() : 0);
}

void CallerLine::keepReceived(std::size_t limit) {
    receivedLimit_ = limit;
}

std::string CallerLine::takeReceived() {
    receivedLimit_ = 0;
    return std::exchange(received_, {});
}

std::string CallerLine::receive(std::size_t max) {
    std::string data;
    char buffer[4096];
    while (fd_ >= 0 && data.size() < max) {
        ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n > 0) {
            std::string_view got(buffer, static_cast<std::size_t>(n));
            // The copy is taken before the link sees the bytes. With a limit of 10 and 8 bytes
            // kept, a read of 5 adds 2.
            if (received_.size() < receivedLimit_)
                received_.append(got.substr(0, receivedLimit_ - received_.size()));
            if (link_) {
                link_->receive(got, data);
                out_ += link_->takeOutgoing(); // answers to the caller's negotiation
            } else {
                data.append(got);
            }
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        // Reached at end of stream (n is 0) or on a real error; what was read before is still
        // returned.
        hangUp();
    }
    return data;
}

void CallerLine::send(std::string_view data) {
    if (fd_ < 0 || out_.size() >= outCap) return;
    if (link_) {
        link_->send(data);
        link_->idle(); // each send is whole: a CR at its end is a bare CR
        out_ += link_->takeOutgoing();
    } else {
        out_.append(data);
    }
}

void CallerLine::flush() {
    if (link_ && fd_ >= 0 && out_.size() < outCap) out_ += link_->takeOutgoing();
    while (fd_ >= 0 && !out_.empty()) {
        // A caller that has gone must not cost us a SIGPIPE.
        ssize_t n = socket_ ? ::send(fd_, out_.data(), out_.size(), MSG_NOSIGNAL)
                            : ::write(fd_, out_.data(), out_.size());
        if (n > 0) {
            out_.erase(0, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        hangUp();
    }
}

void CallerLine::hangUp() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    out_.clear();
    // Taking and dropping the link's bytes brings its share of queued() to 0 as well.
    if (link_) link_->takeOutgoing();
}

bool CallerLine::binary() const {
    return !link_ || (link_->binaryIn() && link_->binaryOut());
}

} // namespace nrover::sim
