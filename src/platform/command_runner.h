#pragma once
// The command interpreter: runs a command line through /bin/sh and waits until
// it ends. A transfer command gets the serial line as its standard input and
// output, as terminal programs do for sz and rz.
#include <cstdint>
#include <string>

namespace nrover {

class SerialPort;

// Where and for how long a command may run.
struct CommandOptions {
    // The folder it runs in; empty: the current directory. A symbolic link is
    // never followed to it.
    std::string directory;
    // Once this many milliseconds have passed, the command's whole process
    // group is ended (SIGTERM, then SIGKILL a few seconds later); below 0: no limit.
    std::int64_t timeLimitMs = -1;
};

class CommandRunner {
public:
    virtual ~CommandRunner() = default;
    // Runs the command and returns its exit status (128 + signal when killed;
    // 128 + SIGTERM also when a termination request kept it from starting).
    // With a line, the child's standard input and output are that line.
    // Throws ProgramError when the interpreter cannot be started (or the
    // folder cannot be entered).
    virtual int run(const std::string& commandLine, SerialPort* line,
                    const CommandOptions& options) = 0;
    int run(const std::string& commandLine, SerialPort* line) {
        return run(commandLine, line, CommandOptions{});
    }
};

} // namespace nrover
