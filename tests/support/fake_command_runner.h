#pragma once
// Records each command line with the time it ran; a test-supplied action plays
// the command (creating the downloaded packet, say) and gives its status.
#include "platform/command_runner.h"

#include <functional>
#include <string>
#include <vector>

namespace nrover::test {

class FakeCommandRunner : public CommandRunner {
public:
    int run(const std::string& commandLine, SerialPort* line) override {
        commands.push_back(commandLine);
        withLine.push_back(line != nullptr);
        return action ? action(commandLine) : 0;
    }

    std::vector<std::string> commands;
    std::vector<bool> withLine;
    std::function<int(const std::string&)> action;
};

} // namespace nrover::test
