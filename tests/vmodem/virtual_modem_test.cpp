#include "vmodem/virtual_modem.h"

#include "platform/program_error.h"
#include "support/held_name_server.h"
#include "vmodem/telnet_link.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <utility>

namespace nrover {
namespace {

using namespace std::string_literals;
using Clock = std::chrono::steady_clock;
constexpr int patienceMs = 5000;
const std::string portCom1 = "COM1:2400,N,8,1";

int msLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// A listening socket on a loopback port of its own.
class Listener {
public:
    Listener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        EXPECT_EQ(::listen(fd_, 4), 0);
        socklen_t length = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &length);
        port_ = ntohs(addr.sin_port);
    }
    ~Listener() { ::close(fd_); }
    int port() const { return port_; }
    // The next connection, or -1 when none comes.
    int accept() {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, patienceMs) != 1) return -1;
        return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

// A loopback port that nothing listens on.
int closedPort() {
    Listener gone;
    return gone.port();
}

// Reads the peer until want has come (or the stream ends, or patience runs out).
std::string peerReadUntil(int fd, const std::string& want) {
    std::string got;
    auto deadline = Clock::now() + std::chrono::milliseconds(patienceMs);
    while (got.find(want) == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, msLeft(deadline)) != 1) break;
        char buffer[4096];
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

// True when the peer sees the end of the stream.
bool peerSeesClose(int fd) {
    auto deadline = Clock::now() + std::chrono::milliseconds(patienceMs);
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, msLeft(deadline)) != 1) return false;
        char buffer[4096];
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return true;
    }
}

void peerSend(int fd, const std::string& bytes) {
    ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
}

// Reads the modem as the program does, idling on readinessFd() in between.
// Fails when the descriptor stays quiet although the text has not come (the
// caller left asleep), and when it keeps waking with nothing to read (a spin).
std::string readUntil(SerialPort& modem, const std::string& want) {
    std::string got;
    auto deadline = Clock::now() + std::chrono::milliseconds(patienceMs);
    int emptyWakes = 0;
    while (got.find(want) == std::string::npos) {
        if (std::size_t n = modem.available()) {
            got += modem.read(n);
            emptyWakes = 0;
            continue;
        }
        if (++emptyWakes > 50) {
            ADD_FAILURE() << "readiness set with nothing to read, waiting for [" << want << "]";
            break;
        }
        pollfd p{modem.readinessFd(), POLLIN, 0};
        if (p.fd < 0 || ::poll(&p, 1, msLeft(deadline)) != 1) {
            ADD_FAILURE() << "no readiness while waiting for [" << want << "], got [" << got << "]";
            break;
        }
    }
    return got;
}

std::string dialCommand(const std::string& target) {
    return "ATDT" + target + "\r";
}
std::string loopback(int port) {
    return "127.0.0.1:" + std::to_string(port);
}

// The board's answers to our binary offers, and our offers as they travel.
const std::string agreeBinary = "\xFF\xFD\x00\xFF\xFB\x00"s;
const std::string binaryOffers = "\xFF\xFB\x00\xFF\xFD\x00"s;

// A connected modem and the board's end of the line.
struct Call {
    Listener listener;
    VirtualModem modem;
    int peer = -1;

    explicit Call(bool telnet = true, TimeSource now = {}, const char* setUp = "ATE0\r")
        : modem(telnet, connectTcp, std::move(now)) {
        modem.open(portCom1);
        modem.send(setUp);
        modem.send(dialCommand(loopback(listener.port())));
        peer = listener.accept();
        EXPECT_GE(peer, 0);
        if (telnet) peerSend(peer, agreeBinary); // else CONNECT waits two seconds for it
        readUntil(modem, "CONNECT 2400\r\n");
    }
    ~Call() {
        if (peer >= 0) ::close(peer);
    }
};

