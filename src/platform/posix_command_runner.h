#pragma once
// Runs command lines through /bin/sh. With a line, the child's standard input
// and output are the line's descriptor; without one, a terminal on our
// standard input (the keyboard) is replaced by /dev/null. Its standard error
// is a pipe of ours, read as it comes. The child runs in a process group of
// its own, gets no other descriptor of ours and starts with default signal
// handling. Its end is seen on a pidfd, so waiting for it costs no wake-ups.
// It is always reaped, also when the running command is dropped unfinished
// (it is killed then). A stopped command's group gets SIGTERM, and SIGKILL
// when it is still there a few seconds later. Once a termination is
// requested (the stop signal it is given) no command starts, and one running
// is stopped (the signal handler passes the signal on at once; SIGKILL
// follows when the command ignores it); the stop's descriptor wakes a waiter.
#include "platform/command_runner.h"
#include "platform/stop_signal.h"

#include <sys/types.h>

namespace nrover {

class PosixCommandRunner : public CommandRunner {
public:
    PosixCommandRunner() = default;
    explicit PosixCommandRunner(StopSignal stop) : stop_(stop) {}

    // Throws ProgramError 5 when no process can be made or /bin/sh cannot be run.
    // Also when the folder to run in cannot be entered.
    std::unique_ptr<RunningCommand> start(const std::string& commandLine, SerialPort* line,
                                          const CommandOptions& options) override;
    using CommandRunner::run;

    // A child being waited for (the first of those of several lines), or 0.
    // Safe to call from a signal handler.
    static pid_t currentChildPid();
    // Passes a signal on to every command being waited for (each one's whole
    // process group); each wait then ends as its command ends. Safe to call
    // from a signal handler.
    static void terminateChild(int signal);

private:
    bool stopRequested() const { return stop_.requested(); }

    StopSignal stop_;
};

} // namespace nrover
