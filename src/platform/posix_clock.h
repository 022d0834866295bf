#pragma once
// The clock of the real machine: local time of day and date, a monotonic
// millisecond count, pauses that sleep the whole time asked for (a stoppable
// one less once a stop is requested), and an idle wait in poll() that wakes
// only for what it is told to wake for. The stop's descriptor is watched by
// both, so a request made just before they block is not missed.
#include "platform/clock.h"

#include <ctime>
#include <string>

namespace nrover {

class PosixClock : public Clock {
public:
    PosixClock() = default;
    explicit PosixClock(StopSignal stop) { watchStop(stop); }

    std::string timeOfDay() override;
    std::string date() override;
    std::int64_t monotonicMs() override;
    std::int64_t monotonicCeilingMs() override;
    using Clock::pause;
    void pause(std::int64_t ms, const std::function<void()>& eachSecond, PauseKind kind) override;
    void idle(std::span<const int> fds, IdleWake wake) override;

private:
    // Sleeps until the CLOCK_MONOTONIC moment; false when a stop cut it short.
    bool sleepUntil(const timespec& deadline, PauseKind kind);
    void refreshTexts();

    std::time_t textsSecond_ = -1;
    std::string timeText_;
    std::string dateText_;
};

} // namespace nrover
