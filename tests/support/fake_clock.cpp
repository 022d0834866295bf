/*
 * Simulates time for tests without sleeping: pause and idle move nowMs_ forward through advance,
 * which then calls onAdvance. The time of day is startOfDayMs_ plus nowMs_, so waits and the
 * displayed clock stay in step.
 */
#include "support/fake_clock.h"

#include <cstdio>
#include <stdexcept>

namespace nrover::test {

namespace {
std::int64_t parseTime(const std::string& hhmmss) {
    int h = 0, m = 0, s = 0;
    std::sscanf(hhmmss.c_str(), "%d:%d:%d", &h, &m, &s);
    return ((h * 60 + m) * 60 + s) * 1000LL;
}
} // namespace

FakeClock::FakeClock(std::string timeOfDay, std::string date)
    : startOfDayMs_(parseTime(timeOfDay)), date_(std::move(date)) {}

void FakeClock::setTimeOfDay(const std::string& hhmmss) {
    // Subtracting the time already run sets the displayed time without moving nowMs_, so running
    // deadlines hold.
    startOfDayMs_ = parseTime(hhmmss) - nowMs_;
}

std::string FakeClock::timeOfDay() {
    // Wraps at midnight: one second after 23:59:59 reads 00:00:00.
    std::int64_t s = ((startOfDayMs_ + nowMs_) / 1000) % 86400;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", int(s / 3600), int(s / 60 % 60), int(s % 60));
    return buf;
}

void FakeClock::advance(std::int64_t ms) {
    nowMs_ += ms;
    // Turns an endless wait into a test failure instead of a hang.
    if (nowMs_ > limitMs)
        throw std::runtime_error("fake clock ran past its limit: a wait never ended");
    if (onAdvance) onAdvance(nowMs_);
}

void FakeClock::pause(std::int64_t ms, const std::function<void()>& eachSecond, PauseKind kind) {
    const bool stoppable = kind == PauseKind::stoppable;
    const std::int64_t start = nowMs_;
    auto stopped = [&] { return stoppable && stopRequested(); };
    auto record = [&] {
        // A stopped pause records the time it really ran, a finished one the length asked for.
        const std::int64_t ran = stopped() ? nowMs_ - start : ms;
        pausedMs_ += ran;
        pauses_.push_back(ran);
        if (!stoppable) guardPauses_.push_back(ran);
    };
    std::int64_t end = nowMs_ + (ms > 0 && !stopped() ? ms : 0);
    if (eachSecond) {
        for (;;) {
            // The next whole second of the day, not a second from now: with startOfDayMs_ 0 and
            // nowMs_ 1500 it is 2000.
            std::int64_t tick = ((startOfDayMs_ + nowMs_) / 1000 + 1) * 1000 - startOfDayMs_;
            // A tick that falls on the deadline itself does not call eachSecond.
            if (tick >= end) break;
            advance(tick - nowMs_);
            if (stopped()) return record();
            eachSecond();
        }
    }
    // A test may move the clock on while the pause runs (onAdvance): the pause
    // ends at its deadline, and time never goes back.
    if (end > nowMs_ && !stopped()) advance(end - nowMs_);
    record();
}

void FakeClock::idle(std::span<const int>, IdleWake wake) {
    ++idleCount_;
    if (wake.eachSecond) ++tickingIdles_;
    lastIdle_ = {nowMs_, wake};
    std::int64_t next = ((startOfDayMs_ + nowMs_) / 1000 + 1) * 1000 - startOfDayMs_;
    // A wake time already reached is ignored, so idle still moves time forward.
    if (wake.atMs > nowMs_ && wake.atMs < next) next = wake.atMs;
    advance(next - nowMs_);
}

} // namespace nrover::test
