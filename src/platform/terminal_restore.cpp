/*
 * Keeps the modes of up to four terminal devices, and the bytes that leave full-screen mode, in
 * fixed storage that a signal handler can use without allocating. Each device counts its holders,
 * and the last release sets its modes back. Holding a device or setting the leave bytes also arms
 * the exit hook and the fatal-signal handler; both run restoreTerminal(), which writes the leave
 * bytes before it sets the modes.
 */
#include "platform/terminal_restore.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace nrover {

namespace {

// Process-wide on purpose: a signal handler and atexit can reach nothing else.
struct HeldModes {
    volatile std::sig_atomic_t used = 0;
    int fd = -1;
    dev_t device = 0;
    int holders = 0;
    termios modes{};
};
constexpr std::size_t maxHeld = 4;
std::array<HeldModes, maxHeld> held;

std::array<char, 256> leaveBytes;
std::size_t leaveLength = 0;
int leaveFd = -1;
volatile std::sig_atomic_t leavePending = 0;

constexpr std::array fatalSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};
std::array<struct sigaction, fatalSignals.size()> earlierActions;
bool armed = false; // the atexit hook

void writeAll(int fd, const char* bytes, std::size_t length) {
    while (length > 0) {
        ssize_t n = ::write(fd, bytes, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
}

void setModes(int fd, const termios& modes) {
    // TCSADRAIN lets output already written, such as the leave bytes, go out before the modes
    // change.
    while (::tcsetattr(fd, TCSADRAIN, &modes) < 0 && errno == EINTR) {}
}

void onFatalSignal(int sig, siginfo_t* info, void* /*context*/) {
    int savedErrno = errno;
    restoreTerminal();
    // The earlier action goes back first, or the signal raised or recurring below would land here
    // again.
    for (std::size_t i = 0; i < fatalSignals.size(); ++i) {
        if (fatalSignals[i] == sig) ::sigaction(sig, &earlierActions[i], nullptr);
    }
    // A fault recurs by itself when the handler returns; a sent signal must be
    // sent again (it is held until we return).
    if (info == nullptr || info->si_code <= 0) ::raise(sig);
    errno = savedErrno;
}

void restoreAtExit() {
    restoreTerminal();
}

// Installs the fatal-signal handler wherever it is not (or no longer) the
// one in place, keeping what was there to pass the signal on to.
void arm() {
    if (!armed) {
        armed = true;
        std::atexit(restoreAtExit);
    }
    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < fatalSignals.size(); ++i) {
        struct sigaction current {};
        ::sigaction(fatalSignals[i], nullptr, &current);
        // Recording our own handler as the earlier action would bring the signal back here for
        // ever.
        if ((current.sa_flags & SA_SIGINFO) != 0 && current.sa_sigaction == onFatalSignal) continue;
        earlierActions[i] = current;
        ::sigaction(fatalSignals[i], &action, nullptr);
    }
}

// Gives the number of the terminal device itself, so two descriptors open on one terminal share a
// slot.
bool deviceOf(int fd, dev_t* device) {
    struct stat info {};
    if (::fstat(fd, &info) < 0) return false;
    *device = info.st_rdev;
    return true;
}

HeldModes* heldFor(dev_t device) {
    for (auto& slot : held) {
        if (slot.used && slot.device == device) return &slot;
    }
    return nullptr;
}

} // namespace

void restoreTerminal() {
    if (leavePending) {
        // Cleared before the write, so a signal that interrupts it does not send the bytes twice.
        leavePending = 0;
        writeAll(leaveFd, leaveBytes.data(), leaveLength);
    }
    for (auto& slot : held) {
        if (slot.used) setModes(slot.fd, slot.modes);
    }
}

void holdTerminalModes(int fd) {
    dev_t device = 0;
    if (!deviceOf(fd, &device)) return;
    arm();
    if (HeldModes* slot = heldFor(device)) {
        ++slot->holders;
        return;
    }
    for (auto& slot : held) {
        if (slot.used) continue;
        if (::tcgetattr(fd, &slot.modes) < 0) return;
        slot.fd = fd;
        slot.device = device;
        slot.holders = 1;
        // Set last: until then restoreTerminal() skips the half-filled slot.
        slot.used = 1;
        return;
    }
}

void releaseTerminalModes(int fd) {
    dev_t device = 0;
    if (!deviceOf(fd, &device)) return;
    HeldModes* slot = heldFor(device);
    // With two holders on one terminal, the first release takes the count from 2 to 1 and leaves
    // the modes alone; the second sets them back.
    if (slot == nullptr || --slot->holders > 0) return;
    setModes(fd, slot->modes);
    slot->used = 0;
}

void setScreenLeave(int fd, std::string_view bytes) {
    arm();
    // Off while the bytes change, so a restore in between does not send a mixture.
    leavePending = 0;
    leaveLength = std::min(bytes.size(), leaveBytes.size());
    std::memcpy(leaveBytes.data(), bytes.data(), leaveLength);
    leaveFd = fd;
    leavePending = 1;
}

void clearScreenLeave() {
    leavePending = 0;
}

bool screenShown() {
    return leavePending != 0;
}

} // namespace nrover
