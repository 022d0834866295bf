#include "platform/terminal_keyboard.h"

#include "support/pty_pair.h"

#include <gtest/gtest.h>

#include <chrono>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace nrover {
namespace {

using test::PtyPair;

// Waits as the idle wait does until the typed bytes have reached the program
// side, then polls once.
std::string pollOnceReady(TerminalKeyboard& keyboard, int fd) {
    keyboard.waitingFor();
    pollfd ready{fd, POLLIN, 0};
    ::poll(&ready, 1, 1000);
    return keyboard.poll();
}

TEST(TerminalKeyboard, RawKeysFromTheTerminal) {
    PtyPair pty;
    termios before{};
    ::tcgetattr(pty.slaveFd(), &before);
    {
        TerminalKeyboard keyboard(pty.slaveFd());
        EXPECT_EQ(keyboard.readinessFd(), pty.slaveFd());
        EXPECT_EQ(keyboard.poll(), "");

        // No line end needed, nothing echoed, CR stays Enter.
        pty.type("x");
        EXPECT_EQ(pollOnceReady(keyboard, pty.slaveFd()), "x");
        pty.type("\r");
        EXPECT_EQ(pollOnceReady(keyboard, pty.slaveFd()), "\r");
        EXPECT_EQ(pty.output(), "");

        pty.type("\x1b[A");
        EXPECT_EQ(pollOnceReady(keyboard, pty.slaveFd()), extendedKey(scanUp));

        // A lone Esc: the poll does not wait for what may follow but says
        // when it will be Esc; a poll then gives it.
        pty.type("\x1b");
        EXPECT_EQ(pollOnceReady(keyboard, pty.slaveFd()), "");
        const std::int64_t settles = keyboard.settlesInMs();
        EXPECT_GT(settles, 0);
        EXPECT_LE(settles, KeyDecoder::escapeTimeoutMs);
        std::this_thread::sleep_for(std::chrono::milliseconds(settles));
        EXPECT_EQ(keyboard.poll(), "\x1b");
        EXPECT_EQ(keyboard.settlesInMs(), -1);

        // An arrow key whose bytes come apart is still the arrow, never Esc.
        pty.type("\x1b[");
        EXPECT_EQ(pollOnceReady(keyboard, pty.slaveFd()), "");
        EXPECT_GE(keyboard.settlesInMs(), 0);
        pty.type("B");
        EXPECT_EQ(pollOnceReady(keyboard, pty.slaveFd()), extendedKey(scanDown));
        EXPECT_EQ(keyboard.settlesInMs(), -1);
    }
    termios after{};
    ::tcgetattr(pty.slaveFd(), &after);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
}

// Polls back to back (a flooded line) may leave a key for a moment, but not
// for long; after a wait the next poll takes it at once.
TEST(TerminalKeyboard, BackToBackPollsStillTakeEveryKey) {
    PtyPair pty;
    TerminalKeyboard keyboard(pty.slaveFd());
    EXPECT_EQ(keyboard.poll(), "");
    pty.type("a");
    pollfd ready{pty.slaveFd(), POLLIN, 0};
    ASSERT_EQ(::poll(&ready, 1, 1000), 1);
    const auto start = std::chrono::steady_clock::now();
    std::string key;
    while (key.empty() && std::chrono::steady_clock::now() - start < std::chrono::seconds(1))
        key = keyboard.poll();
    EXPECT_EQ(key, "a");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));

    EXPECT_EQ(keyboard.poll(), "");
    pty.type("b");
    EXPECT_EQ(pollOnceReady(keyboard, pty.slaveFd()), "b");
}

TEST(TerminalKeyboard, NoKeysWithoutATerminal) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::write(fds[1], "x", 1);
    TerminalKeyboard keyboard(fds[0]);
    EXPECT_EQ(keyboard.readinessFd(), -1);
    EXPECT_EQ(keyboard.poll(), "");
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(TerminalKeyboard, HungUpTerminalStopsBeingWatched) {
    PtyPair pty;
    TerminalKeyboard keyboard(pty.slaveFd());
    pty.hangUp();
    // Else the idle wait would find it readable for ever and spin.
    EXPECT_EQ(keyboard.poll(), "");
    EXPECT_EQ(keyboard.readinessFd(), -1);
    EXPECT_EQ(keyboard.poll(), "");
}

} // namespace
} // namespace nrover
