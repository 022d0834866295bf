#include "platform/posix_serial.h"

#include "platform/program_error.h"
#include "support/fake_serial.h"

#include "support/fd_read.h"
#include <fcntl.h>

#include "support/error_number.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

namespace nrover {
namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

using test::errorNumberOf;

TEST(PortDescription, AcceptsOnlyTheOfferedPortsAndSpeeds) {
    struct Case {
        const char* description;
        int port; // 0: refused with 68
        int speed;
    };
    const Case cases[] = {
        {"COM1:2400,N,8,1", 1, 2400},
        {"COM2:9600,N,8,1", 2, 9600},
        {"COM1:75,N,8,1", 1, 75},
        {"COM1:110,N,8,1", 1, 110},
        {"COM2:1800,N,8,1", 2, 1800},
        {"COM1:1920,N,8,1", 0, 0}, // 19200 cut to four characters
        {"COM1:19200,N,8,1", 0, 0},
        {"COM1:2401,N,8,1", 0, 0},
        {"COM1:,N,8,1", 0, 0},
        {"COM1:24x0,N,8,1", 0, 0},
        {"COM3:2400,N,8,1", 0, 0},
        {"COM0:2400,N,8,1", 0, 0},
        {"COM:2400,N,8,1", 0, 0},
        {"COM1:2400,E,7,1", 0, 0},
        {"LPT1:2400,N,8,1", 0, 0},
        {"COM1", 0, 0},
        {"", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        if (c.port) {
            PortRequest r = parsePortDescription(c.description);
            EXPECT_EQ(r.port, c.port);
            EXPECT_EQ(r.speed, c.speed);
        } else {
            std::string message;
            EXPECT_EQ(errorNumberOf([&] { parsePortDescription(c.description); }, &message),
                      errDeviceUnavailable);
            EXPECT_EQ(message.rfind(std::string(c.description) + ": ", 0), 0u) << message;
        }
    }
}

TEST(PortDescription, DeviceComesFromTheEnvironment) {
    ScopedEnv com1("NROVER_COM1", nullptr);
    ScopedEnv com2("NROVER_COM2", "/dev/ttyUSB3");
    EXPECT_EQ(serialDeviceFor(1), "/dev/ttyS0");
    EXPECT_EQ(serialDeviceFor(2), "/dev/ttyUSB3");
    ScopedEnv empty("NROVER_COM2", "");
    EXPECT_EQ(serialDeviceFor(2), "/dev/ttyS1");
}

// Which error the growth of the driver's counters raises: noise on the line is
// 57, characters lost to a full receive buffer are a queue overflow.
TEST(ReceiveErrorCounters, GrowthNamesTheError) {
    const LineErrorCounts before{3, 1, 4, 1, 5};
    struct Case {
        const char* what;
        LineErrorCounts now;
        int error;
    };
    const Case cases[] = {
        {"nothing grew", before, 0},
        {"framing", {4, 1, 4, 1, 5}, errDeviceIo},
        {"UART overrun", {3, 2, 4, 1, 5}, errDeviceIo},
        {"parity", {3, 1, 5, 1, 5}, errDeviceIo},
        {"break", {3, 1, 4, 2, 5}, errDeviceIo},
        {"receive buffer full", {3, 1, 4, 1, 6}, errQueueOverflow},
        {"buffer full and framing", {4, 1, 4, 1, 6}, errQueueOverflow},
        {"every kind", {9, 9, 9, 9, 9}, errQueueOverflow},
    };
    for (const Case& c : cases)
        EXPECT_EQ(receiveErrorFor(before, c.now), c.error) << c.what;
}

// A port on the slave side of a pty; the test plays the modem on the master.
class PtyPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        char name[256];
        int slave = -1;
        ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
        ::close(slave);
        env.emplace("NROVER_COM1", name);
    }
    void TearDown() override {
        if (master >= 0) ::close(master);
    }

    // Waits up to a second for the port to have `count` characters.
    bool waitForPort(SerialPort& port, std::size_t count) {
        for (int i = 0; i < 100 && port.available() < count; ++i) {
            pollfd p{port.readinessFd(), POLLIN, 0};
            ::poll(&p, 1, 10);
        }
        return port.available() >= count;
    }
    std::string readMaster(std::size_t count) { return test::readUpTo(master, count); }
    bool masterHasInput() {
        // A slave side that is closed shows as a hang-up, not as input.
        pollfd p{master, POLLIN, 0};
        return ::poll(&p, 1, 50) == 1 && (p.revents & POLLIN) && !(p.revents & POLLHUP);
    }

    int master = -1;
    std::optional<ScopedEnv> env;
};

TEST_F(PtyPortTest, BytesPassUnchangedBothWays) {
    PosixSerialPort port;
    port.open("COM1:2400,N,8,1");
    ASSERT_TRUE(port.isOpen());
    ASSERT_GE(port.readinessFd(), 0);
    EXPECT_EQ(::fcntl(port.readinessFd(), F_GETFL) & O_NONBLOCK, O_NONBLOCK);
    termios tio{};
    ASSERT_EQ(::tcgetattr(port.readinessFd(), &tio), 0);
    EXPECT_EQ(::cfgetospeed(&tio), B2400);

    // CR and LF, NUL, Ctrl-S/Q and code page 437 bytes arrive as sent, and
    // nothing is echoed back to the board.
    const std::string fromBoard("CONNECT 2400\r\n\x00\x13\x11\xB3\xFF", 19);
    ASSERT_EQ(::write(master, fromBoard.data(), fromBoard.size()),
              static_cast<ssize_t>(fromBoard.size()));
    ASSERT_TRUE(waitForPort(port, fromBoard.size()));
    EXPECT_EQ(port.available(), fromBoard.size());
    EXPECT_EQ(port.read(5) + port.read(100), fromBoard);
    EXPECT_EQ(port.available(), 0u);
    EXPECT_EQ(port.read(10), ""); // nothing waiting: no block, no error
    EXPECT_FALSE(masterHasInput());

    const std::string toBoard("ATDT555-1234\r\n\x00\xB3", 16);
    port.send(toBoard);
    EXPECT_EQ(readMaster(toBoard.size()), toBoard);

    // A reopen at another speed goes to the same line.
    port.open("COM1:9600,N,8,1");
    ASSERT_EQ(::tcgetattr(port.readinessFd(), &tio), 0);
    EXPECT_EQ(::cfgetospeed(&tio), B9600);
    port.send("ATH0\r");
    EXPECT_EQ(readMaster(5), "ATH0\r");
}

