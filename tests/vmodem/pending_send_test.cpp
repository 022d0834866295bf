#include "vmodem/pending_send.h"

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace nrover {
namespace {

// A line that takes up to `room` bytes in pieces of at most three, then blocks
// (or fails).
TEST(PendingSend, KeepsWhatTheLineDidNotTake) {
    struct Case {
        std::size_t room;
        long whenFull;
        SendState state;
        std::string left;
    };
    const Case cases[] = {
        {10, 0, SendState::drained, ""},
        {4, 0, SendState::blocked, "efgh"},
        {4, -1, SendState::failed, "efgh"},
        {0, -1, SendState::failed, "abcdefgh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.room);
        std::string held = "abcdefgh";
        std::string line;
        SendState state = sendPending(held, [&](std::string_view bytes) -> long {
            std::size_t n = std::min({bytes.size(), std::size_t{3}, c.room - line.size()});
            if (n == 0) return c.whenFull;
            line.append(bytes.substr(0, n));
            return static_cast<long>(n);
        });
        EXPECT_EQ(state, c.state);
        EXPECT_EQ(held, c.left);
        EXPECT_EQ(line + held, "abcdefgh");
    }
}

TEST(PendingSend, SocketFullAndSocketGone) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    auto toPeer = [&](std::string_view bytes) { return sendSomeToSocket(fds[0], bytes); };
    std::string held = "hello";
    EXPECT_EQ(sendPending(held, toPeer), SendState::drained);
    char buffer[8] = {};
    EXPECT_EQ(::recv(fds[1], buffer, sizeof buffer, 0), 5);

    held.assign(8 * 1024 * 1024, 'x'); // more than any socket buffer
    EXPECT_EQ(sendPending(held, toPeer), SendState::blocked);
    EXPECT_FALSE(held.empty());

    ::close(fds[1]);
    EXPECT_EQ(sendPending(held, toPeer), SendState::failed); // and no SIGPIPE
    ::close(fds[0]);
}

} // namespace
} // namespace nrover
