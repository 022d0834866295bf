/*
 * Arms the clock's one-shot timer for a call and turns its expiry into a flag, an activity line
 * and a disconnect reason, without ending the call itself.
 */
#include "modem/call_timer.h"

#include "screen/run_screen.h"
#include "session/disconnect_reasons.h"
#include "session/run.h"

namespace nrover {

namespace {
constexpr const char* timeExceededText = "Max time online exceeded";
} // namespace

void startCallTimer(Run& run) {
    run.platform.clock.startTimer(callTimeLimitSeconds);
}

void stopCallTimer(Run& run) {
    run.platform.clock.stopTimer();
}

void serviceCallTimer(Run& run) {
    // Taking the expiry disarms the timer, so each start is reported once.
    if (!run.platform.clock.takeTimerExpiry()) return;
    run.maxTimeExceeded = true;
    showActivity(run, timeExceededText);
    run.disconnectReason = reasonTimeLimit;
}

void pauseFor(Run& run, std::int64_t ms) {
    pauseShowingClock(run, ms);
    serviceCallTimer(run);
}

} // namespace nrover
