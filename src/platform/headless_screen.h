#pragma once
// The display of a run without a terminal (cron, CI): frames are never drawn, and each note is
// printed at once as one line of UTF-8 text, led by the time and, during a call, the board's name,
// so that a log of many runs and boards can be read afterwards.
#include "platform/display.h"

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace nrover {

// "03:12:07 Alpha: " during a call, "03:12:07 " between calls.
std::string headlessLinePrefix(std::string_view timeOfDay, std::string_view board);

class HeadlessDisplay : public Display {
public:
    explicit HeadlessDisplay(std::FILE* out = stdout) : out_(out) {}
    void present(const ScreenModel& /*frame*/) override {}
    bool drawn() const override { return false; }
    bool terminal() const override { return false; }
    // The prefix, then the code-page-437 line as glyphs (control codes too),
    // then "\n", flushed at once: a kill loses no line already noted. Once
    // the output's reader has gone (EPIPE), lines are dropped.
    void note(std::string_view line) override;
    void setNotePrefix(std::function<std::string()> prefix) override {
        prefix_ = std::move(prefix);
    }
    // Nothing is ever drawn, so no frame is ever due.
    bool frameDue() override { return false; }

private:
    std::FILE* out_;
    std::function<std::string()> prefix_;
    bool outputGone_ = false;
};

} // namespace nrover
