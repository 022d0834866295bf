#include "tasks/transfer.h"

#include "modem/call_timer.h"
#include "screen/activity_line.h"
#include "screen/popup.h"
#include "session/run.h"

namespace nrover {

namespace {
constexpr const char* loadingText = "Loading";
constexpr const char* transferSoftwareText = "file transfer software";
constexpr const char* failedText = " failed";
} // namespace

bool runTransfer(Run& run, const std::string& commandLine, const std::string& folder) {
    // The limit passed in the pause before: the timer is off by now, and the
    // command would run without one. The next wait ends the call.
    if (run.maxTimeExceeded) return false;
    showPopup(run.platform.screen, loadingText, transferSoftwareText);
    run.platform.screen.present();
    CommandOptions options;
    options.directory = folder;
    options.timeLimitMs = run.platform.clock.timerRemainingMs();
    run.capture.flush(); // the command may run long, and a kill should lose nothing before it
    const int status = run.platform.commands.run(commandLine, &run.platform.serial, options);
    serviceCallTimer(run);
    return status == 0;
}

void transferFailed(Run& run, const char* ofText, const std::string& name) {
    showActivity(run, ofText + name + failedText);
    ++run.counters.failedTransfers;
}

} // namespace nrover
