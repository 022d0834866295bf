#include "platform/termination.h"

#include "platform/posix_command_runner.h"

#include <csignal>

namespace nrover {

namespace {
std::atomic<bool> requested{false};

void onTermination(int signal) {
    requested.store(true);
    PosixCommandRunner::terminateChild(signal);
}
} // namespace

void installTerminationHandlers() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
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

} // namespace nrover
