/*
 * Gives sendPending its sender for a socket.
 */
#include "vmodem/pending_send.h"

#include <sys/socket.h>

#include <cerrno>

namespace nrover {

long sendSomeToSocket(int fd, std::string_view bytes) {
    while (true) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) return static_cast<long>(n);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
        // A send of zero bytes lands here too, so bytes must not be empty; sendPending passes
        // none.
        return -1;
    }
}

} // namespace nrover
