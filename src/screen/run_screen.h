#pragma once
// The screen of a run: the widgets of this room given the run's values, and
// what goes with showing them (the report's copy of each activity, the view
// switch's flag, the clock through a pause). The one file of screen/ that
// reads a Run; every widget takes the values it shows.
#include "platform/clock.h"
#include "session/board_screen.h"

#include <cstdint>
#include <string_view>

namespace nrover {

struct Run;

// The activity field in the mode the run is in; appends the whole text to the
// session report when it is open, and passes it on as a plain line for a run
// without a screen.
void showActivity(Run& run, std::string_view text);

// The status screen with the run's values (see drawStatusScreen).
void drawStatusScreen(Run& run);
// The run's session list with its current entry; nothing in the full-screen view.
void drawSessionList(Run& run);
// The report box with the session's name and the time and date now.
void showReportBox(Run& run);

// The status screen, not the terminal view, on a screen that is drawn.
bool clockShown(Run& run);
// What the passes took in, as it is shown between two frames: on the status
// screen the clock and the recent text (see drawLiveFields), in the terminal
// view the rows of the board's screen not painted yet.
void drawLiveFields(Run& run);
// A blocking pause in which the clock on the status screen goes on ticking.
// Nothing is read and no key is polled meanwhile; a stoppable pause ends at a
// termination request.
void pauseShowingClock(Run& run, std::int64_t ms, PauseKind kind = PauseKind::stoppable);

// To the terminal view: sets fullScreenMode and clears for it; the next pass
// of the receive step shows the board's screen on rows 1 to 24, and on row 25
// once the board writes there. Back: clears fullScreenMode and draws the
// status screen and the session list again.
void switchDisplayMode(Run& run);
// In the terminal view, adds the rows the board changed in this pass to those
// drawLiveFields has yet to paint; otherwise forgets them all. A flood of
// scrolling text changes every row in each pass: painted once a frame, not
// once a pass, it costs the program a fraction of what it did.
void noteBoardChanges(Run& run, BoardScreen::RowMask changed);
// In the terminal view, paints the whole board screen again (after a pop-up);
// otherwise does nothing.
void redrawBoardView(Run& run);

} // namespace nrover
