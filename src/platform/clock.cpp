/*
 * Keeps the one-shot timer as an armed flag and an absolute monotonic deadline.
 */
#include "platform/clock.h"

namespace nrover {

void Clock::startTimer(std::int64_t seconds) {
    deadline_ = monotonicMs() + seconds * 1000;
    armed_ = true;
}

bool Clock::takeTimerExpiry() {
    // The ceiling is never early, so a value below the deadline rules out expiry cheaply.
    if (!armed_ || monotonicCeilingMs() < deadline_ || monotonicMs() < deadline_) return false;
    armed_ = false;
    return true;
}

std::int64_t Clock::timerRemainingMs() {
    if (!armed_) return -1;
    std::int64_t left = deadline_ - monotonicMs();
    return left > 0 ? left : 0;
}

} // namespace nrover