// Each failed dial says why, beside the result word the dialer acts on.
TEST(VirtualModem, DialResults) {
    Listener board;
    const std::string refusedAt = loopback(closedPort());
    struct Case {
        const char* what;
        std::string port;
        std::string target;
        std::string result;
        std::string reason;
        bool permanent = false; // no redial can mend it
    };
    const Case cases[] = {
        {"answers", portCom1, loopback(board.port()), "\r\nCONNECT 2400\r\n", ""},
        {"speed from the port", "COM2:9600,N,8,1", loopback(board.port()), "\r\nCONNECT 9600\r\n",
         ""},
        {"by name", portCom1, "localhost:" + std::to_string(board.port()), "\r\nCONNECT 2400\r\n",
         ""},
        {"refused", portCom1, refusedAt, "\r\nBUSY\r\n", "Connection refused by " + refusedAt},
        {"name does not resolve", portCom1, "nonexistent.invalid", "\r\nNO CARRIER\r\n",
         "Host 'nonexistent.invalid' not found", true},
        // Not an address at all: refused at once, naming the field.
        {"nothing to dial", portCom1, "", "\r\nERROR\r\n", "Bad address '': empty address", true},
        {"port not a number", portCom1, "127.0.0.1:notaport", "\r\nERROR\r\n",
         "Bad address '127.0.0.1:notaport': port is not a number", true},
        {"port 0", portCom1, "127.0.0.1:0", "\r\nERROR\r\n",
         "Bad address '127.0.0.1:0': port out of range 1-65535", true},
        {"port 99999", portCom1, "127.0.0.1:99999", "\r\nERROR\r\n",
         "Bad address '127.0.0.1:99999': port out of range 1-65535", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Raw: the board here never answers telnet, whose CONNECT is tested below.
        VirtualModem modem(false);
        modem.open(c.port);
        std::string command = dialCommand(c.target);
        modem.send(command);
        EXPECT_EQ(readUntil(modem, c.result), command + c.result);
        EXPECT_EQ(modem.hasConnection(), c.result.find("CONNECT") != std::string::npos);
        EXPECT_EQ(modem.takeReason(), (PortReason{c.reason, c.permanent}));
        EXPECT_EQ(modem.takeReason(), PortReason{}); // taking it clears it
    }
}

TEST(VirtualModem, DescriptionsThePortDoesNotTake) {
    VirtualModem modem(true);
    for (const char* description : {"COM1:1920,N,8,1", "COM1:,N,8,1", "COM1", "COM3:2400,N,8,1",
                                    "COM1:2400,E,7,1", "LPT1:2400,N,8,1"}) {
        SCOPED_TRACE(description);
        EXPECT_THROW(modem.open(description), ProgramError);
        EXPECT_FALSE(modem.isOpen());
    }
    EXPECT_THROW(modem.send("AT\r"), ProgramError);
}

// A dial that never completes, on a clock the test moves.
class SilentLine : public DialAttempt {
public:
    State check() override { return State::pending; }
    int waitFd() const override { return -1; }
    int takeSocket() override { return -1; }
};

TEST(VirtualModem, CarrierWaitAndAbandonedDial) {
    std::int64_t nowMs = 0;
    VirtualModem modem(
        true, [](const DialRequest&) { return std::make_unique<SilentLine>(); },
        [&] { return nowMs; });
    modem.open(portCom1);
    modem.send("ATE0 S7=45\r");
    EXPECT_EQ(modem.read(modem.available()), "ATE0 S7=45\r\r\nOK\r\n");

    modem.send("ATDTbbs.example.org\r\n"); // the line feed does not abandon the dial
    nowMs = 44999;
    EXPECT_EQ(modem.available(), 0u);
    nowMs = 45000;
    EXPECT_EQ(modem.read(modem.available()), "\r\nNO CARRIER\r\n");
    EXPECT_EQ(modem.takeReason(), PortReason{"No answer from bbs.example.org:23 within 45 s"});

    // a key pressed while dialling gives the dial up, and is not a command
    modem.send("ATDTbbs.example.org\r");
    modem.send("x");
    EXPECT_EQ(modem.read(modem.available()), "\r\nNO CARRIER\r\n");
    EXPECT_EQ(modem.takeReason(), PortReason{}); // the user's own doing needs no reason
    nowMs = 200000;
    EXPECT_EQ(modem.available(), 0u);
}

// A connect that completes a little later: its descriptor (a full pipe) turns
// writable when the test drains it, and then the line is one end of a socket pair.
class SlowLine : public DialAttempt {
public:
    SlowLine() {
        EXPECT_EQ(::pipe2(pipe_, O_NONBLOCK | O_CLOEXEC), 0);
        char fill[4096] = {};
        while (::write(pipe_[1], fill, sizeof fill) > 0) {}
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, line_), 0);
    }
    ~SlowLine() override {
        for (int fd : {pipe_[0], pipe_[1], line_[0], line_[1]})
            if (fd >= 0) ::close(fd);
    }
    State check() override {
        pollfd p{pipe_[1], POLLOUT, 0};
        return ::poll(&p, 1, 0) == 1 ? State::connected : State::pending;
    }
    int waitFd() const override { return pipe_[1]; }
    int takeSocket() override { return std::exchange(line_[0], -1); }
    int drainFd() const { return pipe_[0]; }
    int takePeer() { return std::exchange(line_[1], -1); }

private:
    int pipe_[2] = {-1, -1};
    int line_[2] = {-1, -1};
};

