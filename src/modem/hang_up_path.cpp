#include "modem/hang_up_path.h"

#include "modem/call_timer.h"
#include "modem/serial_link.h"
#include "platform/program_error.h"
#include "screen/popup.h"
#include "screen/run_screen.h"
#include "session/disconnect_reasons.h"
#include "session/run.h"

namespace nrover {

namespace {
constexpr const char* renumberingText = "Renumbering log files";
constexpr const char* disconnectingText = "Disconnecting ";
constexpr const char* savingInProgress1 = "Saving Session In Progress";
constexpr const char* savingInProgress2 = "as S-I-P";
constexpr std::int64_t savingPauseMs = 2000;
constexpr const char* notWrittenText = " could not be written, an earlier one is kept: ";

constexpr const char* keptAsText = "Capture log kept as ";

// Runs one step of the path; an error ends the step, not the path, and is
// shown with its own text. The report stays open: it keeps going by itself.
template <typename Step>
void guarded(Run& run, Step step) {
    try {
        step();
    } catch (const ProgramError& error) {
        showActivity(run, error.what());
    }
}

// Every obstacle among the generations is shown and counted; the capture
// itself is always kept under a name of its own.
void saveCapture(Run& run) {
    ++run.counters.newLogsCreated;
    showActivity(run, renumberingText);
    const std::string packetId = run.board->packetId();
    const SavedCapture saved = run.capture.renumberAs(packetId);
    for (const std::string& problem : saved.problems)
        showActivity(run, problem);
    if (saved.name != packetId + ".0") showActivity(run, keptAsText + saved.name);
    if (!saved.problems.empty()) ++run.counters.captureProblems;
}
} // namespace

void hangUpPath(Run& run) {
    run.receive.lineBuffer.clear();
    run.receive.recentText.clear();
    guarded(run, [&] { run.capture.close(); });
    stopCallTimer(run);
    if (run.captureOn && run.board) guarded(run, [&] { saveCapture(run); });
    guarded(run, [&] { showActivity(run, disconnectingText + run.disconnectReason); });
    guarded(run, [&] { hangUpModem(run); });
    guarded(run, [&] { closePort(run); });
    guarded(run, [&] { run.report.close(); });
    guarded(run, [&] { run.capture.close(); });
    run.receive.lineBuffer.clear();
    // The board being called goes into s-i-p.ses even when it had answered:
    // its call was cut short, so its mail may never have come. On one of
    // several lines the session saves the list once all its lines are down.
    if (run.disconnectReason == reasonAborted) {
        run.cutEntries.insert(run.entryIndex);
        if (!run.sharesSession()) guarded(run, [&] { saveSessionInProgress(run); });
    }
}

void saveSessionInProgress(Run& run) {
    showPopup(run.platform.screen, savingInProgress1, savingInProgress2);
    pause(run.platform, savingPauseMs);
    try {
        run.table.saveInProgress(run.platform.files, run.cutEntries);
    } catch (const ProgramError& error) {
        run.inProgressFailure = error.what();
        const std::string text = std::string(inProgressFileName) + notWrittenText + error.what();
        run.platform.screen.note("nrover: " + text);
        run.report.writeNote(run.platform.clock.timeOfDay(), text);
    }
}

} // namespace nrover
