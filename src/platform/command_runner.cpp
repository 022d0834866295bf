/*
 * Runs a command to its end by servicing it until it has ended, then reaping it with finish().
 * With a line, each wait is spent servicing that line; without one, it is a poll on the command's
 * descriptor.
 */
#include "platform/command_runner.h"

#include "platform/serial_port.h"

#include <poll.h>
#include <time.h>

#include <algorithm>

namespace nrover {

namespace {
constexpr int lineServiceMs = 20;

std::int64_t monotonicNowMs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}
} // namespace

int CommandRunner::run(const std::string& commandLine, SerialPort* line,
                       const CommandOptions& options) {
    std::unique_ptr<RunningCommand> command = start(commandLine, line, options);
    for (;;) {
        command->service();
        if (command->ended()) break;
        if (line) {
            line->serviceChild(lineServiceMs);
            continue;
        }
        int timeoutMs = -1;
        // Due in 250 ms waits 250, already past waits 0, and the 60000 cap keeps the cast in
        // range.
        if (const std::int64_t due = command->dueAtMs(); due >= 0)
            timeoutMs =
                static_cast<int>(std::clamp<std::int64_t>(due - monotonicNowMs(), 0, 60000));
        pollfd ready{command->readinessFd(), POLLIN, 0};
        ::poll(&ready, ready.fd >= 0 ? 1 : 0, timeoutMs);
    }
    return command->finish();
}

} // namespace nrover