TEST(VirtualModem, ConnectCompletionWakesTheIdleCaller) {
    SlowLine* attempt = nullptr;
    int peer = -1;
    VirtualModem modem(false, [&](const DialRequest&) {
        auto line = std::make_unique<SlowLine>();
        attempt = line.get();
        peer = line->takePeer();
        return line;
    });
    modem.open(portCom1);
    modem.send("ATE0DTbbs\r");
    ASSERT_NE(attempt, nullptr);
    EXPECT_EQ(modem.read(modem.available()), "ATE0DTbbs\r");
    EXPECT_EQ(modem.available(), 0u);
    std::thread completer([fd = attempt->drainFd()] {
        ::poll(nullptr, 0, 100);
        char buffer[4096];
        while (::read(fd, buffer, sizeof buffer) > 0) {}
    });
    EXPECT_EQ(readUntil(modem, "CONNECT"), "\r\nCONNECT 2400\r\n");
    completer.join();
    ::close(peer);
}

// Two lines of one session: the one whose name server is slow shows nothing
// and holds nothing while the other calls; its answer wakes it, and it calls.
TEST(VirtualModem, ASlowNameHoldsOnlyItsOwnDial) {
    Listener board;
    HeldNameServer server;
    VirtualModem slow(false, tcpConnector(server.resolver()));
    VirtualModem quick(false);
    slow.open(portCom1);
    quick.open(portCom1);
    const std::string slowDial = dialCommand("bbs.example.org:" + std::to_string(board.port()));
    slow.send(slowDial);
    EXPECT_EQ(server.asked(), "bbs.example.org");
    EXPECT_EQ(slow.read(slow.available()), slowDial);

    const std::string quickDial = dialCommand(loopback(board.port()));
    quick.send(quickDial);
    EXPECT_EQ(readUntil(quick, "CONNECT 2400\r\n"), quickDial + "\r\nCONNECT 2400\r\n");
    pollfd p{slow.readinessFd(), POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 20), 0);
    EXPECT_EQ(slow.available(), 0u);

    server.release();
    EXPECT_EQ(readUntil(slow, "CONNECT 2400\r\n"), "\r\nCONNECT 2400\r\n");
    EXPECT_TRUE(slow.hasConnection());
    for (int i = 0; i < 2; ++i) {
        const int peer = board.accept();
        EXPECT_GE(peer, 0);
        ::close(peer);
    }
}

// A name that no server knows, and a dial given up while its name is looked up.
TEST(VirtualModem, NameLookupFailsOrIsGivenUp) {
    HeldNameServer server;
    VirtualModem modem(false, tcpConnector(server.resolver()));
    modem.open(portCom1);
    modem.send("ATE0\r");
    EXPECT_EQ(readUntil(modem, "OK\r\n"), "ATE0\r\r\nOK\r\n");
    modem.send(dialCommand("gone.example.org"));
    EXPECT_EQ(server.asked(), "gone.example.org");
    modem.send("x"); // a key gives the dial up at once, the name server still thinking
    EXPECT_EQ(readUntil(modem, "NO CARRIER\r\n"), "\r\nNO CARRIER\r\n");
    EXPECT_FALSE(modem.hasConnection());

    HeldNameServer unknowing;
    VirtualModem again(false, tcpConnector(unknowing.resolver()));
    again.open(portCom1);
    again.send(dialCommand("gone.example.org"));
    unknowing.release(true);
    EXPECT_EQ(readUntil(again, "NO CARRIER\r\n"),
              dialCommand("gone.example.org") + "\r\nNO CARRIER\r\n");
    EXPECT_EQ(again.takeReason(), (PortReason{"Host 'gone.example.org' not found", true}));
}

TEST(VirtualModem, RemoteCloseIsNoCarrier) {
    Call call;
    peerSend(call.peer, "bye\r\n");
    ::close(call.peer);
    call.peer = -1;
    EXPECT_EQ(readUntil(call.modem, "NO CARRIER"), "bye\r\n\r\nNO CARRIER\r\n");
    EXPECT_FALSE(call.modem.hasConnection());
    call.modem.send("ATH0\r");
    EXPECT_EQ(call.modem.read(call.modem.available()), "\r\nOK\r\n");
}

// The guard time is S12's, here set to the second a modem on a telephone line
// has by default.
TEST(VirtualModem, EscapeNeedsTheGuardTime) {
    std::int64_t nowMs = 0;
    Call call(
        true, [&] { return nowMs; }, "ATE0S12=50\r");

    // "+++" and more within the second is data
    call.modem.send("+++");
    nowMs += 999;
    call.modem.send("more");
    EXPECT_NE(peerReadUntil(call.peer, "+++more").find("+++more"), std::string::npos);

    call.modem.send("+++");
    nowMs += 999;
    EXPECT_EQ(call.modem.available(), 0u);
    nowMs += 1;
    EXPECT_EQ(call.modem.read(call.modem.available()), "\r\nOK\r\n");
    EXPECT_TRUE(call.modem.hasConnection());

    // back online, and out again to hang up
    call.modem.send("ATO\r");
    EXPECT_EQ(call.modem.read(call.modem.available()), "\r\nCONNECT 2400\r\n");
    call.modem.send("back");
    EXPECT_NE(peerReadUntil(call.peer, "back").find("back"), std::string::npos);
    call.modem.send("+++");
    nowMs += 1000;
    call.modem.send("ATE1H0\r");
    EXPECT_EQ(call.modem.read(call.modem.available()), "\r\nOK\r\n\r\nOK\r\n");
    EXPECT_TRUE(peerSeesClose(call.peer));
    EXPECT_FALSE(call.modem.hasConnection());
    call.modem.send("ATO\r");
    EXPECT_EQ(call.modem.read(call.modem.available()), "ATO\r\r\nNO CARRIER\r\n");
}

