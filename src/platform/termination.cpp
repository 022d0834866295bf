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
    struct sigaction action {};
    action.sa_handler = onTermination;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a blocking wait wakes and looks at the flag
    for (int signal : {SIGTERM, SIGHUP, SIGINT})
        sigaction(signal, &action, nullptr);
}

const std::atomic<bool>& terminationRequested() {
    return requested;
}

} // namespace nrover
