#pragma once
// The waits of several lines, each line's call on a fiber of its own, as one
// wait. A line's clock (LineClock) does not block: its pauses and idle waits
// suspend the line's fiber with what would end them, and the scheduler's one
// idle wait (waitForAny) blocks on the real clock over every suspended line's
// descriptors until the earliest of their deadlines. The call timer is the
// line's own, in its clock. With one line none of this is used: its calls
// block on the real clock as they always did.
#include "platform/clock.h"
#include "platform/fiber.h"

#include <map>
#include <span>
#include <vector>

namespace nrover {

class LineScheduler {
public:
    explicit LineScheduler(Clock& clock) : clock_(clock) {}
    Clock& clock() { return clock_; }

    // On a line's fiber: suspends it until the scheduler's next wait has
    // ended (whatever ended it: the line looks again, as after any idle).
    void suspendOn(std::span<const int> fds, IdleWake wake);
    // The one wait: until a descriptor of a suspended line or of extraFds is
    // readable, a signal, or the earliest wake of all; returns at once while
    // a stop is requested and a line waits on anything but a guard time
    // (that line must see it). Guard times alone are slept on whole.
    void waitForAny(std::span<const int> extraFds, IdleWake wake);
    // The fiber ended or was dropped: what it waited for is forgotten.
    void forget(const Fiber* fiber) { waits_.erase(fiber); }
    // From now on a line's next wait throws LineCancelled, so that a line
    // resumed once more unwinds its call (closing what it holds) instead of
    // being dropped with it. Waits made while it unwinds block on the clock.
    void cancel() { cancelling_ = true; }

private:
    struct Wait {
        std::vector<int> fds;
        IdleWake wake;
        bool guard = false;
    };
    friend class LineClock;
    void suspendFor(Wait wait);
    // Whether a wait is to block on the clock itself: off a fiber, or while
    // a cancelled line unwinds. Throws LineCancelled at a cancelled line's
    // first wait.
    bool blocksItself() const;

    Clock& clock_;
    std::map<const Fiber*, Wait> waits_;
    bool cancelling_ = false;
};

// What a cancelled line's wait throws; nothing in a call catches it.
struct LineCancelled {};

// The clock of one line: the time from the real clock, its own call timer,
// and pauses and idle waits that suspend the line's fiber.
class LineClock : public Clock {
public:
    explicit LineClock(LineScheduler& scheduler);
    std::string timeOfDay() override { return base().timeOfDay(); }
    std::string date() override { return base().date(); }
    std::int64_t monotonicMs() override { return base().monotonicMs(); }
    std::int64_t monotonicCeilingMs() override { return base().monotonicCeilingMs(); }
    using Clock::pause;
    void pause(std::int64_t ms, const std::function<void()>& eachSecond, PauseKind kind) override;
    void idle(std::span<const int> fds, IdleWake wake) override;

private:
    Clock& base() { return scheduler_.clock(); }
    LineScheduler& scheduler_;
};

} // namespace nrover