// On the real clock the caller sleeping on readinessFd() is woken for the OK,
// after the modem's own short guard time, which is also the pause it asks for
// after the escape. Its other steps need no pause.
TEST(VirtualModem, EscapeWakesTheIdleCaller) {
    using Step = SerialPort::ModemStep;
    const std::int64_t guardMs = VirtualModem::guardTime * 20;
    Call call;
    EXPECT_EQ(call.modem.pauseAfter(Step::setUp), 0);
    EXPECT_EQ(call.modem.pauseAfter(Step::command), 0);
    EXPECT_EQ(call.modem.pauseAfter(Step::escape), 0) << "no escape made";
    auto start = Clock::now();
    call.modem.send("+++");
    const std::int64_t asked = call.modem.pauseAfter(Step::escape);
    EXPECT_GT(asked, guardMs - 20);
    EXPECT_LE(asked, guardMs);
    EXPECT_EQ(readUntil(call.modem, "OK"), "\r\nOK\r\n");
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    // The guard time is kept (within the clocks' granularity) ...
    EXPECT_GE(took.count(), guardMs - 20);
    EXPECT_LT(took.count(), guardMs + 900); // ... and the caller is woken by it, not by chance
    EXPECT_EQ(call.modem.pauseAfter(Step::escape), 0) << "in command mode";
}

TEST(VirtualModem, CommandEcho) {
    VirtualModem modem(true);
    modem.open(portCom1);
    modem.send("AT\r");
    EXPECT_EQ(modem.read(modem.available()), "AT\r\r\nOK\r\n");
    modem.send("ATE0\r");
    EXPECT_EQ(modem.read(modem.available()), "ATE0\r\r\nOK\r\n");
    modem.send("AT\r");
    EXPECT_EQ(modem.read(modem.available()), "\r\nOK\r\n");
}

TEST(VirtualModem, IacBytesBothWays) {
    struct Case {
        bool telnet;
        std::string fromBoard; // as it travels
        std::string read;      // what the program reads
        std::string sent;      // what the program sends
        std::string onWire;    // what the board gets
    };
    const Case cases[] = {
        {true,
         "A\xFF\xFF"
         "B",
         "A\xFF"
         "B",
         "C\xFF"
         "D",
         "C\xFF\xFF"
         "D"},
        {false,
         "A\xFF\xFF"
         "B",
         "A\xFF\xFF"
         "B",
         "C\xFF"
         "D",
         "C\xFF"
         "D"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.telnet ? "telnet" : "raw");
        Call call(c.telnet);
        peerSend(call.peer, c.fromBoard + "|");
        EXPECT_EQ(readUntil(call.modem, "|"), c.read + "|");
        call.modem.send(c.sent + "|");
        std::string wire = peerReadUntil(call.peer, c.onWire + "|");
        EXPECT_NE(wire.find(c.onWire + "|"), std::string::npos);
    }
}

// The board's telnet commands are answered and never read, even cut in two.
TEST(VirtualModem, TelnetCommandSplitOverReads) {
    Call call;
    peerSend(call.peer, "X\xFF");
    EXPECT_EQ(readUntil(call.modem, "X"), "X");
    EXPECT_EQ(call.modem.available(), 0u);
    peerSend(call.peer, std::string("\xFB\x01", 2) + "Y");
    EXPECT_EQ(readUntil(call.modem, "Y"), "Y");
    const std::string doEcho = "\xFF\xFD\x01"; // the board may echo
    EXPECT_NE(peerReadUntil(call.peer, doEcho).find(doEcho), std::string::npos);
}

TEST(VirtualModem, ReopenKeepsTheConnection) {
    Call call;
    peerSend(call.peer, "early|");
    pollfd arrival{call.modem.readinessFd(), POLLIN, 0};
    ASSERT_EQ(::poll(&arrival, 1, patienceMs), 1);
    EXPECT_EQ(call.modem.available(), 6u);
    call.modem.close();
    peerSend(call.peer, "later|");
    call.modem.open(portCom1);
    EXPECT_TRUE(call.modem.hasConnection());
    // what waited in the port is gone; what was still on the line is not
    EXPECT_EQ(readUntil(call.modem, "later|"), "later|");
    call.modem.send("hi|");
    EXPECT_NE(peerReadUntil(call.peer, "hi|").find("hi|"), std::string::npos);
}

