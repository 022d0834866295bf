/*
 * Drives a serial line through termios and chooses, at each open, between that device and a
 * virtual modem built by a factory. The port number in the description leads to an environment
 * value or a default path, and the switch keeps or replaces its backend by that value before
 * handing the description on. On a device, available() and the reads share one held error, which
 * stands until the port is closed or reopened; send() does not consult it. The descriptor is
 * non-blocking except between beginChild() and endChild(), so the two must be paired.
 */
#include "platform/posix_serial.h"

#include "platform/program_error.h"
#include "platform/text.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace nrover {

namespace {

constexpr const char* textNoVirtualModem = "virtual modem not built";
constexpr const char* textNotTerminal = "not a serial device";
constexpr const char* textNotOpen = "serial port not open";
constexpr const char* textReceiveError = "receive error";
constexpr const char* textQueueOverflow = "receive queue overflow";
constexpr const char* textHungUp = "line hung up";
constexpr const char* textStalled = "the device takes no data";
constexpr const char* deviceVariablePrefix = "NROVER_COM";
constexpr const char* defaultDevices[] = {"/dev/ttyS0", "/dev/ttyS1"};
constexpr const char* virtualModemWords[] = {"telnet", "raw", "ssh"};

// How long a send may wait for a device that takes nothing before giving up.
// At 75 bits per second a full line takes half a minute, but the driver
// buffers far more than that; a device that takes nothing for this long is gone.
constexpr int sendStallLimitMs = 30000;

// The termios code of each of the port's speeds.
struct Speed {
    int bitsPerSecond;
    speed_t code;
};
constexpr Speed speeds[] = {{75, B75},     {110, B110},   {150, B150},   {300, B300},
                            {600, B600},   {1200, B1200}, {1800, B1800}, {2400, B2400},
                            {4800, B4800}, {9600, B9600}};

// Evaluated at compile time by the assertion below: a speed added to portSpeeds without a row in
// the table stops the build.
constexpr bool everyPortSpeedHasACode() {
    for (int bitsPerSecond : portSpeeds) {
        bool found = false;
        for (const Speed& s : speeds)
            found = found || s.bitsPerSecond == bitsPerSecond;
        if (!found) return false;
    }
    return true;
}
static_assert(everyPortSpeedHasACode(), "a port speed without a termios code");

speed_t speedCode(int bitsPerSecond) {
    for (const Speed& s : speeds)
        if (s.bitsPerSecond == bitsPerSecond) return s.code;
    // B0 is no line speed: in termios it asks for a hang-up. The assertion above keeps the values
    // of portSpeeds from getting here.
    return B0;
}

// The monotonic clock keeps a deadline right when the system time is changed. For example, 2 s and
// 500000000 ns give 2500.
std::int64_t nowMs() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// The driver's receive-error counters, where the device keeps them.
bool readErrorCounters(int fd, LineErrorCounts& out) {
    serial_icounter_struct counts{};
    if (::ioctl(fd, TIOCGICOUNT, &counts) != 0) return false;
    // The order must match the fields of LineErrorCounts, since they are filled by position. When
    // the ioctl fails, out is left as it was.
    out = {counts.frame, counts.overrun, counts.parity, counts.brk, counts.buf_overrun};
    return true;
}

[[noreturn]] void notOpen() {
    throw ProgramError(errBadFileMode, siteSerialNotOpen, textNotOpen);
}

} // namespace

// Compares growth, not totals: framing going from 2 to 3 gives errDeviceIo, and if bufferOverrun
// also went from 0 to 1 the result is errQueueOverflow, because that test comes first.
ErrorNumber receiveErrorFor(const LineErrorCounts& baseline, const LineErrorCounts& now) {
    if (now.bufferOverrun > baseline.bufferOverrun) return errQueueOverflow;
    const bool noise = now.framing > baseline.framing || now.overrun > baseline.overrun ||
                       now.parity > baseline.parity || now.breaks > baseline.breaks;
    return noise ? errDeviceIo : errNone;
}

std::string serialDeviceFor(int port) {
    std::string variable = deviceVariablePrefix + std::to_string(port);
    const char* value = std::getenv(variable.c_str());
    // A variable that is set but empty counts as unset, so the default device is used.
    if (value && *value) return value;
    return defaultDeviceFor(port);
}

std::string defaultDeviceFor(int port) {
    // Any port other than 2 gets the first device.
    return port == 2 ? defaultDevices[1] : defaultDevices[0];
}

bool isVirtualModemWord(std::string_view device) {
    for (const char* word : virtualModemWords)
        if (sameIgnoringCase(device, word)) return true;
    return false;
}

