/*
 * Hands the run's values to the widgets and chooses by fullScreenMode what is drawn. In the
 * terminal view, receive.viewPending collects the board rows still to be painted: noteBoardChanges
 * adds to it, drawLiveFields paints and empties it, and redrawBoardView and switchDisplayMode
 * reset it.
 */
#include "screen/run_screen.h"
#include "screen/board_view.h"

#include "screen/activity_line.h"
#include "screen/board_view.h"
#include "screen/clock_display.h"
#include "screen/live_fields.h"
#include "screen/mode_switch.h"
#include "screen/report_box.h"
#include "screen/session_list.h"
#include "screen/status_screen.h"
#include "session/run.h"

#include <utility>

namespace nrover {

void showActivity(Run& run, std::string_view text) {
    run.lastActivity = std::string(text);
    writeActivityField(run.platform.screen, run.fullScreenMode, text);
    run.report.writeActivity(run.platform.clock.timeOfDay(), text);
    run.platform.screen.note(text);
}

// Does not test fullScreenMode, so a call during the terminal view would draw the frame over the
// board's text.
void drawStatusScreen(Run& run) {
    const StatusValues values{run.sessionName,
                              run.counters,
                              run.table.numbersToCall(),
                              run.settings.killRepFiles.text(),
                              run.settings.redialLimit.text(),
                              run.settings.sessionReportFile};
    drawStatusScreen(run.platform.screen, run.platform.clock, values);
}

void drawSessionList(Run& run) {
    if (!run.fullScreenMode) drawSessionList(run.platform.screen, run.table, run.entryIndex);
}

void showReportBox(Run& run) {
    Clock& clock = run.platform.clock;
    showReportBox(run.platform.screen, run.sessionName, formatTime12(clock.timeOfDay()),
                  clock.date());
}

bool clockShown(Run& run) {
    return !run.fullScreenMode && run.platform.screen.drawn();
}

void drawLiveFields(Run& run) {
    if (run.fullScreenMode) {
        // Takes the mask and leaves 0 behind, so a row is painted again only after it is marked
        // again; an empty mask paints nothing.
        if (const BoardScreen::RowMask rows = std::exchange(run.receive.viewPending, 0))
            paintBoardRows(run.platform.screen, run.receive.boardScreen, rows);
        return;
    }
    drawLiveFields(run.platform.screen, run.platform.clock, run.receive.recentText);
}

void pauseShowingClock(Run& run, std::int64_t ms, PauseKind kind) {
    run.capture.flush(); // nothing is taken in meanwhile: what came is on disk through it
    // What the last pass took in is shown through the pause as well.
    drawLiveFields(run);
    // Without a visible clock the pause gets an empty callback, so no clock is drawn over the
    // terminal view.
    if (clockShown(run))
        pause(
            run.platform, ms, [&] { refreshClock(run.platform.screen, run.platform.clock); }, kind);
    else
        pause(run.platform, ms, {}, kind);
}

void noteBoardChanges(Run& run, BoardScreen::RowMask changed) {
    // Dropping the rows on the status screen loses nothing, as switchDisplayMode marks the rows
    // afresh when the terminal view comes back.
    run.receive.viewPending = run.fullScreenMode ? run.receive.viewPending | changed : 0;
}

void redrawBoardView(Run& run) {
    if (!run.fullScreenMode) return;
    run.receive.viewPending = 0;
    paintBoardRows(run.platform.screen, run.receive.boardScreen, BoardScreen::allRows);
}

void switchDisplayMode(Run& run) {
    TextScreen& screen = run.platform.screen;
    // Flipped before anything is drawn, because drawSessionList draws nothing while the flag is
    // still set.
    run.fullScreenMode = !run.fullScreenMode;
    if (run.fullScreenMode) {
        // The notice lands on row 25, which is bit 24 of the mask below; leaving that bit out
        // keeps the next paint from covering it.
        clearForTerminalView(screen);
        // The board's screen comes up at the next pass, all but the notice's row.
        run.receive.viewPending = BoardScreen::allRows & ~(BoardScreen::RowMask{1} << 24);
        return;
    }
    clearForStatusScreen(screen);
    drawStatusScreen(run);
    drawSessionList(run);
}

} // namespace nrover
