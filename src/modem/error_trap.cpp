#include "modem/error_trap.h"

#include "modem/serial_link.h"
#include "platform/program_error.h"
#include "screen/run_screen.h"
#include "session/disconnect_reasons.h"
#include "session/run.h"

#include <string>

namespace nrover {

namespace {
constexpr const char* errorReasonPrefix = "...";
constexpr int nudgeEvery = 3;

// A number as the program writes numbers into texts: a blank for the sign.
std::string signedText(int n) {
    std::string text = std::to_string(n);
    if (n >= 0) text.insert(text.begin(), ' ');
    return text;
}

void setErrorReason(Run& run, const ProgramError& error) {
    run.disconnectReason =
        errorReasonPrefix + signedText(error.number()) + signedText(error.site());
}
} // namespace

void showNoiseIndicator(Run& run, bool on) {
    // Like every fixed-position write but the activity line and the clock, this
    // leaves the cursor behind the text; the terminal view carries on from there.
    run.platform.screen.writeAt(noiseIndicatorRow, noiseIndicatorCol,
                                on ? noiseFilterOn : noiseFilterOff);
}

void recoverFromLineError(Run& run, const ProgramError& error) {
    // A call that is logging off already says how it ends; noise while the
    // board says good-bye does not change that.
    if (run.disconnectReason != reasonLoggedOff) setErrorReason(run, error);
    ++run.receive.commErrorCount;
    run.receive.lineBuffer.clear();
    run.receive.noiseFilter = true;
    showNoiseIndicator(run, true);
    reopenPort(run);
    if (run.receive.commErrorCount >= nudgeEvery) {
        sendLine(run, "");
        run.receive.commErrorCount = 0;
    }
}

void takeCallError(Run& run, const ProgramError& error) {
    setErrorReason(run, error);
    // The numbers alone tell the user nothing: the error's own text comes first.
    showActivity(run, error.what());
}

} // namespace nrover
