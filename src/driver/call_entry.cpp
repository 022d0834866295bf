#include "driver/call_entry.h"

#include "check/dial_checks.h"
#include "check/port_checks.h"
#include "modem/call_timer.h"
#include "modem/dialer.h"
#include "modem/error_trap.h"
#include "modem/serial_link.h"
#include "modem/silence_limit.h"
#include "platform/program_error.h"
#include "prompts/receive_step.h"
#include "prompts/waits.h"
#include "screen/clock_display.h"
#include "screen/run_screen.h"
#include "screen/status_screen.h"
#include "session/call_ended.h"
#include "session/disconnect_reasons.h"
#include "session/run.h"
#include "session/yes_setting.h"
#include "tasks/board_tasks.h"

namespace nrover {

namespace {
constexpr const char* noSuchBoardText = "No such BBS: ";

// The number of the board's record in the directory, from 1.
int recordNumber(const Run& run) {
    return static_cast<int>(run.board - run.directory.records().data()) + 1;
}
constexpr const char* initializingText = "Initializing modem";
constexpr const char* dialingText = "Dialing ";
constexpr const char* connectedText = "Connected";

// A port that cannot be opened once the run has dialled ends the call like a
// failed attempt, so the redial limit ends it and the session goes on. On the
// first call the error ends the program instead. When a value of the
// user's files is the cause, the message names it.
void openCallPort(Run& run) {
    try {
        openPort(run);
    } catch (const ProgramError& error) {
        const std::string named = portOpenProblem(run.settings, *run.board, recordNumber(run));
        if (!run.errorTrapArmed) {
            if (named.empty()) throw;
            throw ProgramError(error.number(), error.site(), named);
        }
        failDialAttempt(run, DialResult::noCarrier,
                        named.empty() ? "Port " + run.portDescription + " not available" : named);
    }
}

// A modem on a device would dial a URL's letters as digits, or refuse them:
// the board cannot be reached on this port, now or on a redial, so it is
// given up at once.
void refuseUrlOnDevice(Run& run) {
    if (run.platform.serial.dialsAddresses() || !looksLikeUrl(run.board->phone())) return;
    const std::string problem = urlOnDeviceProblem(
        *run.board, recordNumber(run), "NROVER_COM" + std::to_string(comPortNumber(run.settings)),
        "a modem device");
    showActivity(run, problem);
    failDialAttempt(run, DialResult::modemError, reasonNoCarrier, true);
}
} // namespace

void waitForResult(Run& run) {
    Clock& clock = run.platform.clock;
    const std::int64_t deadline = clock.monotonicMs() + resultWaitMs;
    DialResult result = DialResult::none;
    // A dead modem says nothing at all: the wait ends by itself, woken at
    // its deadline even when nothing else would wake it.
    waitUntil(
        run,
        [&] {
            result = testDialResult(run);
            if (result == DialResult::none && clock.monotonicMs() >= deadline)
                result = DialResult::noAnswer;
            return result != DialResult::none;
        },
        deadline);
    const PortReason portReason = run.platform.serial.takeReason();
    if (result == DialResult::connected) {
        // Reached only once the login works (modem/call_outcome.h).
        run.call.stage = CallStage::connected;
        heardFromBoard(run);
        return;
    }
    showDialFailure(run, result, portReason.text);
    failDialAttempt(run, result, result == DialResult::busy ? reasonBusy : reasonNoCarrier,
                    portReason.permanent);
}

namespace {
// The dialect nrover.conf chooses for the board, or the built-in one; the
// current line and the screen then look for its texts.
void useBoardDialect(Run& run) {
    const BoardSection* section = run.conf.board(run.board->name());
    const auto found = section ? run.dialects.find(section->dialect) : run.dialects.end();
    run.dialect = found == run.dialects.end() ? &builtInDialect() : &found->second;
    run.receive.lineBuffer.use(run.dialect->promptSet());
    run.receive.screenMatch.reset();
}
} // namespace

void callEntry(Run& run) {
    SessionEntry& entry = run.currentEntry();
    drawSessionList(run);
    if (!run.fullScreenMode) showBoardName(run.platform.screen, entry.boardName);
    run.board = run.directory.find(entry.boardName);
    if (!run.board) {
        showActivity(run, noSuchBoardText + entry.boardName);
        entry.status = statusDone;
        ++run.counters.notInDirectory;
        run.currentResult().ending = CallEnding::notInDirectory;
        throw EntryPassedOver{};
    }
    run.portDescription = portDescriptionFor(run.settings, *run.board);
    run.loginLine = run.settings.userName + ";" + run.board->password();
    useBoardDialect(run);
    if (!run.fullScreenMode) refreshClock(run.platform.screen, run.platform.clock);
    // Off before the log is opened: a log that cannot be opened must not have
    // the previous call's log renumbered in its name.
    run.captureOn = false;
    run.capture.open();
    openCallPort(run);
    refuseUrlOnDevice(run);
    showActivity(run, initializingText);
    run.receive.recentText.clear();
    run.receive.boardScreen.reset();
    initModem(run);
    endCallIfStopped(run); // the set-up's pause ended at a termination request: no dial
    showNoiseIndicator(run, false);
    showActivity(run, dialingText + entry.boardName);
    run.platform.serial.takeReason(); // one left from an earlier call is not this dial's
    // A line that logs in itself (ssh) does so with the board's password.
    run.platform.serial.setLoginPassword(run.board->password());
    dial(run);
    run.errorTrapArmed = true;
    waitForResult(run);

    run.captureOn = true;
    run.receive.noiseFilter = false;
    run.receive.commErrorCount = 0;
    startCallTimer(run);
    showActivity(run, connectedText);
    run.cmdEnd = run.settings.singleKeyCommands.on() ? "" : "\r";
    run.capture.writeHeader(formatTime12(run.platform.clock.timeOfDay()),
                            run.platform.clock.date());
    runBoardTasks(run);
}

} // namespace nrover
