#include "driver/driver.h"

#include "driver/dispatcher.h"
#include "driver/lines.h"
#include "driver/redial_wait.h"
#include "modem/call_outcome.h"
#include "modem/error_trap.h"
#include "modem/hang_up_path.h"
#include "platform/program_error.h"
#include "platform/text.h"
#include "screen/clock_display.h"
#include "screen/line_field.h"
#include "screen/popup.h"
#include "screen/run_screen.h"
#include "screen/status_screen.h"
#include "session/abort_cause.h"
#include "session/call_ended.h"
#include "session/conf_file.h"
#include "session/dialect_file.h"
#include "session/disconnect_reasons.h"
#include "session/results_table.h"
#include "session/run.h"
#include "session/session_boards.h"
#include "session/session_outcome.h"
#include "session/settings.h"
#include "session/startup_error.h"

#include <string>

namespace nrover {

namespace {
constexpr const char* enterSessionName = "Enter session name";
constexpr const char* sessionFileText = "Session file";
constexpr const char* notFoundText = "Not found!";
constexpr const char* pleaseWaitText = "Please wait...";
constexpr const char* sessionExtension = ".ses";
constexpr int sessionNameWidth = 8;
constexpr std::int64_t messagePauseMs = 2000;
constexpr const char* sessionStartedText = "Session ";
constexpr const char* startedOnText = " started on ";
constexpr const char* noSettingsText = " not found: run nrover in the folder of your mail run";
constexpr const char* sessionNotFoundText = "session file not found: ";
constexpr const char* anyCaseText = " (in any letter case)";
constexpr const char* noSessionNameMessage =
    "nrover: no session name given, and no terminal to ask for one";

// Start-up steps 2 to 4: the session file's name, typed in when not given.
// Returns false when there is no session file to run.
bool takeSessionName(Run& run, std::string_view commandTail, int& status) {
    Platform& p = run.platform;
    // Without its settings the folder is not a mail run's: that is what is missing.
    if (!p.files.exists(settingsFileName)) {
        try {
            p.files.readAll(settingsFileName);
        } catch (const ProgramError& error) {
            if (error.number() == errFileNotFound)
                throw StartupError(p.files.fullPath(settingsFileName) + noSettingsText);
            throw unreadableFileError(settingsFileName, error);
        }
    }
    std::size_t start = commandTail.find_first_not_of(' ');
    run.sessionName =
        upperCase(std::string(start == std::string_view::npos ? "" : commandTail.substr(start)));
    if (run.sessionName.empty()) {
        if (!run.interactive) {
            p.screen.note(noSessionNameMessage);
            status = exitSessionNotFound;
            return false;
        }
        showPopup(p.screen, enterSessionName, "");
        run.sessionName = readLineField(p, sessionNameWidth) + sessionExtension;
        if (run.abortPending()) { // a termination signal while the name was typed
            status = exitAborted;
            return false;
        }
    }
    if (!p.files.exists(run.sessionName)) {
        showPopup(p.screen, sessionFileText, notFoundText);
        pause(p, messagePauseMs);
        run.errorNote = sessionNotFoundText + p.files.fullPath(run.sessionName) + anyCaseText;
        status = exitSessionNotFound;
        return false;
    }
    return true;
}

void noteUnused(Run& run, int count, const char* what) {
    if (count == 0) return;
    run.report.writeNote(run.platform.clock.timeOfDay(),
                         std::to_string(count) + " " + what + " beyond the 50th not used");
}

// A capture log a killed run left behind is that call's only record.
void keepLeftOverCapture(Run& run, CaptureLog& capture) {
    std::string keptAs;
    try {
        keptAs = capture.keepLeftOver();
    } catch (const ProgramError& error) {
        throw StartupError(capture.name() + " left by an earlier run cannot be kept (" +
                           error.what() + ")");
    }
    if (keptAs.empty()) return;
    const std::string text = capture.name() + " left by an earlier run kept as " + keptAs;
    showActivity(run, text);
    run.report.writeNote(run.platform.clock.timeOfDay(), text);
}

// Those of the lines of a session on several as well, with the one of a
// session on one line before them.
void keepLeftOverCaptures(Run& run) {
    keepLeftOverCapture(run, run.capture);
    if (run.session().lineCount <= 1) return;
    for (int n = 1; n <= run.session().lineCount; ++n) {
        CaptureLog line(run.platform.files, run.platform.clock, lineCaptureName(n));
        keepLeftOverCapture(run, line);
    }
}

// The number of lines, and whether the port can have them.
void chooseLines(Run& run, const LineSupply* supply) {
    Session& session = run.session();
    const bool byOption = session.linesOption > 0;
    session.lineCount = byOption ? session.linesOption : run.conf.lines;
    if (session.lineCount <= 1) return;
    const std::string setting = linesSetting(session.lineCount, byOption);
    if (!supply) throw StartupError(setting + ": this program was built without lines to offer");
    if (const PortOnDevice port = supply->portOnDevice(run.settings); !port.device.empty())
        throw StartupError(linesOnDeviceProblem(setting, port.variable, port.device));
}

void startUp(Run& run, const LineSupply* supply) {
    Platform& p = run.platform;
    p.screen.setColors(14, 1);
    p.screen.clear();
    run.settings = loadSettings(p.files);
    run.conf = loadProgramConf(p.files);
    run.dialects = loadBoardDialects(p.files, run.conf);
    chooseLines(run, supply);
    drawStatusScreen(run);
    run.directory = BbsDirectory::load(p.files);
    run.report = SessionReport(p.files, run.settings.sessionReportFile);
    run.report.start(run.sessionName, formatTime12(p.clock.timeOfDay()), p.clock.date());
    p.screen.note(sessionStartedText + run.sessionName + startedOnText + isoDate(p.clock.date()));
    run.table = SessionTable::load(p.files, run.sessionName);
    // A packet ID that would put a board's files elsewhere stops the run only
    // when the session calls that board.
    for (const int number : recordsCalled(run.table, run.directory))
        if (std::string problem = packetIdProblem(run.directory.records()[number - 1], number);
            !problem.empty())
            throw StartupError(problem);
    keepLeftOverCaptures(run);
    noteUnused(run, run.directory.overflowRecords(), "records of bbsinfo.nr");
    noteUnused(run, run.table.unusedNames(), "names of the session file");
    run.entryIndex = 1;
    run.counters.startTime = p.clock.timeOfDay();
    showSessionName(p.screen, run.sessionName);
    p.screen.setCursorVisible(false);
}

// What the call's end means for its entry; a file error meanwhile (ZOZEDED.SES
// not writable) is the call's error, as it would have been inside the call.
void settleCall(Run& run) {
    try {
        settleCallEnd(run);
    } catch (const ProgramError& error) {
        takeCallError(run, error);
    }
}

// Returns false when the session is over. A board whose login failed has
// its capture log kept and still waits for its redial, so the count of logs
// alone does not end the session.
bool nextEntry(Run& run) {
    ++run.entryIndex;
    if (!run.fullScreenMode) writeSessionCounters(run.platform.screen, run.counters);
    return run.table.numbersToCall() > run.counters.newLogsCreated || !passComplete(run.table);
}

// Returns true when the user aborted.
bool entryLoop(Run& run, const CallFunction& call) {
    for (;;) {
        if (run.abortPending()) { // a termination signal between two calls
            tellAbortCause(run);
            saveSessionInProgress(run);
            return true;
        }
        if (run.entryIndex > maxEntries || run.currentEntry().boardName.empty()) {
            if (passComplete(run.table)) return false;
            if (!waitForRedial(run)) {
                tellAbortCause(run);
                saveSessionInProgress(run);
                return true;
            }
            run.entryIndex = 1;
            continue;
        }
        run.maxTimeExceeded = false;
        run.report.markEntry();
        if (!run.currentEntry().done() && !waitingToRedial(run, run.currentEntry())) {
            if (!run.fullScreenMode) drawStatusScreen(run);
            makeCall(run, call);
            if (run.disconnectReason == reasonAborted) return true;
        }
        if (!nextEntry(run)) return false;
    }
}

// Returns false when the directory could not be rewritten (the old file stays).
bool endSession(Run& run) {
    Platform& p = run.platform;
    bool saved = true;
    showPopup(p.screen, pleaseWaitText, "");
    try {
        run.table.finishGivenUp(p.files);
    } catch (const ProgramError& error) {
        p.screen.note(std::string("nrover: ") + givenUpFileName +
                      " keeps its earlier names too: " + error.what());
    }
    try {
        run.directory.save(p.files);
    } catch (const ProgramError& error) {
        saved = false;
        p.screen.note(std::string("nrover: bbsinfo.nr not rewritten, the old file is kept: ") +
                      error.what());
        run.closingError = error.what();
    }
    showReportBox(run);
    pause(p, messagePauseMs);
    return saved;
}
} // namespace

void makeCall(Run& run, const CallFunction& call) {
    run.disconnectReason.clear();
    run.call = CallState{};
    run.inCall = true;
    try {
        call(run);
    } catch (const CallEnded&) {
        settleCall(run);
    } catch (const EntryPassedOver&) {
        run.inCall = false;
        return;
    } catch (const ProgramError& error) {
        if (!run.errorTrapArmed) throw;
        takeCallError(run, error);
        settleCall(run);
    }
    // On one of several lines the session tells it once all are down.
    if (run.disconnectReason == reasonAborted && !run.sharesSession()) tellAbortCause(run);
    hangUpPath(run);
    run.inCall = false;
    startRedialPause(run, run.currentEntry());
}

int runSession(Run& run, std::string_view commandTail, const CallFunction& call,
               const LineSupply* supply) {
    run.captureOn = true;
    run.fullScreenMode = false;
    int status = exitCompleted;
    if (!takeSessionName(run, commandTail, status)) return status;
    startUp(run, supply);
    const bool aborted =
        run.session().lineCount > 1 ? runLines(run, call, *supply) : entryLoop(run, call);
    const bool saved = endSession(run);
    const SessionOutcome outcome = tallySession(run, aborted);
    run.summary = summaryLine(run.sessionName, outcome);
    std::vector<std::string> closing = resultsTable(run, aborted);
    closing.push_back(run.summary);
    run.report.writeLines(closing);
    if (!saved || !run.inProgressFailure.empty()) return exitStartupError;
    if (aborted) return exitAborted;
    return allWell(outcome) ? exitCompleted : exitIncomplete;
}

} // namespace nrover
