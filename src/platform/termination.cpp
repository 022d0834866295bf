#include "platform/termination.h"

#include "platform/posix_command_runner.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

namespace nrover {

namespace {
std::atomic<bool> requested{false};
std::atomic<int> lastSignal{0};
// Written once by the first signal and never read: it stays readable.
int wakeRead = -1;
int wakeWrite = -1;

void onTermination(int signal) {
    lastSignal.store(signal);
    requested.store(true);
    if (wakeWrite >= 0) {
        const char byte = 1;
        ssize_t ignored = ::write(wakeWrite, &byte, 1); // full after the first: no matter
        (void)ignored;
    }
    PosixCommandRunner::terminateChild(signal);
}
} // namespace

void installTerminationHandlers() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
    if (wakeRead < 0) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
            wakeRead = fds[0];
            wakeWrite = fds[1];
        }
    }
    struct sigaction action {};
    action.sa_handler = onTermination;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a blocking wait wakes and looks at the flag
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        // A signal the caller ignores stays ignored: that is how nohup, and a
        // shell's background job, ask not to be stopped by it.
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
}

const std::atomic<bool>& terminationRequested() {
    return requested;
}

const std::atomic<int>& lastTerminationSignal() {
    return lastSignal;
}

std::string signalName(int signal) {
    switch (signal) {
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    case SIGINT:
        return "SIGINT";
    default:
        return "signal " + std::to_string(signal);
    }
}

StopSignal terminationSignal() {
    return {&requested, wakeRead};
}

} // namespace nrover