TEST_F(PtyPortTest, HungUpLineRaisesDeviceErrorOnEveryRead) {
    PosixSerialPort readFirst, lookFirst;
    readFirst.open("COM1:1200,N,8,1");
    lookFirst.open("COM1:1200,N,8,1");
    ::close(master); // the other side goes away
    master = -1;

    // Found by a read as well as by a look at the queue, and then held; the
    // held error counts as something to read, so the next read is made.
    EXPECT_EQ(errorNumberOf([&] { readFirst.read(10); }), errDeviceIo);
    EXPECT_GE(readFirst.available(), 1u);
    EXPECT_EQ(errorNumberOf([&] { readFirst.read(1); }), errDeviceIo);

    EXPECT_GE(lookFirst.available(), 1u);
    EXPECT_EQ(errorNumberOf([&] { lookFirst.read(1); }), errDeviceIo);
    EXPECT_EQ(errorNumberOf([&] { lookFirst.read(1); }), errDeviceIo);
}

TEST_F(PtyPortTest, RefusalsAndClosedPort) {
    PosixSerialPort port;
    struct Case {
        const char* what;
        const char* com1;
        const char* description;
        const char* text; // in the message
    };
    const Case cases[] = {
        {"missing device", "/nonexistent/tty", "COM1:2400,N,8,1", "/nonexistent/tty"},
        {"not a terminal", "/dev/null", "COM1:2400,N,8,1", "not a serial device"},
        {"virtual modem word", "telnet", "COM1:2400,N,8,1", "virtual modem not built"},
        {"speed", nullptr, "COM1:1920,N,8,1", "COM1:1920,N,8,1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<ScopedEnv> device;
        if (c.com1) device.emplace("NROVER_COM1", c.com1);
        std::string message;
        EXPECT_EQ(errorNumberOf([&] { port.open(c.description); }, &message), errDeviceUnavailable);
        EXPECT_NE(message.find(c.text), std::string::npos) << message;
        EXPECT_FALSE(port.isOpen());
    }
    EXPECT_EQ(port.available(), 0u);
    EXPECT_EQ(port.readinessFd(), -1);
    EXPECT_EQ(port.beginChild(), -1);
    EXPECT_NE(errorNumberOf([&] { port.send("x"); }), 0);
    EXPECT_NE(errorNumberOf([&] { port.read(1); }), 0);
}

// A value of NROVER_COMn that is neither a path nor a kind is named with the
// variable, before any device is tried.
TEST(SerialPortSwitchTest, MisspeltKindNamesTheVariable) {
    ScopedEnv misspelt("NROVER_COM2", "telnt");
    SerialPortSwitch port([](const std::string&) -> std::unique_ptr<SerialPort> {
        ADD_FAILURE() << "no virtual modem for a misspelt kind";
        return nullptr;
    });
    std::string message;
    EXPECT_EQ(errorNumberOf([&] { port.open("COM2:2400,N,8,1"); }, &message), errDeviceUnavailable);
    EXPECT_EQ(message,
              "NROVER_COM2 is \"telnt\": must be a device path (such as /dev/ttyUSB0) or one of "
              "telnet, raw, ssh");
}

TEST_F(PtyPortTest, SwitchPicksTheBackendByEnvironment) {
    int made = 0;
    test::FakeSerial* modem = nullptr;
    SerialPortSwitch port([&](const std::string& word) -> std::unique_ptr<SerialPort> {
        EXPECT_EQ(word, "telnet");
        ++made;
        auto fake = std::make_unique<test::FakeSerial>();
        modem = fake.get();
        return fake;
    });

    port.open("COM1:2400,N,8,1"); // the pty
    port.send("AT\r");
    EXPECT_EQ(readMaster(3), "AT\r");

    {
        ScopedEnv telnet("NROVER_COM2", "TELNET");
        port.open("COM2:2400,N,8,1");
        port.send("ATDT host\r");
        port.close();
        port.open("COM2:2400,N,8,1"); // a reopen keeps the same virtual modem
    }
    EXPECT_EQ(made, 1);
    ASSERT_NE(modem, nullptr);
    EXPECT_EQ(modem->opens().size(), 2u);
    EXPECT_EQ(modem->sentText(), "ATDT host\r");
    EXPECT_FALSE(masterHasInput());

    ScopedEnv raw("NROVER_COM2", "raw");
    SerialPortSwitch unbuilt;
    std::string message;
    EXPECT_EQ(errorNumberOf([&] { unbuilt.open("COM2:2400,N,8,1"); }, &message),
              errDeviceUnavailable);
    EXPECT_EQ(message, "COM2:2400,N,8,1: virtual modem not built");
}

} // namespace
} // namespace nrover
