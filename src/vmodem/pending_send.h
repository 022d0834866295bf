#pragma once
// Sending what is held for a non-blocking line: as much goes as the line takes
// now, the rest stays held for when it takes more.
#include <string>
#include <string_view>

namespace nrover {

enum class SendState {
    drained, // everything went
    blocked, // the line takes nothing more for now
    failed,  // the line is gone; what is held stays
};

// Hands the held bytes to sendSome until they are gone or it takes none, and
// drops from held what it took. sendSome(bytes) returns how many it took (>0),
// 0 when it would block, or less than 0 when the line has failed.
template <class Sender>
SendState sendPending(std::string& held, Sender&& sendSome) {
    while (!held.empty()) {
        const long n = sendSome(std::string_view(held));
        if (n <= 0) return n == 0 ? SendState::blocked : SendState::failed;
        held.erase(0, static_cast<std::size_t>(n));
    }
    return SendState::drained;
}

// One non-blocking send on a socket, as sendPending wants it: interrupted sends
// are retried, a full socket is 0 and any other error is -1. Never raises
// SIGPIPE.
long sendSomeToSocket(int fd, std::string_view bytes);

} // namespace nrover
