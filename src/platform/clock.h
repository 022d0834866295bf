#pragma once
// The clock: time of day and date as the program shows them, blocking pauses,
// the one-shot per-call timer, and the idle wait that keeps the waits from
// spinning. The timer only ever reports; whoever polls timerExpired() acts.
#include <cstdint>
#include <span>
#include <string>

namespace nrover {

class Clock {
public:
    virtual ~Clock() = default;

    // Current time of day, "HH:MM:SS" on the 24-hour clock.
    virtual std::string timeOfDay() = 0;
    // Current date, "MM-DD-YYYY".
    virtual std::string date() = 0;
    // Milliseconds on a clock that never goes back; the timer runs on it.
    virtual std::int64_t monotonicMs() = 0;
    // Blocks for the given time; nothing is read or polled meanwhile.
    virtual void pause(std::int64_t ms) = 0;
    // Blocks until one of fds is readable, the next whole second of the time of
    // day, or the timer's deadline, whichever comes first. fds may hold -1s.
    virtual void idle(std::span<const int> fds) = 0;

    // One-shot timer. startTimer replaces an armed one; stopTimer drops it
    // together with an expiry not yet taken.
    void startTimer(std::int64_t seconds);
    void stopTimer() { armed_ = false; }
    bool timerArmed() const { return armed_; }
    // Milliseconds until the armed timer's deadline (0 once it has passed), or
    // -1 when no timer is armed.
    std::int64_t timerRemainingMs();
    // True once, when the armed timer's deadline has passed; the timer is then off.
    bool takeTimerExpiry();

protected:
    // Deadline in monotonicMs() terms, or -1 when no timer is armed.
    std::int64_t timerDeadline() const { return armed_ ? deadline_ : -1; }

private:
    bool armed_ = false;
    std::int64_t deadline_ = 0;
};

} // namespace nrover