// Runs a command with the line as its standard input and output, as the
// command runner does, and relays until it ends.
int runOnLine(SerialPort& line, const char* command, const char* directory = nullptr) {
    int fd = line.beginChild();
    EXPECT_GE(fd, 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fd, 0);
        ::dup2(fd, 1);
        if (directory != nullptr && ::chdir(directory) != 0) ::_exit(126);
        ::execl("/bin/sh", "sh", "-c", command, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    auto deadline = Clock::now() + std::chrono::seconds(30);
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ADD_FAILURE() << command << " did not end";
            break;
        }
        line.serviceChild(20);
    }
    line.endChild();
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(VirtualModem, ChildExchangesBytesThroughTelnet) {
    Call call;
    // unread text on the line is the start of what the child reads
    peerSend(call.peer, "hel");
    pollfd arrival{call.modem.readinessFd(), POLLIN, 0};
    ASSERT_EQ(::poll(&arrival, 1, patienceMs), 1);
    ASSERT_EQ(call.modem.available(), 3u);
    std::thread board([&] { peerSend(call.peer, "lo\xFF\xFF"); });
    // six data bytes back, then a mark
    EXPECT_EQ(runOnLine(call.modem, "head -c 6; printf '<done>'"), 0);
    board.join();
    std::string wire = peerReadUntil(call.peer, "<done>");
    EXPECT_NE(wire.find("hello\xFF\xFF<done>"), std::string::npos);
    // and the program has the line back
    call.modem.send("after|");
    EXPECT_NE(peerReadUntil(call.peer, "after|").find("after|"), std::string::npos);
}

// What the child leaves unread is still the program's to read, as it would
// stay in a tty's input: the board's next words after a transfer are not lost.
TEST(VirtualModem, WhatTheChildDidNotReadStaysForTheProgram) {
    Call call;
    peerSend(call.peer, "abcdef|rest|");
    for (int i = 0; i < 100 && call.modem.available() < 12; ++i)
        ::poll(nullptr, 0, 10);
    ASSERT_EQ(call.modem.available(), 12u);
    // dd takes exactly the three bytes it asks for
    EXPECT_EQ(runOnLine(call.modem, "dd bs=1 count=3 of=/dev/null 2>/dev/null"), 0);
    EXPECT_EQ(readUntil(call.modem, "rest|"), "def|rest|");
}

TEST(VirtualModem, RemoteCloseEndsTheChildsInput) {
    Call call;
    std::thread board([&] {
        peerSend(call.peer, "abc");
        ::close(call.peer);
        call.peer = -1;
    });
    EXPECT_EQ(runOnLine(call.modem, "cat >/dev/null"), 0);
    board.join();
    call.modem.close();
    call.modem.open(portCom1);
    EXPECT_EQ(readUntil(call.modem, "NO CARRIER"), "\r\nNO CARRIER\r\n");
}

// A close that comes just before the child starts: the child sees its input
// end, and the loss is the program's to hear afterwards, not the child's text.
TEST(VirtualModem, RemoteCloseJustBeforeTheChildIsHeardAfterIt) {
    Call call;
    ::close(call.peer);
    call.peer = -1;
    pollfd closed{call.modem.readinessFd(), POLLIN, 0};
    ASSERT_EQ(::poll(&closed, 1, patienceMs), 1);
    EXPECT_EQ(runOnLine(call.modem, "test \"$(cat)\" = ''"), 0) << "the child read something";
    EXPECT_EQ(readUntil(call.modem, "NO CARRIER"), "\r\nNO CARRIER\r\n");
}

TEST(VirtualModem, ChildWithoutALineSeesItsInputEnd) {
    VirtualModem modem(true);
    modem.open(portCom1);
    EXPECT_EQ(runOnLine(modem, "cat >/dev/null"), 0);
}

