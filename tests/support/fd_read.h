#pragma once
// Reads what a test's peer wrote to a descriptor: up to count bytes, giving up
// after a second without any.
#include <poll.h>
#include <string>
#include <unistd.h>

namespace nrover::test {

inline std::string readUpTo(int fd, std::size_t count) {
    std::string got;
    while (got.size() < count) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 1000) != 1) break;
        char buf[256];
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
}

} // namespace nrover::test
