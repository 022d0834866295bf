// What every serial port promises, checked on the fake the other tests use,
// on the virtual modem (online to a loopback board) and on a device port (a
// pty). What only one of them does stays in that one's own tests.
#include "platform/posix_serial.h"
#include "platform/program_error.h"
#include "vmodem/virtual_modem.h"

#include "support/error_number.h"
#include "support/fake_serial.h"
#include "support/fd_read.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

namespace nrover {
namespace {

using namespace std::string_literals;
using test::errorNumberOf;
const std::string description = "COM1:2400,N,8,1";

// Waits up to five seconds for the port to hold `count` characters, idling on
// its readiness descriptor when it has one, as the program does.
bool waitForPort(SerialPort& port, std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (port.available() < count) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        if (port.readinessFd() >= 0) {
            pollfd p{port.readinessFd(), POLLIN, 0};
            ::poll(&p, 1, 10);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return true;
}

// Each backend: the port, a way to bring the line up, and the other end of
// the line (what arrives at the port, what the port sent).
class FakeBackend {
public:
    SerialPort& port() { return port_; }
    void connect() { port_.open(description); }
    void arrive(const std::string& bytes) { port_.deliver(bytes); }
    std::string peerReads(std::size_t count) {
        std::string sent = port_.sentText().substr(taken_, count);
        taken_ += sent.size();
        return sent;
    }
    void breakLine() { port_.raiseReceiveError(); }
    void mendLine() {}

private:
    test::FakeSerial port_;
    std::size_t taken_ = 0;
};

// The virtual modem on a raw line: what it carries online passes unchanged.
class VirtualModemBackend {
public:
    VirtualModemBackend() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof addr;
        EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&addr), length), 0);
        EXPECT_EQ(::listen(listener_, 1), 0);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &length);
        port_ = ntohs(addr.sin_port);
    }
    ~VirtualModemBackend() {
        if (peer_ >= 0) ::close(peer_);
        ::close(listener_);
    }
    SerialPort& port() { return modem_; }
    void connect() {
        modem_.open(description);
        modem_.send("ATE0\rATDT127.0.0.1:" + std::to_string(port_) + "\r");
        pollfd p{listener_, POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, 5000), 1);
        peer_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        const std::string connect = "CONNECT 2400\r\n";
        std::string said;
        while (said.find(connect) == std::string::npos && waitForPort(modem_, 1))
            said += modem_.read(modem_.available());
        ASSERT_NE(said.find(connect), std::string::npos) << said;
        ASSERT_EQ(said.substr(said.size() - connect.size()), connect) << said;
    }
    void arrive(const std::string& bytes) {
        ASSERT_EQ(::send(peer_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
    }
    std::string peerReads(std::size_t count) { return test::readUpTo(peer_, count); }

private:
    VirtualModem modem_{false};
    int listener_ = -1;
    int port_ = 0;
    int peer_ = -1;
};

// A device port on the slave side of a pty; the test holds the master.
class PtyBackend {
public:
    PtyBackend() {
        if (const char* old = std::getenv("NROVER_COM1")) old_ = old;
        makeLine();
    }
    ~PtyBackend() {
        if (master_ >= 0) ::close(master_);
        if (old_)
            ::setenv("NROVER_COM1", old_->c_str(), 1);
        else
            ::unsetenv("NROVER_COM1");
    }
    SerialPort& port() { return port_; }
    void connect() { port_.open(description); }
    void arrive(const std::string& bytes) {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    std::string peerReads(std::size_t count) { return test::readUpTo(master_, count); }
    // The other side hangs up.
    void breakLine() {
        ::close(master_);
        master_ = -1;
    }
    // Another line in its place, for the next open.
    void mendLine() { makeLine(); }

private:
    void makeLine() {
        char name[256];
        int slave = -1;
        ASSERT_EQ(::openpty(&master_, &slave, name, nullptr, nullptr), 0);
        ::close(slave);
        ::setenv("NROVER_COM1", name, 1);
    }

    PosixSerialPort port_;
    int master_ = -1;
    std::optional<std::string> old_;
};

template <typename Backend>
class SerialPortContract : public ::testing::Test {
protected:
    Backend backend;
    SerialPort& port = backend.port();
};

struct BackendNames {
    template <typename T>
    static std::string GetName(int) {
        if (std::is_same_v<T, FakeBackend>) return "Fake";
        return std::is_same_v<T, VirtualModemBackend> ? "VirtualModem" : "Pty";
    }
};
using Backends = ::testing::Types<FakeBackend, VirtualModemBackend, PtyBackend>;
TYPED_TEST_SUITE(SerialPortContract, Backends, BackendNames);

TYPED_TEST(SerialPortContract, OpensClosesAndRefusesWhatItCannotBe) {
    SerialPort& port = this->port;
    EXPECT_FALSE(port.isOpen());
    EXPECT_NE(errorNumberOf([&] { port.send("AT\r"); }), 0);
    for (const char* bad : {"COM1:1920,N,8,1", "COM1:,N,8,1", "COM1"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(errorNumberOf([&] { port.open(bad); }), errDeviceUnavailable);
        EXPECT_FALSE(port.isOpen());
    }
    port.open(description);
    EXPECT_TRUE(port.isOpen());
    EXPECT_EQ(port.takeReason(), PortReason{});
    port.open("COM1:9600,N,8,1"); // reopening an open port
    EXPECT_TRUE(port.isOpen());
    port.close();
    EXPECT_FALSE(port.isOpen());
    port.close(); // closing a closed port does nothing
    EXPECT_FALSE(port.isOpen());
    EXPECT_NE(errorNumberOf([&] { port.send("AT\r"); }), 0);
}

TYPED_TEST(SerialPortContract, BytesPassBothWaysInTheAmountsAskedFor) {
    this->backend.connect();
    if (this->HasFatalFailure()) return;
    SerialPort& port = this->port;
    EXPECT_EQ(port.takeReason(), PortReason{});
    EXPECT_EQ(port.available(), 0u);
    EXPECT_EQ(port.read(10), ""); // nothing waiting: no block, no error

    // CR and LF, NUL, XON/XOFF and code page 437 bytes arrive as sent.
    const std::string fromBoard = "Welcome\r\n\x00\x13\x11\xB3\xFF"s;
    this->backend.arrive(fromBoard);
    if (port.readinessFd() >= 0) {
        pollfd p{port.readinessFd(), POLLIN, 0};
        EXPECT_EQ(::poll(&p, 1, 5000), 1) << "characters came, but the descriptor stayed quiet";
    }
    ASSERT_TRUE(waitForPort(port, fromBoard.size()));
    EXPECT_EQ(port.available(), fromBoard.size());
    EXPECT_EQ(port.read(3), "Wel");
    EXPECT_EQ(port.available(), fromBoard.size() - 3);
    EXPECT_EQ(port.read(100), fromBoard.substr(3));
    EXPECT_EQ(port.available(), 0u);

    const std::string toBoard = "ALPHA\r\x00\xB3"s;
    port.send(toBoard);
    EXPECT_EQ(this->backend.peerReads(toBoard.size()), toBoard);

    // readSome appends what waits, up to what is asked for, in one call.
    std::string into = "kept";
    EXPECT_EQ(port.readSome(into, 100), 0u);
    this->backend.arrive(fromBoard);
    ASSERT_TRUE(waitForPort(port, fromBoard.size()));
    EXPECT_EQ(port.readSome(into, 4), 4u);
    EXPECT_EQ(port.readSome(into, 100), fromBoard.size() - 4);
    EXPECT_EQ(into, "kept" + fromBoard);
    EXPECT_EQ(port.readSome(into, 100), 0u);
}

TYPED_TEST(SerialPortContract, ClosingDiscardsWhatWaits) {
    this->backend.connect();
    if (this->HasFatalFailure()) return;
    SerialPort& port = this->port;
    this->backend.arrive("stale");
    ASSERT_TRUE(waitForPort(port, 5));
    port.close();
    port.open(description);
    EXPECT_EQ(port.available(), 0u);
    EXPECT_EQ(port.read(10), "");
    // Opening an open port reopens it, with the same loss.
    this->backend.arrive("older");
    ASSERT_TRUE(waitForPort(port, 5));
    port.open(description);
    EXPECT_EQ(port.available(), 0u);
    EXPECT_EQ(port.read(10), "");
    // The line itself is still there.
    this->backend.arrive("fresh");
    ASSERT_TRUE(waitForPort(port, 5));
    EXPECT_EQ(port.read(10), "fresh");
}

// A receive error is raised by every read until the port is reopened: on the
// ports whose line can have one (a network line has none).
template <typename Backend>
class SerialPortReceiveError : public SerialPortContract<Backend> {};
using LinesWithErrors = ::testing::Types<FakeBackend, PtyBackend>;
TYPED_TEST_SUITE(SerialPortReceiveError, LinesWithErrors, BackendNames);

TYPED_TEST(SerialPortReceiveError, HeldUntilReopened) {
    this->backend.connect();
    if (this->HasFatalFailure()) return;
    SerialPort& port = this->port;
    this->backend.breakLine();
    ASSERT_TRUE(waitForPort(port, 1)); // the error counts as something to read
    EXPECT_EQ(errorNumberOf([&] { port.read(10); }), errDeviceIo);
    EXPECT_GE(port.available(), 1u);
    EXPECT_EQ(errorNumberOf([&] { port.read(1); }), errDeviceIo);
    std::string into;
    EXPECT_EQ(errorNumberOf([&] { port.readSome(into, 10); }), errDeviceIo);

    this->backend.mendLine();
    port.open(description);
    EXPECT_EQ(errorNumberOf([&] { port.read(10); }), 0);
    this->backend.arrive("again");
    ASSERT_TRUE(waitForPort(port, 5));
    EXPECT_EQ(port.read(10), "again");
}

} // namespace
} // namespace nrover