// The board's side of a transfer: rz on a socket pair, relayed through telnet.
class BoardReceiver {
public:
    BoardReceiver(int peer, const std::string& directory) : peer_(peer) {
        int fds[2];
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(fds[1], 0);
            ::dup2(fds[1], 1);
            if (::chdir(directory.c_str()) != 0) ::_exit(126);
            ::execlp("rz", "rz", "-q", "-y", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        pair_ = fds[0];
        relay_ = std::thread([this] { relay(); });
    }
    // rz's exit status.
    int finish() {
        int status = 0;
        auto deadline = Clock::now() + std::chrono::seconds(30);
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                break;
            }
            ::poll(nullptr, 0, 20);
        }
        stop_ = true;
        relay_.join();
        ::close(pair_);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    void relay() {
        TelnetLink link;
        link.start();
        std::string toPeer = link.takeOutgoing();
        while (!stop_) {
            if (!toPeer.empty()) {
                ::send(peer_, toPeer.data(), toPeer.size(), MSG_NOSIGNAL);
                toPeer.clear();
            }
            pollfd fds[2] = {{peer_, POLLIN, 0}, {pair_, POLLIN, 0}};
            if (::poll(fds, 2, 20) <= 0) continue;
            char buffer[4096];
            if (fds[0].revents & POLLIN) {
                ssize_t n = ::recv(peer_, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                std::string data;
                link.receive(std::string_view(buffer, static_cast<std::size_t>(n)), data);
                ::send(pair_, data.data(), data.size(), MSG_NOSIGNAL);
                toPeer += link.takeOutgoing();
            }
            if (fds[1].revents & POLLIN) {
                ssize_t n = ::recv(pair_, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                link.send(std::string_view(buffer, static_cast<std::size_t>(n)));
                toPeer += link.takeOutgoing();
            }
        }
    }

    int peer_;
    int pair_ = -1;
    pid_t pid_ = -1;
    std::thread relay_;
    std::atomic<bool> stop_{false};
};

TEST(VirtualModem, ZmodemTransferThroughTelnet) {
    if (std::system("command -v sz >/dev/null && command -v rz >/dev/null") != 0)
        GTEST_SKIP() << "lrzsz not installed";
    namespace fs = std::filesystem;
    fs::path root = fs::temp_directory_path() / ("nrover-vmodem-" + std::to_string(::getpid()));
    fs::create_directories(root / "sent");
    fs::create_directories(root / "received");

    // every byte value, IAC and CR NUL and "+++" among them
    std::string content;
    std::mt19937 random(7);
    for (int i = 0; i < 40000; ++i)
        content += static_cast<char>(random() & 0xFF);
    content += std::string("+++\r\0\xFF\xFF+++", 10);
    std::ofstream(root / "sent" / "PACKET.QWK", std::ios::binary) << content;

    Call call;
    BoardReceiver board(call.peer, (root / "received").string());
    std::string command = "sz -q " + (root / "sent" / "PACKET.QWK").string();
    EXPECT_EQ(runOnLine(call.modem, command.c_str()), 0);
    EXPECT_EQ(board.finish(), 0);

    std::ifstream in(root / "received" / "PACKET.QWK", std::ios::binary);
    std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got.size(), content.size());
    EXPECT_TRUE(got == content);
    fs::remove_all(root);
}

// What the modem hands out within ms milliseconds, idling on readinessFd().
std::string readFor(SerialPort& modem, int ms) {
    std::string got;
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (msLeft(deadline) > 0) {
        if (std::size_t n = modem.available()) {
            got += modem.read(n);
            continue;
        }
        pollfd p{modem.readinessFd(), POLLIN, 0};
        ::poll(&p, 1, msLeft(deadline));
    }
    return got;
}

// A board that answers our binary offers late: CONNECT waits for both
// answers while the board sends nothing else, so the first CR goes out
// binary, without the NUL that a board in binary would take as data.
TEST(VirtualModem, ConnectWaitsForTheBinaryAnswers) {
    std::int64_t nowMs = 0; // held still: only the answers can settle it
    Listener board;
    VirtualModem modem(true, connectTcp, [&] { return nowMs; });
    modem.open(portCom1);
    modem.send("ATE0DT" + loopback(board.port()) + "\r");
    EXPECT_EQ(modem.read(modem.available()), "ATE0DT" + loopback(board.port()) + "\r");
    int peer = board.accept();
    ASSERT_GE(peer, 0);
    EXPECT_NE(peerReadUntil(peer, binaryOffers).find(binaryOffers), std::string::npos);
    peerSend(peer, agreeBinary.substr(0, 3));
    EXPECT_EQ(readFor(modem, 200), "");
    peerSend(peer, agreeBinary.substr(3) + "Welcome");
    EXPECT_EQ(readUntil(modem, "Welcome"), "\r\nCONNECT 2400\r\nWelcome");
    modem.send("JOHN\r|");
    EXPECT_NE(peerReadUntil(peer, "JOHN\r|").find("JOHN\r|"), std::string::npos);
    ::close(peer);
}

// A connected modem whose board has not answered its offers, on a clock the
// test moves.
struct SettlingCall {
    std::int64_t nowMs = 0;
    Listener board;
    VirtualModem modem{true, connectTcp, [this] { return nowMs; }};
    int peer = -1;

