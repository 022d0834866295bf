#include "platform/terminal_keyboard.h"

#include "platform/terminal_restore.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <termios.h>

namespace nrover {

namespace {

std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

TerminalKeyboard::TerminalKeyboard(int fd) {
    termios modes{};
    if (!::isatty(fd) || ::tcgetattr(fd, &modes) < 0) return;
    holdTerminalModes(fd);
    // Keys at once, no echo, no line editing; CR stays CR and Ctrl-S/Ctrl-Q
    // reach the board. Ctrl-C and Ctrl-Z keep their signals.
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
    // Reads come only after poll() has seen input, so a blocking read costs
    // nothing here; and should we die without giving the modes back, the
    // shell that inherits them still waits for keys instead of reading an
    // end of file and logging the user out.
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &modes);
    fd_ = fd;
}

TerminalKeyboard::~TerminalKeyboard() {
    if (fd_ >= 0) releaseTerminalModes(fd_);
}

void TerminalKeyboard::hangUp() {
    releaseTerminalModes(fd_);
    fd_ = -1;
}

bool TerminalKeyboard::readInput() {
    pollfd ready{fd_, POLLIN, 0};
    int n = ::poll(&ready, 1, 0);
    if (n <= 0) return false;
    if ((ready.revents & POLLIN) == 0) {
        hangUp();
        return false;
    }
    std::array<char, 256> buffer;
    ssize_t got = ::read(fd_, buffer.data(), buffer.size());
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return false;
    if (got <= 0) {
        // Readable yet empty: the terminal is gone.
        hangUp();
        return false;
    }
    decoder_.feed({buffer.data(), static_cast<std::size_t>(got)}, nowMs());
    return true;
}

std::string TerminalKeyboard::poll() {
    if (fd_ < 0) return {};
    // A line that floods keeps the waits from idling, and every pass polls:
    // asking the terminal each time would cost more than the pass itself.
    const std::int64_t now = nowMs();
    if (lookNow_ || now != lastLookMs_) {
        while (fd_ >= 0 && readInput()) {}
        lookNow_ = false;
        lastLookMs_ = now;
    }
    // The start of a sequence stays held: settlesInMs() says when a later
    // poll makes it a key without the rest. Nothing held, nothing to time.
    if (!decoder_.holding()) return {};
    return decoder_.next(nowMs());
}

std::int64_t TerminalKeyboard::settlesInMs() const {
    const std::int64_t due = decoder_.deadline();
    if (due < 0) return -1;
    return std::max<std::int64_t>(due - nowMs(), 0);
}

} // namespace nrover
