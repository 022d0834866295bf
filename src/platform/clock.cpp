#include "platform/clock.h"

namespace nrover {

void Clock::startTimer(std::int64_t seconds) {
    deadline_ = monotonicMs() + seconds * 1000;
    armed_ = true;
}

bool Clock::takeTimerExpiry() {
    if (!armed_ || monotonicMs() < deadline_) return false;
    armed_ = false;
    return true;
}

} // namespace nrover
