#pragma once
// Runs command lines through /bin/sh and waits for them. With a line, the
// child's standard input and output are the line's descriptor; without one,
// a terminal on our standard input (the keyboard) is replaced by /dev/null.
// Its standard error goes to /dev/null while ours is the terminal the status
// screen is on, else it is inherited. The child runs in a process group of its
// own, gets no other descriptor of ours and starts with default signal
// handling. It is always reaped, also when servicing the line fails (the
// command is then killed). Past its time limit the command's process group
// gets SIGTERM, and SIGKILL when it is still there a few seconds later.
// Once a termination is requested (the flag it is given) no command starts,
// and one running is ended the same way (the signal handler passes the
// signal on at once; SIGKILL follows when the command ignores it).
#include "platform/command_runner.h"

#include <sys/types.h>

#include <atomic>

namespace nrover {

class PosixCommandRunner : public CommandRunner {
public:
    PosixCommandRunner() = default;
    explicit PosixCommandRunner(const std::atomic<bool>* stop) : stop_(stop) {}

    // Throws ProgramError 5 when no process can be made or /bin/sh cannot be run.
    // Also when the folder to run in cannot be entered.
    int run(const std::string& commandLine, SerialPort* line,
            const CommandOptions& options) override;
    using CommandRunner::run;

    // The child being waited for, or 0. Safe to call from a signal handler.
    static pid_t currentChildPid();
    // Passes a signal on to the command being waited for (its whole process
    // group), if any; the wait then ends as the command ends. Safe to call
    // from a signal handler.
    static void terminateChild(int signal);

private:
    bool stopRequested() const { return stop_ && stop_->load(); }

    const std::atomic<bool>* stop_ = nullptr;
};

} // namespace nrover
