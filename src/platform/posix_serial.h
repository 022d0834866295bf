#pragma once
// Serial ports on the real machine. A port description "COMn:SPEED,N,8,1"
// names port 1 or 2 and one of the speeds 75 to 9600. The device behind each
// port comes from the environment: NROVER_COM1 and NROVER_COM2 hold a device
// path (default /dev/ttyS0 and /dev/ttyS1), or one of the words "telnet",
// "raw" and "ssh", which select the virtual modem instead.
#include "platform/port_description.h"
#include "platform/program_error.h"
#include "platform/serial_port.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace nrover {

// The device path or virtual-modem word configured for a port.
std::string serialDeviceFor(int port);
// The device a port is when NROVER_COMn is not set.
std::string defaultDeviceFor(int port);
bool isVirtualModemWord(std::string_view device);
// What is wrong with the value of NROVER_COMn for port n, naming the variable
// and what it may be; empty when the value is a path or a virtual-modem word.
std::string portVariableProblem(int port, std::string_view value);

// The driver's receive-error counters of a line.
struct LineErrorCounts {
    int framing = 0;
    int overrun = 0; // the UART took a character before the last was read
    int parity = 0;
    int breaks = 0;
    int bufferOverrun = 0; // the driver's receive buffer was full: characters dropped
};

// The error that counters grown since the baseline stand for, or errNone when none
// grew. Framing, overrun, parity and break are noise on the line (57, which
// the call recovers from); a full receive buffer lost characters outright and
// is an overflow of the receive queue (69, which ends the call). When both
// kinds grew, the overflow is the one raised.
ErrorNumber receiveErrorFor(const LineErrorCounts& baseline, const LineErrorCounts& now);

// A termios device (a serial port, or the slave side of a pty) in raw 8N1
// without flow control, at the description's speed. Closing leaves the modem
// lines alone, so a reopen in the middle of a call keeps the connection.
// Receive errors come from the driver's error counters where it keeps them:
// once they grow, every read raises the error receiveErrorFor gives until the
// port is reopened. A read that fails (a pty whose other side has gone)
// raises 57 the same way. While an error is held, available() reports at
// least one character, so that the next read is made and raises it.
class PosixSerialPort : public SerialPort {
public:
    PosixSerialPort() = default;
    ~PosixSerialPort() override;
    PosixSerialPort(const PosixSerialPort&) = delete;
    PosixSerialPort& operator=(const PosixSerialPort&) = delete;

    // Throws ProgramError 68 naming the description when the device is a
    // virtual-modem word, cannot be opened or is not a terminal device.
    void open(const std::string& description) override;
    void close() override;
    bool isOpen() const override { return fd_ >= 0; }
    // Waits while the device takes no data, up to a bound; throws 57 on a
    // write error, 68 when the device stops taking data altogether.
    void send(std::string_view bytes) override;
    std::size_t available() override;
    std::string read(std::size_t n) override;
    // One read(2), without asking how much waits first.
    std::size_t readSome(std::string& into, std::size_t max) override;
    // The device, but while a child has it: its input is the child's then.
    int readinessFd() const override { return lent_ ? -1 : fd_; }

    // The device itself, switched to blocking for the child until endChild().
    int beginChild() override;
    void endChild() override;

private:
    std::size_t readInto(char* buffer, std::size_t n);
    // Looks for a receive error the driver counted or a line that hung up.
    void checkLine();
    void holdError(ErrorNumber number, const std::string& why);

    int fd_ = -1;
    bool lent_ = false;
    std::string description_;
    bool errorHeld_ = false;
    ErrorNumber errorNumber_ = errNone;
    std::string errorText_;
    bool haveCounters_ = false;
    LineErrorCounts baseline_;
};

// The port the program uses: on each open it picks the backend for the
// description's port from the environment and forwards everything to it. A
// backend is kept while the choice stays the same, so a reopen during a call
// goes to the same object (the virtual modem keeps its connection that way).
class SerialPortSwitch : public SerialPort {
public:
    // Makes the virtual modem for a word ("telnet", "raw" or "ssh"); without one,
    // opening a port set to such a word fails with 68.
    using VirtualModemFactory = std::function<std::unique_ptr<SerialPort>(const std::string& word)>;

    explicit SerialPortSwitch(VirtualModemFactory virtualModem = nullptr)
        : virtualModem_(std::move(virtualModem)) {}

    void open(const std::string& description) override;
    void close() override;
    bool isOpen() const override { return backend_ && backend_->isOpen(); }
    void send(std::string_view bytes) override;
    std::size_t available() override;
    std::string read(std::size_t n) override;
    std::size_t readSome(std::string& into, std::size_t max) override {
        return backend_ ? backend_->readSome(into, max) : 0;
    }
    int readinessFd() const override { return backend_ ? backend_->readinessFd() : -1; }
    std::int64_t pauseAfter(ModemStep step) const override {
        return backend_ ? backend_->pauseAfter(step) : SerialPort::pauseAfter(step);
    }
    PortReason takeReason() override { return backend_ ? backend_->takeReason() : PortReason{}; }
    void setLoginPassword(const std::string& password) override {
        if (backend_) backend_->setLoginPassword(password);
    }
    bool dialsAddresses() const override { return backend_ && backend_->dialsAddresses(); }
    int beginChild() override { return backend_ ? backend_->beginChild() : -1; }
    void serviceChild(int timeoutMs) override;
    void endChild() override;

private:
    VirtualModemFactory virtualModem_;
    std::unique_ptr<SerialPort> backend_;
    std::string backendWord_; // the virtual-modem word, or "" for a device
};

} // namespace nrover
