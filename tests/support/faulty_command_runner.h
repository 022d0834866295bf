#pragma once
// A command runner over another (the real one, or the fake) whose next runs
// fail to start, with the ProgramError the test gives, as when the
// interpreter cannot be started or the folder cannot be entered. A run that
// fails here never reaches the runner underneath, so the command does not
// run. Counters tell how many runs came and how many were made to fail.
#include "platform/command_runner.h"
#include "platform/program_error.h"

#include <memory>

#include <optional>

namespace nrover::test {

class FaultyCommandRunner : public CommandRunner {
public:
    explicit FaultyCommandRunner(CommandRunner& target) : target_(target) {}

    // The next `times` runs fail (times < 0: all from now on).
    void failNext(int times, const ProgramError& error) {
        left_ = times;
        error_ = error;
    }
    int runs() const { return runs_; }
    int failed() const { return failed_; }

    std::unique_ptr<RunningCommand> start(const std::string& commandLine, SerialPort* line,
                                          const CommandOptions& options) override {
        ++runs_;
        if (error_ && left_ != 0) {
            if (left_ > 0) --left_;
            ++failed_;
            throw *error_;
        }
        return target_.start(commandLine, line, options);
    }

private:
    CommandRunner& target_;
    std::optional<ProgramError> error_;
    int left_ = 0;
    int runs_ = 0;
    int failed_ = 0;
};

} // namespace nrover::test