    SettlingCall() {
        modem.open(portCom1);
        modem.send("ATE0DT" + loopback(board.port()) + "\r");
        modem.read(modem.available());
        peer = board.accept();
        EXPECT_GE(peer, 0);
        peerReadUntil(peer, binaryOffers);
    }
    ~SettlingCall() {
        if (peer >= 0) ::close(peer);
    }
    // The board sends bytes, and the modem takes them in: what the program
    // can read then.
    std::string boardSends(const std::string& bytes) {
        peerSend(peer, bytes);
        pollfd p{modem.readinessFd(), POLLIN, 0};
        EXPECT_EQ(::poll(&p, 1, patienceMs), 1);
        return modem.read(modem.available());
    }
    std::string at(std::int64_t ms) {
        nowMs = ms;
        return modem.read(modem.available());
    }
};

const std::string connect2400 = "\r\nCONNECT 2400\r\n";
const std::string telnetNop = "\xFF\xF1"s;

// The wait for the answers lasts only while the board sends nothing but
// telnet commands: its first data byte ends it, and so does a pause of 200 ms
// without a byte, or two seconds of commands.
TEST(VirtualModem, ConnectAtTheBoardsFirstDataOrItsSilence) {
    {
        SCOPED_TRACE("the first data byte");
        SettlingCall call;
        EXPECT_EQ(call.boardSends(telnetNop + "FIRST NAME? "), connect2400 + "FIRST NAME? ");
    }
    {
        SCOPED_TRACE("200 ms of silence, then 200 ms after each command");
        SettlingCall call;
        EXPECT_EQ(call.at(150), "");
        EXPECT_EQ(call.boardSends(telnetNop), "");
        EXPECT_EQ(call.at(349), "");
        EXPECT_EQ(call.at(350), connect2400);
    }
    {
        SCOPED_TRACE("commands without end, for two seconds");
        SettlingCall call;
        for (std::int64_t ms = 150; ms < 2000; ms += 150) {
            EXPECT_EQ(call.at(ms), "");
            EXPECT_EQ(call.boardSends(telnetNop), "");
        }
        EXPECT_EQ(call.at(1999), "");
        EXPECT_EQ(call.at(2000), connect2400);
    }
}

// The rules for a line that is not binary: a bare CR goes out as CR NUL, a
// CR LF split over two sends stays CR LF, and a CR that ends the last send
// goes out with its NUL once the program waits, which it wakes for.
TEST(VirtualModem, CarriageReturnsOnALineThatIsNotBinary) {
    SettlingCall call;
    EXPECT_EQ(call.at(200), connect2400);
    call.modem.send("\r|");
    EXPECT_NE(peerReadUntil(call.peer, "\r\0|"s).find("\r\0|"s), std::string::npos);
    call.modem.send("AB\r");
    call.modem.send("\nC\r");
    pollfd p{call.modem.readinessFd(), POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, patienceMs), 1);
    EXPECT_EQ(call.modem.available(), 0u);
    EXPECT_EQ(peerReadUntil(call.peer, "C\r\0"s), "AB\r\nC\r\0"s);
}

// A board that sends telnet commands without end: every look at the line is
// bounded, so the program gets control back while the flood goes on, and the
// requests it refuses are answered once.
TEST(VirtualModem, NegotiationFloodHandsControlBack) {
    Call call;
    peerReadUntil(call.peer, binaryOffers);
    constexpr std::size_t floodBytes = 8 << 20;
    std::thread flood([peer = call.peer] {
        std::string block;
        while (block.size() < 60000)
            block += "\xFF\xFD\x01\xFF\xFB\x01\xFF\xFA\x18\x01\xFF\xF0"s;
        for (std::size_t sent = 0; sent < floodBytes; sent += block.size())
            if (::send(peer, block.data(), block.size(), MSG_NOSIGNAL) < 0) return;
        ::send(peer, "X", 1, MSG_NOSIGNAL);
    });
    std::string got;
    int looks = 0;
    auto longest = Clock::duration::zero();
    auto deadline = Clock::now() + std::chrono::seconds(20);
    while (got.find('X') == std::string::npos && Clock::now() < deadline) {
        auto start = Clock::now();
        std::size_t n = call.modem.available();
        longest = std::max(longest, Clock::now() - start);
        ++looks;
        if (n) got += call.modem.read(n);
        pollfd p{call.modem.readinessFd(), POLLIN, 0};
        ::poll(&p, 1, 10);
    }
    flood.join();
    EXPECT_EQ(got, "X");
    // At most 64 KB a look, and a read may take a piece too: many looks.
    EXPECT_GE(looks, static_cast<int>(floodBytes / (2 * 64 * 1024)));
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(longest).count(), 100);
    // We do not echo; the board may.
    EXPECT_EQ(peerReadUntil(call.peer, "\xFF\xFD\x01"s), "\xFF\xFC\x01\xFF\xFD\x01"s);
}

