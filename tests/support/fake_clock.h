#pragma once
// A clock that moves only when the program pauses or idles, so a whole session
// with its hang-up pauses runs in milliseconds. Idling moves it to the next
// whole second (or the earlier deadline the idle wait was given), whatever
// the wait asked for: that is how the scripted line's later
// pieces come due. What each idle asked for is counted, for the tests of
// waking. It refuses to run past a limit, so a wait that never ends fails the
// test instead of hanging it. A stop request (watchStop) ends the stoppable
// pauses as the real clock does: at once, or at the move of the clock in
// which a test's onAdvance made it.
#include "platform/clock.h"

#include <functional>
#include <string>
#include <vector>

namespace nrover::test {

class FakeClock : public Clock {
public:
    // Starts at the given time of day and date.
    explicit FakeClock(std::string timeOfDay = "14:05:09", std::string date = "12-22-2026");

    std::string timeOfDay() override;
    std::string date() override { return date_; }
    std::int64_t monotonicMs() override { return nowMs_; }
    using Clock::pause;
    void pause(std::int64_t ms, const std::function<void()>& eachSecond, PauseKind kind) override;
    void idle(std::span<const int> fds, IdleWake wake) override;

    void advance(std::int64_t ms);
    void setTimeOfDay(const std::string& hhmmss);
    std::int64_t pausedMs() const { return pausedMs_; }
    int idleCount() const { return idleCount_; }
    // Idles that asked to wake at each second (a clock on the screen).
    int tickingIdles() const { return tickingIdles_; }
    // The last idle: when it began and what it asked to wake for.
    struct IdleCall {
        std::int64_t startMs = -1;
        IdleWake wake;
    };
    const IdleCall& lastIdle() const { return lastIdle_; }
    // The lengths of the pauses, in the order they were made (a stoppable
    // pause cut short by a stop request: the part that ran).
    const std::vector<std::int64_t>& pauses() const { return pauses_; }
    // The same of the guard pauses alone.
    const std::vector<std::int64_t>& guardPauses() const { return guardPauses_; }
    // Called after every move of the clock, with the new time.
    std::function<void(std::int64_t)> onAdvance;
    std::int64_t limitMs = 6 * 3600 * 1000;

private:
    std::int64_t startOfDayMs_;
    std::string date_;
    std::int64_t nowMs_ = 0;
    std::int64_t pausedMs_ = 0;
    int idleCount_ = 0;
    int tickingIdles_ = 0;
    IdleCall lastIdle_;
    std::vector<std::int64_t> pauses_;
    std::vector<std::int64_t> guardPauses_;
};

} // namespace nrover::test
