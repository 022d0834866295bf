#pragma once
// The clock: time of day and date as the program shows them, blocking pauses,
// the one-shot per-call timer, and the idle wait that keeps the waits from
// spinning. The timer only ever reports; whoever polls timerExpired() acts.
// A stop request (a termination signal) ends every pause and idle wait at
// once, but for the guard times a modem needs to leave the line.
#include "platform/stop_signal.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace nrover {

// What besides input and a signal ends an idle wait.
struct IdleWake {
    // The next whole second of the time of day, for a clock on the screen.
    bool eachSecond = false;
    // The earliest moment, in monotonicMs() terms, at which something is due, or -1.
    std::int64_t atMs = -1;

    // One more deadline (-1 for none); the earliest one stands.
    void wakeBy(std::int64_t deadlineMs) {
        if (deadlineMs >= 0 && (atMs < 0 || deadlineMs < atMs)) atMs = deadlineMs;
    }
};

// A pause the program makes between two steps ends at a stop request; a
// modem's guard time (the silence around "+++", the settling after a
// command of the hang-up) lasts its whole time whatever comes.
enum class PauseKind { stoppable, guard };

class Clock {
public:
    virtual ~Clock() = default;

    // Current time of day, "HH:MM:SS" on the 24-hour clock.
    virtual std::string timeOfDay() = 0;
    // Current date, "MM-DD-YYYY".
    virtual std::string date() = 0;
    // Milliseconds on a clock that never goes back; the timer runs on it.
    virtual std::int64_t monotonicMs() = 0;
    // A moment no earlier than monotonicMs() would give now, from a cheaper
    // clock: the timer's check on every pass of a flooded wait looks at it
    // first, and at the precise clock only once the deadline may have come.
    virtual std::int64_t monotonicCeilingMs() { return monotonicMs(); }
    // Blocks for the given time; nothing is read or polled meanwhile. When
    // eachSecond is given it is called at every whole second of the time of
    // day that comes before the end; the pause ends when it would have anyway.
    // A stoppable pause ends as soon as a stop is requested (at once when it
    // was before), a guard pause never early.
    virtual void pause(std::int64_t ms, const std::function<void()>& eachSecond,
                       PauseKind kind) = 0;
    void pause(std::int64_t ms, const std::function<void()>& eachSecond) {
        pause(ms, eachSecond, PauseKind::stoppable);
    }
    void pause(std::int64_t ms) { pause(ms, {}, PauseKind::stoppable); }
    // Blocks until one of fds is readable, a signal or a stop request comes
    // or what wake asks for, whichever is first; nothing else ends it (not
    // even the timer's deadline: whoever idles adds it to wake). fds may hold
    // -1s. Once a stop is requested it returns at once.
    virtual void idle(std::span<const int> fds, IdleWake wake) = 0;

    // What ends the stoppable pauses and the idle waits; none unless given.
    void watchStop(StopSignal stop) { stop_ = stop; }
    bool stopRequested() const { return stop_.requested(); }
    const StopSignal& stopWatched() const { return stop_; }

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
    // Deadline in monotonicMs() terms, or -1 when no timer is armed.
    std::int64_t timerDeadline() const { return armed_ ? deadline_ : -1; }

protected:
    const StopSignal& stop() const { return stop_; }

private:
    StopSignal stop_;
    bool armed_ = false;
    std::int64_t deadline_ = 0;
};

} // namespace nrover
