#include "platform/line_scheduler.h"

#include <exception>

namespace nrover {

bool LineScheduler::blocksItself() const {
    if (!Fiber::current()) return true;
    if (!cancelling_) return false;
    if (std::uncaught_exceptions() == 0) throw LineCancelled{};
    return true;
}

void LineScheduler::suspendFor(Wait wait) {
    const Fiber* fiber = Fiber::current();
    waits_[fiber] = std::move(wait);
    Fiber::suspend();
    waits_.erase(fiber);
}

void LineScheduler::suspendOn(std::span<const int> fds, IdleWake wake) {
    suspendFor(Wait{{fds.begin(), fds.end()}, wake, false});
}

void LineScheduler::waitForAny(std::span<const int> extraFds, IdleWake wake) {
    std::vector<int> fds(extraFds.begin(), extraFds.end());
    bool guardsOnly = true;
    for (const auto& [fiber, wait] : waits_) {
        fds.insert(fds.end(), wait.fds.begin(), wait.fds.end());
        wake.wakeBy(wait.wake.atMs);
        wake.eachSecond = wake.eachSecond || wait.wake.eachSecond;
        guardsOnly = guardsOnly && wait.guard;
    }
    // Something is due already (a line that only lets the others run): no
    // wait, every line looks at what it has.
    if (wake.atMs >= 0 && wake.atMs <= clock_.monotonicMs()) return;
    if (clock_.stopRequested()) {
        // The real clock's idle returns at once now; only a guard time is
        // still to be waited out, and it lasts whatever comes.
        if (!guardsOnly || waits_.empty() || wake.atMs < 0) return;
        clock_.pause(wake.atMs - clock_.monotonicMs(), {}, PauseKind::guard);
        return;
    }
    clock_.idle(fds, wake);
}

LineClock::LineClock(LineScheduler& scheduler) : scheduler_(scheduler) {
    watchStop(scheduler.clock().stopWatched());
}

void LineClock::pause(std::int64_t ms, const std::function<void()>& eachSecond, PauseKind kind) {
    const bool stoppable = kind == PauseKind::stoppable;
    if (ms <= 0 || (stoppable && stopRequested())) return;
    if (scheduler_.blocksItself()) return base().pause(ms, eachSecond, kind);
    const std::int64_t deadline = monotonicMs() + ms;
    std::string second = eachSecond ? timeOfDay() : std::string();
    while (monotonicMs() < deadline) {
        scheduler_.suspendFor(LineScheduler::Wait{
            {},
            IdleWake{.eachSecond = static_cast<bool>(eachSecond), .atMs = deadline},
            !stoppable});
        if (stoppable && stopRequested()) return;
        if (eachSecond && monotonicMs() < deadline && timeOfDay() != second) {
            second = timeOfDay();
            eachSecond();
        }
    }
}

void LineClock::idle(std::span<const int> fds, IdleWake wake) {
    // Suspended even after a stop request, so that a line that goes round
    // its loop meanwhile still lets the others run.
    if (scheduler_.blocksItself()) return base().idle(fds, wake);
    scheduler_.suspendOn(fds, wake);
}

} // namespace nrover
