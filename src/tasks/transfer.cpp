#include "tasks/transfer.h"

#include "modem/call_timer.h"
#include "prompts/receive_step.h"
#include "screen/activity_line.h"
#include "screen/clock_display.h"
#include "screen/live_fields.h"
#include "screen/popup.h"
#include "session/run.h"
#include "tasks/program_path.h"

namespace nrover {

namespace {
constexpr const char* loadingText = "Loading";
constexpr const char* transferSoftwareText = "file transfer software";
constexpr const char* failedText = " failed";
} // namespace

void transferPause(Run& run, std::int64_t ms) {
    Platform& platform = run.platform;
    const std::int64_t end = platform.clock.monotonicMs() + ms;
    run.capture.flush(); // the line is not read meanwhile: what came is on disk through it
    drawLiveFields(run);
    for (;;) {
        endCallIfStopped(run);
        for (std::string key = platform.keyboard.poll(); !key.empty();
             key = platform.keyboard.poll())
            endCallForKey(run, key);
        if (platform.clock.monotonicMs() >= end) break;
        if (clockShown(run)) refreshClock(platform.screen, platform.clock);
        idle(platform, {.eachSecond = clockShown(run), .atMs = end}, {.line = false});
    }
    serviceCallTimer(run);
}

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
    const int status = run.platform.commands.run(commandFromFolder(commandLine, folder),
                                                 &run.platform.serial, options);
    serviceCallTimer(run);
    return status == 0;
}

void transferFailed(Run& run, const char* ofText, const std::string& name) {
    showActivity(run, ofText + name + failedText);
    ++run.counters.failedTransfers;
}

} // namespace nrover
