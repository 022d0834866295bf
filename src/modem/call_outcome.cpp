/*
 * Tracks how far a call got and, at its end, turns that stage into the entry's result and the
 * session's counters.
 */
#include "modem/call_outcome.h"

#include "modem/dialer.h"
#include "session/disconnect_reasons.h"
#include "session/run.h"

namespace nrover {

void loginWorked(Run& run) {
    // A repeated report of the login must not count the call as connected twice.
    if (run.call.loggedIn()) return;
    run.call.stage = CallStage::loggedIn;
    run.currentEntry().status = statusDone;
    ++run.counters.connected;
    run.currentResult().ending = CallEnding::reached;
}

void loggingOff(Run& run) {
    run.call.stage = CallStage::loggingOff;
}

void settleCallEnd(Run& run) {
    if (run.disconnectReason == reasonAborted || run.disconnectReason == reasonSkip) return;
    switch (run.call.stage) {
    case CallStage::dialling:   // the dialer has counted its own result
    case CallStage::loggingOff: // the call ended as it should
        return;
    case CallStage::connected:
        return countFailedAttempt(run, statusNoLogin, run.call.permanentFailure);
    case CallStage::loggedIn:
        // The entry stays done and counted as connected; cutShort is counted on top and replaces
        // the ending "reached".
        ++run.counters.cutShort;
        run.currentResult().ending = CallEnding::cutShort;
        return;
    }
}

} // namespace nrover
