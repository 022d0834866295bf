#pragma once
// Records each command line with the time it ran; a test-supplied action plays
// the command (creating the downloaded packet, say) and gives its status. The
// folder and the time limit of the command running are in directory and
// timeLimitMs while the action runs.
#include "platform/command_runner.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace nrover::test {

class FakeCommandRunner : public CommandRunner {
public:
    using CommandRunner::run;
    int run(const std::string& commandLine, SerialPort* line,
            const CommandOptions& options) override {
        commands.push_back(commandLine);
        withLine.push_back(line != nullptr);
        directory = options.directory;
        timeLimitMs = options.timeLimitMs;
        return action ? action(commandLine) : 0;
    }

    // The name a file the command writes as name gets: inside its folder.
    std::string inFolder(const std::string& name) const {
        return directory.empty() ? name : directory + "/" + name;
    }

    std::vector<std::string> commands;
    std::vector<bool> withLine;
    std::string directory;
    std::int64_t timeLimitMs = -1;
    std::function<int(const std::string&)> action;
};

} // namespace nrover::test
