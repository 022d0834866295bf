#pragma once
// The command interpreter: runs a command line through /bin/sh and waits until
// it ends. A transfer command gets the serial line as its standard input and
// output, as terminal programs do for sz and rz.
#include <string>

namespace nrover {

class SerialPort;

class CommandRunner {
public:
    virtual ~CommandRunner() = default;
    // Runs the command and returns its exit status (128 + signal when killed).
    // With a line, the child's standard input and output are that line.
    // Throws ProgramError when the interpreter cannot be started.
    virtual int run(const std::string& commandLine, SerialPort* line) = 0;
};

} // namespace nrover
