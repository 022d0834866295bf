#pragma once
// The command interpreter: runs a command line through /bin/sh. A transfer
// command gets the serial line as its standard input and output, as terminal
// programs do for sz and rz. The program does not block on a command: it
// starts it and waits for its end in its one idle loop, serving the line, the
// keys and the clock meanwhile.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nrover {

class SerialPort;

// Where a command runs.
struct CommandOptions {
    // The folder it runs in; empty: the current directory. A symbolic link is
    // never followed to it.
    std::string directory;
};

// A command started and not yet finished. What it writes on its standard
// error is taken as it comes (never shown on the terminal or passed on to our
// standard error), and its last lines are kept.
class RunningCommand {
public:
    virtual ~RunningCommand() = default;
    // A descriptor that turns readable when service() has something to do
    // (the command ended or wrote on its standard error), or -1 when there
    // is none: then ended() is to be asked at dueAtMs() at the latest.
    virtual int readinessFd() const = 0;
    // The moment (monotonic milliseconds, as Clock::monotonicMs) at which
    // service() is due whatever comes, or -1.
    virtual std::int64_t dueAtMs() const = 0;
    // Takes what the command wrote, and makes a stopped command end that is
    // still there after its grace. Never blocks.
    virtual void service() = 0;
    // Whether the command has ended. Never blocks.
    virtual bool ended() = 0;
    // Asks the command's whole process group to end (SIGTERM) and makes it
    // (SIGKILL) when it is still there 3 s later. Later calls do nothing.
    virtual void stop() = 0;
    // Once ended(): reaps the command (what it left in its group goes with
    // it), hands the line back and returns the exit status (128 + signal
    // when killed).
    virtual int finish() = 0;
    // The last few lines the command wrote on its standard error, without
    // the progress lines it overwrote with a carriage return.
    virtual std::vector<std::string> errorLines() const = 0;
};

class CommandRunner {
public:
    virtual ~CommandRunner() = default;
    // Starts the command. With a line, the child's standard input and output
    // are that line, lent to it (beginChild) until finish() or the running
    // command's end of life. Throws ProgramError when the interpreter cannot
    // be started (or the folder cannot be entered). A command that is not to
    // start after all (a termination was requested) comes back as one that
    // has ended with 128 + SIGTERM.
    virtual std::unique_ptr<RunningCommand> start(const std::string& commandLine, SerialPort* line,
                                                  const CommandOptions& options) = 0;

    // Starts the command and waits for its end, servicing the line every
    // 20 ms meanwhile: for tools and tests. Returns the exit status.
    int run(const std::string& commandLine, SerialPort* line, const CommandOptions& options);
    int run(const std::string& commandLine, SerialPort* line) {
        return run(commandLine, line, CommandOptions{});
    }
};

} // namespace nrover