// A board that never reads but keeps asking for changes the modem must
// answer: the answers wait within the output cap, and the modem stops reading
// the board, so the board's sending stalls instead of our memory growing.
TEST(VirtualModem, AnswersWaitWithinTheOutputCap) {
    Call call;
    int small = 64 * 1024;
    ::setsockopt(call.peer, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    std::atomic<bool> stalled{false};
    std::thread flood([&, peer = call.peer] {
        std::string block;
        while (block.size() < 60000)
            block += "\xFF\xFC\x00\xFF\xFB\x00"s; // WONT BINARY, WILL BINARY: two answers
        auto deadline = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < deadline) {
            pollfd p{peer, POLLOUT, 0};
            if (::poll(&p, 1, 500) != 1) {
                stalled = true;
                return;
            }
            if (::send(peer, block.data(), block.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 &&
                errno != EAGAIN)
                return;
        }
    });
    const std::size_t cap = (1 << 20) + 64 * 1024; // the cap, and one look's answers
    while (!stalled) {
        call.modem.available();
        if (call.modem.queuedForNetwork() > cap) break;
        pollfd p{call.modem.readinessFd(), POLLIN, 0};
        ::poll(&p, 1, 10);
    }
    EXPECT_LE(call.modem.queuedForNetwork(), cap);
    flood.join();
    EXPECT_TRUE(stalled);
    EXPECT_GT(call.modem.queuedForNetwork(), 0u);
}

} // namespace
} // namespace nrover

namespace nrover {
namespace {

// The address chooses the line for each dial, whatever the port's kind: a
// raw:// board gets no telnet offers and its IAC bytes pass as they are, a
// telnet:// board on a raw port is offered binary, and an ssh:// dial goes to
// the ssh connector with the account's own password beside the board's.
TEST(VirtualModem, EachDialTakesTheKindItsAddressChooses) {
    Listener listener;
    std::vector<DialRequest> requests;
    VirtualModem modem(LineKind::raw, [&](const DialRequest& r) {
        requests.push_back(r);
        return connectTcp(DialRequest{LineKind::raw, r.host, r.port, {}, {}, {}});
    });
    modem.open(portCom1);
    modem.setLoginPassword("BOARD");
    modem.send("ATE0\r");
    readUntil(modem, "OK\r\n");

    // telnet:// on a raw port: our offers go out, CONNECT once agreed.
    modem.send(dialCommand("telnet://" + loopback(listener.port())));
    int peer = listener.accept();
    ASSERT_GE(peer, 0);
    EXPECT_TRUE(peerReadUntil(peer, binaryOffers).starts_with(binaryOffers));
    peerSend(peer, agreeBinary);
    readUntil(modem, "CONNECT 2400\r\n");
    modem.send("\xFF"s);
    EXPECT_EQ(peerReadUntil(peer, "\xFF\xFF"s), "\xFF\xFF"s); // doubled, as telnet wants
    ::close(peer);
    readUntil(modem, "NO CARRIER\r\n");

    // raw:// back to plain bytes on the next dial.
    modem.send(dialCommand("raw://" + loopback(listener.port())));
    peer = listener.accept();
    ASSERT_GE(peer, 0);
    readUntil(modem, "CONNECT 2400\r\n");
    modem.send("\xFF"s + "x");
    EXPECT_EQ(peerReadUntil(peer, "x"), "\xFF"s + "x");
    modem.send("+++");
    readUntil(modem, "OK\r\n");
    modem.send("ATH0\r");
    readUntil(modem, "OK\r\n");
    ::close(peer);

    // ssh://: the kind, the account and both passwords reach the connector.
    modem.send(dialCommand("ssh://bbs:b%40s@" + loopback(listener.port())));
    peer = listener.accept();
    ::close(peer);
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].kind, LineKind::telnet);
    EXPECT_EQ(requests[1].kind, LineKind::raw);
    EXPECT_EQ(requests[2].kind, LineKind::ssh);
    EXPECT_EQ(requests[2].user, "bbs");
    EXPECT_EQ(requests[2].port, listener.port());
    EXPECT_EQ(requests[2].accountPassword, std::optional<std::string>("b@s"));
    EXPECT_EQ(requests[2].password, "BOARD");
    EXPECT_EQ(requests[1].accountPassword, std::nullopt);
}

} // namespace
} // namespace nrover

namespace nrover {
namespace {

// A URL that cannot be read is ERROR at once, its reason named with the
// password out of sight, and permanent: no redial reads it better.
TEST(VirtualModem, BadUrlIsAPermanentErrorWithThePasswordHidden) {
    bool dialled = false;
    VirtualModem modem(LineKind::telnet, [&](const DialRequest&) {
        dialled = true;
        return std::unique_ptr<DialAttempt>();
    });
    modem.open(portCom1);
    modem.send("ATDTssh://bbs:hidden@bbs.example.org:0\r");
    const std::string answer = readUntil(modem, "ERROR\r\n");
    EXPECT_EQ(answer.find("hidden"), std::string::npos) << answer;
    EXPECT_FALSE(dialled);
    EXPECT_EQ(
        modem.takeReason(),
        (PortReason{"Bad address 'ssh://bbs:***@bbs.example.org:0': port out of range 1-65535",
                    true}));
}

} // namespace
} // namespace nrover
