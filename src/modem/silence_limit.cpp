#include "modem/silence_limit.h"

#include "screen/run_screen.h"
#include "session/call_ended.h"
#include "session/disconnect_reasons.h"
#include "session/run.h"

namespace nrover {

void heardFromBoard(Run& run) {
    // The cheap clock is never early, so the silence is never cut short by it.
    run.call.lastHeardMs = run.platform.clock.monotonicCeilingMs();
}

std::int64_t silenceDeadlineMs(const Run& run) {
    if (!run.call.online() || run.conf.idleLimit <= 0) return -1;
    return run.call.lastHeardMs + run.conf.idleLimit * 1000;
}

void checkSilence(Run& run) {
    const std::int64_t deadline = silenceDeadlineMs(run);
    if (deadline < 0) return;
    Clock& clock = run.platform.clock;
    if (clock.monotonicCeilingMs() < deadline || clock.monotonicMs() < deadline) return;
    showActivity(run, reasonNoResponse);
    run.disconnectReason = reasonNoResponse;
    throw CallEnded{};
}

} // namespace nrover
