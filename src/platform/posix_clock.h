#pragma once
// The clock of the real machine: local time of day and date, a monotonic
// millisecond count, pauses that sleep the whole time asked for (unless a stop
// is requested), and an idle wait in poll() that wakes only for what it is
// told to wake for.
#include "platform/clock.h"

#include <atomic>
#include <ctime>
#include <string>

namespace nrover {

class PosixClock : public Clock {
public:
    // When stop is given, a pause ends early once *stop is true; a signal
    // handler may set it (the pause wakes on the signal and looks).
    explicit PosixClock(const std::atomic<bool>* stop = nullptr) : stop_(stop) {}

    std::string timeOfDay() override;
    std::string date() override;
    std::int64_t monotonicMs() override;
    std::int64_t monotonicCeilingMs() override;
    using Clock::pause;
    void pause(std::int64_t ms, const std::function<void()>& eachSecond) override;
    void idle(std::span<const int> fds, IdleWake wake) override;

private:
    bool stopRequested() const { return stop_ && stop_->load(); }
    // Sleeps until the CLOCK_MONOTONIC moment; false when a stop cut it short.
    bool sleepUntil(const timespec& deadline);
    void refreshTexts();

    const std::atomic<bool>* stop_;
    std::time_t textsSecond_ = -1;
    std::string timeText_;
    std::string dateText_;
};

} // namespace nrover