std::string portVariableProblem(int port, std::string_view value) {
    // A device is named by its path; a bare word can only be meant as a kind.
    if (value.find('/') != std::string_view::npos || isVirtualModemWord(value)) return {};
    std::string words;
    for (const char* word : virtualModemWords)
        words += std::string(words.empty() ? "" : ", ") + word;
    // For port 1 and the value "ttyS0", which has no slash and is no modem word, the text starts
    // with NROVER_COM1 is "ttyS0" and ends with "telnet, raw, ssh".
    return deviceVariablePrefix + std::to_string(port) + " is \"" + std::string(value) +
           "\": must be a device path (such as /dev/ttyUSB0) or one of " + words;
}

PosixSerialPort::~PosixSerialPort() {
    close();
}

void PosixSerialPort::open(const std::string& description) {
    // Closing first means that a description that fails to parse, or a device that is refused,
    // leaves the port closed rather than on the old line.
    close();
    PortRequest request = parsePortDescription(description);
    std::string device = serialDeviceFor(request.port);
    // Throws and so never returns; a descriptor already opened has to be closed before the call.
    auto refuse = [&](const std::string& why) {
        throw ProgramError(errDeviceUnavailable, siteSerialOpen, description + ": " + why);
    };
    if (isVirtualModemWord(device)) refuse(textNoVirtualModem);

    // O_NONBLOCK keeps the open from waiting for a carrier and lets reads return at once when
    // nothing waits. O_NOCTTY keeps the line from becoming the controlling terminal, whose hang-up
    // would signal this process.
    int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) refuse(device + ": " + std::strerror(errno));
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        ::close(fd);
        refuse(device + ": " + textNotTerminal);
    }
    // Raw 8N1: every byte passes unchanged both ways, no flow control, and no
    // hang-up on close so a reopen keeps the call.
    ::cfmakeraw(&tio);
    tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | ISTRIP);
    tio.c_oflag &= ~OPOST;
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    // For a transfer program that reads the line blocking.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    speed_t code = speedCode(request.speed);
    if (::cfsetispeed(&tio, code) != 0 || ::cfsetospeed(&tio, code) != 0 ||
        ::tcsetattr(fd, TCSANOW, &tio) != 0) {
        // The text is built before the descriptor is closed, since close() may change errno.
        std::string why = device + ": " + std::strerror(errno);
        ::close(fd);
        refuse(why);
    }

    fd_ = fd;
    description_ = description;
    errorHeld_ = false;
    errorText_.clear();
    // The baseline is taken at each open, so errors the driver counted earlier are not raised. A
    // device without counters leaves haveCounters_ false, and checkLine() then does nothing.
    haveCounters_ = readErrorCounters(fd_, baseline_);
}

void PosixSerialPort::close() {
    if (fd_ < 0) return;
    ::tcflush(fd_, TCIFLUSH);
    ::close(fd_);
    fd_ = -1;
    errorHeld_ = false;
}

void PosixSerialPort::holdError(ErrorNumber number, const std::string& why) {
    errorHeld_ = true;
    errorNumber_ = number;
    errorText_ = description_ + ": " + why;
}

void PosixSerialPort::checkLine() {
    // The first error is kept; later growth of the counters does not replace it.
    if (errorHeld_) return;
    LineErrorCounts counts;
    if (!haveCounters_ || !readErrorCounters(fd_, counts)) return;
    const ErrorNumber error = receiveErrorFor(baseline_, counts);
    if (error != errNone)
        holdError(error, error == errQueueOverflow ? textQueueOverflow : textReceiveError);
}

std::size_t PosixSerialPort::available() {
    if (fd_ < 0) return 0;
    checkLine();
    int waiting = 0;
    // A line that has hung up (a pty whose other side has gone, a device
    // unplugged) fails here with EIO.
    if (!errorHeld_ && ::ioctl(fd_, FIONREAD, &waiting) != 0)
        holdError(errDeviceIo, std::strerror(errno));
    // With an error held the count was never filled in, so it is 0 here and 1 is reported to bring
    // the caller to the read that throws.
    if (errorHeld_ && waiting == 0) return 1;
    return static_cast<std::size_t>(waiting);
}

std::string PosixSerialPort::read(std::size_t n) {
    if (fd_ < 0) notOpen();
    std::string bytes(n, '\0');
    // Cuts the string to what one read delivered, which may be less than n or nothing.
    bytes.resize(readInto(bytes.data(), n));
    return bytes;
}

std::size_t PosixSerialPort::readSome(std::string& into, std::size_t max) {
    if (fd_ < 0) return 0;
    char buffer[64 * 1024];
    // One call takes at most 64 KiB, whatever max allows; the caller has to call again for the
    // rest.
    const std::size_t got = readInto(buffer, std::min(max, sizeof buffer));
    into.append(buffer, got);
    return got;
}

