#pragma once
// A clock that moves only when the program pauses or idles, so a whole session
// with its hang-up pauses runs in milliseconds. Idling moves it to the next
// whole second (or the timer's deadline). It refuses to run past a limit, so a
// wait that never ends fails the test instead of hanging it.
#include "platform/clock.h"

#include <functional>
#include <string>

namespace nrover::test {

class FakeClock : public Clock {
public:
    // Starts at the given time of day and date.
    explicit FakeClock(std::string timeOfDay = "14:05:09", std::string date = "12-22-2026");

    std::string timeOfDay() override;
    std::string date() override { return date_; }
    std::int64_t monotonicMs() override { return nowMs_; }
    void pause(std::int64_t ms) override;
    void idle(std::span<const int> fds) override;

    void advance(std::int64_t ms);
    void setTimeOfDay(const std::string& hhmmss);
    std::int64_t pausedMs() const { return pausedMs_; }
    int idleCount() const { return idleCount_; }
    // Called after every move of the clock, with the new time.
    std::function<void(std::int64_t)> onAdvance;
    std::int64_t limitMs = 6 * 3600 * 1000;

private:
    std::int64_t startOfDayMs_;
    std::string date_;
    std::int64_t nowMs_ = 0;
    std::int64_t pausedMs_ = 0;
    int idleCount_ = 0;
};

} // namespace nrover::test
