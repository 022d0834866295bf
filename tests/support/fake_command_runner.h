#pragma once
// Records each command line with the time it ran; a test-supplied action plays
// the command (creating the downloaded packet, say) and gives its status. The
// folder of the command running is in directory while the action runs. A
// command ends at once unless the action sets runsForMs: it then runs that
// long on the fake clock, or until it is stopped (it then ends as SIGTERM
// ends it). What it writes on its standard error is errorOutput's lines.
#include "platform/command_runner.h"

#include <csignal>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace nrover::test {

class FakeCommandRunner : public CommandRunner {
public:
    explicit FakeCommandRunner(std::function<std::int64_t()> now = nullptr)
        : now_(std::move(now)) {}

    std::unique_ptr<RunningCommand> start(const std::string& commandLine, SerialPort* line,
                                          const CommandOptions& options) override {
        commands.push_back(commandLine);
        withLine.push_back(line != nullptr);
        directory = options.directory;
        runsForMs = 0;
        const int status = action ? action(commandLine) : 0;
        const std::int64_t endAt = runsForMs > 0 && now_ ? now_() + runsForMs : -1;
        return std::make_unique<Running>(*this, status, endAt);
    }

    // The name a file the command writes as name gets: inside its folder.
    std::string inFolder(const std::string& name) const {
        return directory.empty() ? name : directory + "/" + name;
    }

    std::vector<std::string> commands;
    std::vector<bool> withLine;
    std::string directory;
    std::function<int(const std::string&)> action;
    std::int64_t runsForMs = 0;
    std::vector<std::string> errorOutput;
    // When the last command was stopped (fake clock), or -1.
    std::int64_t stoppedAtMs = -1;
    int stops = 0;

private:
    class Running : public RunningCommand {
    public:
        Running(FakeCommandRunner& runner, int status, std::int64_t endAt)
            : runner_(runner), status_(status), endAt_(endAt) {
            runner_.stoppedAtMs = -1;
        }
        int readinessFd() const override { return -1; }
        std::int64_t dueAtMs() const override { return stopped_ ? -1 : endAt_; }
        void service() override {}
        bool ended() override { return stopped_ || endAt_ < 0 || runner_.now_() >= endAt_; }
        void stop() override {
            if (stopped_ || ended()) return;
            stopped_ = true;
            ++runner_.stops;
            runner_.stoppedAtMs = runner_.now_();
        }
        int finish() override { return stopped_ ? 128 + SIGTERM : status_; }
        std::vector<std::string> errorLines() const override { return runner_.errorOutput; }

    private:
        FakeCommandRunner& runner_;
        int status_;
        std::int64_t endAt_;
        bool stopped_ = false;
    };

    std::function<std::int64_t()> now_;
};

} // namespace nrover::test