// One read of up to n bytes; 0 when nothing waits.
std::size_t PosixSerialPort::readInto(char* buffer, std::size_t n) {
    checkLine();
    // A held error is thrown before the device is read, so bytes still waiting behind it are not
    // delivered.
    if (errorHeld_) throw ProgramError(errorNumber_, siteSerialRead, errorText_);
    while (n > 0) {
        ssize_t got = ::read(fd_, buffer, n);
        if (got == 0) {
            // A raw terminal with nothing waiting says EAGAIN; end of file
            // means the line has hung up.
            holdError(errDeviceIo, textHungUp);
            throw ProgramError(errDeviceIo, siteSerialRead, errorText_);
        }
        if (got > 0) return static_cast<std::size_t>(got);
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) break;
        holdError(errDeviceIo, std::strerror(errno));
        throw ProgramError(errDeviceIo, siteSerialRead, errorText_);
    }
    return 0;
}

void PosixSerialPort::send(std::string_view bytes) {
    if (fd_ < 0) notOpen();
    std::int64_t deadline = nowMs() + sendStallLimitMs;
    while (!bytes.empty()) {
        ssize_t sent = ::write(fd_, bytes.data(), bytes.size());
        if (sent > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(sent));
            // Progress restarts the limit: it bounds the time without a single byte taken, not the
            // whole send.
            deadline = nowMs() + sendStallLimitMs;
            continue;
        }
        if (sent < 0 && errno == EINTR) continue;
        if (sent == 0 || errno == EAGAIN || errno == EWOULDBLOCK) {
            std::int64_t left = deadline - nowMs();
            if (left <= 0)
                throw ProgramError(errDeviceUnavailable, siteSerialSend,
                                   description_ + ": " + textStalled);
            // The result of the wait is not needed: the loop writes again, and that write or the
            // deadline decides what happens.
            pollfd p{fd_, POLLOUT, 0};
            ::poll(&p, 1, static_cast<int>(left));
            continue;
        }
        throw ProgramError(errDeviceIo, siteSerialSend, description_ + ": " + std::strerror(errno));
    }
}

int PosixSerialPort::beginChild() {
    if (fd_ < 0) return -1;
    // The child shares our file description, flags and all: a transfer
    // program expects a blocking line.
    int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    // From here readinessFd() gives -1, so the program does not wait on input that belongs to the
    // child.
    lent_ = true;
    return fd_;
}

void PosixSerialPort::endChild() {
    // Cleared before the check for an open port, so a port closed while lent does not stay marked
    // as lent.
    lent_ = false;
    if (fd_ < 0) return;
    int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0) ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
}

void SerialPortSwitch::open(const std::string& description) {
    PortRequest request = parsePortDescription(description);
    std::string device = serialDeviceFor(request.port);
    // Checked before the backend is touched, so a bad value leaves the current one as it was.
    if (std::string problem = portVariableProblem(request.port, device); !problem.empty())
        throw ProgramError(errDeviceUnavailable, siteSerialOpen, problem);
    // Every device path becomes the empty word, so going from one path to another keeps the same
    // PosixSerialPort, which looks the path up again in its own open(). Lower case makes "TELNET"
    // and "telnet" the same choice.
    std::string word = isVirtualModemWord(device) ? lowerCase(device) : std::string();
    // The test for a missing backend is needed because backendWord_ starts empty, which equals the
    // word for a device.
    if (!backend_ || word != backendWord_) {
        if (backend_) backend_->close();
        backend_.reset();
        if (word.empty()) {
            backend_ = std::make_unique<PosixSerialPort>();
        } else {
            if (!virtualModem_)
                throw ProgramError(errDeviceUnavailable, siteSerialOpen,
                                   description + ": " + textNoVirtualModem);
            backend_ = virtualModem_(word);
            if (!backend_)
                throw ProgramError(errDeviceUnavailable, siteSerialOpen,
                                   description + ": " + textNoVirtualModem);
        }
        // Recorded only once the new backend exists. If making it failed, backend_ is null and the
        // next open tries again.
        backendWord_ = word;
    }
    backend_->open(description);
}

void SerialPortSwitch::close() {
    // The backend object stays, so the next open with the same choice reaches it again.
    if (backend_) backend_->close();
}

void SerialPortSwitch::send(std::string_view bytes) {
    if (!backend_) notOpen();
    backend_->send(bytes);
}

std::size_t SerialPortSwitch::available() {
    return backend_ ? backend_->available() : 0;
}

std::string SerialPortSwitch::read(std::size_t n) {
    if (!backend_) notOpen();
    return backend_->read(n);
}

void SerialPortSwitch::serviceChild(int timeoutMs) {
    if (backend_)
        backend_->serviceChild(timeoutMs);
    else
        SerialPort::serviceChild(timeoutMs);
}

void SerialPortSwitch::endChild() {
    if (backend_) backend_->endChild();
}

} // namespace nrover
