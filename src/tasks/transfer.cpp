#include "tasks/transfer.h"

#include "modem/call_timer.h"
#include "modem/silence_limit.h"
#include "prompts/receive_step.h"
#include "screen/clock_display.h"
#include "screen/popup.h"
#include "screen/run_screen.h"
#include "session/run.h"
#include "tasks/program_path.h"

namespace nrover {

namespace {
constexpr const char* loadingText = "Loading";
constexpr const char* transferSoftwareText = "file transfer software";
constexpr const char* failedText = " failed";

// One round of a wait that does not read the line: the clock on the status
// screen is brought up to date, then the program idles.
void idleShowingClock(Run& run, std::int64_t atMs, IdleSources sources) {
    if (clockShown(run)) refreshClock(run.platform.screen, run.platform.clock);
    idle(run.platform, {.eachSecond = clockShown(run), .atMs = atMs}, sources);
}

// Waits for the command's end in the idle loop, relaying the line and serving
// the time limit, a termination request and the keys as it goes: each of
// them stops the command, and Esc, "-" and a termination then end the call.
int waitForCommand(Run& run, RunningCommand& command) {
    Platform& platform = run.platform;
    std::string control; // Esc or "-", once pressed
    for (;;) {
        platform.serial.serviceChild(0);
        command.service();
        if (command.ended()) break;
        serviceCallTimer(run);
        for (std::string key = platform.keyboard.poll(); !key.empty();
             key = platform.keyboard.poll())
            if (control.empty() && isCallControl(key)) control = key;
        if (run.maxTimeExceeded || run.abortPending() || !control.empty()) command.stop();
        idleShowingClock(run, command.dueAtMs(), {.other = command.readinessFd()});
    }
    const int status = command.finish();
    endCallIfStopped(run);
    if (!control.empty()) endCallForKey(run, control);
    return status;
}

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
        idleShowingClock(run, end, {.line = false});
    }
    serviceCallTimer(run);
}

bool runTransfer(Run& run, const std::string& commandLine, const std::string& folder) {
    // The limit passed in the pause before: the next wait ends the call.
    if (run.maxTimeExceeded) return false;
    showPopup(run.platform.screen, loadingText, transferSoftwareText);
    run.platform.screen.present();
    CommandOptions options;
    options.directory = folder;
    run.capture.flush(); // the command may run long, and a kill should lose nothing before it
    const std::unique_ptr<RunningCommand> command = run.platform.commands.start(
        commandFromFolder(commandLine, folder), &run.platform.serial, options);
    const int status = waitForCommand(run, *command);
    redrawBoardView(run); // the terminal view comes back over the pop-up
    // The transfer program held the line: the board's silence counts from now.
    heardFromBoard(run);
    if (status == 0) return true;
    // Why it failed, in its own words, before the failure itself.
    for (const std::string& line : command->errorLines())
        showActivity(run, line);
    return false;
}

void transferFailed(Run& run, const char* ofText, const std::string& name) {
    showActivity(run, ofText + name + failedText);
    ++run.counters.failedTransfers;
}

} // namespace nrover
